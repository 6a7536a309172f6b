// Chat services that do nothing: the base of the tests' fakes of the meeting-chat seam, which
// override only what they record. No messaging facade exists behind it: there is no sign-in.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/bridge/ChatServicesSeam.h"
#include "platform/ui/ViewController.h"

namespace bridgetest {

class NullChatServices : public ChatServicesSeam {
public:
    std::shared_ptr<ChatSignInFacade> signInFacade() override { return nullptr; }
    void logout() override {}
    void changeUserDisplayName(const std::string&) override {}
    void clearLocalStores() override {}
    void notifyCallEnd() override {}
    void addListener(std::weak_ptr<ChatMessageListener>) override {}
    void removeListener(const std::shared_ptr<ChatMessageListener>&) override {}
    std::int32_t getConversationUnreadMessageCount(const std::string&) override { return 0; }
    std::shared_ptr<pf::ui::ViewController> makeMsgCountPopover() override { return nullptr; }
    void showChatWindow(const std::string&, std::function<void()>) override {}
    void refreshChatWindow() override {}
    void resetChatWindow() override {}
};

} // namespace bridgetest
