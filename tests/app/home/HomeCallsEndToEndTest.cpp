// The home pages' calls from end to end through the console display, with the simulated service
// on its own (manual) clock: signed in as demo, the meetings page asks to join meeting 1001 and
// the join dialog takes the user into the meeting; the contacts page calls a contact, whose
// window rings with the contact's name until the service's peer answers; and an invitation of
// the service file rings the incoming-call window with the caller's picture and is answered with
// audio only (an answer joins the call's number as a meeting: the caller here has the number of
// the service's meeting 1001). The join dialog comes with its own area: a stand-in window here.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "HomeFixture.h"
#include "app/call/IndicationWindow.h"
#include "app/call/P2pConnectingWindow.h"
#include "app/core/JoinDialogSeam.h"
#include "app/core/KPUtils.h"
#include "app/video/VideoHomeViewController.h"
#include "app/widgets/DialogParts.h"
#include "app/widgets/ProgressHUD.h"
#include "platform/av/CaptureDevice.h"
#include "platform/kpsdk/KPServiceConfig.h"
#include "platform/rx/ControlBindings.h"
#include "platform/rx/DisposeBag.h"
#include "platform/ui/Console.h"
#include "platform/ui/ConsoleCommands.h"
#include "platform/web/PageCommands.h"
#include "tests/app/core/LogCapture.h"
#include "tests/app/core/LoopbackServer.h"
#include "tests/main/Patience.h"

namespace hometest {
namespace {

using Window = windowCenter::Window;

// The join dialog's stand-in: the number it is given, and a join button that joins it.
class JoinDialog : public pf::ui::WindowController, public JoinDialogSeam {
public:
    static std::shared_ptr<JoinDialog> create() {
        std::shared_ptr<JoinDialog> dialog(new JoinDialog());
        auto window = pf::ui::Window::create({200, 200, 400, 240});
        window->setIdentifier("joinMeetingWindow");
        dialog->m_number = dialogParts::label("numberField", {20, 120, 360, 30});
        auto join = dialogParts::button("joinBtn", {150, 40, 100, 36}, dialogParts::ButtonRole::primary, "Join");
        window->contentView()->addSubview(dialog->m_number);
        window->contentView()->addSubview(join);
        pf::rx::onTap(join, dialog->m_bag, [number = dialog->m_number] {
            kpsdk::shared().ui_joinConference(number->stringValue(), "", joinMeetingTypes::join);
        });
        dialog->setWindow(window);
        return dialog;
    }
    void setJoinMeetingMode(joinMeetingTypes, const std::string& number) override { m_number->setStringValue(number); }

private:
    JoinDialog() = default;
    std::shared_ptr<pf::ui::TextField> m_number;
    pf::rx::DisposeBag m_bag;
};

class HomeCallsEndToEnd : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        std::filesystem::copy_file(QV_RINGTONE_FILE, m_bundle.path() / "ringtone.wav");
        pf::web::registerConsoleCommands();
        auto dialog = JoinDialog::create();
        (void)windowCenter::shared().registerFactory(Window::joinMeetingWindow, [dialog] { return dialog; });
        // The simulated service's time moves only when a script says so.
        pf::ui::ConsoleCommands::add({"service", "service MS", "let the simulated service run for MS milliseconds",
                                      [this](const pf::ui::ConsoleArguments& arguments) -> pf::Result<std::string> {
                                          probe().advance(std::chrono::milliseconds(std::stoi(arguments.rest(1))));
                                          settle();
                                          return std::string();
                                      }});
        ASSERT_TRUE(kpsdk::shared().init_kp_sdk(toolsFile::getDocumentsFailePath()));
        probe().useManualClock();
        probe().setCallbackDelay(std::chrono::milliseconds(0));
        Parameter::saveParameterWithString("https://meet.example.test", Parameter::customizedH5UrlPrefix);
    }

    // Lets the engine's answers reach the main run loop, and the main run loop handle them.
    void settle() {
        for (int round = 0; round < 4; ++round) {
            ASSERT_TRUE(probe().waitForPendingEvents());
            drain();
        }
    }
    // Signed in as demo with the service of `serviceJson` (none: the built-in one), the home
    // window on screen.
    void signIn(const std::string& serviceJson = "") {
        if (!serviceJson.empty()) {
            const auto file = m_home.path() / "service.json";
            std::ofstream(file) << serviceJson;
            const KPServiceLoad load = KPServiceConfig::loadFile(file.string());
            ASSERT_TRUE(load.config) << load.error;
            probe().configure([&](KPServiceConfig& config) { config = *load.config; });
        }
        probe().setServiceEnabled(true);
        kpsdk::shared().kp_loginWithLocation("cloud.example.com", 443, "demo", "demo123");
        settle();
        ASSERT_NE(kpsdk::shared().kp_getUserInfo(), nullptr);
        ASSERT_TRUE(windowCenter::shared().opHomeWin(true, false).ok());
        drain();
    }
    // Runs `script` at the console; what it printed.
    static std::string runScript(const std::string& script) {
        coretest::StandardStreamsGuard streams; // the call start points them at the process log
        std::istringstream in(script);
        std::ostringstream out;
        EXPECT_EQ(pf::ui::Console(in, out, pf::ui::Console::Mode::script).run(), 0) << out.str();
        return out.str();
    }
    static std::shared_ptr<pf::ui::Window> windowOf(Window which) {
        return windowCenter::shared().get(which).value()->window();
    }
    static std::shared_ptr<VideoHomeViewController> inCallView() {
        return windowCenter::shared().getVideoViewWindow<VideoHomeViewController>().value();
    }
    // A picture served on loopback at `path`.
    static void servePicture(coretest::LoopbackServer& server, const std::string& path) {
        std::ifstream png(std::filesystem::path(QV_RESOURCES_DIR) / "images/share_content.png", std::ios::binary);
        server.route(path, {std::istreambuf_iterator<char>(png), std::istreambuf_iterator<char>()});
    }
};

