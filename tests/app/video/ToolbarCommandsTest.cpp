// The in-call view's tool-bar commands, clicked through the automation layer in the registry's
// in-call window, with the program's SDK facade over the recording stand-in: the device toggles
// and what they show, the layout decision, the notice's width, the share command's permission
// sheet, picker and stop question (test stand-ins of the share windows), the chat (a fake of the
// meeting-chat seam), the leave windows, the web pages, the panels and pickers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/bridge/ChatServicesSeam.h"
#include "app/call/WebWindow.h"
#include "app/video/LocalVideoWC.h"
#include "app/widgets/WebKitPage.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Automation.h"
#include "platform/ui/ScreenRecording.h"
#include "platform/web/Workspace.h"
#include "tests/app/video/InCallFixture.h"

namespace {

namespace automation = pf::ui::automation;
using incalltest::Lines;
using incalltest::Window;

class ToolbarCommandsTest : public incalltest::InCallTest {
protected:
    void SetUp() override {
        InCallTest::SetUp();
        m_chat = useRecordingChat();
        m_picker = std::make_shared<incalltest::RecordingShareWindow>();
        m_control = std::make_shared<incalltest::RecordingShareWindow>();
        m_picker->setWindow(pf::ui::Window::create({100, 100, 400, 300}));
        m_control->setWindow(pf::ui::Window::create({100, 100, 400, 60}));
        auto& center = windowCenter::shared();
        (void)center.registerFactory(Window::shareContentManagerWindow, [this] { return m_picker; });
        (void)center.registerFactory(Window::shareContentWindow, [this] { return m_control; });
        (void)center.registerFactory(Window::signalWindow, [] {
            return pf::ui::WindowController::create(pf::ui::Window::create({0, 0, 300, 200}));
        });
        m_view = shownInMeeting();
        probe().clearCalls();
    }
    // An ASSERT that fails here returns from this helper only, and the test body goes on. Running
    // the loop until idle finishes the work a click has queued, so callers can check results at
    // once.
    void click(const std::shared_ptr<pf::ui::View>& control) {
        ASSERT_TRUE(control);
        auto clicked = automation::click(*control);
        ASSERT_TRUE(clicked.ok()) << clicked.error().message;
        pf::RunLoop::main().runUntilIdle();
    }
    // A missing button and a button without an image both give an empty string, which is what the
    // layout rows use for "no image was set".
    static std::string imageOf(const std::shared_ptr<pf::ui::Button>& button) {
        return button && button->image() ? button->image()->name() : std::string();
    }
    static bool shown(Window which) {
        auto found = windowCenter::shared().get(which);
        return found.ok() && found.value()->window()->isVisible();
    }
    // Keeps the first argument of the setLayout: calls, in the order sent. Other SDK calls are
    // skipped, so an empty result means no layout was requested, not that the SDK was left alone.
    std::vector<std::string> layoutRequests() const {
        std::vector<std::string> sent;
        for (const auto& call : probe().calls())
            if (call.selector == "setLayout:") sent.push_back(call.arguments.at(0));
        return sent;
    }
    // Builds the expected text with the request's own description(), so a change of its format
    // does not break the tests. Fields other than these two keep their defaults.
    static std::string request(std::int32_t mode, std::int32_t maxType) {
        KPLayoutRequest made;
        made.mode = mode;
        made.max_type = maxType;
        return made.description();
    }

