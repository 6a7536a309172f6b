// The in-call view's own share (a display by number, an application window, its end), the leave
// dialog on quit, the small video's minimising, the forced re-login's tear-down, the chat button
// once the meeting's chat is joined, and full screen while sharing; with the program's SDK facade
// over the recording stand-in, a fake meeting chat, two configured screens and the manual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/bridge/ChatServicesSeam.h"
#include "app/core/Notifications.h"
#include "app/core/Parameter.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/kpsdk/KPMediaObjects.h"
#include "platform/ui/Image.h"
#include "tests/app/video/InCallFixture.h"

namespace {

using incalltest::Window;
using incalltest::Lines;

// Drives one in-call view controller through its own share, the leave prompt, a forced re-login,
// joining the chat and full screen, and compares the traces it leaves. The view is built in a
// meeting after the screens, chat double and window factory are in place. What it then does is
// read back from the SDK probe, the recording chat, the recording share window, captured log lines
// and the windows themselves. BoolClass and Parameter hold static state that view and tests share,
// so a test sets the values it depends on before it acts.
class SharingAndReLogin : public incalltest::InCallTest {
protected:
    // The order matters: the doubles are set up before shownInMeeting() builds the view, and the
    // probe is emptied last, so a test can compare whole call lists without the calls made while
    // the view was being shown.
    void SetUp() override {
        InCallTest::SetUp();
        useTwoScreens();
        m_chat = useRecordingChat();
        usePlainWindows({Window::homeWindow, Window::localWC, Window::shareApplicationWindow});
        (void)windowCenter::shared().registerFactory(Window::shareContentWindow, [this] {
            // Runs when the registry builds the window, so m_control is null until then. Tests
            // reach the window through windowOf() before they count on m_control. The concrete
            // type is kept here because the registry receives only the base pointer.
            m_control = std::make_shared<incalltest::RecordingShareWindow>();
            return std::static_pointer_cast<pf::ui::WindowController>(m_control);
        });
        m_view = shownInMeeting();
        probe().clearCalls();
    }
    static void useTwoScreens() {
        pf::ui::Screen::configure({{{0, 0, 1440, 900}, {}, 0, 1, "one", nullptr},
                                   {{1440, 0, 1920, 1080}, {}, 0, 1, "two", nullptr}});
    }
    // Reads the id from the current configuration on each call, so it needs the two-screen setup,
    // not the single screen that the full-screen test configures.
    static unsigned secondScreen() { return pf::ui::Screen::screens().at(1)->displayId(); }

