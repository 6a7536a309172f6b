// The login window end to end against the simulated service, with the areas the program
// registers: a launch is the program's own order (the login window made from the "Main"
// storyboard, then the start-up routine, which shows it and asks for the automatic sign-in).
// A guest joins meeting 1001 from the guest-join page and the connecting window rings; an
// unknown meeting brings the error notice and the login window back. Two launches share one
// keychain backend, as two runs share the keychain: the first signs in by typing, the second,
// with "enableAutoLogin", signs in by itself. Signed in as demo, a link to meeting 1001 opens the
// join dialog, and its join puts the in-call window in front of everything with its duration
// counting.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/bridge/BridgeArea.h"
#include "app/bridge/RxKpsdkDelegateProxy.h"
#include "app/call/ConnectingWindow.h"
#include "app/core/CoreArea.h"
#include "app/core/EngineHooks.h"
#include "app/core/KPUtils.h"
#include "app/core/AppLog.h"
#include "app/core/AppDelegate.h"
#include "app/core/toolsFile.h"
#include "app/video/VideoHomeViewController.h"
#include "platform/av/CaptureDevice.h"
#include "platform/foundation/Bundle.h"
#include "platform/kpsdk/KPServiceConfig.h"
#include "platform/rx/DisposeBag.h"
#include "platform/ui/Application.h"
#include "tests/app/home/HomeFixture.h"
#include "tests/app/login/window/LoginWindowFixture.h"

namespace {

using Window = windowCenter::Window;
constexpr const char* kJoin = "joinConferenceWithLocation:port:conference_number:display_name:password:";
constexpr const char* kSignIn = "loginWithLocation:port:name:password:";
constexpr std::chrono::milliseconds kAnswerDelay{100};

class LoginWindowEndToEnd : public hometest::HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        // The start-up routine, and the in-call view's start, point the standard streams at the
        // process log; they come back when the test ends.
        m_streams = std::make_unique<coretest::StandardStreamsGuard>();
        useDeployment({{"CLOUD_LOCATION_SERVER_ADDRESS", pf::Value("cloud.example.com")},
                       {"cloudServerPort", pf::Value("443")}});
        std::filesystem::copy_file(QV_RINGTONE_FILE, m_deployments.back()->path() / "ringtone.wav");
        pf::av::CaptureDevice::resetAuthorization();
        registerCoreArea();
        registerBridgeArea();
        probe().useManualClock();
        probe().setCallbackDelay(std::chrono::milliseconds(0));
        probe().setServiceEnabled(true);
    }
    void TearDown() override {
        m_bag = pf::rx::DisposeBag();
        closeLoginWindow();
        probe().setServiceEnabled(false);
        // A test's own service file (the second-factor accounts) must not be the next test's.
        probe().configure([](KPServiceConfig& config) { config = KPServiceConfig::defaults(); });
        VideoHomeViewController::forgetInstanceForTesting();
        EngineHooks::resetForTesting();
        AppLog::flush();
        m_streams.reset();
        HomeTest::TearDown();
    }

    // One launch of the program, as far as the login window: its window from the storyboard,
    // then the start-up routine.
    void launch() {
        auto made = pf::ui::Storyboard::named(LoginVC::kStoryboard).instantiateInitialController();
        ASSERT_TRUE(made.ok()) << made.error().message;
        m_controller = std::dynamic_pointer_cast<pf::ui::WindowController>(made.value());
        KPUtils::redirectNSLogToDocumentFolder();
        settle();
    }
    // What a new process starts from; the home, the settings and the keychain stay.
    void quit() {
        closeLoginWindow();
        for (auto window : pf::ui::automation::windows())
            window->orderOut();
        windowCenter::shared().resetForTesting();
        registerCallArea();
        registerVideoArea();
        registerHomeArea();
        BoolClass::resetForTesting();
        enumClass::resetForTesting();
        VideoHomeViewController::forgetInstanceForTesting();
        ProgressHUD::resetSharedForTesting();
        probe().clearCalls();
        drain();
    }
    void closeLoginWindow() {
        if (!m_controller) return;
        m_controller->window()->orderOut();
        m_controller.reset();
        drain();
    }
    std::shared_ptr<LoginVC> login() const {
        return std::dynamic_pointer_cast<LoginVC>(m_controller->window()->contentViewController());
    }
    // Lets the engine's answers reach the main run loop, and the main run loop handle them.
    void settle() {
        for (int round = 0; round < 4; ++round) {
            ASSERT_TRUE(probe().waitForPendingEvents());
            drain();
        }
    }
    // The service's answers, once their delay has passed.
    void answer() {
        ASSERT_TRUE(probe().advance(kAnswerDelay));
        settle();
    }
    void click(pf::ui::View& view) {
        auto clicked = pf::ui::automation::click(view);
        EXPECT_TRUE(clicked.ok()) << (clicked.ok() ? "" : clicked.error().message);
        drain();
    }
    void type(pf::ui::View& field, const std::string& text) {
        auto typed = pf::ui::automation::type(field, text);
        EXPECT_TRUE(typed.ok()) << (typed.ok() ? "" : typed.error().message);
        drain();
    }
    static std::shared_ptr<pf::ui::Window> windowOf(Window which) {
        auto controller = windowCenter::shared().get(which);
        return controller ? controller.value()->window() : nullptr;
    }

    std::unique_ptr<coretest::StandardStreamsGuard> m_streams;
    std::shared_ptr<pf::ui::WindowController> m_controller;
    pf::rx::DisposeBag m_bag;
};

