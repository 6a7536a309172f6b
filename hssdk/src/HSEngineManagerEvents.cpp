// The engine manager's side as the engine's event handler, on the engine's event thread: it does the
// library's bookkeeping once per event (stores received messages and members, records delivery
// and failure of sent messages, re-subscribes after history arrived, publishes waiting private
// messages, subscribes announced conversations, sends what an earlier run left unsent) and then
// passes the completed record on to every registered handler, each receiving its own copy.
#include "HSEngineManager.h"

#include "HSEngine.h"
#include "HSLog.h"
#include "HSMessageContent.h"
#include "HSSqlite.h"
#include "HSTopic.h"
#include "HSUtils.h"

namespace hs::engine {

namespace {

constexpr int32_t kConflictCode = 409; // the service's member list changed under a request
constexpr int32_t kStorageFailedCode = 500; // an acknowledged message whose row could not be written

} // namespace

void HSEngineManager::onHSError(HSError& error) {
    hs_message(kTag, "%s()", "onHSError");
    if (error.type == hs::common::HS_ERROR_PUBLISH) {
        waitForSendsInProgress();
        m_sqlite->im_update_send_msg_status(error.msgId.c_str(), 0, -1, HS_MESSAGE_STATUS_FAILED);
    }
    if (error.type == hs::common::HS_ERROR_SUBSCRIBE && !error.topic.empty())
        failPrivateMessages(error.topic);
    if (error.code == kConflictCode) refreshConversationMemberList();
    for (IHSEventHandler* handler : eventHandlers()) {
        HSError copy = error;
        handler->onHSError(copy);
    }
    const auto whiteboards = whiteboardHandlers();
    if (whiteboards.empty()) return;
    HSError copy = error;
    if (copy.type == hs::common::HS_ERROR_PUBLISH)
        copy.uuId = m_sqlite->im_request_msg_uuid(copy.msgId.c_str());
    for (IHSWBEventHandler* handler : whiteboards) {
        HSError each = copy;
        handler->onHSError(each);
    }
}

void HSEngineManager::waitForSendsInProgress() {
    // A reply can only concern a publish made inside a send's critical section, which stores the
    // row before it ends: passing the lock once is enough, and the next send need not wait for
    // this reply's history write.
    std::lock_guard<std::mutex> barrier(m_sendMutex);
}

void HSEngineManager::onLoginSucceed() {
    hs_message(kTag, "%s()", "onLoginSucceed");
    // Before anything of this sign-in is stored: the history knows the user's own messages by
    // the accounts it signed in with, a guest's new one each time included.
    m_sqlite->im_record_own_account(m_engine->getUID());
    for (IHSEventHandler* handler : eventHandlers())
        handler->onLoginSucceed();
}

void HSEngineManager::onRegister(bool connected) {
    hs_message(kTag, "%s()", "onRegister");
    // The real flag: a lost connection must not reach the application as a new one.
    for (IHSEventHandler* handler : eventHandlers())
        handler->onRegister(connected);
    for (IHSWBEventHandler* handler : whiteboardHandlers())
        handler->onRegister(connected);
}

void HSEngineManager::senderFromTopic(HSMessageBody& body) {
    const std::shared_ptr<HSTopic> topic = m_engine->getTopic(currentGroupId());
    Subscription subscription;
    if (!topic || topic->getSubscription(body.from, subscription) == 0) return;
    body.name = subscription.publicPart.fn;
    const auto& photo = subscription.publicPart.photo.values;
    const auto data = photo.find("data");
    // Only an id is taken, as for the stored members: anything else would travel with every message.
    if (data != photo.end() && HSUtils::isExternalId(data->second)) body.external_info = data->second;
}

bool HSEngineManager::decodeReceivedText(HSMessageBody& message) {
    HSTXTMessage decoded;
    bool hasData = false;
    if (!readMessageContent(message.content, decoded, hasData)) return false;
    if (decoded.type != "txt" || decoded.data_version > kTextContentVersion) return false;
    if (hasData) message.content = decoded.data;
    return true;
}

void HSEngineManager::onMessageReciveData(HSMessageBody& message) {
    HSMessageBody body = message;
    body.external_info = getExternalInfo(body.from);
    body.name = m_sqlite->im_get_member_name(body.from);
    // Without a history there are no stored members: the subscribers the engine holds for the
    // conversation name the sender instead, so the message can still be shown as whose it is.
    if (!m_sqlite->isOpen()) senderFromTopic(body);
    body.senderAccount = m_sqlite->isOwnAccount(body.from) ? HS_SENDER_ACCOUNT_OWN : HS_SENDER_ACCOUNT_OTHER;
    body.receiveId = getUserInfo().userId;
    hs_message(kTag, "%s() ++++++memberInfo.name = %s", "onMessageReciveData", body.name.c_str());
    const std::string received = body.content;

    // Stored once, whatever the number of handlers, in its own conversation's table; a
    // duplicate (result 1) is not supported. The row is written by the next group commit, which
    // every read of the history waits for. A text the history cannot keep (it is not open, or
    // the write fails later and is reported then) still reaches the handlers as received: they
    // are the only ones left who can show it. Such a history cannot tell a copy the service
    // sends again after a reconnection either: what this sign-in delivered already can.
    const bool supported = decodeReceivedText(body);
    HSOwnCopy own;
    const int result = supported ? m_sqlite->im_queue_received_message(body, &own) : HS_SQLITE_FAILED;
    // The user's own line that the service took although its answer never came (lost with the
    // connection, or an earlier run ended first): its own row is delivered, not a second one shown.
    if (result == HS_SQLITE_OWN_ROW) {
        deliverOwnCopy(body, own);
        return;
    }
    // In place of another message the history held with that seq (kept apart): the service
    // numbers the topic anew, and the seqs delivered before stand for other messages.
    if (result == HS_SQLITE_NUMBERED_ANEW) m_delivered.forget(body.groupId);
    const bool stored = supported && (result == HS_SQLITE_OK || result == HS_SQLITE_NUMBERED_ANEW);
    const bool delivered =
        supported && result != HS_SQLITE_EXISTS && m_delivered.noteNew(body.groupId, body.seq);
    if (stored) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_pSeq == 0) {
            m_pSeq = body.seq;
            hs_message(kTag, "%s() m_pSeq = %d", "onMessageReciveData", m_pSeq);
        }
    }
    for (IHSEventHandler* handler : eventHandlers()) {
        HSMessageBody copy = body;
        if (delivered)
            handler->onMessageReciveData(copy);
        else
            handler->onMessageNotSupported(copy);
    }

    const auto whiteboards = whiteboardHandlers();
    if (whiteboards.empty()) return;
    HSMessageBody board = message;
    board.receiveId = body.receiveId;
    board.msgId = kNoMessageId;
    board.name = getConversationMemberName(board.from.c_str(), board.groupId.c_str());
    board.external_info = body.external_info;
    hs_message(kTag, "HS_MSG_NOTIFIER_TOPIC_MSG_INFO hs msg content:%s", received.c_str());
    HSTXTMessage decoded;
    bool hasData = false;
    if (!readMessageContent(received, decoded, hasData) || decoded.type != "wb") return;
    if (hasData) board.content = decoded.data;
    for (IHSWBEventHandler* handler : whiteboards) {
        HSMessageBody copy = board;
        handler->onMessageReciveData(copy);
    }
}

