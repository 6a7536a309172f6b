// The engine manager's sending: a chat message is published and stored with the publish's
// message id (status 2), or, when nothing could be handed to the service, stored as failed
// (status 3). A private message to a conversation whose topic is not yet subscribed is stored
// at once (status 2, message id "0") and waits, in its conversation's own queue, for the
// subscription; its row then gets its message id. What an earlier run left sending goes out
// once after the first join, unless the service took it already: its copy, which the history
// finds to be that row, comes back first (UnsentMessages).
#include "HSEngineManager.h"

#include "HSEngine.h"
#include "HSLog.h"
#include "HSMessageContent.h"
#include "HSSqlite.h"
#include "HSTopic.h"
#include "IHSEventHandler.h"
#include "Subscription.h"

#include <ctime>
#include <optional>

namespace hs::engine {

std::string HSEngineManager::sendMessage(_HS_MESSAGE_CATEGORY category, const char* conversationId,
                                         const char* content) {
    HSLog::LineBatch lines; // the send's lines in one write
    const std::string conversation = orEmpty(conversationId);
    hs_message(kTag, "%s() conversation_Id: %s", "sendMessage", conversation.c_str());
    _HS_MESSAGE_TYPE type = HS_MESSAGE_TYPE_PUBLIC;
    // By the name's kind: a user's id ("usr…") may hold the letters "grp" further on.
    if (HSTopic::startWith(conversation, "grp")) {
        hs_message(kTag, "%s() public: %s", "sendMessage", conversation.c_str());
    } else if (HSTopic::startWith(conversation, "usr")) {
        type = HS_MESSAGE_TYPE_PRIVATE;
        hs_message(kTag, "%s() private: %s", "sendMessage", conversation.c_str());
    } else {
        return "";
    }
    switch (category) {
    case HS_MESSAGE_CATEGORY_TEXT:
        return sendTxtMsg(type, conversationId, content);
    case HS_MESSAGE_CATEGORY_WHITEBOARD:
        return sendWhiteBoardMsg(conversationId, content);
    }
    return "";
}

std::string HSEngineManager::sendTxtMsg(_HS_MESSAGE_TYPE type, const char* conversationId,
                                        const char* content) {
    const std::string conversation = orEmpty(conversationId);
    const std::string text = orEmpty(content);
    std::string payload = text;
    const std::string json = makeMessageContent(text, "txt");
    if (!json.empty()) {
        hs_message(kTag, "%s() buf: %s", "sendTxtMsg", json.c_str());
        payload = json;
    }

    std::lock_guard<std::mutex> send(m_sendMutex); // also keeps the private queues from draining meanwhile
    if (type == HS_MESSAGE_TYPE_PRIVATE) {
        const bool waiting = pendingPrivateCount(conversation) > 0;
        const std::shared_ptr<HSTopic> topic = m_engine->getTopic(conversation);
        // Behind earlier messages still waiting for this conversation, or the first one; a topic
        // whose subscription was refused is asked for again.
        if (waiting || !topic || !topic->isAttached()) {
            HSMessageBody body = sentRow(type, conversation, payload);
            storeSentMessage(body);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_pendingPrivate[conversation].push_back(body);
            }
            if (!waiting) subscribeConversation(conversation.c_str());
            return "";
        }
    }
    // Published first, then its row is made and stored once, with the outcome: the publication
    // leaves before the row's reads, and one write per message instead of two is queued for the
    // next group commit. The acknowledgement passes m_sendMutex and its own write goes in behind
    // this one, so it always finds the row, and is told only once both are written.
    const std::string msgId = m_engine->sendMessage(conversation, payload);
    HSMessageBody body = sentRow(type, conversation, payload);
    if (msgId.empty())
        body.status = HS_MESSAGE_STATUS_FAILED;
    else
        body.msgId = msgId;
    m_sqlite->im_queue_sent_message(body);
    return msgId;
}

HSMessageBody HSEngineManager::sentRow(_HS_MESSAGE_TYPE type, const std::string& conversation,
                                       const std::string& payload) {
    HSGroupMemberInfo me;
    m_sqlite->im_get_request_grp_member_me(conversation.c_str(), me);
    HSMessageBody body;
    body.groupId = conversation;
    body.seq = 0;
    body.content = payload;
    body.from = getUserInfo().userId;
    body.time = timestamp_to_rfc3339_cst_string(std::time(nullptr));
    body.status = HS_MESSAGE_STATUS_SENDING;
    body.type = type;
    body.name = me.name;
    body.msgId = kNoMessageId;
    body.receiveId = conversation;
    body.category = HS_MESSAGE_CATEGORY_TEXT;
    body.external_info = getExternalInfo(body.from);
    return body;
}

int32_t HSEngineManager::storeSentMessage(HSMessageBody& body) {
    // The database numbers the row; a failed store still sends (the row number is then 0).
    int32_t num = 0;
    if (m_sqlite->im_insert_message(body, &num) == 0) body.num = num;
    return num;
}

void HSEngineManager::recordPublish(const std::string& msgId, int32_t num) {
    if (!msgId.empty())
        m_sqlite->im_update_send_msg_status(msgId.c_str(), num, 0, HS_MESSAGE_STATUS_SENDING);
    else
        m_sqlite->im_update_send_msg_status("", num, 0, HS_MESSAGE_STATUS_FAILED);
}

