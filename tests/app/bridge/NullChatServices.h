// Chat services that do nothing: the base of the tests' fakes of the meeting-chat seam, which
// override only what they record. No engine exists behind it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "app/bridge/ChatServicesSeam.h"
#include "platform/ui/ViewController.h"

namespace bridgetest {

class NullChatServices : public ChatServicesSeam {
public:
    HSEngineObj& getHSEngine() override { std::abort(); }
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
