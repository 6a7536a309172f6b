// The user's own messages that an earlier run stored and never saw acknowledged (it ended while
// the service was away, or before the answer came): rows still sending (status 2) in a
// conversation's history when this opening of it first joins that conversation. Each is to reach
// the service once. A copy the service sends back that the history finds to be a row's (one of
// the user's own accounts, the row's text, held nowhere else) is that row's message, which the
// service took after all; the others are published again, in their order, once the
// subscription's data (its catch-up included) is in, when every such copy has come. This class
// keeps what each conversation waits for; the engine manager reads the rows and publishes them.
// Thread-safe: the join is the caller's, the rest the engine's event thread's.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace hs::engine {

class UnsentMessages {
public:
    struct Row {
        int32_t num = 0;     // its place in the history
        std::string from;    // the account that published it
        std::string content; // as stored, which is what is published again
    };

    // A new opening of the history: nothing is known of any conversation.
    void clear();
    // Whether conversation was joined since the history opened.
    bool knows(const std::string& conversation);
    // The first join of conversation since the history opened: its rows up to `boundary` (the
    // table's length before this opening sent anything there) are the earlier runs'. A later
    // call changes nothing.
    void joining(const std::string& conversation, int32_t boundary);
    // The join succeeded: the boundary up to which to look for rows still sending, the first
    // time only.
    std::optional<int32_t> takeBoundary(const std::string& conversation);
    // The rows found, oldest first.
    void hold(const std::string& conversation, std::vector<Row> rows);
    // The service took row num after all (the history found its copy): it is no longer held.
    void take(const std::string& conversation, int32_t num);
    // The senders of the rows still held, without repeats.
    std::vector<std::string> senders(const std::string& conversation);
    // Rows are held for conversation until a member list has come: the one asked for now.
    void awaitList(const std::string& conversation);
    // The conversations that waited for a member list; they wait no more.
    std::vector<std::string> takeAwaitingList();
    // The rows held, to publish now; nothing is held for conversation afterwards.
    std::vector<Row> takeAll(const std::string& conversation);

private:
    enum class Stage {
        joining,      // joined: the rows are not looked for yet
        holding,      // rows held while the subscription's data comes
        awaitingList, // the data is in; a member list asked for has not come yet
        done,         // nothing more for this opening
    };
    struct Conversation {
        int32_t boundary = 0;
        Stage stage = Stage::joining;
        std::deque<Row> rows;
    };

    std::mutex m_mutex;                                  // guards m_conversations
    std::map<std::string, Conversation> m_conversations; // m_mutex
};

} // namespace hs::engine
