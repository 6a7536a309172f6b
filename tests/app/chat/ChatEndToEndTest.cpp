// The meeting chat's start end to end: signed in as demo on the simulated service, joining
// meeting 1001 makes the service report the meeting's chat group with the address of a real
// chatd over TLS on loopback; the application signs in there anonymously, joins the group's
// conversation and enables the in-call view's chat. A chat service whose certificate the bundled
// authority did not sign, or that names another host, is refused: no chat, the meeting goes on,
// and the call end's sign-out ends the library's further attempts.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/bridge/kpsdk.h"
#include "app/call/CallArea.h"
#include "app/chat/ChatServices.h"
#include "app/chat/HSManager.h"
#include "app/core/Parameter.h"
#include "app/core/Seam.h"
#include "app/core/StateHolders.h"
#include "app/core/toolsFile.h"
#include "app/core/windowCenter.h"
#include "app/video/VideoArea.h"
#include "app/video/VideoHomeViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/kpsdk/KPCallObjects.h"
#include "platform/ui/Window.h"
#include "tests/app/chat/ChatServiceFixture.h"
#include "tests/app/core/LogCapture.h"
#include "tests/app/widgets/ListsFixture.h"

namespace {

using Window = windowCenter::Window;
using chattest::ServiceKind;

// Counts the library's failed connection attempts as the hub passes them on.
class RefusalCounter : public HSDelegate {
public:
    void onHSError(std::shared_ptr<HSError> error) override {
        if (error->type == 14) {
            ++refusals;
            reason = error->reason;
        }
    }
    int refusals = 0;
    std::string reason;
};

class ChatEndToEnd : public liststest::ListsTest {
protected:
    void SetUp() override {
        ListsTest::SetUp();
        windowCenter::shared().resetForTesting();
        seam::forgetHandlersForTesting();
        VideoHomeViewController::forgetInstanceForTesting();
        registerCallArea();
        registerVideoArea();
        m_chat = std::make_unique<chattest::StartedWrapper>();
        seam::registerHandler<ChatServicesSeam>(ChatServices::create(m_chat->wrapper));
        for (Window plain : {Window::homeWindow, Window::joinMeetingWindow})
            (void)windowCenter::shared().registerFactory(plain, [] {
                return pf::ui::WindowController::create(pf::ui::Window::create({100, 100, 600, 400}));
            });
        HSManager::sharedInstance().addHSDelegate(m_refusals);
    }
    void TearDown() override {
        HSManager::sharedInstance().removeHSDelegate(m_refusals);
        // The call ends for the next test's join (its reaction comes with the call end's logic).
        kpsdk::shared().kp_leaveConference();
        (void)probe().waitForPendingEvents();
        pf::RunLoop::main().runUntilIdle();
        toolsFile::stopTimer();
        toolsFile::timerBlock = nullptr;
        probe().setServiceEnabled(false);
        kpsdk::shared().setDelegate(nullptr);
        m_chat.reset();
        pf::RunLoop::main().runUntilIdle();
        seam::forgetHandlersForTesting();
        VideoHomeViewController::forgetInstanceForTesting();
        windowCenter::shared().resetForTesting();
        BoolClass::resetForTesting();
        ListsTest::TearDown();
    }

    // The real resources with `caFile` as "rootca.pem": the program's bundle as a deployment
    // would ship it.
    void bundleAuthority(const std::string& caFile) {
        for (const auto& entry : std::filesystem::directory_iterator(QV_RESOURCES_DIR))
            std::filesystem::create_symlink(entry.path(), m_bundle.path() / entry.path().filename());
        std::filesystem::copy_file(caFile, m_bundle.path() / "rootca.pem");
        pf::Bundle::setMainPath(m_bundle.path());
    }

    // Signs demo in, points the service's chat address at `service` and joins meeting 1001.
    void joinMeeting1001(const chattest::SharedService& service, const char* generation) {
        auto& sdk = kpsdk::shared();
        ASSERT_TRUE(sdk.init_kp_sdk(documents().string()));
        probe().setServiceEnabled(true);
        probe().setCallbackDelay(std::chrono::milliseconds(0));
        probe().configure([&](KPServiceConfig& config) { config.chatAddr = chatAddress(service); });
        enumClass::loginType = LoginTypes::cloud;
        sdk.kp_loginWithLocation("srv.example", 443, "demo", "demo123");
        ASSERT_TRUE(probe().waitForPendingEvents());
        pf::RunLoop::main().runUntilIdle();
        ASSERT_NE(sdk.kp_getUserInfo(), nullptr);
        BoolClass::setIsLogin(true); // the login window's part of a named sign-in
        toolsFile::savePlistFile(pf::Value(generation), Parameter::oskeliGeneration);

        sdk.ui_joinConference("1001", "", joinMeetingTypes::join);
        coretest::StandardStreamsGuard streams; // the call start points them at the process log
        ASSERT_TRUE(probe().waitForPendingEvents());
        ASSERT_TRUE(pf::RunLoop::main().runUntil([] { return BoolClass::getIsInMeeting(); }, 10000));
        pf::RunLoop::main().runUntilIdle();
    }
    static std::string chatAddress(const chattest::SharedService& service) {
        return "wss://localhost:" + std::to_string(service.port);
    }
    // The texts chatd received that contain every one of `parts`.
    static int received(const chattest::SharedService& service, std::initializer_list<std::string> parts) {
        int found = 0;
        for (const auto& text : service.server.received()) {
            bool all = true;
            for (const auto& part : parts) all = all && text.text.find(part) != std::string::npos;
            found += all ? 1 : 0;
        }
        return found;
    }
    // The in-call view was told that the meeting's chat was joined.
    static bool inCallViewEnabledChat() {
        auto view = VideoHomeViewController::getInstance();
        return view && view->isJoinHS;
    }

