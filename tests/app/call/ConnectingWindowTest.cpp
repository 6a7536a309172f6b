// The connecting window: the call set-up style, a ring that starts once and goes on after every
// playback until stopped, the number line and the in-call window's title, cancel that only
// hides; and the guest join end to end against the simulated service (whose events arrive on
// its own thread): the ringing window, the recorded join, an unknown meeting's notice with the
// login window called back, a wrong meeting password that shows nothing, and the same join from
// a console script.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/bridge/RxKpsdkDelegateProxy.h"
#include "app/call/CallArea.h"
#include "app/call/ConnectingWindow.h"
#include "app/core/LanguageTool.h"
#include "app/core/Notifications.h"
#include "app/core/Parameter.h"
#include "app/core/Seam.h"
#include "app/core/windowCenter.h"
#include "app/widgets/ProgressHUD.h"
#include "app/widgets/WidgetsArea.h"
#include "platform/av/CaptureDevice.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/rx/DisposeBag.h"
#include "platform/ui/Application.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Console.h"
#include "platform/ui/ConsoleCommands.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "tests/app/bridge/BridgeFixture.h"
#include "tests/main/Patience.h"

namespace {

using Window = windowCenter::Window;
namespace fs = std::filesystem;

class ConnectingWindowTest : public bridgetest::BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        useBundle(WithRingtone::yes);
        LanguageTool::setUserlanguage("en");
        registerWidgetsArea();
        registerCallArea();
        m_loginObserver = pf::NotificationCenter::defaultCenter().addObserver(
            kShowLoginWindowNotification, nullptr, [this](const pf::Notification&) { ++m_loginWindowCalls; });
    }
    void TearDown() override {
        m_bag = pf::rx::DisposeBag();
        m_loginObserver.reset();
        BridgeTest::TearDown();
    }

    // The real resources as the main bundle, with or without the build's ring tone.
    enum class WithRingtone { no, yes };
    void useBundle(WithRingtone ringtone) {
        const fs::path bundle = m_bundle.path() / ("resources" + std::to_string(++m_bundles));
        fs::create_directories(bundle);
        for (const auto& entry : fs::directory_iterator(QV_RESOURCES_DIR))
            fs::create_directory_symlink(entry.path(), bundle / entry.path().filename());
        if (ringtone == WithRingtone::yes) fs::copy_file(QV_RINGTONE_FILE, bundle / "ringtone.wav");
        pf::Bundle::setMainPath(bundle);
    }

    static std::shared_ptr<ConnectingWindow> connecting() {
        auto found = windowCenter::shared().getConnectingWindow<ConnectingWindow>();
        EXPECT_TRUE(found.ok()) << (found.ok() ? "" : found.error().message);
        return found.ok() ? found.value() : nullptr;
    }
    static std::string label() { return connecting()->confInfoLb()->stringValue(); }
    static std::string inCallTitle() {
        return windowCenter::shared().get(Window::videoHomeWindow).value()->window()->title();
    }
    static void advance(pf::Millis ms) { pf::RunLoop::main().advance(ms); }
    static void storeNumber(const std::string& number) {
        Parameter::saveParameterWithString(number, Parameter::joinMeetingNumber);
    }

    // The facade as the simulated service's delegate, its answers on the engine's thread.
    void useService() {
        pf::RunLoop::main().bindToCurrentThread();
        probe().setServiceEnabled(true);
        probe().setCallbackDelay(std::chrono::milliseconds(0));
        ASSERT_TRUE(m_sdk->init_kp_sdk(documents().string()));
        m_sdk->rx()
            .callEnd()
            .subscribe([this](const std::shared_ptr<KPCallInfo>& info) {
                m_callEndCode = info && info->err ? info->err->code : -1;
            })
            .disposed(m_bag);
    }

    int m_loginWindowCalls = 0;
    int m_callEndCode = 0;
    std::unique_ptr<pf::ObserverToken> m_loginObserver;
    pf::rx::DisposeBag m_bag;
};

TEST_F(ConnectingWindowTest, IsAWhiteFloatingWindowWithoutTitleBarButtonsThatDoesNotRingByItself) {
    auto controller = connecting();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(windowCenter::shared().get(Window::connectingWindow).value(), controller); // made once
    auto window = controller->window();
    EXPECT_EQ(window->identifier(), "ConnectingWindow");
    EXPECT_EQ(window->level(), pf::ui::levelFloating);
    for (auto button :
         {pf::ui::WindowButton::close, pf::ui::WindowButton::miniaturize, pf::ui::WindowButton::zoom})
        EXPECT_TRUE(window->isStandardButtonHidden(button));
    ASSERT_TRUE(window->contentView()->wantsLayer());
    EXPECT_EQ(window->contentView()->ensureLayer().backgroundColor(), pf::ui::Color::whiteColor());
    EXPECT_FALSE(window->isVisible());
    ASSERT_NE(controller->musicPlayer(), nullptr);
    EXPECT_FALSE(controller->musicPlayer()->isPlaying());
    EXPECT_EQ(controller->callendBtn()->title(), "Cancel");
}