TEST_F(LoginWindowEndToEnd, GuestJoinRingsThenAnUnknownMeetingBringsTheLoginWindowBack) {
    launch();
    // The service takes its time to answer, so the ringing window can be seen.
    probe().setCallbackDelay(kAnswerDelay);
    auto page = login()->joinPage();
    click(*login()->loginModes()->cloudBtn());
    click(*login()->joinModes()->joinBtn());
    type(*page->confNumTf(), "1001");
    type(*page->userTf(), "Guest");
    click(*page->videoBtn());

    auto connecting = windowCenter::shared().getConnectingWindow<ConnectingWindow>();
    ASSERT_TRUE(connecting.ok());
    EXPECT_TRUE(connecting.value()->window()->isVisible());
    ASSERT_NE(connecting.value()->musicPlayer(), nullptr);
    EXPECT_TRUE(connecting.value()->musicPlayer()->isPlaying());
    auto join = probe().lastCall(kJoin);
    ASSERT_TRUE(join);
    EXPECT_EQ(join->arguments.at(2), "1001");
    EXPECT_EQ(join->arguments.at(3), "Guest");
    EXPECT_FALSE(m_controller->window()->isVisible());
    answer();
    EXPECT_TRUE(BoolClass::getIsInMeeting());
    kpsdk::shared().kp_leaveConference();
    answer();

    // An unknown meeting: the service refuses it (call error 2001).
    m_controller->window()->makeKeyAndOrderFront();
    ProgressHUD::resetSharedForTesting();
    type(*page->confNumTf(), "9999");
    click(*page->audioBtn());
    EXPECT_FALSE(m_controller->window()->isVisible());
    answer();
    EXPECT_EQ(notice(), LanguageTool::localizedString("callErr.2001", "errorCode"));
    EXPECT_TRUE(m_controller->window()->isVisible());
    EXPECT_TRUE(m_controller->window()->isKeyWindow());
    EXPECT_FALSE(connecting.value()->window()->isVisible());
    EXPECT_EQ(login()->pageIndex(), LoginPages::joinPage); // the page that was in front
}

TEST_F(LoginWindowEndToEnd, SecondLaunchSignsInByItselfWithTheStoredCredentials) {
    launch();
    EXPECT_TRUE(m_controller->window()->isKeyWindow());
    EXPECT_EQ(login()->pageIndex(), LoginPages::loginMode);
    EXPECT_EQ(probe().callCount(kSignIn), 0u); // nothing stored yet: the request finds no address
    click(*login()->loginModes()->cloudBtn());
    click(*login()->joinModes()->loginBtn());
    type(*login()->loginPage()->accoutTf(), "demo");
    type(*login()->loginPage()->passwordTf(), "demo123");
    click(*login()->loginPage()->animationButton()->customButton());
    settle();
    ASSERT_TRUE(windowOf(Window::homeWindow));
    EXPECT_TRUE(windowOf(Window::homeWindow)->isKeyWindow());
    EXPECT_FALSE(m_controller->window()->isVisible());

    quit();
    int requests = 0;
    kpsdk::shared().rx().autoLogin().subscribe([&requests](bool) { ++requests; }).disposed(m_bag);
    launch();
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(probe().callCount(kSignIn), 1u);
    auto signIn = probe().lastCall(kSignIn);
    ASSERT_TRUE(signIn);
    EXPECT_EQ(signIn->arguments.at(2), "demo");
    ASSERT_TRUE(windowOf(Window::homeWindow));
    EXPECT_TRUE(windowOf(Window::homeWindow)->isKeyWindow());
    EXPECT_TRUE(windowOf(Window::homeWindow)->isMainWindow());
    EXPECT_FALSE(m_controller->window()->isVisible());
    EXPECT_TRUE(BoolClass::getIsLogin());
}