    std::shared_ptr<incalltest::RecordingChat> m_chat;
    std::shared_ptr<incalltest::RecordingShareWindow> m_control;
    std::shared_ptr<VideoHomeViewController> m_view;
    incalltest::PostCounter m_loginPosts{kShowLoginWindowNotification};
};

TEST_F(SharingAndReLogin, AScreenIsSharedByItsNumberAndAnUnknownNumberSharesNothing) {
    Parameter::screenID = 0;
    // The number must belong to neither configured screen. The zero stored above then shows that a
    // failed lookup leaves the last shared screen's id alone.
    m_view->shareScreen(987654);
    EXPECT_TRUE(probe().calls().empty());
    EXPECT_EQ(Parameter::screenID, 0u);

    m_view->shareScreen(static_cast<std::int32_t>(secondScreen()));
    // Comparing the whole list fixes the order, content window first and sending second, and also
    // fails on any extra SDK call.
    EXPECT_EQ(probe().selectors(), (Lines{"setLocalContentWindow:mode:", "sendContent"}));
    EXPECT_EQ(probe().sharedScreenNumber(), secondScreen());
    EXPECT_EQ(Parameter::screenID, secondScreen());
    EXPECT_TRUE(m_view->share().isShareContent());
}

TEST_F(SharingAndReLogin, AnApplicationWindowIsSharedByItsSource) {
    // Raised first so that the false at the end proves that sharing an application clears the
    // flag, which sharing a screen sets.
    m_view->share().setIsShareContent(true);
    auto sources = kpsdk::shared().kp_getContentSourceList();
    ASSERT_FALSE(sources.empty());
    // Drops whatever asking for the source list recorded, leaving only the share's own calls to
    // compare.
    probe().clearCalls();
    m_view->shareApplication(sources.front());
    EXPECT_EQ(probe().selectors(), (Lines{"setLocalContentSourceInfo:", "sendContent"}));
    EXPECT_FALSE(m_view->share().isShareContent());
}

TEST_F(SharingAndReLogin, EndingTheOwnShareStopsItAndHidesTheShareWindows) {
    BoolClass::setIsShareScreene(true);
    // This and the next lines put the title and windows in the opposite of the expected end state,
    // so no check can pass merely because nothing happened.
    m_view->shareBtn()->setTitle("stop");
    windowOf(Window::shareContentWindow)->orderFront();
    windowOf(Window::shareApplicationWindow)->orderFront();
    inCallWindow()->orderOut();
    probe().clearCalls();

    m_view->localContentClose();

    EXPECT_EQ(probe().selectors(), Lines{"stopContent"});
    EXPECT_FALSE(BoolClass::getIsShareScreene());
    EXPECT_EQ(m_view->shareBtn()->title(), localized("video.share"));
    EXPECT_EQ(m_view->shareBtn()->image()->name(), "share_content");
    EXPECT_TRUE(inCallWindow()->isVisible());
    EXPECT_TRUE(inCallWindow()->isKeyWindow());
    EXPECT_FALSE(windowOf(Window::shareContentWindow)->isVisible());
    EXPECT_FALSE(windowOf(Window::shareApplicationWindow)->isVisible());
    // The window was first fetched through windowOf() above, so m_control is set here, and one end
    // of the share must stop its timer exactly once.
    EXPECT_EQ(m_control->count("stopTimer"), 1u);
}

TEST_F(SharingAndReLogin, QuittingShowsTheHostsWindowOrTheLeavePromptAndMinimisingIsRecorded) {
    // The close request is handed over as a callable, so the shared helper decides when to trigger
    // it.
    expectLeaveDialogs(*m_view, [this] { m_view->clickCloseInDockNtf(); });
    coretest::LogCapture logs;
    m_view->showLocalBtn()->setHidden(true);
    m_view->hiddenLocal();
    EXPECT_FALSE(m_view->showLocalBtn()->isHidden());
    EXPECT_TRUE(m_view->session().isHideLocal());
    const Lines lines = logs.messages();
    // The line is searched for among the captured ones, so other messages may surround it, but its
    // level, number and wording must match in full.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "[Info] 10033 Receive user minification requests"), lines.end());
}

TEST_F(SharingAndReLogin, AForcedReLoginLeavesTearsDownAndReturnsToTheLoginWindow) {
    // Both passes use the same view, so the second also shows that the state can be built up again
    // after a tear-down.
    for (bool chatInConference : {true, false}) {
        SCOPED_TRACE(chatInConference ? "chat in conference" : "no chat in conference");
        // A new capture for each pass keeps the first pass's leave message from satisfying the
        // second.
        coretest::LogCapture logs;
        BoolClass::setIsLogin(true);
        BoolClass::setIsInMeeting(true);
        BoolClass::setIsIMLogin(true);
        BoolClass::setIsShareScreene(true);
        Parameter::saveParameterWithBool(chatInConference, Parameter::chatInConference);
        inCallWindow()->makeKeyAndOrderFront();
        windowOf(Window::shareContentWindow)->orderFront();
        m_view->inviteBtn()->setHidden(false);
        m_view->hsjoinSuccess();
        m_view->setOnHoldMode(true); // which also minimises the small video
        ASSERT_TRUE(m_view->session().isHideLocal());
        // A tile with a real size, so that the empty frame expected later can only come from the
        // tear-down.
        m_view->tiles().remoteList()[0]->view()->setFrame({0, 0, 640, 360});
        toolsFile::startTimer();
        // The recorders are emptied only after the preparation, because joining the chat and going
        // on hold may leave entries of their own.
        m_chat->calls.clear();
        m_loginPosts.reset();
        probe().clearCalls();
        // The share window outlives a pass and its count keeps growing, so the check is for one
        // more than this baseline.
        const std::size_t stopsBefore = m_control->count("stopTimer");

        m_view->needReLogin();

        const Lines lines = logs.messages();
        const bool logged =
            std::find(lines.begin(), lines.end(), "[Info] 10038 leave meeting go to login window") != lines.end();
        // The end state is compared as one value. The defaulted comparison covers every member, so
        // a field added here is checked too once both initialisers below supply it.
        struct EndState {
            bool inMeeting, signedIn, sharing, joined, hideLocal, onHold, inCallShown, controlShown, inviteHidden;
            pf::ui::Rect tile;
            bool timerRuns;
            int loginPosts;
            std::size_t timerStops;
            bool logged;
            bool operator==(const EndState&) const = default;
        };
        // Both initialisers are positional and start with nine bools, so a swapped pair would
        // still compile. Keep them in the order of the members: eight states that must be off,
        // then the invite button hidden.
        const EndState expected{false, false, false, false, false, false, false, false, true,
                                {0, 0, 0, 0}, false, 1, stopsBefore + 1, true};
        const EndState actual{BoolClass::getIsInMeeting(), BoolClass::getIsLogin(), BoolClass::getIsShareScreene(),
                              m_view->chatBadge().isJoinHS(), m_view->session().isHideLocal(),
                              m_view->notices().isOnHold(), inCallWindow()->isVisible(),
                              windowOf(Window::shareContentWindow)->isVisible(), m_view->inviteBtn()->isHidden(),
                              m_view->tiles().remoteList()[0]->view()->frame(), toolsFile::meetingTimer != nullptr,
                              m_loginPosts.posts(), m_control->count("stopTimer"), logged};
        EXPECT_TRUE(actual == expected);
        EXPECT_EQ(probe().callCount("leaveConference"), 1u);

        // The listener goes and the chat window is reset in both passes. Emptying the stores,
        // announcing the call's end and logging out follow, in that order, only when the chat
        // belongs to the conference.
        Lines chatCalls = {"removeListener", "resetChatWindow"};
        if (chatInConference) chatCalls.insert(chatCalls.end(), {"purgeLocalStores", "notifyCallEnd", "logout"});
        EXPECT_EQ(m_chat->calls, chatCalls);
        // The chat login ends only in the pass that logs out; in the other it must survive the
        // forced re-login.
        EXPECT_EQ(BoolClass::getIMLoggedState(), !chatInConference);
        // Only the number of chat records removed goes to the log.
        EXPECT_EQ(std::find(lines.begin(), lines.end(), "[Info] chat stores emptied: 3 messages, 2 member mappings") !=
                      lines.end(),
                  chatInConference);
    }
}

TEST_F(SharingAndReLogin, JoiningTheChatShowsTheChatButtonWithTheUnreadCount) {
    struct Case {
        const char* name;
        bool audioOnly;
        std::int32_t unread;
    };
    const Case cases[] = {{"video, three unread", false, 3}, {"video, none unread", false, 0}, {"audio only", true, 2}};
    StringClass::saveGroupID("group-7");
    Parameter::saveParameterWithBool(true, Parameter::cameraEnabled);
    Parameter::saveParameterWithBool(false, Parameter::screenShareEnabled);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The audio background's visibility is what tells the view that the call is audio only;
        // there is no separate flag to set.
        m_view->audioViewBg()->setHidden(!c.audioOnly);
        m_view->chatBtn()->setHidden(true);
        // The previous case left the badge joined, so it is put back for the join to be seen
        // again.
        m_view->chatBadge().setIsJoinHSForTesting(false);
        m_chat->unread = c.unread;

        m_view->hsjoinSuccess();

        EXPECT_TRUE(m_view->chatBadge().isJoinHS());
        EXPECT_FALSE(m_view->chatBtn()->isHidden());
        EXPECT_EQ(m_chat->askedFor, "group-7");
        EXPECT_EQ(m_view->msgCount()->isHidden(), c.unread == 0);
        // The count goes in full-width brackets after the localized word, so 3 unread adds （3） and
        // 0 adds nothing. The parentheses around the choice are needed because + binds tighter
        // than ?:.
        const std::string title = localized("video.chat") + (c.unread ? "（" + std::to_string(c.unread) + "）" : "");
        EXPECT_EQ(m_view->chatBtn()->attributedTitle().string(), title);
        EXPECT_EQ(m_view->cameraBtn()->isHidden(), c.audioOnly);
        EXPECT_TRUE(m_view->shareBtn()->isHidden()); // screen sharing is switched off
        EXPECT_EQ(m_view->videoLayoutBtn()->isHidden(), c.audioOnly);
    }
}