TEST_F(ConnectingWindowTest, TheBuildsRingToneIsAShortSound) {
    auto player = pf::av::AudioPlayer::createWithContentsOfFile(QV_RINGTONE_FILE);
    ASSERT_TRUE(player.ok()) << player.error().message;
    EXPECT_GT(player.value()->duration(), 1.0);
    EXPECT_LT(player.value()->duration(), 5.0);
}

TEST_F(ConnectingWindowTest, StartingAgainKeepsTheRingGoingAndRefreshesTheLine) {
    // The number is the one the join stored.
    storeNumber("1001");
    connecting()->startMusic(true, std::nullopt);
    auto player = connecting()->musicPlayer();
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(label(), "1001");
    advance(500);
    storeNumber("1002");
    connecting()->startMusic(true, std::nullopt);
    EXPECT_DOUBLE_EQ(player->currentTime(), 0.5); // not restarted
    EXPECT_EQ(label(), "1002");
    EXPECT_EQ(inCallTitle(), "1002");
}

TEST_F(ConnectingWindowTest, AGivenTextShowsInTheLineWhileTheInCallWindowIsTitledByTheNumber) {
    storeNumber("123456");
    connecting()->startMusic(true, "Alice's meeting");
    EXPECT_EQ(label(), "Alice's meeting");
    EXPECT_EQ(inCallTitle(), "123456");

    // Stopping leaves the line and the title as they are.
    storeNumber("555");
    connecting()->startMusic(false, "other");
    EXPECT_FALSE(connecting()->musicPlayer()->isPlaying());
    EXPECT_EQ(label(), "Alice's meeting");
    EXPECT_EQ(inCallTitle(), "123456");
}