void HSEngineManager::onAllMessagesReceived(HSMessagesReceived& received) {
    hs_message(kTag, "%s()", "onAllMessagesReceived");
    for (IHSEventHandler* handler : eventHandlers()) {
        HSMessagesReceived copy = received;
        handler->onAllMessagesReceived(copy);
    }
    int32_t seq = 0;
    std::string groupId;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        seq = m_pSeq;
        groupId = m_groupId;
        m_pSeq = 0;
    }
    hs_message(kTag, "%s() m_pSeq: %d, groupId: %s", "onAllMessagesReceived", seq, groupId.c_str());
    std::shared_ptr<HSTopic> topic = m_engine->getTopic(received.topicName);
    // What came before this event is in the history's hands. A subscription's catch-up asks for
    // its next page once the history has written them, so a gap of thousands is never held in
    // memory on its way, whichever is faster. Its own events ask for nothing more, nor do those
    // of a catch-up stopped short (a late answer to a page it gave up): the catch-up goes on to
    // the newest message, and the fetch below would bring pages out of order.
    const bool pageDue = topic && topic->isCatchUpPageDue();
    if (pageDue) m_sqlite->im_flush();
    // What the history records of the catch-up is queued after the messages it covers, which came
    // before this event, and before the next page is asked for.
    if (topic) topic->noteCatchUpReached();
    const bool catchingUp = topic && topic->continueCatchUp();
    // Once per event: fetch again what came after the first message stored since the last time.
    if (seq != 0 && topic && !catchingUp) topic->subscribe(seq);
    // No further page: every message the service held when it answered has come.
    if (topic && !pageDue) sendUnsentWhenAllCame(*topic);
    for (IHSWBEventHandler* handler : whiteboardHandlers()) {
        HSMessagesReceived copy = received;
        handler->onAllMessagesReceived(copy);
    }
}

void HSEngineManager::onMessageSendSucceed(HSMessageSendBlock& block) {
    std::vector<HSMessageSendBlock> one{block};
    onMessagesSendSucceed(one);
    block = one.front();
}