TEST_F(HomeCallsEndToEnd, TheMeetingsPageJoinsMeeting1001ThroughTheJoinDialog) {
    signIn();
    const std::string shown = runScript("page webKit post callbackObj \"joinConf$1001&\"\n"
                                        "inspect numberField\n"
                                        "click joinBtn\n"
                                        "service 100\n");
    EXPECT_NE(shown.find("Window \"joinMeetingWindow\""), std::string::npos) << shown;
    EXPECT_NE(shown.find("TextField #numberField \"1001\""), std::string::npos) << shown;
    EXPECT_EQ(probe().lastCall("joinConference:display_name:password:svcCallType:")->arguments.front(), "1001");
    EXPECT_TRUE(BoolClass::getIsInMeeting());
    EXPECT_TRUE(windowOf(Window::videoHomeWindow)->isVisible());
    EXPECT_TRUE(windowOf(Window::videoHomeWindow)->isMainWindow());
    for (Window gone : {Window::homeWindow, Window::joinMeetingWindow, Window::connectingWindow}) {
        SCOPED_TRACE(windowCenter::name(gone));
        EXPECT_FALSE(windowOf(gone)->isVisible());
    }
}

// During meeting 1001 the join dialog joined 1002: the engine refuses a second call ("You are
// already in a call (11)"), yet the in-call window was then titled "1002" while call 1001 went
// on. It keeps the call's own title.
TEST_F(HomeCallsEndToEnd, AJoinRefusedDuringACallLeavesTheCallsTitle) {
    signIn();
    (void)runScript("page webKit post callbackObj \"joinConf$1001&\"\nclick joinBtn\nservice 100\n");
    ASSERT_TRUE(BoolClass::getIsInMeeting());
    ASSERT_EQ(windowOf(Window::videoHomeWindow)->title(), "Weekly review");

    const std::string shown = runScript("joindialog join 1002*4321\nclick joinBtn\nservice 100\n");
    EXPECT_EQ(probe().lastCall("joinConference:display_name:password:svcCallType:")->arguments.front(), "1002");
    EXPECT_NE(shown.find("You are already in a call (11)"), std::string::npos) << shown;
    EXPECT_EQ(windowOf(Window::videoHomeWindow)->title(), "Weekly review");
    EXPECT_EQ(shown.find("1002\" key"), std::string::npos) << shown;
    EXPECT_TRUE(BoolClass::getIsInMeeting());
    EXPECT_TRUE(windowOf(Window::videoHomeWindow)->isVisible());
}

TEST_F(HomeCallsEndToEnd, TheContactsPageCallsAContactWhoseWindowRingsUntilThePeerAnswers) {
    coretest::LoopbackServer server;
    servePicture(server, "/ann.png");
    signIn();
    const std::string shown = runScript(
        "click contactBtn\n"
        "page webKit post callbackObj \"p2pCall${\\\"userId\\\":1001,\\\"displayName\\\":\\\"Ann\\\","
        "\\\"imageUrl\\\":\\\"" + server.url("/ann.png") + "\\\"}\"\n"
        "service 100\n");
    auto p2p = windowCenter::shared().getP2pConnectingWindow<P2pConnectingWindow>().value();
    EXPECT_NE(shown.find("Window \"P2pConnectingWindow\""), std::string::npos) << shown;
    EXPECT_TRUE(p2p->window()->isVisible());
    EXPECT_EQ(p2p->inviteName()->stringValue(), "Ann");
    EXPECT_TRUE(p2p->musicPlayer()->isPlaying());
    auto call = probe().lastCall("joinConference:display_name:password:svcCallType:");
    ASSERT_TRUE(call);
    EXPECT_EQ(call->arguments.front(), "1001");
    EXPECT_EQ(call->arguments.back(), "1");
    ASSERT_TRUE(pf::RunLoop::main().runUntil(
        [&] { return p2p->headImg()->image() && p2p->headImg()->image()->name() != "image_defaultuser.png"; },
        qvtest::kPatienceMs));
    EXPECT_FALSE(BoolClass::getIsInMeeting());

    // The service's peer answers after its ring.
    (void)runScript("service 800\n");
    EXPECT_FALSE(p2p->window()->isVisible());
    EXPECT_FALSE(p2p->musicPlayer()->isPlaying());
    EXPECT_TRUE(BoolClass::getIsInMeeting());
    EXPECT_TRUE(windowOf(Window::videoHomeWindow)->isVisible());
    EXPECT_EQ(Parameter::getParameterWithString(Parameter::meetingType), "p2p");
}