    std::shared_ptr<incalltest::RecordingChat> m_chat;
    // The factories hand out these same objects each time, so their calls add up over a test until
    // they are cleared.
    std::shared_ptr<incalltest::RecordingShareWindow> m_picker, m_control;
    std::shared_ptr<VideoHomeViewController> m_view;
};

// Two accepted clicks switch the device off and on again, then a third is refused. Each row
// therefore ends with the device on, as the next one needs.
TEST_F(ToolbarCommandsTest, MicrophoneAndCameraShowWhatTheSdkReportsAfterTheClick) {
    struct Case {
        const char* button;
        const char* operation;
        // A pointer to the SDK's getter lets one loop body check either device.
        bool (kpsdk::*enabled)();
        const char *onTitle, *offTitle, *onImage, *offImage, *offLog, *onLog;
    };
    const Case cases[] = {
        {"muteBtn", "enableMic:", &kpsdk::kp_micEnabled, "video.mute", "video.unmute", "share_mic_n",
         "share_mic_s", "[Info] 10019 user mute", "[Info] 10020 user unmute"},
        {"cameraBtn", "enableCamera:", &kpsdk::kp_cameraEnabled, "video.stopvideo", "video.openvideo",
         "share_camera_n", "share_camera_s", "[Info] 10021 user turn off camera",
         "[Info] 10022 user turn on camera"},
    };
    // The floating small video shows a microphone mark of its own, checked below against the same
    // clicks.
    auto small = windowCenter::shared().getLocalWC<LocalVideoWC>().value();
    BoolClass::setIsShareScreene(true); // the share control window re-reads the states
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        auto button = std::dynamic_pointer_cast<pf::ui::Button>(m_view->view()->viewWithIdentifier(c.button));
        auto& sdk = kpsdk::shared();
        // The expected titles and images assume the first click turns the device off, so a row
        // that starts with it off stops here.
        ASSERT_TRUE((sdk.*c.enabled)());
        coretest::LogCapture logs;
        m_control->calls.clear();
        click(button);
        EXPECT_FALSE((sdk.*c.enabled)());
        EXPECT_EQ(button->title(), localized(c.offTitle));
        EXPECT_EQ(imageOf(button), c.offImage);
        click(button);
        EXPECT_TRUE((sdk.*c.enabled)());
        EXPECT_EQ(button->title(), localized(c.onTitle));
        EXPECT_EQ(imageOf(button), c.onImage);
        const Lines messages = logs.messages();
        for (const char* line : {c.offLog, c.onLog})
            EXPECT_NE(std::find(messages.begin(), messages.end(), line), messages.end()) << line;
        // One entry for each accepted click. This is checked before the refused click, so it says
        // nothing about that one.
        EXPECT_EQ(m_control->calls, (Lines{"changeLanguage", "changeLanguage"}));
        if (std::string(c.button) == "muteBtn") {
            EXPECT_NE(std::find(messages.begin(), messages.end(), "[Info] micEnabled:YES."), messages.end());
            EXPECT_EQ(small->localVideoView()->micImg()->image()->name(), LocalVideoWC::kUnmutedImage);
        }

        // A refusal changes nothing in the SDK, so the button keeps its meaning.
        probe().refuse(c.operation, 1);
        click(button);
        // Two accepted clicks and the refused one make three: the refused request still reaches
        // the SDK, and only its result differs.
        EXPECT_EQ(probe().callCount(c.operation), 3u);
        EXPECT_TRUE((sdk.*c.enabled)());
        EXPECT_EQ(button->title(), localized(c.onTitle));
        EXPECT_EQ(imageOf(button), c.onImage);
        // Without this the programmed refusal could outlast its row.
        probe().clearProgrammed();
    }
}

