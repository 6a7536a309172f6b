// A meeting link from end to end, as the program runs it: the application delegate, the areas
// registered as the program registers them, the program's facade over the simulated service,
// and a console script that opens the link and joins as a person would. Signed in as demo, the
// link opens the join dialog with its number and the join rings and reaches the engine; from a
// fresh home, the guest-join window takes a name and the guest join rings, reaches the engine
// and orders the login window out. The login window here is a stand-in that orders itself out
// on "CLOSELOGINWINDOW", as the login window does.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>

#include "HomeFixture.h"
#include "app/bridge/ConnectingWindowSeam.h"
#include "app/core/AppDelegate.h"
#include "platform/av/AudioPlayer.h"
#include "platform/av/CaptureDevice.h"
#include "platform/ui/Application.h"
#include "platform/ui/Console.h"
#include "platform/ui/Window.h"

namespace hometest {
namespace {

constexpr const char* kLink = "quorvane://cloud.example.com/?confid=1001";

class WebLinkEndToEnd : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        useDeployment({{"CLOUD_LOCATION_SERVER_ADDRESS", "cloud.example.com"}, {"cloudServerPort", "443"}});
        std::filesystem::copy_file(QV_RINGTONE_FILE, m_deployments.back()->path() / "ringtone.wav");
        m_delegate = AppDelegate::create();
        pf::ui::Application::shared().setDelegate(m_delegate);
        ASSERT_TRUE(kpsdk::shared().init_kp_sdk(m_home.path().string()));
        probe().useManualClock();
        probe().setCallbackDelay(std::chrono::milliseconds(0));
        probe().setServiceEnabled(true);

        m_loginWindow = pf::ui::Window::create({0, 0, 420, 560});
        m_loginWindow->setIdentifier("loginWindow");
        m_loginWindow->makeKeyAndOrderFront();
        m_closeLogin = pf::NotificationCenter::defaultCenter().addObserver(
            kCloseLoginWindowNotification, nullptr,
            [window = std::weak_ptr(m_loginWindow)](const pf::Notification&) {
                if (auto shown = window.lock()) shown->orderOut();
            });
    }
    void TearDown() override {
        m_closeLogin.reset();
        m_loginWindow.reset();
        pf::ui::Application::shared().setDelegate({});
        m_delegate.reset();
        HomeTest::TearDown();
    }
    // Lets the engine's answers reach the main run loop, and the main run loop handle them.
    void settle() {
        for (int round = 0; round < 4; ++round) {
            ASSERT_TRUE(probe().waitForPendingEvents());
            drain();
        }
    }
    // The service's answer to a join waits on the engine's clock, which the test does not
    // advance: the connecting window is seen while it rings.
    void answerLate() { probe().setCallbackDelay(std::chrono::minutes(1)); }
    static std::string runScript(const std::string& script) {
        std::istringstream in(script);
        std::ostringstream out;
        EXPECT_EQ(pf::ui::Console(in, out, pf::ui::Console::Mode::script).run(), 0) << out.str();
        return out.str();
    }
    static bool rings() {
        auto connecting =
            seam::controller<ConnectingWindowSeam>(windowCenter::Window::connectingWindow, "test");
        auto window = windowCenter::shared().get(windowCenter::Window::connectingWindow).value()->window();
        return connecting && window->isVisible() && connecting->musicPlayer() &&
               connecting->musicPlayer()->isPlaying();
    }

    std::shared_ptr<AppDelegate> m_delegate;
    std::shared_ptr<pf::ui::Window> m_loginWindow;
    std::unique_ptr<pf::ObserverToken> m_closeLogin;
};

TEST_F(WebLinkEndToEnd, SignedInTheLinkOpensTheJoinDialogAndTheJoinRings) {
    // Signed in as demo, as the login window's sign-in does it.
    auto page = LoginPage::create({0, 0, 420, 560});
    m_loginWindow->contentView()->addSubview(page);
    page->changeLanguage(LoginMethod::account);
    kpsdk::shared().kp_loginWithLocation("cloud.example.com", 443, "demo", "demo123");
    settle();
    ASSERT_TRUE(BoolClass::getIsLogin());
    answerLate();

    const std::string shown = runScript(std::string("open ") + kLink +
                                        "\ninspect confNumTf\ntype userTf Ann Demo\nclick videoBtn\n");

    EXPECT_NE(shown.find("opened:\nWindow \"JoinMeetingWindow\""), std::string::npos) << shown;
    EXPECT_NE(shown.find("\"1001\""), std::string::npos) << shown;
    auto join = probe().lastCall("joinConference:display_name:password:svcCallType:");
    ASSERT_TRUE(join);
    EXPECT_EQ(join->arguments.at(0), "1001");
    EXPECT_EQ(join->arguments.at(1), "Ann Demo");
    EXPECT_TRUE(rings());
    EXPECT_EQ(StringClass::getWebJoinUrl(), std::optional<std::string>(kLink));
}

