// The guest-join window as the registry makes it with the call area registered, driven as a
// person would, with the program's facade recording the engine calls: its look and settings,
// the link it is given, the name rule, the join with its security, port and name, the login
// window ordered out before the window itself, cancel, and the switches undone by a language
// change.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/bridge/kpsdk.h"
#include "app/call/AnonymousJoinWindow.h"
#include "app/call/CallArea.h"
#include "app/core/KPUtils.h"
#include "app/core/LanguageTool.h"
#include "app/core/Notifications.h"
#include "app/core/Parameter.h"
#include "app/core/Seam.h"
#include "app/core/StateHolders.h"
#include "app/core/StringExtensions.h"
#include "app/core/UtilsClass.h"
#include "app/core/windowCenter.h"
#include "platform/av/CaptureDevice.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kpsdk/KPEngineProbe.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Window.h"
#include "tests/app/widgets/WidgetsFixture.h"
#include "tests/app/widgets/JoinFormLanguageCases.h"

namespace {

using Window = windowCenter::Window;
using Query = std::map<std::string, std::string>;

// Drives one guest-join window through the registry and reads the result from two records: the
// engine probe's calls and the login-close notifications noted by the fixture. A test opens the
// window with showLink, types and clicks by identifier through the automation layer, then asks
// lastArguments what the engine was last told under a selector. The tests rely on guest() giving
// the same window within a test, so a name, switch or link left by one step is still there at the
// next. Both records grow until cleared, so a test clears them just before the action it wants to
// judge.
class GuestJoinWindowTest : public widgetstest::WidgetsTest {
protected:
    void SetUp() override {
        WidgetsTest::SetUp();
        const std::filesystem::path resources(QV_RESOURCES_DIR);
        for (const char* language : {"en.lproj", "zh-Hans.lproj"})
            std::filesystem::copy(resources / language, m_bundle.path() / language,
                                  std::filesystem::copy_options::recursive);
        pf::UserDefaults::standard().reload();
        LanguageTool::resetForTesting();
        LanguageTool::setUserlanguage("en");
        probe().setServiceEnabled(false);
        probe().clearCalls();
        registerCallArea();
        // Each notification adds one entry, so the list's length says how often the login window
        // was told to close and its values say whether the guest window was still visible then.
        m_loginClosed = pf::NotificationCenter::defaultCenter().addObserver(
            kCloseLoginWindowNotification, nullptr, [this](const pf::Notification&) {
                // Still on screen when the login window is told.
                m_closeSeenWithWindowVisible.push_back(guest()->window()->isVisible());
            });
    }
    void TearDown() override {
        // The observer captures this and asks the registry for the window, so its token is dropped
        // before the base class starts tearing down.
        m_loginClosed.reset();
        WidgetsTest::TearDown();
    }

    static KPEngineProbe& probe() { return kpsdk::shared().getKPEngine()->probe(); }
    // A failed lookup is reported as a test failure with the registry's message and gives nullptr.
    // The error is read only when the lookup failed.
    static std::shared_ptr<AnonymousJoinWindow> guest() {
        auto found = windowCenter::shared().getAnonymousJoinWindow<AnonymousJoinWindow>();
        EXPECT_TRUE(found.ok()) << (found.ok() ? "" : found.error().message);
        return found.ok() ? found.value() : nullptr;
    }
    // What the web-link handling does: forward, then the link's query.
    static std::shared_ptr<AnonymousJoinWindow> showLink(const Query& query) {
        auto window = guest();
        window->window()->makeKeyAndOrderFront();
        window->setInfo(query);
        drain();
        return window;
    }
    // When the selector was not called, a one-element placeholder comes back, so a comparison
    // fails with readable text instead of reading an empty result.
    static std::vector<std::string> lastArguments(const char* selector) {
        auto call = probe().lastCall(selector);
        return call ? call->arguments : std::vector<std::string>{"(not called)"};
    }
    // ASSERT_TRUE leaves only this helper: after a failed click the drain is skipped, but the
    // calling test goes on to its next line with the failure recorded.
    static void click(const std::string& id) {
        auto clicked = pf::ui::automation::click(id);
        ASSERT_TRUE(clicked.ok()) << clicked.error().message;
        drain();
    }

