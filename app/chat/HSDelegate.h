// HSDelegate: what a chat listener hears from the listener hub HSManager, always on the main
// thread: the messaging library's events that the wrapper passes on, the end of the call and
// the emoji chosen in the emoji picker. Every method is optional (empty by default), so a
// listener overrides only what it uses.
#pragma once

#include <memory>
#include <string>

#include "hssdk/HSModels.h"

class HSDelegate {
public:
    virtual ~HSDelegate() = default;

    virtual void onMessageReciveData(std::shared_ptr<MessageBody>) {}
    virtual void onHSError(std::shared_ptr<HSError>) {}
    // Declared for listeners; nothing sends it.
    virtual void onGroupMemberInfo(std::shared_ptr<HSGroupMemberInfo>) {}
    virtual void onMessageSendSucceed(std::shared_ptr<MessageState>) {}
    virtual void onCallEnd() {}
    virtual void onConversationMemberUpdateSuccessed() {}
    virtual void onGroupMemberNameUpdated(std::shared_ptr<HSGroupMemberInfo>) {}
    virtual void emojiStr(const std::string&) {}
};
