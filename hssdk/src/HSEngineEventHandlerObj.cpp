// Delivery of the library's events to the facade's delegate as model objects.
#include "HSEngineEventHandlerObj.h"

namespace hs::engine {

// Every callback works the same way: it takes a strong copy of the delegate under the mutex,
// builds a new model from the engine's record and calls the delegate with the mutex free. A
// delegate may therefore call setDelegate from inside a callback, and one that is replaced
// meanwhile lives until its running call returns. The static converters serve errors, messages and
// members; the remaining events build their small models in place or carry none.
void HSEngineEventHandlerObj::setDelegate(std::shared_ptr<HSEngineDelegate> delegate) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_delegate = std::move(delegate);
}

// Returns a copy of the pointer, never a reference to the field: the caller's copy keeps the
// delegate alive after the lock is gone. Null when none is set, which each callback must check.
std::shared_ptr<HSEngineDelegate> HSEngineEventHandlerObj::delegate() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_delegate;
}

// The leading :: selects the public model in the global namespace; without it the name would be
// looked up in hs::engine first.
std::shared_ptr<::HSError> HSEngineEventHandlerObj::makeError(const HSError& error) {
    auto model = std::make_shared<::HSError>();
    model->type = static_cast<uint64_t>(error.type);
    model->code = error.code;
    model->msgId = error.msgId;
    model->reason = error.reason;
    model->msg = error.msg;
    model->action = error.action;
    model->uuId = error.uuId;
    model->args = error.args;
    model->topic = error.topic;
    return model;
}

// The model's uuId is filled from the record's num. The casts go to unsigned 64 bits, so a signed
// field holding -1 would reach the delegate as 18446744073709551615, not as -1.
std::shared_ptr<MessageBody> HSEngineEventHandlerObj::makeMessage(const HSMessageBody& message) {
    auto model = std::make_shared<MessageBody>();
    model->uuId = static_cast<uint64_t>(message.num);
    model->groupId = message.groupId;
    model->seq = static_cast<uint64_t>(message.seq);
    model->from = message.from;
    model->content = message.content;
    model->time = message.time;
    model->status = static_cast<uint64_t>(message.status);
    model->type = static_cast<uint64_t>(message.type);
    model->receiveId = message.receiveId;
    model->receiveName = message.receiveName;
    model->name = message.name;
    model->externalInfo = message.external_info;
    model->senderAccount = static_cast<uint64_t>(message.senderAccount);
    return model;
}

// Copies the picture address too; the two member events clear it afterwards. Any non-zero online
// value counts as on line, so 2 gives true just as 1 does.
std::shared_ptr<::HSGroupMemberInfo> HSEngineEventHandlerObj::makeMember(const HSGroupMemberInfo& member) {
    auto model = std::make_shared<::HSGroupMemberInfo>();
    model->groupId = member.groupId;
    model->name = member.name;
    model->hsuserId = member.hsuserId;
    model->kpuserId = member.kpuserId;
    model->imageUrl = member.imageUrl;
    model->on_line = member.online != 0;
    return model;
}

void HSEngineEventHandlerObj::onHSError(HSError& error) {
    if (auto target = delegate()) target->onHSError(makeError(error));
}

void HSEngineEventHandlerObj::onLoginSucceed() {
    if (auto target = delegate()) target->onLoginSucceed();
}

void HSEngineEventHandlerObj::onRegister(bool connected) {
    if (auto target = delegate()) target->onHSRegister(connected);
}

void HSEngineEventHandlerObj::onMessageReciveData(HSMessageBody& message) {
    if (auto target = delegate()) target->onMessageReciveData(makeMessage(message));
}

void HSEngineEventHandlerObj::onMessageNotSupported(HSMessageBody& message) {
    if (auto target = delegate()) target->onMessageNotSupported(makeMessage(message));
}

// The delegate is checked before the model is built, so an event that nobody receives costs no
// allocation.
void HSEngineEventHandlerObj::onAllMessagesReceived(HSMessagesReceived& received) {
    auto target = delegate();
    if (!target) return;
    auto model = std::make_shared<MessageReceived>();
    model->topicName = received.topicName;
    model->count = static_cast<uint64_t>(received.count);
    model->seq = static_cast<uint64_t>(received.seq);
    target->onAllMessagesReceived(model);
}

void HSEngineEventHandlerObj::onMessageSendSucceed(HSMessageSendBlock& block) {
    auto target = delegate();
    if (!target) return;
    auto model = std::make_shared<MessageState>();
    model->msgId = block.msgId;
    model->seq = static_cast<uint64_t>(block.seq);
    model->uuId = static_cast<uint64_t>(block.uuId);
    target->onMessageSendSucceed(model);
}

void HSEngineEventHandlerObj::onGroupMemberInfo(HSGroupMemberInfo& member) {
    auto target = delegate();
    if (!target) return;
    auto model = makeMember(member);
    model->imageUrl.clear(); // the events never carry a picture, the lists the stored one
    target->onGroupMemberInfo(model);
}

void HSEngineEventHandlerObj::onConversationMemberUpdateSuccessed() {
    if (auto target = delegate()) target->onConversationMemberUpdateSuccessed();
}

void HSEngineEventHandlerObj::onGroupMemberNameUpdated(HSGroupMemberInfo& member) {
    auto target = delegate();
    if (!target) return;
    auto model = makeMember(member);
    // makeMember has copied the picture address, so it is removed here as well, keeping renames
    // consistent with onGroupMemberInfo.
    model->imageUrl.clear();
    target->onGroupMemberNameUpdated(model);
}

// Of the conversation's record only the id is handed on.
void HSEngineEventHandlerObj::onJoinConversationSucceed(HSConversationInfo& info) {
    auto target = delegate();
    if (!target) return;
    auto model = std::make_shared<HSConverSationInfo>();
    model->converSationId = info.id;
    target->onJoinConversationSucceed(model);
}

} // namespace hs::engine
