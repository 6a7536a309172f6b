// The engine manager's reads: the signed-in user, conversations and their members from the
// engine's topics; history, counts and member lists from the history database.
#include "HSEngineManager.h"

#include "HSEngine.h"
#include "HSLog.h"
#include "HSSqlite.h"
#include "HSTopic.h"
#include "HSUtils.h"

#include <memory>

namespace hs::engine {

// Until the engine has a me topic, the record comes back at its defaults, user id included.
// sentRow takes the sender of each outgoing row from here.
HSUserInfo HSEngineManager::getUserInfo() {
    HSUserInfo info;
    std::shared_ptr<HSTopic> me = m_engine->getMeTopic();
    if (!me) return info;
    // One local copy serves both the name and the external id, so the two come from the same
    // reading of the topic.
    Description description = me->description();
    info.userName = description.publicPart.fn;
    info.userId = m_engine->getUID();
    info.online = me->isOnline();
    // Taken as the members' ids are, so the own member row and the own id agree.
    info.externalInfo = HSUtils::externalIdFrom(description.publicPart.photo.getData());
    return info;
}

// The id and type follow from the name alone, so they are set before the lookup; the display name
// and online state need the tracked topic.
HSConversationInfo HSEngineManager::getGroupInfo(const char* conversationId) {
    HSConversationInfo info;
    info.id = orEmpty(conversationId);
    info.groupType = HSTopic::topicTypeByName(info.id);
    std::shared_ptr<HSTopic> topic = m_engine->getTopic(info.id);
    if (!topic) return info; // a conversation the engine does not track: its id and type only
    info.name = topic->description().publicPart.fn;
    info.online = topic->isOnline();
    return info;
}

// There is no filter by kind: whatever the engine tracks is listed, and groupType is what lets a
// caller tell the kinds apart.
HSAllGroupInfo HSEngineManager::getAllGroupInfo() {
    HSAllGroupInfo all;
    for (const auto& [name, topic] : m_engine->getTopics()) {
        HSConversationInfo info;
        info.id = name;
        info.groupType = HSTopic::topicTypeByName(name);
        info.name = topic->description().publicPart.fn;
        info.online = topic->isOnline();
        all.conversations.push_back(std::move(info));
    }
    return all;
}

void HSEngineManager::changeUserDisplayName(const char* name) {
    m_engine->changeUserFnName(orEmpty(name));
}

// The conversation's kind decides where the name comes from: a group looks the user up among its
// members, a two-person conversation uses the topic's own name. An untracked conversation, an
// unknown member or another kind gives an empty string.
std::string HSEngineManager::getConversationMemberName(const char* userId, const char* conversationId) {
    const std::string conversation = orEmpty(conversationId);
    std::shared_ptr<HSTopic> topic = m_engine->getTopic(conversation);
    if (!topic) return "";
    switch (HSTopic::topicTypeByName(conversation)) {
    case HSTopic::kTypeGrp: {
        Subscription subscription;
        // Zero means the topic holds no subscription for that user; sendUnsentWhenAllCame reads
        // the result the same way.
        if (topic->getSubscription(orEmpty(userId), subscription) == 0) return "";
        return subscription.publicPart.fn;
    }
    // The user id is not consulted here, so either participant's id gives the same name.
    case HSTopic::kTypeP2P:
        return topic->description().publicPart.fn;
    default:
        return "";
    }
}

// Makes the conversation the current one, points the history at it, notes the boundary for unsent
// rows and subscribes last. A later join in the same run keeps the boundary already known. Returns
// 1 for an empty id, otherwise what subscribe returns.
int HSEngineManager::joinNewConversation(const char* conversationId) {
    const std::string conversation = orEmpty(conversationId);
    if (conversation.empty()) {
        hs_error(kTag, "%s: refused: no conversation id", "joinNewConversation");
        return 1;
    }
    {
        // Held for the assignment only, so the database and engine calls below run without
        // m_mutex.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_groupId = conversation;
    }
    // Must precede the subscription: recordPublish updates rows by number on the history's current
    // conversation, and sendUnsent gives up when that is a different one.
    m_sqlite->im_set_conversationId(conversation.c_str());
    // Before this opening of the history sends anything there: the rows up to here that are
    // still sending are an earlier run's.
    if (!m_unsent.knows(conversation))
        m_unsent.joining(conversation, m_sqlite->im_get_table_count(conversation));
    return m_engine->newTopic(conversation)->subscribe();
}

// Unlike joinNewConversation, this leaves the current conversation and the history's table alone,
// so sendTxtMsg can subscribe a private conversation without switching away from the one in use.
void HSEngineManager::subscribeConversation(const char* conversationId) {
    const std::string conversation = orEmpty(conversationId);
    if (conversation.empty()) return;
    // newTopic returns the tracked topic when there is one.
    m_engine->newTopic(conversation)->subscribe();
}

std::string HSEngineManager::getExternalInfo(const std::string& userId) {
    return m_sqlite->im_get_request_external_info(userId.c_str());
}

// Works on the conversation last joined, not on one the caller names. A result of 0 means only
// that the list was asked for; the answer comes later, through the engine's reply handling. 1
// means the topic is not tracked.
int HSEngineManager::refreshConversationMemberList() {
    std::shared_ptr<HSTopic> topic = m_engine->getTopic(currentGroupId());
    if (!topic) {
        hs_message(kTag, "%s: begin refreshConversationMemberList.", "refreshConversationMemberList");
        return 1;
    }
    // The overload without arguments sends the request; the one with a user id only looks up a
    // known member.
    topic->getSubscription();
    return 0;
}

int HSEngineManager::setPageLength(int length) {
    return m_sqlite->im_set_page_num(length);
}

int HSEngineManager::getConversationMessage(const char* conversationId, int seq, int length,
                                            std::vector<HSMessageBody>& out) {
    // No read mark is given, so the history's default applies; the facade takes this path for
    // ReadMark::markRead.
    return m_sqlite->im_get_request_grp_msg(orEmpty(conversationId), seq, length, out);
}

int HSEngineManager::getConversationMessageKeepingUnread(const char* conversationId, int seq, int length,
                                                        std::vector<HSMessageBody>& out) {
    return m_sqlite->im_get_request_grp_msg(orEmpty(conversationId), seq, length, out,
                                            HSSqlite::ReadMark::keepUnread);
}

int HSEngineManager::markConversationReadUpTo(const char* conversationId, int num) {
    return m_sqlite->im_mark_read_up_to(orEmpty(conversationId), num);
}

int HSEngineManager::getConversationUnreadMessageCountBetween(const char* conversationId, int after,
                                                              int upTo) {
    return m_sqlite->im_get_unread_msg_count_between(orEmpty(conversationId), after, upTo);
}

// The vector is handed over whatever the result, so the caller must give it back after a failed
// read too. With a null out nothing is read and 2 is returned.
int HSEngineManager::getWinConversationMessage(const char* conversationId, int seq, int length,
                                               std::vector<HSMessageBody>** out) {
    if (!out) return 2;
    // Owned here until the read is over, so an exception on the way frees it.
    auto messages = std::make_unique<std::vector<HSMessageBody>>();
    const int result = getConversationMessage(conversationId, seq, length, *messages);
    *out = messages.release(); // the caller's now, until destroyVectorHSMessageBody
    return result;
}

// The delete happens inside the library that allocated the vector. Each one goes back exactly
// once, and the caller's pointer is dangling afterwards.
void HSEngineManager::destroyVectorHSMessageBody(std::vector<HSMessageBody>* messages) {
    std::unique_ptr<std::vector<HSMessageBody>> owned(messages); // back from the caller; null is fine
}

int HSEngineManager::getOneConversationMessage(const char* conversationId, int num, HSMessageBody& out) {
    return m_sqlite->im_get_msg(orEmpty(conversationId), num, out);
}

int HSEngineManager::getConversationLastMessage(const char* conversationId, HSMessageBody& out) {
    return m_sqlite->im_get_last_msg(orEmpty(conversationId), out);
}

// Goes to the history only: the engine is not asked to unsubscribe or drop the topic.
int HSEngineManager::deleteConversation(const char* conversationId) {
    return m_sqlite->im_delete_table(orEmpty(conversationId));
}

int HSEngineManager::getConversationUnreadMessageCount(const char* conversationId) {
    return m_sqlite->im_get_unread_msg_count(orEmpty(conversationId));
}

int HSEngineManager::getConversationMessageCount(const char* conversationId) {
    return m_sqlite->im_get_table_count(orEmpty(conversationId));
}

int HSEngineManager::getConversationMemberCount(const char* conversationId) {
    return m_sqlite->im_get_member_count(orEmpty(conversationId));
}

// Reads the stored members, not the topic's live subscriptions, which getConversationMemberName
// uses.
int HSEngineManager::getConversationMemberList(const char* conversationId,
                                               std::vector<HSGroupMemberInfo>& out) {
    return m_sqlite->im_get_request_grp_member(orEmpty(conversationId), out);
}

int HSEngineManager::getConversationMemberListIncludeMe(const char* conversationId, bool includeMe,
                                                        std::vector<HSGroupMemberInfo>& out) {
    return m_sqlite->im_get_request_grp_member_include_me(orEmpty(conversationId), includeMe, out);
}

} // namespace hs::engine