TEST_F(HomeCallsEndToEnd, AnInvitationRingsWithTheCallersPictureAndIsAnsweredWithAudio) {
    coretest::LoopbackServer server;
    servePicture(server, "/bob.png");
    Parameter::saveParameterWithBool(false, Parameter::enableAutoAnswer);
    // The caller's number is also a meeting of the service, which an answer joins.
    signIn(R"({"invitations": [{"number": "1001", "from": "Bob", "after_ms": 1000, "point_to_point": true,
               "image_url": ")" + server.url("/bob.png") + R"("}]})");
    const std::string rung = runScript("service 1000\n");
    auto incoming = windowCenter::shared().getIndicationWindow<IndicationWindow>().value();
    EXPECT_NE(rung.find("Window \"IndicationWindow\""), std::string::npos) << rung;
    EXPECT_TRUE(incoming->window()->isKeyWindow());
    EXPECT_TRUE(incoming->musicPlayer()->isPlaying());
    EXPECT_EQ(incoming->inviteName()->stringValue(), "Bob");
    EXPECT_FALSE(incoming->headImg()->isHidden());
    ASSERT_TRUE(pf::RunLoop::main().runUntil(
        [&] {
            return incoming->headImg()->image() &&
                   incoming->headImg()->image()->name() != "image_defaultuser.png";
        },
        qvtest::kPatienceMs));
    EXPECT_EQ(probe().callCount("joinConference:display_name:password:svcCallType:"), 0u); // it waits

    (void)runScript("click audioBtn\nservice 100\n");
    EXPECT_EQ(probe().lastCall("setVideoActive:")->arguments, std::vector<std::string>{"0"});
    EXPECT_FALSE(incoming->window()->isVisible());
    EXPECT_FALSE(incoming->musicPlayer()->isPlaying());
    EXPECT_TRUE(BoolClass::getIsInMeeting());
    EXPECT_TRUE(windowOf(Window::videoHomeWindow)->isVisible());
    EXPECT_FALSE(inCallView()->audioViewBg()->isHidden()); // audio mode
}

// While the user is in a meeting, the service still offers calls: one to present and one to
// decline from the meeting's timeline, and one of the service's invitations that falls due then.
// None changes anything: no ringing window, no decline, no notice, the meeting type kept, the
// in-call window still the main one.
TEST_F(HomeCallsEndToEnd, InvitationsDuringAMeetingChangeNothing) {
    Parameter::saveParameterWithBool(false, Parameter::enableAutoAnswer);
    signIn(R"({"meetings": [{"number": "3001", "participants": ["Alice"], "timeline": [
                 {"at_ms": 1000, "event": "onJoinConferenceIndication",
                  "args": {"number": "4004", "from": "Zoe", "point_to_point": true}},
                 {"at_ms": 2000, "event": "onJoinConferenceIndication",
                  "args": {"number": "5005", "from": "Yan", "present": false}}]}],
               "invitations": [{"number": "1001", "from": "Bob", "after_ms": 3000}]})");
    (void)runScript("page webKit post callbackObj \"joinConf$3001&\"\nclick joinBtn\nservice 100\n");
    ASSERT_TRUE(BoolClass::getIsInMeeting());
    ASSERT_EQ(Parameter::getParameterWithString(Parameter::meetingType), "normal");
    probe().clearCalls();
    ProgressHUD::resetSharedForTesting();
    auto offered = [this] {
        std::size_t count = 0;
        for (const std::string& line : m_log.messages())
            count += line.rfind("onJoinConferenceIndication(_:)", 0) == 0;
        return count;
    };

    const std::string shown = runScript("service 3000\n");
    EXPECT_EQ(offered(), 3u) << "the service offered all three";
    EXPECT_EQ(shown.find("IndicationWindow"), std::string::npos) << shown;
    EXPECT_EQ(Parameter::getParameterWithString(Parameter::meetingType), "normal");
    EXPECT_EQ(probe().callCount("declineIncommingCall:"), 0u);
    EXPECT_EQ(notice(), "");
    if (auto incoming = windowCenter::shared().getIndicationWindow<IndicationWindow>(); incoming.ok()) {
        EXPECT_FALSE(incoming.value()->window()->isVisible());
        EXPECT_FALSE(incoming.value()->musicPlayer() && incoming.value()->musicPlayer()->isPlaying());
    }
    EXPECT_TRUE(BoolClass::getIsInMeeting());
    EXPECT_TRUE(windowOf(Window::videoHomeWindow)->isVisible());
    EXPECT_TRUE(windowOf(Window::videoHomeWindow)->isMainWindow());
    EXPECT_EQ(probe().callCount("joinConference:display_name:password:svcCallType:"), 0u);
}

} // namespace
} // namespace hometest