TEST_F(SharingAndReLogin, FullScreenKeepsTheShareBarOnTheSharedScreen) {
    struct Case {
        const char* name;
        bool oneScreen;
    };
    for (const Case& c : {Case{"one screen", true}, Case{"two screens, the second shared", false}}) {
        SCOPED_TRACE(c.name);
        if (c.oneScreen)
            pf::ui::Screen::configure({{{0, 0, 1280, 800}, {}, 0, 1, "only", nullptr}});
        else
            useTwoScreens();
        // The last screen is the shared one in both cases: the only screen, or the second, whose
        // frame starts at x 1440.
        const auto shared = pf::ui::Screen::screens().back();
        Parameter::screenID = shared->displayId();
        BoolClass::setIsShareScreene(true);
        auto control = windowOf(Window::shareContentWindow);
        // A small frame that matches no screen, so equality with the shared screen's frame later
        // proves that the bar was moved.
        control->setFrame({5, 5, 400, 60});

        m_view->windowEnterFullScreen();
        EXPECT_TRUE(m_view->share().isFullScreen());
        EXPECT_EQ(m_view->fullScreenBtn()->image()->name(), "exit_fullScreen_n");
        EXPECT_EQ(m_view->fullScreenBtn()->hoverImage()->name(), "exit_fullScreen_h");
        m_view->windowDidEnterFullScreen();
        EXPECT_EQ(control->frame(), shared->frame());

        // Shown again so that the final check proves that leaving full screen hides the in-call
        // window while the share is still on.
        inCallWindow()->orderFront();
        m_view->windowExitFullScreen();
        EXPECT_FALSE(m_view->share().isFullScreen());
        EXPECT_EQ(m_view->fullScreenBtn()->image()->name(), "fullScreen_n");
        m_view->windowDidExitFullScreen();
        EXPECT_FALSE(inCallWindow()->isVisible());
    }
}

} // namespace