// The venue is decided first, then whether content shows. Outside the main venue there is only the
// notice. With content the mode changes locally and nothing is sent; without content a request is
// sent and the local mode stays.
TEST_F(ToolbarCommandsTest, TheLayoutButtonDecidesByVenueContentAndLocalMode) {
    struct Case {
        const char* name;
        bool mainVenue, content;
        std::uint64_t modeBefore, modeAfter;
        std::vector<std::string> requests;
        bool notice, cancelHidden, handedOver;
        const char* image;
    };
    // Local mode numbers and request mode numbers are different scales: local 2 sends 0, local 1
    // sends 2 and local 0 sends 1. With content, 2 goes to 1, while both 1 and 0 go to 2. Only the
    // step from 2 to 1 sets the isSetRemote flag, and only the speaker row without content hides
    // the cancel button.
    const Case cases[] = {
        {"outside the main venue", false, false, 0, 0, {}, true, false, false, ""},
        {"content, lecture to gallery", true, true, 2, 1, {}, false, false, true, "icon_toolbar_newlecture"},
        {"content, gallery to lecture", true, true, 1, 2, {}, false, false, false, "icon_toolbar_lecture"},
        {"content, speaker to lecture", true, true, 0, 2, {}, false, false, false, "icon_toolbar_lecture"},
        {"no content, lecture", true, false, 2, 2, {request(0, 502)}, false, false, false, ""},
        {"no content, gallery", true, false, 1, 1, {request(2, 502)}, false, false, false, ""},
        {"no content, speaker", true, false, 0, 0, {request(1, 901)}, false, true, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InCallTiles& tiles = m_view->tiles();
        tiles.setIsMainVenueForTesting(c.mainVenue);
        BoolClass::setIsReceivedContent(c.content);
        tiles.setLayoutModeForTesting(c.modeBefore);
        // This and the next lines set each thing to the opposite of what a command would leave:
        // flag off, notice hidden, cancel button shown, no image. A row's result then cannot be
        // left over from the row before.
        tiles.setIsSetRemoteForTesting(false);
        m_view->hud()->setHidden(true);
        m_view->cancelVideo()->setHidden(false);
        m_view->videoLayoutBtn()->setImage(nullptr);
        probe().clearCalls();
        m_view->toolbar().buttonMethod(m_view->videoLayoutBtn().get());
        EXPECT_EQ(tiles.layoutMode(), c.modeAfter);
        EXPECT_EQ(layoutRequests(), c.requests);
        EXPECT_EQ(!m_view->hud()->isHidden(), c.notice);
        if (c.notice) {
            EXPECT_EQ(m_view->hudTitle()->stringValue(), localized("alert.openmainvenuemodel"));
        }
        EXPECT_EQ(m_view->cancelVideo()->isHidden(), c.cancelHidden);
        EXPECT_EQ(tiles.isSetRemote(), c.handedOver);
        EXPECT_EQ(imageOf(m_view->videoLayoutBtn()), c.image);
    }
}

TEST_F(ToolbarCommandsTest, TheNoticeIsAsWideAsItsTextPlus100UpTo500) {
    // The notice's font measures 7 points a character.
    struct Case {
        std::size_t characters;
        double width;
    };
    // At 7 points a character, 57 characters give 57 * 7 + 100 = 499, just under the limit. 58
    // would give 506 and 120 would give 940, and both are held at 500. Empty text still gets the
    // 100 of margin.
    const Case cases[] = {{0, 100}, {57, 499}, {58, 500}, {120, 500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.characters);
        m_view->notices().getAlertViewWidth(std::string(c.characters, 'x'));
        EXPECT_EQ(m_view->alertViewConstraint()->constant(), c.width);
    }
    // Raising the hand asks the host and shows its notice for two seconds.
    coretest::LogCapture logs;
    click(m_view->handBtn());
    ASSERT_TRUE(probe().lastCall("requestRemoteUnmute:").has_value());
    EXPECT_EQ(m_view->hudTitle()->stringValue(), localized("alert.handsup.approve"));
    EXPECT_FALSE(m_view->hud()->isHidden());
    // The loop's clock is moved by hand, so the limit is exact: still shown at 1999 ms, gone at
    // 2000 ms.
    pf::RunLoop::main().advance(1999);
    EXPECT_FALSE(m_view->hud()->isHidden());
    pf::RunLoop::main().advance(1);
    EXPECT_TRUE(m_view->hud()->isHidden());
    const Lines messages = logs.messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), "[Info] 10025 user Speech Request"),
              messages.end());
}

// One button has three outcomes, chosen by the recording permission and by whether a share is
// running.
TEST_F(ToolbarCommandsTest, ShareAsksForThePermissionOrOpensThePickerOrAsksToStop) {
    pf::ui::ScreenRecording::setStatus(pf::ui::ScreenRecordingStatus::denied);
    // The second button comes first and must open nothing; the first button must open the privacy
    // pane. Openings are cleared on each pass so that the count belongs to one answer.
    for (int answer : {pf::ui::kAlertSecondButtonReturn, pf::ui::kAlertFirstButtonReturn}) {
        SCOPED_TRACE(answer);
        pf::Workspace::shared().clearOpenings();
        click(m_view->shareBtn());
        auto sheet = m_view->view()->window()->attachedSheet();
        ASSERT_TRUE(sheet);
        EXPECT_TRUE(automation::find("Allow screen recording to share your screen", sheet.get()));
        ASSERT_TRUE(automation::answerNextAlert(answer).ok());
        pf::RunLoop::main().runUntilIdle();
        const auto openings = pf::Workspace::shared().openings();
        if (answer == pf::ui::kAlertFirstButtonReturn) {
            ASSERT_EQ(openings.size(), 1u);
            EXPECT_EQ(openings[0].kind, pf::Workspace::Kind::privacyPane);
            EXPECT_EQ(openings[0].target,
                      "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture");
        } else {
            EXPECT_TRUE(openings.empty());
        }
        // While permission is denied neither answer reaches the picker, not even the one that
        // opens the settings.
        EXPECT_TRUE(m_picker->calls.empty());
        EXPECT_FALSE(m_picker->window()->isVisible());
    }

    pf::ui::ScreenRecording::setStatus(pf::ui::ScreenRecordingStatus::authorized);
    click(m_view->shareBtn());
    EXPECT_TRUE(m_picker->window()->isVisible());
    EXPECT_EQ(m_picker->calls, Lines{"getscreenCaptures"});
    // With the share flag set, the same button asks the control window to stop. The picker's call
    // count staying at 1 shows that it was not opened a second time.
    BoolClass::setIsShareScreene(true);
    m_view->toolbar().buttonMethod(m_view->shareBtn().get());
    EXPECT_EQ(m_control->calls, Lines{"stopContentAlert"});
    EXPECT_EQ(m_picker->calls.size(), 1u);
}

