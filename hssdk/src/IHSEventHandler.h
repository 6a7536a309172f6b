// What the messaging engine tells its user, as the callback interface IHSEventCallBack (every
// operation has an empty default, so a handler overrides only what it wants) and the event
// records that travel as thread-message payloads to the event notifier. Handlers receive the
// records by reference, valid only during the call, on the notifier's thread.
#pragma once

#include "HSChatRecords.h"
#include "HSError.h"
#include "HSObject.h"

#include <cstdint>
#include <string>
#include <vector>

namespace hs::engine {

class IHSEventCallBack {
public:
    virtual void onHSError(HSError&) {}
    virtual void onLoginSucceed() {}
    // true when the websocket connection is established, false when it is lost.
    virtual void onRegister(bool) {}
    virtual void onMessageReciveData(HSMessageBody&) {}
    virtual void onMessageNotSupported(HSMessageBody&) {} // never raised by the notifier
    virtual void onAllMessagesReceived(HSMessagesReceived&) {}
    virtual void onMessageSendSucceed(HSMessageSendBlock&) {}
    // Acknowledgements that arrived together, oldest first. Each goes to onMessageSendSucceed in
    // turn, unless the handler takes them together (the engine manager stores them in one write).
    virtual void onMessagesSendSucceed(std::vector<HSMessageSendBlock>& blocks) {
        for (HSMessageSendBlock& block : blocks)
            onMessageSendSucceed(block);
    }
    virtual void onGroupMemberInfo(HSGroupMemberInfo&) {}
    virtual void onConversationIndication(HSConversationInfo&) {}
    virtual void onConversationSubsInfo(HSGroupMemberInfo&) {}
    // A topic's member list, in order, built for this handler alone (it may move the members
    // out). Each member goes to onConversationSubsInfo in turn, unless the handler takes them
    // together (the engine manager stores them in one write).
    virtual void onConversationSubsList(std::vector<HSGroupMemberInfo>& members) {
        for (HSGroupMemberInfo& member : members)
            onConversationSubsInfo(member);
    }
    virtual void onConversationMemberUpdateSuccessed() {}
    // A stored member's new name: raised by the notifier for the renames the member-list writer
    // finds (on the notifier's thread, in list order), and by the history itself while it stores
    // one member that it holds under another name (on the thread that stores it).
    virtual void onGroupMemberNameUpdated(HSGroupMemberInfo&) {}
    virtual void onJoinConversationSucceed(HSConversationInfo&) {}

protected:
    // Handlers are never deleted through this interface.
    ~IHSEventCallBack() = default;
};

class IHSEventHandler : public IHSEventCallBack {
protected:
    ~IHSEventHandler() = default;
};

struct HSEventErrorInfo : HSObject {
    HSEventErrorInfo() = default;
    explicit HSEventErrorInfo(HSError error) : error(std::move(error)) {}
    HSError error;
};

struct HSEventUserInfo : HSObject {
    HSUserInfo user;
};

struct HSEventMembers : HSObject {
    std::vector<HSGroupMemberInfo> members;
};

struct HSEventSubInfo : HSObject {
    std::string msgId; // id of the subscribe request
    std::string topic; // the conversation id
};

struct HSEventPubInfo : HSObject {
    std::string msgId; // id of the publish request
    uint32_t seq = 0;  // the sequence number the service gave the message
};

// Filled from a presence message: the topic it concerns, an unused text, src and what, and the
// delete range.
struct HSEventPRES : HSObject {
    std::string topic;
    std::string unused;
    std::string src;
    std::string what;
    int32_t delseqHi = 0;
    int32_t delseqLow = 0;
};

} // namespace hs::engine