void HSEngineManager::onMessagesSendSucceed(std::vector<HSMessageSendBlock>& blocks) {
    for (size_t i = 0; i < blocks.size(); ++i)
        hs_message(kTag, "%s()", "onMessageSendSucceed");
    waitForSendsInProgress();
    // Every row delivered in one commit, and only then is any handler told: nothing reaches a
    // handler as delivered before its row is durable.
    std::vector<HSSentDelivery> deliveries;
    deliveries.reserve(blocks.size());
    for (const HSMessageSendBlock& block : blocks)
        deliveries.push_back(HSSentDelivery{block.msgId, block.seq});
    m_sqlite->im_deliver_sent_messages(deliveries);
    const auto handlers = eventHandlers();
    const auto whiteboards = whiteboardHandlers();
    for (size_t i = 0; i < blocks.size(); ++i) {
        HSMessageSendBlock& block = blocks[i];
        if (deliveries[i].outcome == HSSentDelivery::Outcome::failed) {
            // The service has the message but the history could not record it: reported as a
            // failed send, never as a success the history does not show.
            hs_error(kTag, "%s() the delivery of %s could not be stored", "onMessageSendSucceed",
                     block.msgId.c_str());
            HSError error;
            error.type = hs::common::HS_ERROR_PUBLISH;
            error.msgId = block.msgId;
            error.code = kStorageFailedCode;
            error.reason = "storage";
            error.msg = "the message was sent but could not be stored";
            onHSError(error);
            continue;
        }
        block.uuId = deliveries[i].num;
        for (IHSEventHandler* handler : handlers) {
            HSMessageSendBlock copy = block;
            handler->onMessageSendSucceed(copy);
        }
        for (IHSWBEventHandler* handler : whiteboards) {
            HSMessageSendBlock copy = block;
            handler->onMessageSendSucceed(copy);
        }
    }
}

void HSEngineManager::onGroupMemberInfo(HSGroupMemberInfo& member) {
    hs_message(kTag, "%s(), member name:%s", "onGroupMemberInfo", member.name.c_str());
    member.groupId = m_sqlite->im_get_conversationId();
    m_sqlite->im_insert_member(member); // once per event, whatever the number of handlers
    for (IHSEventHandler* handler : eventHandlers()) {
        HSGroupMemberInfo copy = member;
        handler->onGroupMemberInfo(copy);
    }
}

void HSEngineManager::onConversationSubsInfo(HSGroupMemberInfo& member) {
    std::vector<HSGroupMemberInfo> one{member};
    onConversationSubsList(one);
}

void HSEngineManager::onConversationSubsList(std::vector<HSGroupMemberInfo>& members) {
    const std::string groupId = currentGroupId();
    // One line per list: a large meeting's list would otherwise log thousands on this thread.
    hs_message(kTag, "%s() %zu members, membergrp: %s, m_groupId: %s", "onConversationSubsInfo",
               members.size(), members.empty() ? "" : members.front().groupId.c_str(), groupId.c_str());
    const std::string conversation = m_sqlite->im_get_conversationId();
    std::vector<HSGroupMemberInfo> current;
    current.reserve(members.size());
    // Moved, not copied: the notifier builds the list for each handler.
    for (HSGroupMemberInfo& member : members) {
        if (member.groupId != groupId) continue;
        current.push_back(std::move(member));
        current.back().groupId = conversation;
    }
    // Stored behind this thread, which goes on delivering messages meanwhile.
    if (!current.empty()) m_sqlite->im_queue_member_list(std::move(current));
}

void HSEngineManager::onMembersRenamed(std::vector<HSGroupMemberInfo>& members) {
    auto renamed = std::make_shared<HSEventMembers>();
    renamed->members = members;
    m_engine->postMsg(HS_MSG_NOTIFIER_MEMBERS_RENAMED, std::move(renamed));
}

void HSEngineManager::onConversationMemberUpdateSuccessed() {
    hs_message(kTag, "%s()", "onConversationMemberUpdateSuccessed");
    for (const std::string& conversation : m_unsent.takeAwaitingList())
        sendUnsent(conversation);
    for (IHSEventHandler* handler : eventHandlers())
        handler->onConversationMemberUpdateSuccessed();
}

void HSEngineManager::onGroupMemberNameUpdated(HSGroupMemberInfo& member) {
    hs_message(kTag, "%s() name:%s", "onGroupMemberNameUpdated", member.name.c_str());
    for (IHSEventHandler* handler : eventHandlers()) {
        HSGroupMemberInfo copy = member;
        handler->onGroupMemberNameUpdated(copy);
    }
}

void HSEngineManager::onJoinConversationSucceed(HSConversationInfo& info) {
    hs_message(kTag, "%s()", "onJoinConversationSucceed");
    if (!HSTopic::startWith(info.id, "grp")) {
        sendPrivateMessage(info.id);
        return;
    }
    if (const std::optional<int32_t> boundary = m_unsent.takeBoundary(info.id))
        collectUnsent(info.id, *boundary);
    for (IHSEventHandler* handler : eventHandlers()) {
        HSConversationInfo copy = info;
        handler->onJoinConversationSucceed(copy);
    }
}

void HSEngineManager::onConversationIndication(HSConversationInfo& info) {
    hs_message(kTag, "%s()", "onConversationIndication");
    subscribeConversation(info.id.c_str());
}

} // namespace hs::engine
