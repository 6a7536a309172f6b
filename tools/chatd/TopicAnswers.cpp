// Topic answers built a text at a time.
#include "tools/chatd/TopicAnswers.h"

#include "tools/chatd/ChatServerConfig.h"
#include "tools/chatd/ServerTexts.h"
#include "tools/chatd/TopicViews.h"

#include <algorithm>

namespace chatd {

TopicQueryRest::TopicQueryRest(AnswerContext context, SessionId session, std::string requestId,
                               const Topic& topic, std::string viewer, TopicQueryParts parts)
    : m_context(context), m_session(session), m_requestId(std::move(requestId)), m_key(topic.key),
      m_viewer(std::move(viewer)), m_name(topic.nameFor(m_viewer)), m_parts(std::move(parts)) {}

bool TopicQueryRest::deliverNext() {
    const Topic* topic = m_context.topics.find(m_key); // a group left by all its members is gone
    if (!topic) m_stage = Stage::done;
    // The parts not asked for are passed over at once, so that a step that delivers nothing is
    // one that built a turn's worth.
    if (m_stage == Stage::desc && !m_parts.desc) m_stage = Stage::members;
    if (m_stage == Stage::members && !m_parts.sub) m_stage = Stage::data;
    if (m_stage == Stage::data && !m_parts.page) m_stage = Stage::done;
    switch (m_stage) {
    case Stage::desc:
        m_stage = Stage::members;
        if (m_parts.desc)
            m_context.outbox.deliver(
                m_session,
                metaText(m_requestId, m_name, "desc", describeTopic(*topic, m_viewer, m_context.users)),
                Delivery::reply);
        return true;
    case Stage::members:
        if (!m_parts.sub || !deliverMembers(*topic)) m_stage = Stage::data;
        return true;
    case Stage::data:
        if (deliverData(*topic)) return true;
        m_stage = Stage::done;
        deliverEnd(); // in the same step: the page's end is the end of the answer
        return true;
    case Stage::done:
        break;
    }
    return false;
}

// Adds members until a part of the list has been delivered or a turn's worth has been written;
// false once the list is complete. The senders of stored messages who are no longer members
// follow in the same order of ids, off line, with their cards: whoever catches up on their lines
// is told whose they are. One whose card the service no longer has tells nothing and is left out.
bool TopicQueryRest::deliverMembers(const Topic& topic) {
    if (!m_list) m_list.emplace(m_context.outbox, m_session, m_requestId, m_name);
    std::size_t written = 0;
    auto member = topic.members.upper_bound(m_lastMember);
    auto sender = topic.senders.upper_bound(m_lastMember);
    for (;;) {
        while (sender != topic.senders.end() &&
               (topic.members.count(sender->first) || !m_context.users.find(sender->first)))
            ++sender;
        const bool isMember =
            member != topic.members.end() && (sender == topic.senders.end() || member->first < sender->first);
        if (!isMember && sender == topic.senders.end()) break;
        const std::string& uid = isMember ? member->first : sender->first;
        m_lastMember = uid;
        SharedText element;
        if (isMember) {
            appendMemberElement(element, uid, member->second, m_context.users.find(uid),
                                m_context.presence.online(topic.key, uid));
            ++member;
        } else {
            const User* user = m_context.users.find(uid);
            Subscriber left;
            left.uid = uid;
            left.created = user->created;
            left.updated = user->updated;
            appendMemberElement(element, uid, left, user, false);
            ++sender;
        }
        written += element.size();
        if (m_list->add(element, uid) || written >= kTurnBytes) return true;
    }
    m_list->finish();
    m_list.reset();
    return false;
}

// Delivers the page's next message still stored; false once the page is complete.
bool TopicQueryRest::deliverData(const Topic& topic) {
    const std::vector<int>& page = *m_parts.page;
    while (m_nextOfPage < page.size()) {
        const int seq = page[m_nextOfPage++];
        auto stored =
            std::lower_bound(topic.messages.begin(), topic.messages.end(), seq,
                             [](const StoredMessage& message, int wanted) { return message.seq < wanted; });
        if (stored == topic.messages.end() || stored->seq != seq) continue; // deleted meanwhile
        m_context.outbox.deliverShared(m_session, dataText(topic, *stored, m_viewer), Delivery::reply);
        ++m_delivered;
        return true;
    }
    return false;
}

// Ends the data of this request, so the client knows how many it was given.
void TopicQueryRest::deliverEnd() {
    JsonPtr params(json_object());
    setString(params.get(), "what", "data");
    setInteger(params.get(), "count", static_cast<long long>(m_delivered));
    const bool none = m_delivered == 0;
    m_context.outbox.deliver(
        m_session,
        ctrlText(m_requestId, m_name, none ? 204 : 208, none ? "no content" : "delivered", std::move(params)),
        Delivery::reply);
}

TopicListRest::TopicListRest(AnswerContext context, SessionId session, const std::string& requestId,
                             std::string viewer)
    : m_context(context), m_viewer(std::move(viewer)), m_list(context.outbox, session, requestId, "me") {}

bool TopicListRest::deliverNext() {
    if (m_finished) return false;
    std::size_t written = 0;
    while (const Topic* topic = m_context.topics.nextOf(m_viewer, m_lastKey)) {
        m_lastKey = topic->key;
        SharedText element;
        const bool online =
            topic->kind == TopicKind::personal && m_context.presence.connected(topic->peerOf(m_viewer));
        appendTopicElement(element, *topic, m_viewer, m_context.users, online);
        written += element.size();
        if (m_list.add(element, topic->nameFor(m_viewer)) || written >= kTurnBytes) return true;
    }
    m_list.finish();
    m_finished = true;
    return true;
}

} // namespace chatd