// Both senders open the same chat, but only the button closes the "more" panel and resets its own
// state.
TEST_F(ToolbarCommandsTest, TheChatOpensThroughTheChatServicesFromTheButtonOrTheBadge) {
    // The stored group id is what the chat is opened with, as the expected "show grp-1001" proves.
    StringClass::saveGroupID("grp-1001");
    for (bool fromBadge : {false, true}) {
        SCOPED_TRACE(fromBadge ? "badge" : "button");
        m_chat->calls.clear();
        // The starting values are the reverse of the expected ones: flag off, count shown, panel
        // open, button selected. A sender that skipped a step would leave its value standing.
        m_view->chatBadge().setIsVisible(false);
        m_view->msgCount()->setHidden(false);
        m_view->menuViewBg()->setHidden(false);
        m_view->chatBtn()->setButtonState(QNSTAnswerButtonState::selected);
        // The two branches have different pointer types, so one is cast to the common base to make
        // the conditional compile.
        m_view->toolbar().buttonMethod(fromBadge ? static_cast<pf::ui::Responder*>(m_view->msgCount().get())
                                                 : m_view->chatBtn().get());
        EXPECT_EQ(m_chat->calls, (Lines{"show grp-1001", "refresh"}));
        EXPECT_TRUE(m_view->chatBadge().isVisible());
        EXPECT_TRUE(m_view->msgCount()->isHidden());
        EXPECT_EQ(m_view->chatBtn()->title(), localized("video.chat"));
        EXPECT_EQ(m_view->menuViewBg()->isHidden(), !fromBadge);
        EXPECT_EQ(m_view->chatBtn()->buttonState(),
                  fromBadge ? QNSTAnswerButtonState::selected : QNSTAnswerButtonState::normal);
        // The command must have given the chat a callback to call on closing; the test stops here
        // if not, since the next line calls it.
        ASSERT_TRUE(m_chat->hidden);
        m_chat->hidden(); // the chat window closes
        EXPECT_FALSE(m_view->chatBadge().isVisible());
    }
}

TEST_F(ToolbarCommandsTest, LeavingShowsTheHostsWindowOrTheLeavePrompt) {
    // The shared check takes the way of leaving as a callable, so it does not depend on which
    // control starts it.
    expectLeaveDialogs(*m_view, [this] { click(m_view->callendBtn()); });
}

TEST_F(ToolbarCommandsTest, WebPageCommandsOpenTheirPageWithTheConferenceId) {
    struct Case {
        const char* button;
        Window window;
        WebTypes page;
        std::optional<std::string> confId;
    };
    // Three pages receive the conference number given below. The vote page must have no id at all,
    // which differs from an empty one.
    const Case cases[] = {{"meetingBtn", Window::webConfControlWindow, WebTypes::confControl, "1001"},
                          {"inviteBtn", Window::webInviteWindow, WebTypes::invite, "1001"},
                          {"groupBtn", Window::webGroupWindow, WebTypes::grouping, "1001"},
                          {"voteBtn", Window::webVoteWindow, WebTypes::vote, std::nullopt}};
    giveConferenceNumber(*m_view, "1001");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // The panel is opened again for each row, otherwise a row that should leave it open would
        // inherit a closed one.
        m_view->menuViewBg()->setHidden(false);
        // A misspelt identifier would pass null, which buttonMethod ignores, so the mistake would
        // show up in the window checks below.
        m_view->toolbar().buttonMethod(m_view->view()->viewWithIdentifier(c.button).get());
        auto web = windowCenter::shared().getAs<WebWindow>(c.window).value();
        EXPECT_TRUE(web->window()->isVisible());
        EXPECT_EQ(web->webPage()->webType(), c.page);
        EXPECT_EQ(web->webPage()->confID(), c.confId);
        // Grouping and vote close the "more" panel; the others leave it as it is.
        const std::string button = c.button;
        EXPECT_EQ(m_view->menuViewBg()->isHidden(), button == "groupBtn" || button == "voteBtn");
    }
}