    // The full journey for one server generation.
    void signsInJoinsAndIgnoresTheSameReport(const char* generation, bool withGroup) {
        chattest::SharedService& service = chattest::sharedService(ServiceKind::secure);
        ASSERT_NE(service.port, 0) << service.error;
        bundleAuthority(chattest::certificates().caFile());
        service.server.clearReceived();
        joinMeeting1001(service, generation);
        ASSERT_TRUE(pf::RunLoop::main().runUntil([] { return BoolClass::getIMLoggedState(); }, 20000));
        pf::RunLoop::main().runUntilIdle();

        const std::string userId = std::to_string(kpsdk::shared().kp_getUserInfo()->userId);
        EXPECT_EQ(received(service, {"\"acc\"", "\"" + userId + "\""}), 1);
        EXPECT_EQ(received(service, {"\"acc\"", "grp-1001"}), withGroup ? 1 : 0);
        EXPECT_EQ(received(service, {"\"sub\"", "grp-1001"}), 1);
        EXPECT_EQ(StringClass::getGroupID(), "grp-1001");
        EXPECT_TRUE(inCallViewEnabledChat());
        EXPECT_TRUE(windowCenter::shared().get(Window::videoHomeWindow).value()->window()->isVisible());

        // The same report again: no second sign-in.
        const std::size_t signIns = chattest::count(chattest::messagingLog(), "anonymousLogin");
        auto again = std::make_shared<KPChatGroupInfo>();
        again->chat_grp_id = "grp-1001";
        again->chat_addr = chatAddress(service);
        probe().emitOnNotifyChatInfo(again);
        ASSERT_TRUE(probe().waitForPendingEvents());
        pf::RunLoop::main().runUntilIdle();
        EXPECT_EQ(chattest::count(chattest::messagingLog(), "anonymousLogin"), signIns);
        EXPECT_TRUE(BoolClass::getIMLoggedState());
    }

    coretest::TempFolder m_bundle;
    coretest::LogCapture m_log;
    std::unique_ptr<chattest::StartedWrapper> m_chat;
    std::shared_ptr<RefusalCounter> m_refusals = std::make_shared<RefusalCounter>();
};

TEST_F(ChatEndToEnd, Meeting1001SignsInToItsChatOverTlsAndJoinsItsConversation) {
    signsInJoinsAndIgnoresTheSameReport("1", false);
}

TEST_F(ChatEndToEnd, OnServerGenerationTwoTheSignInCarriesTheMeetingsGroup) {
    signsInJoinsAndIgnoresTheSameReport("2", true);
}

TEST_F(ChatEndToEnd, AnUntrustedChatServiceIsRefusedAndTheMeetingGoesOn) {
    struct Case {
        const char* name;
        ServiceKind service;
        bool otherAuthority; // the bundle's "rootca.pem" is the unrelated authority
    };
    const Case cases[] = {{"another authority", ServiceKind::secure, true},
                          {"a certificate for another host", ServiceKind::otherHost, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chattest::SharedService& service = chattest::sharedService(c.service);
        ASSERT_NE(service.port, 0) << service.error;
        if (std::filesystem::exists(m_bundle.path() / "rootca.pem")) {
            std::filesystem::remove_all(m_bundle.path());
            std::filesystem::create_directories(m_bundle.path());
        }
        bundleAuthority(c.otherAuthority ? chattest::certificates().otherCaFile() : chattest::certificates().caFile());
        service.server.clearReceived();
        m_refusals->refusals = 0;
        const std::string before = chattest::messagingLog();
        const std::size_t logged = chattest::count(before, "LWS_CALLBACK_CLIENT_CONNECTION_ERROR");
        const std::size_t signIns = chattest::count(before, "anonymousLogin");
        if (!BoolClass::getIsInMeeting()) joinMeeting1001(service, "1");
        else {
            auto info = std::make_shared<KPChatGroupInfo>();
            info->chat_grp_id = "grp-1001";
            info->chat_addr = chatAddress(service);
            probe().emitOnNotifyChatInfo(info);
            ASSERT_TRUE(probe().waitForPendingEvents());
        }
        ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return m_refusals->refusals > 0; }, 20000));

        EXPECT_FALSE(m_refusals->reason.empty());
        EXPECT_GT(chattest::count(chattest::messagingLog(), "LWS_CALLBACK_CLIENT_CONNECTION_ERROR"), logged);
        EXPECT_EQ(chattest::count(chattest::messagingLog(), "anonymousLogin"), signIns + 1); // none of ours again
        EXPECT_FALSE(BoolClass::getIMLoggedState());
        EXPECT_FALSE(inCallViewEnabledChat());
        EXPECT_EQ(received(service, {"\"hi\""}), 0);
        EXPECT_TRUE(BoolClass::getIsInMeeting());
        EXPECT_TRUE(windowCenter::shared().get(Window::videoHomeWindow).value()->window()->isVisible());

        // The call end signs out of the chat service; the library tries no more. Its attempts
        // are 5 s apart, so a quiet 6 s shows it.
        m_chat->wrapper->getHSEngine().logout();
        pf::RunLoop::main().runUntilIdle();
        const int refusals = m_refusals->refusals;
        EXPECT_FALSE(pf::RunLoop::main().runUntil([&] { return m_refusals->refusals > refusals; }, 6000));
    }
}

} // namespace
