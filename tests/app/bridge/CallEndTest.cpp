// The end of a call through the facade's callback, with fakes where the areas above the bridge
// register: the order (log, the callEnd stream, the in-call view, the windows), where the user
// goes (home window when signed in, login window for a guest), the set-up windows' rings, the
// meeting-password prompt for a meeting that needs one, and the reason's text by end code.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/bridge/ChatServicesSeam.h"
#include "app/bridge/MeetingPasswordSeam.h"
#include "app/bridge/P2pConnectingWindowSeam.h"
#include "app/bridge/RxKpsdkDelegateProxy.h"
#include "app/core/LanguageTool.h"
#include "app/core/Parameter.h"
#include "platform/rx/DisposeBag.h"
#include "tests/app/bridge/CallWindowFakes.h"
#include "tests/app/bridge/NullChatServices.h"

namespace {

using Lines = std::vector<std::string>;

// Gives null when the ringtone cannot be opened. The tests call play() and isPlaying() on the
// result without a check, so they need QV_RINGTONE_FILE to be readable.
std::shared_ptr<pf::av::AudioPlayer> ring() {
    auto player = pf::av::AudioPlayer::createWithContentsOfFile(QV_RINGTONE_FILE);
    return player.ok() ? player.value() : nullptr;
}

// Both a window controller, so the window center can hold it, and the seam that receives the
// meeting. Number and name go into one step, which the table below expects as "setConfInfo 1002
// Alice".
class FakePasswordPrompt : public pf::ui::WindowController, public MeetingPasswordSeam {
public:
    explicit FakePasswordPrompt(std::shared_ptr<coretest::StepLog> log) : m_log(std::move(log)) {}
    void setConfInfo(const std::string& number, const std::string& name) override {
        m_log->note("setConfInfo", number + " " + name);
    }

private:
    std::shared_ptr<coretest::StepLog> m_log;
};

// The end of a call is judged here by this window's visibility and its ring, so the views are null
// and just the player is real.
class FakeP2pWindow : public pf::ui::WindowController, public P2pConnectingWindowSeam {
public:
    std::shared_ptr<pf::ui::View> localVideo() const override { return nullptr; }
    std::shared_ptr<pf::ui::TextField> inviteName() const override { return nullptr; }
    std::shared_ptr<pf::ui::ImageView> headImg() const override { return nullptr; }
    std::shared_ptr<pf::av::AudioPlayer> musicPlayer() const override { return player; }
    std::shared_ptr<pf::av::AudioPlayer> player = ring();
};

// A connecting window whose ring is a real player.
class RingingConnectingWindow : public bridgetest::FakeConnectingWindow {
public:
    using FakeConnectingWindow::FakeConnectingWindow;
    std::shared_ptr<pf::av::AudioPlayer> musicPlayer() const override { return player; }
    std::shared_ptr<pf::av::AudioPlayer> player = ring();
};

class FakeChat : public bridgetest::NullChatServices {
public:
    explicit FakeChat(std::shared_ptr<coretest::StepLog> log) : m_log(std::move(log)) {}
    void notifyCallEnd() override { m_log->note("notifyCallEnd"); }

private:
    std::shared_ptr<coretest::StepLog> m_log;
};

// Builds what the engine reports at the end of a call. The error object is set even for a normal
// end, where its code is 0, so the code travels the same way in each case.
std::shared_ptr<KPCallInfo> endedCall(KPSvcCallType type, std::int32_t code,
                                      const std::string& number = "1002") {
    auto info = std::make_shared<KPCallInfo>();
    info->conference_number = number;
    info->svcCallType = type;
    info->err = std::make_shared<KPError>();
    info->err->code = code;
    return info;
}

class CallEnd : public bridgetest::CallWindowsTest {
protected:
    // The base set-up runs first because the factories and the subscription use its step log and
    // facade. The log lines written so far are dropped last, so that the first new line in a test
    // comes from the test itself.
    void SetUp() override {
        CallWindowsTest::SetUp();
        LanguageTool::setUserlanguage("en");
        auto& center = windowCenter::shared();
        (void)center.registerFactory(Window::needPasswordWindow, [this] {
            // The factory runs when the window is created, not here, and the new prompt writes to
            // the same step log as the other fakes. That shared log is what makes the order
            // between them testable.
            return bridgetest::withWindow(std::make_shared<FakePasswordPrompt>(m_steps));
        });
        (void)center.registerFactory(Window::p2pConnectingWindow, [this] {
            // The typed pointer is kept because the tests need the player, which the plain
            // controller does not offer. It stays null until the window has been created.
            m_p2p = std::make_shared<FakeP2pWindow>();
            return bridgetest::withWindow(m_p2p);
        });
        (void)center.registerFactory(Window::connectingWindow, [this] {
            m_connecting = std::make_shared<RingingConnectingWindow>(m_steps);
            return bridgetest::withWindow(m_connecting);
        });
        (void)center.registerFactory(
            Window::settingWindow, [] { return pf::ui::WindowController::create(pf::ui::Window::create()); });
        seam::registerHandler<ChatServicesSeam>(std::make_shared<FakeChat>(m_steps));
        // The password prompt is expected to receive this stored name beside the meeting's number.
        Parameter::saveParameterWithString("Alice", Parameter::userNameInMeeting);
        m_sdk->rx()
            .callEnd()
            .subscribe([this](const std::shared_ptr<KPCallInfo>&) {
                // Noting the home window's state at this very moment proves the order: "home shown
                // false" means that the stream was told before the windows changed.
                m_steps->note("callEnd stream, home shown", isVisible(Window::homeWindow));
            })
            .disposed(m_bag);
        (void)newLogLines();
    }
    void TearDown() override {
        // A fresh bag drops the subscription, whose closure holds this fixture, before the base
        // takes down the facade.
        m_bag = pf::rx::DisposeBag();
        CallWindowsTest::TearDown();
    }
    // The engine's call-end callback, as it arrives from the engine's thread.
    void endCall(std::shared_ptr<KPCallInfo> info) {
        // What the callback leaves for the main run loop is run before this returns, so a test can
        // check windows and steps at once.
        m_sdk->onCallEnd(std::move(info));
        pf::RunLoop::main().runUntilIdle();
    }
    // Shows the set-up windows ringing, as they were while the call was placed.
    void ringSetUpWindows() {
        // Showing comes before playing because the factories fill in m_connecting and m_p2p when
        // the windows are created. The steps are then emptied, so a test sees just those of the
        // ending call.
        for (Window which : {Window::connectingWindow, Window::p2pConnectingWindow, Window::settingWindow})
            show(which);
        m_connecting->player->play();
        m_p2p->player->play();
        (void)steps();
    }
    // The steps with the in-call view's object address dropped.
    Lines stepsWithoutAddresses() {
        Lines lines = steps();
        // The address differs from run to run, so a step that starts with "onCallEnd @" is cut to
        // its bare name and can be compared with a fixed list.
        for (std::string& line : lines)
            if (line.rfind("onCallEnd @", 0) == 0) line = "onCallEnd";
        return lines;
    }
    static std::string errorText(const char* key) { return LanguageTool::localizedString(key, "errorCode"); }