std::string HSEngineManager::sendWhiteBoardMsg(const char* conversationId, const char* content) {
    std::string payload = orEmpty(content);
    const std::string json = makeMessageContent(payload, "wb");
    if (!json.empty()) {
        payload = json;
        hs_message(kTag, "%s() buf: %s", "sendWhiteBoardMsg", payload.c_str());
    }
    return m_engine->sendMessage(orEmpty(conversationId), payload);
}

std::deque<HSMessageBody> HSEngineManager::takePendingPrivate(const std::string& conversationId) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::deque<HSMessageBody> waiting;
    auto found = m_pendingPrivate.find(conversationId);
    if (found != m_pendingPrivate.end()) {
        waiting = std::move(found->second);
        m_pendingPrivate.erase(found);
    }
    return waiting;
}

void HSEngineManager::failPrivateMessages(const std::string& conversationId) {
    std::lock_guard<std::mutex> send(m_sendMutex);
    for (const HSMessageBody& body : takePendingPrivate(conversationId))
        recordPublish("", body.num);
}

void HSEngineManager::sendPrivateMessage(const std::string& conversationId) {
    std::lock_guard<std::mutex> send(m_sendMutex);
    for (HSMessageBody& body : takePendingPrivate(conversationId)) {
        hs_message(kTag, "%s() content: %s, groupId: %s", "sendPrivateMessage", body.content.c_str(),
                   body.groupId.c_str());
        body.msgId = m_engine->sendMessage(body.groupId, body.content);
        recordPublish(body.msgId, body.num);
    }
}

void HSEngineManager::collectUnsent(const std::string& conversation, int32_t boundary) {
    std::vector<HSMessageBody> rows;
    if (boundary <= 0 || m_sqlite->im_get_unsent_messages(conversation, boundary, rows) != HS_SQLITE_OK) {
        m_unsent.hold(conversation, {});
        return;
    }
    // Marked on the current conversation's table, where the rows read are.
    const bool current = m_sqlite->im_get_conversationId() == conversation;
    std::vector<UnsentMessages::Row> held;
    for (const HSMessageBody& row : rows) {
        if (row.type == HS_MESSAGE_TYPE_PRIVATE) {
            if (current) recordPublish("", row.num);
            continue;
        }
        HSTXTMessage decoded;
        bool hasData = false;
        if (!readMessageContent(row.content, decoded, hasData) || decoded.type != "txt") continue;
        held.push_back({row.num, row.from, row.content});
    }
    if (!rows.empty())
        hs_message(kTag,
                   "%s() %s: %zu messages of an earlier run were not sent; %zu go out once the "
                   "conversation's messages are in",
                   "collectUnsent", conversation.c_str(), rows.size(), held.size());
    m_unsent.hold(conversation, std::move(held));
}

void HSEngineManager::deliverOwnCopy(const HSMessageBody& message, const HSOwnCopy& own) {
    hs_message(kTag, "%s() %s: row %d was taken by the service as seq %d", "deliverOwnCopy",
               message.groupId.c_str(), own.num, message.seq);
    if (own.numberedAnew) m_delivered.forget(message.groupId);
    m_delivered.noteNew(message.groupId, message.seq);
    m_unsent.take(message.groupId, own.num); // not published again
    HSMessageSendBlock block{own.msgId, own.num, message.seq};
    for (IHSEventHandler* handler : eventHandlers()) {
        HSMessageSendBlock copy = block;
        handler->onMessageSendSucceed(copy);
    }
}

void HSEngineManager::sendUnsentWhenAllCame(HSTopic& topic) {
    const std::string name = topic.getName();
    for (const std::string& sender : m_unsent.senders(name)) {
        Subscription known;
        if (topic.getSubscription(sender, known) != 0) continue;
        // A copy from a sender the topic does not know waits for a member list: the one asked
        // for now comes after it, so whatever waited has been handed on by then.
        m_unsent.awaitList(name);
        topic.getSubscription();
        return;
    }
    sendUnsent(name);
}

void HSEngineManager::sendUnsent(const std::string& conversation) {
    std::vector<UnsentMessages::Row> rows = m_unsent.takeAll(conversation);
    if (rows.empty()) return;
    // Their rows' results are recorded on the current conversation's table.
    if (m_sqlite->im_get_conversationId() != conversation) {
        hs_warning(kTag, "%s() %s is no longer the current conversation: %zu messages stay unsent",
                   "sendUnsent", conversation.c_str(), rows.size());
        return;
    }
    std::lock_guard<std::mutex> send(m_sendMutex); // an acknowledgement finds each row's message id
    for (const UnsentMessages::Row& row : rows) {
        hs_message(kTag, "%s() %s: row %d sent again", "sendUnsent", conversation.c_str(), row.num);
        recordPublish(m_engine->sendMessage(conversation, row.content), row.num);
    }
}

size_t HSEngineManager::pendingPrivateCount(const std::string& conversationId) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_pendingPrivate.find(conversationId);
    return found == m_pendingPrivate.end() ? 0 : found->second.size();
}

} // namespace hs::engine