    pftest::TempFolder m_home;
    // Declared after m_home because its value is that folder's path. Members are destroyed in
    // reverse order, so this goes before the folder does.
    pftest::ScopedEnv m_homeEnv{"QUORVANE_HOME", m_home.path().string()};
    std::unique_ptr<pf::ObserverToken> m_loginClosed;
    std::vector<bool> m_closeSeenWithWindowVisible;
};

// The five parts of the selector give the argument positions: 0 server, 1 port, 2 conference
// number, 3 display name, 4 password.
constexpr const char* kJoin = "joinConferenceWithLocation:port:conference_number:display_name:password:";

TEST_F(GuestJoinWindowTest, LoadsFloatingWithItsTextsAndTheStoredSwitchesAndOrdersTheJoinDialogOut) {
    auto dialog = pf::ui::WindowController::create(pf::ui::Window::create({0, 0, 300, 200}));
    (void)windowCenter::shared().registerFactory(Window::joinMeetingWindow, [dialog] { return dialog; });
    // On screen before the link is shown, so that finding it hidden later proves the guest window
    // ordered it out.
    dialog->window()->makeKeyAndOrderFront();
    // Stored before showLink first asks for the window, since its switches start from the stored
    // values. The microphone is left alone to show the other case.
    Parameter::saveParameterWithBool(false, Parameter::enableCamera);

    auto window = showLink({{"confid", "1001"}, {"server", "srv.example"}})->window();
    EXPECT_EQ(window->level(), 3);
    EXPECT_TRUE(window->isStandardButtonHidden(pf::ui::WindowButton::zoom));
    EXPECT_TRUE(window->isStandardButtonHidden(pf::ui::WindowButton::miniaturize));
    EXPECT_FALSE(window->isStandardButtonHidden(pf::ui::WindowButton::close));
    EXPECT_FALSE(dialog->window()->isVisible());
    auto shown = guest();
    EXPECT_EQ(shown->meetingNum()->stringValue(), "1001");
    EXPECT_EQ(shown->meetingTitleLb()->stringValue(), "");
    EXPECT_EQ(shown->joinBtn()->title(), localized("login.window.join"));
    EXPECT_EQ(shown->cancelBtn()->title(), localized("alert.cancel"));
    EXPECT_EQ(shown->enableCameraBtn()->title(), LanguageTool::localizedString("muteCamera", "Login"));
    EXPECT_EQ(shown->enableCameraBtn()->state(), 1); // the stored camera is off
    EXPECT_EQ(shown->enableMicPhoneBtn()->state(), 0);
    // Button state and engine value are opposites: state 1 on the camera button goes with "false"
    // here, state 0 on the microphone button with "true".
    EXPECT_EQ(lastArguments("enableCamera:"), std::vector<std::string>{"false"});
    EXPECT_EQ(lastArguments("enableMic:"), std::vector<std::string>{"true"});

    // A link without a number shows none.
    shown->setInfo({{"server", "srv.example"}});
    // The earlier "1001" must not survive a second link that lacks "confid".
    EXPECT_EQ(shown->meetingNum()->stringValue(), "");
}

TEST_F(GuestJoinWindowTest, JoinSendsTheLinkWithItsSecurityAndPortThenOrdersTheLoginWindowAndItselfOut) {
    struct Case {
        const char* protocol; // nullptr: no "protocol" in the link
        const char* port;     // nullptr: no "port"
        const char* secure;
        const char* portSent;
    };
    // Only the exact lower-case "http" turns security off; a missing protocol, "HTTP" and "ftp"
    // all leave it on. A port is passed on if it fits 32 unsigned bits, so 70000 and 4294967295 go
    // through unchanged, while 4294967296, "-1", "abc", an empty text and a missing port become 0.
    const Case cases[] = {
        {nullptr, nullptr, "true", "0"},
        {"http", "70000", "false", "70000"},
        {"https", "443", "true", "443"},
        {"HTTP", "", "true", "0"},
        {"ftp", "abc", "true", "0"},
        {"http", "-1", "false", "0"},
        {"http", "4294967295", "false", "4294967295"},
        {"http", "4294967296", "false", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.protocol ? c.protocol : "-") + " " + (c.port ? c.port : "-"));
        Query query{{"server", "srv.example"}, {"confid", "1001"}, {"password", "a b"}};
        // A null leaves the key out of the link altogether, which is a different input from the
        // empty port in the "HTTP" row.
        if (c.protocol) query["protocol"] = c.protocol;
        if (c.port) query["port"] = c.port;
        showLink(query);
        ASSERT_TRUE(pf::ui::automation::type("nameTF", "Ann").ok());
        // Cleared after the window is shown and the name typed, because showing it already sends
        // engine calls; what is recorded from here on comes from the click.
        probe().clearCalls();
        m_closeSeenWithWindowVisible.clear();

        click("joinBtn");

        EXPECT_EQ(lastArguments("enableSecure:"), std::vector<std::string>{c.secure});
        EXPECT_EQ(lastArguments(kJoin),
                  (std::vector<std::string>{"srv.example", c.portSent, "1001", "Ann", "a b"}));
        // Exactly one entry, and true: the login window was told once, while this window was still
        // visible. The next line shows it hidden afterwards.
        EXPECT_EQ(m_closeSeenWithWindowVisible, std::vector<bool>{true});
        EXPECT_FALSE(guest()->window()->isVisible());
    }
}