// The steps share one view and build on each other, so each must leave the panels as the next
// expects. In particular the "more" panel has to be closed before it is clicked open again.
TEST_F(ToolbarCommandsTest, PanelsPickersAndWindowsOfTheOtherCommands) {
    // The signal button opens its window when clicked, yet passing it to buttonMethod does
    // nothing: that command does not run through the tool bar's dispatch.
    auto& center = windowCenter::shared();
    // A sender that is none of the command controls does nothing.
    m_view->toolbar().buttonMethod(m_view->signalBtn().get());
    m_view->toolbar().buttonMethod(nullptr);
    EXPECT_TRUE(probe().calls().empty());
    EXPECT_FALSE(center.isCreated(Window::signalWindow));
    click(m_view->signalBtn());
    EXPECT_TRUE(shown(Window::signalWindow));

    click(m_view->moreBtn());
    EXPECT_FALSE(m_view->menuViewBg()->isHidden());
    click(m_view->moreBtn());
    EXPECT_TRUE(m_view->menuViewBg()->isHidden());

    // The pickers: one open at a time, sized as they answer.
    click(m_view->micDevicesBtn());
    EXPECT_FALSE(m_view->micDevicesView()->isHidden());
    EXPECT_EQ(m_view->micConstraint()->constant(), m_view->micDevicesView()->viewHeight());
    EXPECT_EQ(m_view->micWidthConstraint()->constant(), m_view->micDevicesView()->viewWidth());
    // Opening the camera picker closes the microphone one without a click on its own button; a
    // second click on the same button closes the open picker.
    click(m_view->cameraDevicesBtn());
    EXPECT_TRUE(m_view->micDevicesView()->isHidden());
    EXPECT_FALSE(m_view->cameraDevicesView()->isHidden());
    EXPECT_EQ(m_view->videoConstraint()->constant(), m_view->cameraDevicesView()->viewHeight());
    click(m_view->cameraDevicesBtn());
    EXPECT_TRUE(m_view->cameraDevicesView()->isHidden());

    // Rename: the panel opens with the conference's display name.
    probe().programText("getDisplayName", "Alice");
    click(m_view->moreBtn()); // the secondary commands are in the "more" panel
    click(m_view->changeNameBtn());
    EXPECT_TRUE(m_view->menuViewBg()->isHidden());
    auto panel = m_view->changeNameViewBg();
    EXPECT_FALSE(panel->isHidden());
    EXPECT_EQ(panel->renameTf()->stringValue(), "Alice");
    EXPECT_EQ(panel->renameLb()->stringValue(), localized("video.rename"));
    click(panel->cancelBtn());

    // Cancel the selection: the request keeps the local mode.
    m_view->tiles().setLayoutModeForTesting(1);
    m_view->cancelVideo()->setHidden(false);
    probe().clearCalls();
    click(m_view->cancelVideo());
    EXPECT_EQ(layoutRequests(), std::vector<std::string>{request(1, 502)});
    EXPECT_TRUE(m_view->cancelVideo()->isHidden());

    // The small video back, the layout re-laid while content shows.
    auto small = center.getLocalWC().value();
    // The small window must be hidden before the reopener is offered; the reopener then has to be
    // visible, because the click below is made on it.
    small->window()->orderOut();
    m_view->hiddenLocal();
    ASSERT_FALSE(m_view->showLocalBtn()->isHidden());
    click(m_view->moreBtn());
    click(m_view->showLocalBtn());
    EXPECT_FALSE(m_view->session().isHideLocal());
    EXPECT_TRUE(m_view->showLocalBtn()->isHidden());
    EXPECT_TRUE(small->window()->isVisible());

    // Audio only and back; a running share stops with its windows.
    BoolClass::setIsShareScreene(true);
    // The control window is brought to the front so that its disappearance can be seen, and the
    // probe is cleared so that stopContent counts from zero.
    m_control->window()->orderFront();
    probe().clearCalls();
    click(m_view->moreBtn());
    click(m_view->switchAudioBtn());
    EXPECT_FALSE(m_view->audioViewBg()->isHidden());
    EXPECT_EQ(probe().callCount("stopContent"), 1u);
    EXPECT_FALSE(m_control->window()->isVisible());
    EXPECT_EQ(m_control->calls, Lines{"stopTimer"});
    EXPECT_TRUE(BoolClass::getIsShareScreene()); // the content event that follows clears it
    click(m_view->exitAudioBtn());
    EXPECT_TRUE(m_view->audioViewBg()->isHidden());

    click(m_view->fullScreenBtn());
    EXPECT_TRUE(m_view->view()->window()->isFullScreen());
}

} // namespace