TEST_F(WebLinkEndToEnd, FromAFreshHomeTheLinkOpensTheGuestJoinWindowAndTheGuestJoinRings) {
    answerLate();
    const std::string shown = runScript(std::string("open ") + kLink +
                                        "\ninspect meetingNum\ntype nameTF Guest Ann\nclick joinBtn\n");

    EXPECT_NE(shown.find("opened:\nWindow \"AnonymousJoinWindow\""), std::string::npos) << shown;
    EXPECT_NE(shown.find("\"1001\""), std::string::npos) << shown;
    auto join = probe().lastCall("joinConferenceWithLocation:port:conference_number:display_name:password:");
    ASSERT_TRUE(join);
    EXPECT_EQ(join->arguments, (std::vector<std::string>{"cloud.example.com", "0", "1001", "Guest Ann", ""}));
    EXPECT_EQ(probe().lastCall("enableSecure:")->arguments, std::vector<std::string>{"true"});
    EXPECT_TRUE(rings());
    EXPECT_FALSE(m_loginWindow->isVisible());
    EXPECT_TRUE(Parameter::getParameterWithBool(Parameter::launchWithWeb));
}

// The program's own invitation named another server than the one signed in to, so a person who
// opened the link of a meeting they had been in was signed out: the login window came back.
// Signed in to the deployment's cloud server, the invitation names that server, and opening it
// after the meeting opens the join dialog with the meeting's number; the user stays signed in.
TEST_F(WebLinkEndToEnd, TheProgramsOwnInvitationOpensTheJoinDialogOfItsMeeting) {
    auto page = LoginPage::create({0, 0, 420, 560}); // signed in as the login window signs in
    m_loginWindow->contentView()->addSubview(page);
    page->changeLanguage(LoginMethod::account);
    auto& sdk = kpsdk::shared();
    sdk.kp_loginWithLocation("cloud.example.com", 443, "demo", "demo123");
    settle();
    ASSERT_TRUE(BoolClass::getIsLogin());
    sdk.kp_joinConference("1001", "Demo", "", KPSvcCallType::conference);
    settle();
    ASSERT_TRUE(BoolClass::getIsInMeeting());
    auto info = sdk.kp_getConferenceInfo();
    ASSERT_TRUE(info && info->softEndpointJoinUrl);
    const std::string invitation = *info->softEndpointJoinUrl;
    sdk.kp_leaveConference();
    settle();
    ASSERT_FALSE(BoolClass::getIsInMeeting());
    calls().clear();

    const std::string shown = runScript("open " + invitation + "\n");
    EXPECT_NE(shown.find("opened:\nWindow \"JoinMeetingWindow\""), std::string::npos) << invitation << "\n" << shown;
    EXPECT_NE(shown.find("#confNumTf \"1001\""), std::string::npos) << shown;
    EXPECT_TRUE(BoolClass::getIsLogin());
    EXPECT_EQ(calls(), std::vector<std::string>{}); // no SHOWLOGINWINDOW
}

// Before any sign-in, with demo's cloud sign-in stored: the link waits, and the sign-in that
// follows opens the join dialog with its number.
TEST_F(WebLinkEndToEnd, APendingLinkIsJoinedAfterTheNextSignIn) {
    Parameter::saveParameterWithString("cloud", Parameter::lastMeetingType);
    const std::string shown = runScript(std::string("open ") + kLink + "&password=4321\n");
    EXPECT_EQ(shown.find("opened:", shown.find("> open ")), std::string::npos) << shown; // the link waits
    EXPECT_FALSE(Parameter::getParameterWithBool(Parameter::launchWithWeb));

    auto page = LoginPage::create({0, 0, 420, 560});
    m_loginWindow->contentView()->addSubview(page);
    page->changeLanguage(LoginMethod::account);
    kpsdk::shared().kp_loginWithLocation("cloud.example.com", 443, "demo", "demo123");
    settle();

    auto dialog = pf::ui::automation::findWindow("JoinMeetingWindow");
    ASSERT_TRUE(dialog) << pf::ui::automation::listWindows();
    EXPECT_TRUE(dialog->isVisible());
    auto number =
        std::dynamic_pointer_cast<pf::ui::TextField>(pf::ui::automation::find("confNumTf", dialog.get()));
    ASSERT_TRUE(number);
    EXPECT_EQ(number->stringValue(), "1001*4321");
    EXPECT_FALSE(number->isEditable());
    EXPECT_EQ(StringClass::getWebJoinUrl(), std::nullopt);
}

} // namespace
} // namespace hometest