TEST_F(LoginWindowEndToEnd, SecondFactorAccountSignsInThroughTheSecondFactorPage) {
    // A service file whose accounts ask for a second factor; one has no phone to send it to.
    const auto serviceFile = m_home.path() / "service.json";
    std::ofstream(serviceFile) << R"({"accounts": [
        {"username": "alice", "password": "pw1", "cellphone": "13912345678", "email": "alice@example.com",
         "two_factor": true},
        {"username": "bob", "password": "pw2", "two_factor": true}]})";
    const KPServiceLoad load = KPServiceConfig::loadFile(serviceFile.string());
    ASSERT_TRUE(load.config) << load.error;
    probe().configure([&](KPServiceConfig& config) { config = *load.config; });
    launch();
    click(*login()->loginModes()->cloudBtn());
    click(*login()->joinModes()->loginBtn());
    auto page = login()->loginPage();
    auto overlay = login()->twoFactorPage();

    type(*page->accoutTf(), "bob");
    type(*page->passwordTf(), "pw2");
    click(*page->animationButton()->customButton());
    settle();
    EXPECT_TRUE(overlay->isHidden()); // no phone: the page stays closed
    EXPECT_FALSE(page->animationButton()->isLoading());

    ProgressHUD::resetSharedForTesting();
    type(*page->accoutTf(), "alice");
    type(*page->passwordTf(), "pw1");
    click(*page->animationButton()->customButton());
    settle();
    ASSERT_FALSE(overlay->isHidden());
    EXPECT_EQ(overlay->sessionCode().rfind("sess-", 0), 0u) << overlay->sessionCode();
    EXPECT_NE(overlay->phoneNumberList(), "");
    EXPECT_NE(overlay->twoFactorPrompt()->stringValue().find(overlay->phoneNumberList()), std::string::npos);

    ProgressHUD::resetSharedForTesting();
    click(*overlay->sendBtn());
    settle();
    type(*overlay->verificationTf(), "654321");
    click(*overlay->loginBtn()->customButton());
    settle();
    EXPECT_TRUE(overlay->isHidden());
    EXPECT_FALSE(overlay->loginBtn()->isLoading());
    ASSERT_TRUE(windowOf(Window::homeWindow));
    EXPECT_TRUE(windowOf(Window::homeWindow)->isKeyWindow());
    EXPECT_EQ(Parameter::getParameterWithString(Parameter::username), "alice");
}

TEST_F(LoginWindowEndToEnd, AMeetingLinkJoinedAfterSignInOpensTheInCallWindowWithItsDurationCounting) {
    launch();
    click(*login()->loginModes()->cloudBtn());
    click(*login()->joinModes()->loginBtn());
    type(*login()->loginPage()->accoutTf(), "demo");
    type(*login()->loginPage()->passwordTf(), "demo123");
    click(*login()->loginPage()->animationButton()->customButton());
    settle();
    ASSERT_TRUE(BoolClass::getIsLogin());
    auto delegate = AppDelegate::create();
    pf::ui::Application::shared().setDelegate(delegate);
    int closeLoginPosts = 0;
    auto closeLogin = pf::NotificationCenter::defaultCenter().addObserver(
        kCloseLoginWindowNotification, nullptr, [&closeLoginPosts](const pf::Notification&) { ++closeLoginPosts; });

    // The link, as a browser hands it to the application, then the join dialog's join.
    pf::ui::Application::shared().openUrls({"quorvane://cloud.example.com/?confid=1001"});
    drain();
    auto dialog = windowOf(Window::joinMeetingWindow);
    ASSERT_TRUE(dialog && dialog->isVisible());
    auto join = pf::ui::automation::find("videoBtn", dialog.get());
    ASSERT_TRUE(join);
    click(*join);
    settle(); // the engine's thread reports the connected meeting

    ASSERT_TRUE(BoolClass::getIsInMeeting());
    auto inCall = windowOf(Window::videoHomeWindow);
    ASSERT_TRUE(inCall);
    EXPECT_TRUE(inCall->isVisible());
    EXPECT_TRUE(inCall->isKeyWindow());
    EXPECT_TRUE(inCall->isMainWindow());
    for (Window gone : {Window::homeWindow, Window::joinMeetingWindow, Window::connectingWindow}) {
        SCOPED_TRACE(windowCenter::name(gone));
        EXPECT_FALSE(windowOf(gone)->isVisible());
    }
    EXPECT_FALSE(m_controller->window()->isVisible());
    EXPECT_EQ(closeLoginPosts, 1);

    auto view = windowCenter::shared().getVideoViewWindow<VideoHomeViewController>().value();
    pf::RunLoop::main().advance(4999);
    EXPECT_EQ(view->timerLb()->stringValue(), "00:00:05");
    pf::RunLoop::main().advance(1);
    EXPECT_EQ(view->timerLb()->stringValue(), "00:00:06");

    kpsdk::shared().kp_leaveConference();
    settle();
    toolsFile::stopTimer();
    pf::ui::Application::shared().setDelegate({});
}

} // namespace