// A number that carries a password part (a link's "confid=1001;password=...") is stored
// without it; the line and the in-call window's title show what was stored, never the part.
TEST_F(ConnectingWindowTest, AJoinByANumberCarryingAPasswordPartShowsAndTitlesTheStoredNumber) {
    struct Case {
        const char* name;
        bool guest;
        const char* number;
        const char* shown;
    };
    const Case cases[] = {
        {"a named join", false, "1001;password=9", "1001"},
        {"a named join, another spelling", false, "1002;x=1;Pass_Word=9", "1002;x=1"},
        {"a guest join", true, "1003;PASSWORD=9", "1003"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storeNumber("999"); // an earlier meeting's
        if (c.guest)
            m_sdk->ui_anonymousJoin("srv.example", 443, c.number, "Guest", "");
        else
            m_sdk->ui_joinConference(c.number, "Alice", joinMeetingTypes::join);
        EXPECT_EQ(Parameter::getParameterWithString(Parameter::joinMeetingNumber), c.shown);
        EXPECT_EQ(label(), c.shown);
        EXPECT_EQ(inCallTitle(), c.shown);
        EXPECT_TRUE(connecting()->musicPlayer()->isPlaying());
    }
}

TEST_F(ConnectingWindowTest, TheRingStartsAgainAfterEveryPlayback) {
    connecting()->startMusic(true, std::nullopt);
    auto player = connecting()->musicPlayer();
    const auto lengthMs = static_cast<pf::Millis>(player->duration() * 1000);
    for (int pass = 0; pass < 3; ++pass) {
        advance(lengthMs);
        EXPECT_TRUE(player->isPlaying()) << "pass " << pass;
    }
    // A playback that ended badly rings again too.
    player->stop();
    connecting()->audioPlayerDidFinishPlaying(*player, false);
    EXPECT_TRUE(player->isPlaying());
}

TEST_F(ConnectingWindowTest, CancelOnlyStopsTheRingAndHidesTheWindow) {
    connecting()->window()->makeKeyAndOrderFront();
    connecting()->startMusic(true, std::nullopt);
    (void)newLogLines();
    ASSERT_TRUE(pf::ui::automation::click("callendBtn").ok());
    EXPECT_FALSE(connecting()->window()->isVisible());
    EXPECT_FALSE(connecting()->musicPlayer()->isPlaying());
    EXPECT_EQ(newLogLines(), std::vector<std::string>{}); // no engine operation ("kp_...begin")

    // Cancel while nothing plays: only hidden.
    connecting()->window()->makeKeyAndOrderFront();
    ASSERT_TRUE(pf::ui::automation::click("callendBtn").ok());
    EXPECT_FALSE(connecting()->window()->isVisible());
    EXPECT_FALSE(connecting()->musicPlayer()->isPlaying());
}

TEST_F(ConnectingWindowTest, WithoutTheRingToneTheWindowStillShowsItsLine) {
    useBundle(WithRingtone::no);
    storeNumber("1001");
    connecting()->startMusic(true, std::nullopt);
    EXPECT_EQ(connecting()->musicPlayer(), nullptr);
    EXPECT_EQ(label(), "1001");
    EXPECT_EQ(inCallTitle(), "1001");
    connecting()->startMusic(false, std::nullopt); // nothing to stop
}

TEST_F(ConnectingWindowTest, AGuestJoinRingsUntilTheServiceAnswers) {
    useService();
    m_sdk->ui_anonymousJoin("srv.example", 443, "1001", "Guest", "");
    ASSERT_NE(pf::ui::automation::findWindow("ConnectingWindow"), nullptr);
    EXPECT_NE(pf::ui::automation::listWindows().find("ConnectingWindow"), std::string::npos);
    EXPECT_TRUE(connecting()->window()->isKeyWindow());
    EXPECT_TRUE(connecting()->musicPlayer()->isPlaying());
    EXPECT_EQ(label(), "1001");
    auto join = probe().lastCall("joinConferenceWithLocation:port:conference_number:display_name:password:");
    ASSERT_TRUE(join.has_value());
    EXPECT_EQ(join->arguments, (std::vector<std::string>{"srv.example", "443", "1001", "Guest", ""}));
    // The meeting exists: the call connects (the connected call's windows are not this test's).
    EXPECT_TRUE(pf::RunLoop::main().runUntil(
        [this] {
            for (const std::string& line : logLines())
                if (line.rfind("onCallConnected(_:)", 0) == 0) return true;
            return false;
        },
        qvtest::kPatienceMs));
    EXPECT_EQ(ProgressHUD::isVisible(), false);
}

TEST_F(ConnectingWindowTest, AnUnknownMeetingSaysSoHidesTheWindowAndCallsTheLoginWindowBack) {
    useService();
    m_sdk->ui_anonymousJoin("srv.example", 443, "9999", "Guest", "");
    ASSERT_TRUE(pf::RunLoop::main().runUntil([] { return ProgressHUD::isVisible(); }, qvtest::kPatienceMs));
    EXPECT_EQ(ProgressHUD::shared().statusLabel()->stringValue(),
              LanguageTool::localizedString("callErr.2001", "errorCode"));
    EXPECT_FALSE(connecting()->window()->isVisible());
    EXPECT_FALSE(connecting()->musicPlayer()->isPlaying());
    EXPECT_EQ(m_loginWindowCalls, 1);
}

TEST_F(ConnectingWindowTest, AWrongMeetingPasswordShowsNothing) {
    useService();
    m_sdk->ui_anonymousJoin("srv.example", 443, "1002", "Guest", "1234");
    ASSERT_TRUE(pf::RunLoop::main().runUntil([this] { return m_callEndCode != 0; }, qvtest::kPatienceMs));
    EXPECT_EQ(m_callEndCode, KPCallCode::kMeetingNeedsPassword);
    pf::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(ProgressHUD::isVisible());
    // The call end takes the guest back to the login window, without a text for this code.
    EXPECT_EQ(m_loginWindowCalls, 1);
}

TEST_F(ConnectingWindowTest, AConsoleScriptOfTheGuestJoinPrintsTheNotice) {
    useService();
    // What the guest-join page's button does, then the wait for the service's answer (it comes
    // on the engine's thread, so the command waits in real time until the answer is handled).
    pf::ui::ConsoleCommands::add(
        {"guestjoin", "guestjoin NUMBER", "join meeting NUMBER as a guest and wait for the answer",
         [this](const pf::ui::ConsoleArguments& arguments) -> pf::Result<std::string> {
             m_sdk->ui_anonymousJoin("srv.example", 443, arguments.rest(1), "Guest", "");
             (void)pf::RunLoop::main().runUntil([this] { return m_loginWindowCalls > 0; },
                                                qvtest::kPatienceMs);
             return std::string();
         }});
    std::istringstream in("guestjoin 9999\nwait 5000\n");
    std::ostringstream out;
    EXPECT_EQ(pf::ui::Console(in, out, pf::ui::Console::Mode::script).run(), 0) << out.str();
    const std::string shown = out.str();
    const std::string text = LanguageTool::localizedString("callErr.2001", "errorCode");
    const auto opened = shown.find("opened:\nWindow \"ProgressHUD\"");
    const auto notice = shown.find("TextField #statusLabel \"" + text + "\"");
    const auto closed = shown.find("closed: Window \"ProgressHUD\"");
    ASSERT_NE(opened, std::string::npos) << shown;
    ASSERT_NE(notice, std::string::npos) << shown;
    ASSERT_NE(closed, std::string::npos) << shown;
    EXPECT_LT(opened, notice);
    EXPECT_LT(notice, closed);
}

} // namespace