TEST_F(GuestJoinWindowTest, TheNameKeepsNoMarksAnd32CharactersAndAnEmptyNameIsTheLoginName) {
    showLink({{"confid", "1001"}});
    auto name = guest()->nameTF();
    // The two angle brackets, the percent sign and the quote are dropped, which leaves "ab".
    // Typing replaces the earlier text, as the next case shows: its result holds no "ab", only the
    // first 32 of 40 letters.
    ASSERT_TRUE(pf::ui::automation::type("nameTF", "<a>%\"b").ok());
    EXPECT_EQ(name->stringValue(), "ab");
    ASSERT_TRUE(pf::ui::automation::type("nameTF", std::string(40, 'x')).ok());
    EXPECT_EQ(name->stringValue(), std::string(32, 'x'));

    // Only marks: nothing left, so the join names the user by the login name.
    ASSERT_TRUE(pf::ui::automation::type("nameTF", "<%>").ok());
    EXPECT_EQ(name->stringValue(), "");
    click("joinBtn");
    // Position 3 is the display name. Had no join been sent, the placeholder has a single element
    // and at(3) would throw, which also fails the test.
    EXPECT_EQ(lastArguments(kJoin).at(3), KPUtils::judgeString(UtilsClass::loginName()));
}

TEST_F(GuestJoinWindowTest, CancelOnlyHidesAndALanguageChangeUndoesTheSwitches) {
    auto shown = showLink({{"confid", "1001"}, {"port", "443"}});
    // Both switches start at state 0, so one click on each mutes it and sends "false". Neither
    // click changes the stored setting, which is why the language change below can undo them.
    click("enableCameraBtn");
    click("enableMicPhoneBtn");
    EXPECT_EQ(lastArguments("enableCamera:"), std::vector<std::string>{"false"});
    EXPECT_EQ(lastArguments("enableMic:"), std::vector<std::string>{"false"});
    EXPECT_EQ(shown->enableCameraBtn()->state(), 1);

    // The window is visible and no meeting is running, the one situation in which the switches and
    // the engine go back to the stored values.
    LanguageTool::chooseLanguage("中文");
    EXPECT_EQ(shown->enableCameraBtn()->state(), 0);
    EXPECT_EQ(shown->enableMicPhoneBtn()->state(), 0);
    EXPECT_EQ(lastArguments("enableCamera:"), std::vector<std::string>{"true"});
    EXPECT_EQ(lastArguments("enableMic:"), std::vector<std::string>{"true"});
    EXPECT_EQ(shown->joinBtn()->title(), "加入");
    EXPECT_EQ(shown->meetingTitleLb()->stringValue(), "");

    // With the record emptied first, an empty list after the click proves that cancelling makes no
    // engine call of any kind.
    probe().clearCalls();
    click("cancelBtn");
    EXPECT_FALSE(shown->window()->isVisible());
    EXPECT_TRUE(probe().calls().empty());
    EXPECT_TRUE(m_closeSeenWithWindowVisible.empty());
    EXPECT_EQ(shown->confDic().at("port"), "443"); // kept for the next time
}

// A language change re-titles the guest-join window wherever it is, but puts the engine's camera
// and microphone back to the stored switches only while the window is on screen outside a
// meeting.
TEST_F(GuestJoinWindowTest, ALanguageChangeOffScreenOrDuringAMeetingLeavesTheEngineAlone) {
    const auto& languages = joinformtest::kLanguages;
    int turn = 0;
    for (const auto& c : joinformtest::kLanguageChangeCases) {
        SCOPED_TRACE(c.name);
        // The previous case may have left the meeting flag set, so it is cleared before the window
        // is shown again.
        BoolClass::setIsInMeeting(false);
        auto shown = showLink({{"confid", "1001"}});
        // A case without a reset leaves the switch at 1, and another click would turn it back to
        // 0. Clicking only when needed gives every case the same start.
        if (shown->enableMicPhoneBtn()->state() != 1) click("enableMicPhoneBtn"); // off for now, not stored
        ASSERT_EQ(shown->enableMicPhoneBtn()->state(), 1);
        if (!c.onScreen) shown->window()->orderOut();
        BoolClass::setIsInMeeting(c.inMeeting);
        // The click above has itself sent enableMic:, so the record is emptied here; a call found
        // below can then only come from the language change.
        probe().clearCalls();
        // The turn alternates between entries 0 and 1, so neighbouring cases never ask for the
        // same entry.
        LanguageTool::chooseLanguage(languages[turn++ % 2]);
        drain();
        EXPECT_EQ(shown->joinBtn()->title(),
                  LanguageTool::localizedString("login.window.join", "localization"));
        EXPECT_EQ(probe().lastCall("enableMic:").has_value(), c.reset);
        EXPECT_EQ(probe().lastCall("enableCamera:").has_value(), c.reset);
        // With a reset the unsaved mute is lost and the state returns to 0; without one it stays
        // at 1, although the title has changed.
        EXPECT_EQ(shown->enableMicPhoneBtn()->state(), c.reset ? 0 : 1);
    }
    // The flag is static and outlives the fixture, so it is put back for the tests that follow.
    BoolClass::setIsInMeeting(false);
}

} // namespace
