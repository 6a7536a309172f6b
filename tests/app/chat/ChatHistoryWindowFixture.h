// A chat window over the application's own wrapper, whose history lies in the test's home
// (Documents/log/im.db), signed in to a loopback chatd as the bridge does; the notices the window
// shows are collected. For the tests of a history that cannot be used or was kept aside.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/bridge/ChatSignInFacade.h"
#include "app/chat/ChatPageWindowC.h"
#include "app/chat/ChatServices.h"
#include "app/core/LanguageTool.h"
#include "app/core/Seam.h"
#include "app/core/StateHolders.h"
#include "app/widgets/ProgressHUD.h"
#include "app/widgets/WidgetsArea.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Window.h"
#include "tests/app/chat/ChatServiceFixture.h"
#include "tests/app/core/CoreFixture.h"
#include "tests/app/core/LogCapture.h"
#include "tests/main/Patience.h"

namespace chattest {

class ChatHistoryWindowTest : public coretest::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        LanguageTool::setUserlanguage("en");
        registerWidgetsArea();
        ChatPageWindowC::registerScene();
        m_wrapper->init_hs_sdk(); // its history in this test's home: Documents/log/im.db
        chattest::logInMessagingHome(m_wrapper->getHSEngine());
        m_services = ChatServices::create(m_wrapper);
        seam::registerHandler<ChatServicesSeam>(m_services);
        m_notices = pf::NotificationCenter::defaultCenter().addObserver(
            ProgressHUD::willAppear, nullptr, [this](const pf::Notification&) {
                m_shown.push_back(ProgressHUD::shared().statusLabel()->stringValue());
            });
        SharedService& service = sharedService(ServiceKind::plain);
        ASSERT_NE(service.port, 0) << service.error;
        m_port = service.port;
    }
    void TearDown() override {
        m_page.reset();
        m_services.reset();
        m_wrapper->logout();
        (void)m_wrapper->getHSEngine().close();
        m_notices.reset();
        CoreTest::TearDown();
    }

    std::filesystem::path history() const { return documents() / "log" / "im.db"; }
    // Signs in to `group` through the chat services, as the bridge does, and waits until signed
    // in; `aroundLogin` wraps the login request (for what must hold only while the history opens).
    void signInAs(
        const std::string& group, const std::function<void(const std::function<void()>&)>& aroundLogin =
                                      [](const std::function<void()>& login) { login(); }) {
        m_group = group;
        StringClass::saveGroupID(group);
        auto chat = m_services->signInFacade();
        chat->logout();
        BoolClass::setIsIMLogin(false);
        chat->enableSecure(false);
        aroundLogin(
            [&] { chat->anonymousLogin("localhost", static_cast<std::uint32_t>(m_port), "Ann", "0"); });
        ASSERT_TRUE(
            pf::RunLoop::main().runUntil([] { return BoolClass::getIMLoggedState(); }, qvtest::kPatienceMs));
    }
    void openWindow() {
        m_services->showChatWindow(m_group, [] {});
        m_services->refreshChatWindow();
        auto window = pf::ui::automation::findWindow("chatWindow");
        ASSERT_NE(window, nullptr);
        m_page = std::dynamic_pointer_cast<ChatPageViewController>(window->contentViewController());
        ASSERT_NE(m_page, nullptr);
        // The opening reads on a worker.
        ASSERT_TRUE(
            pf::RunLoop::main().runUntil([&] { return !m_page->readsPending(); }, qvtest::kPatienceMs));
    }

    std::shared_ptr<hssdk> m_wrapper = hssdk::create(HSEngineObj::create());
    std::shared_ptr<ChatServices> m_services;
    int m_port = 0;
    std::string m_group;
    std::shared_ptr<ChatPageViewController> m_page;
    std::unique_ptr<pf::ObserverToken> m_notices;
    std::vector<std::string> m_shown; // the texts of the notices that appeared
    coretest::LogCapture m_log;
};

} // namespace chattest
