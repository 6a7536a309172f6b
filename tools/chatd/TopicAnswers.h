// The long answers of topic requests, built a text at a time (AnswerRest): a topic's query (its
// description, member list and a page of messages) and the topic list of "me". Each text is built
// from the stores as they are when its turn comes, so an answer that waits for its reader shows
// the members and topics of that moment; messages deleted meanwhile are left out and not counted.
// Service thread only.
#pragma once

#include "tools/chatd/ChatSession.h"
#include "tools/chatd/ListSender.h"
#include "tools/chatd/TopicStore.h"
#include "tools/chatd/UserDirectory.h"

#include <optional>
#include <string>
#include <vector>

namespace chatd {

// What a long answer reads while it is built, and where it delivers.
struct AnswerContext {
    TopicStore& topics;
    const UserDirectory& users;
    const Presence& presence;
    Outbox& outbox;
};


// What a topic's query asks for, after its ctrl: "desc", "sub", and a page of messages given by
// their seqs (none: no data asked).
struct TopicQueryParts {
    bool desc = false;
    bool sub = false;
    std::optional<std::vector<int>> page;
};

// The meta desc, the meta sub list (in parts), the page's data messages and the ctrl that ends
// the data, in that order, each only when asked.
class TopicQueryRest : public AnswerRest {
public:
    TopicQueryRest(AnswerContext context, SessionId session, std::string requestId, const Topic& topic,
                   std::string viewer, TopicQueryParts parts);
    bool deliverNext() override;

private:
    enum class Stage { desc, members, data, done };
    bool deliverMembers(const Topic& topic);
    bool deliverData(const Topic& topic);
    void deliverEnd();

    AnswerContext m_context;
    SessionId m_session;
    std::string m_requestId;
    std::string m_key;    // of the topic
    std::string m_viewer; // the asking account
    std::string m_name;   // the topic as the viewer names it
    TopicQueryParts m_parts;
    Stage m_stage = Stage::desc;
    std::optional<ListSender> m_list;
    std::string m_lastMember; // the list goes on after it ("" before the first)
    std::size_t m_nextOfPage = 0;
    std::size_t m_delivered = 0; // data messages of the page
};

// The "sub" list of "me": every topic the viewer is a member of, in parts.
class TopicListRest : public AnswerRest {
public:
    TopicListRest(AnswerContext context, SessionId session, const std::string& requestId, std::string viewer);
    bool deliverNext() override;

private:
    AnswerContext m_context;
    std::string m_viewer;
    ListSender m_list;
    std::string m_lastKey; // the list goes on after this topic ("" before the first)
    bool m_finished = false;
};

} // namespace chatd
