// The chat window when the sign-in found an earlier chat history damaged: the library kept it
// aside under a name of its own and started a new one. The person is told once, in the chat
// window, under which name the earlier messages are, and the new history keeps this meeting's
// messages as usual. Before, the copy was only named in the library's log.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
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
#include "tests/app/chat/ChatRows.h"
#include "tests/app/chat/ChatServiceFixture.h"
#include "tests/app/core/CoreFixture.h"
#include "tests/app/core/LogCapture.h"
#include "tests/main/Patience.h"

namespace {

namespace fs = std::filesystem;

class ChatHistoryKeptAside : public coretest::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        LanguageTool::setUserlanguage("en");
        registerWidgetsArea();
        ChatPageWindowC::registerScene();
        m_wrapper->init_hs_sdk(); // its history in this test's home: Documents/log/im.db
        m_services = ChatServices::create(m_wrapper);
        seam::registerHandler<ChatServicesSeam>(m_services);
        m_notices = pf::NotificationCenter::defaultCenter().addObserver(
            ProgressHUD::willAppear, nullptr, [this](const pf::Notification&) {
                m_shown.push_back(ProgressHUD::shared().statusLabel()->stringValue());
            });
        chattest::SharedService& service = chattest::sharedService(chattest::ServiceKind::plain);
        ASSERT_NE(service.port, 0) << service.error;
        m_port = service.port;
        m_group = "grpKeptAside" + std::to_string(::getpid());
    }
    void TearDown() override {
        m_page.reset();
        m_services.reset();
        m_wrapper->getHSEngine().logout();
        (void)m_wrapper->getHSEngine().close();
        m_notices.reset();
        CoreTest::TearDown();
    }

    fs::path history() const { return documents() / "log" / "im.db"; }
    // The copies of im.db the library kept aside.
    std::vector<fs::path> copies() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(history().parent_path()))
            if (entry.path().filename().string().rfind("im.db.corrupt-", 0) == 0)
                found.push_back(entry.path());
        return found;
    }
    // Signs in to the group through the chat services, as the bridge does.
    void signIn() {
        StringClass::saveGroupID(m_group);
        auto chat = m_services->signInFacade();
        chat->logout();
        BoolClass::setIsIMLogin(false);
        chat->enableSecure(false);
        chat->anonymousLogin("localhost", static_cast<std::uint32_t>(m_port), "Ann", "0");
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

TEST_F(ChatHistoryKeptAside, TheWindowNamesTheCopyOnceAndTheNewHistoryKeepsMessages) {
    std::ofstream(history(), std::ios::binary) << std::string(8192, '\x5a'); // no database
    signIn();
    openWindow();
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return !m_shown.empty(); }, qvtest::kPatienceMs));
    const auto kept = copies();
    ASSERT_EQ(kept.size(), 1u);
    const std::string told = LanguageTool::localizedString("chat.historyKeptAside", "InfoPlist");
    EXPECT_NE(told, "chat.historyKeptAside");
    EXPECT_EQ(m_shown, std::vector<std::string>{told + " " + kept[0].string()});

    // The new history works: the person's line is kept and shown from it, and nothing more is
    // told, also when the window opens again or the person signs in again.
    ASSERT_TRUE(pf::ui::automation::type("inputView", "after the damage").ok());
    ASSERT_TRUE(pf::ui::automation::pressKeyNamed("return").ok());
    ASSERT_EQ(chattest::waitForRow(*m_page, "after the damage"), 0);
    EXPECT_FALSE(m_wrapper->sessionMessages().historyFailed(m_group));
    auto window = pf::ui::automation::findWindow("chatWindow");
    ASSERT_NE(window, nullptr);
    window->close();
    openWindow();
    signIn();
    m_services->refreshChatWindow();
    ASSERT_EQ(chattest::waitForRow(*m_page, "after the damage"), 0);
    pf::RunLoop::main().runUntilIdle();
    EXPECT_EQ(m_shown.size(), 1u);
    EXPECT_EQ(copies().size(), 1u);
}

} // namespace
