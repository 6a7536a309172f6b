// The facade's event handler: registered with the engine manager, it turns each event's records
// into new model objects and hands them to the delegate, on the library's event thread. The delegate
// is kept strongly; without one, events are dropped (nothing is queued for later).
#pragma once

#include "IHSEventHandler.h"
#include "hssdk/HSEngineDelegate.h"

#include <memory>
#include <mutex>

namespace hs::engine {

class HSEngineEventHandlerObj : private IHSEventHandler {
public:
    HSEngineEventHandlerObj() = default;
    ~HSEngineEventHandlerObj() = default;

    // Any thread.
    void setDelegate(std::shared_ptr<HSEngineDelegate> delegate);
    std::shared_ptr<HSEngineDelegate> delegate();
    // What the engine manager registers.
    IHSEventHandler* handler() { return this; }

    // Conversions of the library's records into the public models.
    static std::shared_ptr<::HSError> makeError(const HSError& error);
    static std::shared_ptr<MessageBody> makeMessage(const HSMessageBody& message);
    static std::shared_ptr<::HSGroupMemberInfo> makeMember(const HSGroupMemberInfo& member);

private:
    void onHSError(HSError& error) override;
    void onLoginSucceed() override;
    void onRegister(bool connected) override;
    void onMessageReciveData(HSMessageBody& message) override;
    void onMessageNotSupported(HSMessageBody& message) override;
    void onAllMessagesReceived(HSMessagesReceived& received) override;
    void onMessageSendSucceed(HSMessageSendBlock& block) override;
    void onGroupMemberInfo(HSGroupMemberInfo& member) override;
    void onConversationMemberUpdateSuccessed() override;
    void onGroupMemberNameUpdated(HSGroupMemberInfo& member) override;
    void onJoinConversationSucceed(HSConversationInfo& info) override;

    std::mutex m_mutex;                           // guards m_delegate
    std::shared_ptr<HSEngineDelegate> m_delegate; // m_mutex
};

} // namespace hs::engine