    std::shared_ptr<FakeP2pWindow> m_p2p;
    std::shared_ptr<RingingConnectingWindow> m_connecting;
    pf::rx::DisposeBag m_bag;
};

// Signed in and in a meeting, a normal end gives the longest clean-up: stream, in-call view, chat,
// then the home window as key window.
TEST_F(CallEnd, ALeftMeetingTellsTheStreamFirstThenTearsDownAndReturnsHome) {
    BoolClass::setIsLogin(true);
    BoolClass::setIsInMeeting(true);
    ringSetUpWindows();
    endCall(endedCall(KPSvcCallType::conference, KPCallCode::kNormal, "1001"));

    EXPECT_EQ(stepsWithoutAddresses(),
              (Lines{"callEnd stream, home shown false", "onCallEnd", "notifyCallEnd"}));
    EXPECT_EQ(newLogLines().front(), "onCallEnd(_:) info:1001");
    EXPECT_FALSE(BoolClass::getIsInMeeting());
    EXPECT_TRUE(isVisible(Window::homeWindow));
    EXPECT_TRUE(windowOf(Window::homeWindow)->isKeyWindow());
    for (Window hidden : {Window::connectingWindow, Window::settingWindow}) {
        SCOPED_TRACE(windowCenter::name(hidden));
        EXPECT_FALSE(isVisible(hidden));
    }
    EXPECT_FALSE(m_connecting->player->isPlaying());
    EXPECT_TRUE(isVisible(Window::p2pConnectingWindow)); // a conference leaves it alone
}

// Each row gives the state before the end, the steps after the stream's and what remains on
// screen. For 2015 on a conference the full list is the stream's step, "notifyCallEnd" and
// "setConfInfo 1002 Alice", with no notice because textKey is null.
TEST_F(CallEnd, EachCodeAndCallTypeSettlesTheWindowsAndShowsItsText) {
    struct Case {
        const char* name;
        KPSvcCallType type;
        std::int32_t code;
        bool inMeeting;
        Lines steps;         // after the stream's step
        bool p2pShown;       // the point-to-point window afterwards, still ringing
        const char* textKey; // the notice; nullptr: none
    };
    using T = KPSvcCallType;
    const Case cases[] = {
        {"3700 shows the text of 2005",
         T::conference,
         3700,
         true,
         {"onCallEnd", "notifyCallEnd"},
         true,
         "callErr.2005"},
        {"2015 on a conference asks for the password",
         T::conference,
         2015,
         false,
         {"notifyCallEnd", "setConfInfo 1002 Alice"},
         true,
         nullptr},
        {"2015 point to point only brings the prompt",
         T::pointToPoint,
         2015,
         false,
         {"notifyCallEnd"},
         true,
         nullptr},
        {"declined point to point hides its window",
         T::pointToPoint,
         10,
         false,
         {"notifyCallEnd"},
         false,
         nullptr},
        {"no answer point to point hides its window",
         T::pointToPoint,
         14,
         false,
         {"notifyCallEnd"},
         false,
         nullptr},
        {"normal point to point hides its window",
         T::pointToPoint,
         0,
         true,
         {"onCallEnd", "notifyCallEnd"},
         false,
         nullptr},
        {"1001 point to point keeps its window",
         T::pointToPoint,
         1001,
         false,
         {"notifyCallEnd"},
         true,
         "callErr.1001"},
        {"a code outside the table shows nothing",
         T::conference,
         2014,
         false,
         {"notifyCallEnd"},
         true,
         nullptr},
    };
    BoolClass::setIsLogin(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again for each row, since the end of a call clears the flag. The "onCallEnd" step of
        // the in-call view is expected just in the rows that start in a meeting.
        BoolClass::setIsInMeeting(c.inMeeting);
        ringSetUpWindows();
        // A 2015 row leaves the prompt on screen. Hiding it first shows that the second 2015 row
        // brings it up by itself and that the later rows do not.
        windowOf(Window::needPasswordWindow)->orderOut();
        endCall(endedCall(c.type, c.code));
        Lines expected = {"callEnd stream, home shown false"};
        expected.insert(expected.end(), c.steps.begin(), c.steps.end());
        // The notice comes after the other steps. The key is looked up in the same table the
        // program's text comes from, so 3700 must show the text stored for 2005.
        if (c.textKey) expected.push_back("notice text " + errorText(c.textKey));
        EXPECT_EQ(stepsWithoutAddresses(), expected);
        EXPECT_EQ(isVisible(Window::needPasswordWindow), c.code == 2015);
        EXPECT_EQ(isVisible(Window::p2pConnectingWindow), c.p2pShown);
        // Window and ring go together: a point-to-point window that stays keeps ringing, and one
        // that hides falls silent.
        EXPECT_EQ(m_p2p->player->isPlaying(), c.p2pShown);
        // Whatever the call, the return to the home window silences and hides it.
        EXPECT_FALSE(isVisible(Window::connectingWindow));
        EXPECT_FALSE(m_connecting->player->isPlaying());
        // The next row expects "home shown false" from the stream, so the home window this row
        // opened has to go.
        windowOf(Window::homeWindow)->orderOut();
    }
}

// Nothing signs in here, so the way back leads to the login window instead of home. The login step
// comes before the notice, and the set-up windows hide as they do for a signed-in user.
TEST_F(CallEnd, AGuestGoesToTheLoginWindowAndTheConnectingWindowHides) {
    ringSetUpWindows();
    endCall(endedCall(KPSvcCallType::conference, 2001));
    EXPECT_EQ(stepsWithoutAddresses(),
              (Lines{"callEnd stream, home shown false", "notifyCallEnd", "SHOWLOGINWINDOW",
                     "notice text " + errorText("callErr.2001")}));
    EXPECT_FALSE(isVisible(Window::homeWindow));
    EXPECT_FALSE(isVisible(Window::connectingWindow));
    EXPECT_FALSE(isVisible(Window::settingWindow));
}

} // namespace
