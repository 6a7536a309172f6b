// The share control window, its auto-hiding bar and the shared-window frame as a person uses
// them: the program's SDK facade over the recording stand-in (states programmed, events pushed
// through the facade's streams), a stand-in in-call view, one screen, a temporary Downloads
// folder and the main run loop's manual clock. Snapshots are taken in a real meeting of the
// simulated service.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/bridge/kpsdk.h"
#include "app/call/CallArea.h"
#include "app/call/ShareApplicationWindow.h"
#include "app/call/ShareContentWindow.h"
#include "app/core/KPUtils.h"
#include "app/core/LanguageTool.h"
#include "app/core/Notifications.h"
#include "app/core/Parameter.h"
#include "app/core/Seam.h"
#include "app/core/toolsFile.h"
#include "app/core/windowCenter.h"
#include "app/widgets/ProgressHUD.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screen.h"
#include "platform/web/Workspace.h"
#include "tests/app/core/FakeInCallView.h"
#include "tests/app/widgets/ApplicationWindowsFixture.h"

namespace {

using Window = windowCenter::Window;
namespace automation = pf::ui::automation;
namespace fs = std::filesystem;

class ShareContentWindowTest : public applicationtest::ApplicationWindowsTest {
protected:
    void SetUp() override {
        ApplicationWindowsTest::SetUp();
        // The screen comes before the windows are made. Later tests click and hover at fixed
        // points such as {700, 300}, chosen to lie away from the bar, so another size here can
        // move those points onto something else.
        pf::ui::Screen::configure({{{0, 0, 1440, 900}, {}, 0, 1, "one", nullptr}});
        registerCallArea();
        (void)windowCenter::shared().registerFactory(Window::videoHomeWindow, [this] {
            auto controller = pf::ui::WindowController::create(pf::ui::Window::create({100, 100, 800, 600}));
            m_inCallView = coretest::FakeInCallView::create(m_steps);
            controller->setContentViewController(m_inCallView);
            return controller;
        });
        // The engine's events reach the facade, which publishes them on its streams.
        auto& sdk = kpsdk::shared();
        sdk.getKPEngine()->setDelegate(std::static_pointer_cast<KPEngineDelegate>(sdk.shared_from_this()));
        m_share = windowCenter::shared().getAs<ShareContentWindow>(Window::shareContentWindow).value();
        m_panel = m_share->window();
        m_bar = m_share->topBar();
        drain();
        // Drops the engine calls made while the window was being set up, so that call counts in a
        // test start from zero.
        probe().clearCalls();
    }
    // The engine's delegate is cleared first, so no late event reaches the facade while the
    // windows go. The fixture then gives up its own references before the base class tears down
    // the rest.
    void TearDown() override {
        kpsdk::shared().getKPEngine()->setDelegate(std::weak_ptr<KPEngineDelegate>());
        m_bar.reset();
        m_panel.reset();
        m_share.reset();
        m_inCallView.reset();
        ApplicationWindowsTest::TearDown();
    }

    // What the in-call view does when a share starts.
    void startShare(bool wholeScreen, const std::string& hold = "0") {
        m_panel->makeKeyAndOrderFront();
        // The hold count travels as text: "0" leaves the waiting badge hidden and "3" shows it
        // with that number. The title given here stays on the meeting button until a refresh or a
        // participant event replaces it.
        m_share->setConfID("1001", wholeScreen, "Meeting Management", hold);
        drain();
    }
    // Waits for the events pushed through the probe before draining the main loop, since a drain
    // done earlier could miss work they have yet to post. A failed assertion leaves only this
    // helper; the calling test carries on.
    void settle() {
        ASSERT_TRUE(probe().waitForPendingEvents());
        drain();
    }
    // Time passes only through this call, because the run loop's clock is manual. The drain
    // afterwards runs what the fired timers queued, so the next expectation sees the finished
    // state.
    static void advance(pf::Millis ms) {
        pf::RunLoop::main().advance(ms);
        drain();
    }
    // Fails on a null view or a click the automation refuses, reporting its message. As the
    // assertions return from this helper alone, the test goes on after a failure and later
    // expectations may fail as a consequence.
    void click(const std::shared_ptr<pf::ui::View>& view) {
        ASSERT_TRUE(view);
        auto clicked = automation::click(*view);
        ASSERT_TRUE(clicked.ok()) << clicked.error().message;
        drain();
    }
    static std::string localized(const char* key) {
        return LanguageTool::localizedString(key, "localization");
    }
    // The text table is chosen here, not by the key's prefix: "video.mute" is looked up with
    // localized(), while "share.pause" needs this helper.
    static std::string videoText(const char* key) { return LanguageTool::localizedString(key, "video"); }
    // A button without an image gives "(none)", so a mismatch shows up as a readable difference
    // and not as a null dereference.
    static std::string imageOf(const pf::ui::Button& button) {
        return button.image() ? button.image()->name() : std::string("(none)");
    }
    // The position of the bar as its constraint's constant: 0 when it is in view and kHiddenOffset
    // when it has slid out.
    double slide() const { return m_bar->viewBgConstraint()->constant(); }

    std::shared_ptr<coretest::StepLog> m_steps = std::make_shared<coretest::StepLog>();
    std::shared_ptr<coretest::FakeInCallView> m_inCallView;
    std::shared_ptr<ShareContentWindow> m_share;
    std::shared_ptr<pf::ui::Window> m_panel;
    std::shared_ptr<ShareContentTopBar> m_bar;
};

TEST_F(ShareContentWindowTest, TheWindowIsATransparentNonActivatingPanelFramingTheSharedScreen) {
    EXPECT_EQ(m_panel->level(), 24);
    EXPECT_EQ(m_panel->collectionBehavior(), 257u);
    EXPECT_EQ(m_panel->styleMask(), 128u);
    EXPECT_EQ(m_panel->backgroundColor(), pf::ui::Color::clear());
    auto layer = m_panel->contentView()->layer();
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->borderWidth(), 3.0);
    EXPECT_TRUE(m_share->audioDeviceView()->isHidden());
    EXPECT_TRUE(m_share->videoDeviceView()->isHidden());
    EXPECT_EQ(m_share->audioDeviceView()->layer()->cornerRadius(), 4.0);

    // An application window's share leaves the frame to the frame window.
    startShare(false);
    // The border keeps its width of 3 and merely turns clear for an application share, so the same
    // layer serves both kinds of share and only the colour tells them apart.
    EXPECT_EQ(layer->borderColor(), pf::ui::Color::clear());
    EXPECT_FALSE(m_share->isShareContent());
    startShare(true);
    EXPECT_EQ(layer->borderColor(), ShareContentWindow::frameColour());
    EXPECT_EQ(m_share->confID(), "1001");
    EXPECT_EQ(m_bar->shareName()->stringValue(),
              kpsdk::shared().kp_getDisplayName() + videoText("share.sharePeople"));
    EXPECT_EQ(m_bar->meetingBtn()->title(), "Meeting Management");
    EXPECT_EQ(slide(), 0);
}

// Runs the rows in order against one window and one settings store. The "nothing stored" row has
// to stay first, because the later rows save a value and nothing removes it between rows.
TEST_F(ShareContentWindowTest, TheRefreshFollowsTheEngineAndTheSoundSetting) {
    struct Case {
        const char* what;
        const char* sound; // the stored "enableContentAudio": nullptr missing, "text" not a Boolean
        bool remoteMuted, micEnabled, cameraEnabled;
        const char* soundTitle;
        const char* soundImage;
        const char* micKey;
        const char* micImage;
        const char* cameraKey;
        const char* cameraImage;
    };
    // The second row has the microphone enabled but muted remotely, and still expects
    // "video.unmute": a remote mute outweighs the local state. Its sound setting is not a Boolean
    // and gives the same title as a missing one, so both count as on; only a stored false turns
    // the sound off.
    const Case cases[] = {
        {"nothing stored, all on", nullptr, false, true, true, "停止声音", "share_audio_s", "video.mute",
         "share_mic_n", "video.stopvideo", "share_camera_n"},
        {"muted by the host", "text", true, true, false, "停止声音", "share_audio_s", "video.unmute",
         "share_mic_s", "video.openvideo", "share_camera_s"},
        {"microphone off", "true", false, false, true, "停止声音", "share_audio_s", "video.unmute",
         "share_mic_s", "video.stopvideo", "share_camera_n"},
        {"sound off", "false", false, true, false, "共享声音", "share_audio_n", "video.mute", "share_mic_n",
         "video.openvideo", "share_camera_s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The null check guards the string construction, and "text" has to be caught before the
        // Boolean branch, which would otherwise compare it with "true" and store false.
        if (c.sound && std::string(c.sound) == "text")
            toolsFile::savePlistFile(pf::Value(std::string("yes")), Parameter::enableContentAudio);
        else if (c.sound)
            Parameter::saveParameterWithBool(std::string(c.sound) == "true", Parameter::enableContentAudio);
        probe().programResult("remoteMuted", c.remoteMuted);
        probe().programResult("micEnabled", c.micEnabled);
        probe().programResult("cameraEnabled", c.cameraEnabled);
        // The language notice serves as the trigger for a full refresh. The programmed answers
        // must be in place before it is posted, since the refresh reads them from the engine.
        pf::NotificationCenter::defaultCenter().post(kChangeLanguageNotification);
        drain();
        EXPECT_EQ(m_bar->shareAudioBtn()->title(), c.soundTitle);
        EXPECT_EQ(imageOf(*m_bar->shareAudioBtn()), c.soundImage);
        EXPECT_EQ(m_bar->micBtn()->title(), localized(c.micKey));
        EXPECT_EQ(imageOf(*m_bar->micBtn()), c.micImage);
        EXPECT_EQ(m_bar->cameraBtn()->title(), localized(c.cameraKey));
        EXPECT_EQ(imageOf(*m_bar->cameraBtn()), c.cameraImage);
    }
    EXPECT_EQ(m_bar->meetingBtn()->title(), localized("video.meetingmanagement"));
    EXPECT_EQ(m_bar->saveBtn()->title(), videoText("share.save"));
    EXPECT_EQ(m_bar->stopBtn()->title(), videoText("share.stop"));
    EXPECT_EQ(m_bar->pauseBtn()->title(), videoText("share.pause"));
    EXPECT_EQ(m_share->audioDeviceView()->chooseMicLb()->stringValue(), localized("video.selectmicrophone"));
    EXPECT_EQ(m_share->audioDeviceView()->chooseSpeakerLb()->stringValue(), localized("video.selectspeaker"));
    EXPECT_EQ(m_share->videoDeviceView()->chooseCameraLb()->stringValue(), localized("video.selectcamera"));
}

TEST_F(ShareContentWindowTest, TheSoundButtonSwitchesTheComputerSoundFromOnWhenNothingIsStored) {
    startShare(true);
    // With nothing stored the sound counts as on, so the first click must send "false", store it
    // and offer sharing again. The second click starts from that stored false and sends "true".
    click(m_bar->shareAudioBtn());
    ASSERT_TRUE(probe().lastCall("enableContentAudio:"));
    EXPECT_EQ(probe().lastCall("enableContentAudio:")->arguments, (std::vector<std::string>{"false"}));
    EXPECT_FALSE(Parameter::getParameterWithBool(Parameter::enableContentAudio));
    EXPECT_EQ(m_bar->shareAudioBtn()->title(), "共享声音");
    EXPECT_EQ(imageOf(*m_bar->shareAudioBtn()), "share_audio_n");
    click(m_bar->shareAudioBtn());
    EXPECT_EQ(probe().lastCall("enableContentAudio:")->arguments, (std::vector<std::string>{"true"}));
    EXPECT_EQ(m_bar->shareAudioBtn()->title(), "停止声音");
}

TEST_F(ShareContentWindowTest, TheMicrophoneButtonShowsTheHostsMuteAndTheCameraButtonRefreshesTheInCallView) {
    startShare(true);
    click(m_bar->micBtn());
    EXPECT_EQ(probe().lastCall("enableMic:")->arguments, (std::vector<std::string>{"false"}));
    EXPECT_EQ(m_bar->micBtn()->buttonState(), QNSTAnswerButtonState::selected);
    EXPECT_EQ(m_bar->micBtn()->title(), localized("video.unmute"));

    // The host's unmute keeps the button off while the engine reports a remote mute.
    probe().programResult("micEnabled", true);
    probe().programResult("remoteMuted", true);
    // The engine's answer decides, not the event's argument: 0 arrives with remoteMuted true and
    // the button stays selected, then 1 arrives with remoteMuted false and the button returns to
    // normal. The answers are programmed before each event because handling it reads them.
    probe().emitOnMicMutedShow(0);
    settle();
    EXPECT_EQ(m_bar->micBtn()->buttonState(), QNSTAnswerButtonState::selected);
    probe().programResult("remoteMuted", false);
    probe().emitOnMicMutedShow(1);
    settle();
    EXPECT_EQ(m_bar->micBtn()->buttonState(), QNSTAnswerButtonState::normal);
    EXPECT_EQ(imageOf(*m_bar->micBtn()), "share_mic_n");

    // Taking the steps empties the log, so what is read after the camera click was caused by that
    // click. Only the last step is checked; others may come before it.
    m_steps->take();
    click(m_bar->cameraBtn());
    EXPECT_EQ(probe().callCount("enableCamera:"), 1u);
    const auto steps = m_steps->take();
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back().method, "getUserSet");
}

TEST_F(ShareContentWindowTest, TheHoldBadgeShowsTheHostItsWaitingParticipants) {
    startShare(true);
    struct Case {
        const char* what;
        bool host;
        std::int32_t waiting;
        bool badge;
    };
    const Case cases[] = {
        {"host, two waiting", true, 2, true},
        {"host, none waiting", true, 0, false},
        {"not the host", false, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts with the bar out and counting off. A bar found at 0 with counting on
        // afterwards can therefore only come from the event, not from the row before it.
        m_bar->slide(ShareContentTopBar::kHiddenOffset);
        m_bar->needCountDown = false;
        probe().programResult("isConferenceHoster", c.host);
        probe().emitOnParticipantHold(c.waiting);
        settle();
        EXPECT_EQ(!m_bar->holdView()->isHidden(), c.badge);
        // Rows without a badge stop here, as the slide and the countdown are expected only when a
        // host has someone waiting.
        if (!c.badge) continue;
        EXPECT_EQ(m_bar->holdNumber()->stringValue(), std::to_string(c.waiting));
        EXPECT_EQ(slide(), 0) << "slid in for the host";
        EXPECT_TRUE(m_bar->needCountDown);
        EXPECT_EQ(m_bar->countDown, 3);
    }
    // The host's badge goes with the bar after its countdown.
    probe().programResult("isConferenceHoster", true);
    probe().emitOnParticipantHold(2);
    settle();
    // The event set the countdown to 3. Three ticks bring it to 0 and the fourth, within these
    // 4000 milliseconds, slides the bar out.
    advance(4000);
    EXPECT_EQ(slide(), ShareContentTopBar::kHiddenOffset);

    // The in-call view's count at the start of a share.
    startShare(true, "0");
    // The event above left two waiting and the badge visible, so this also proves that a share
    // started with "0" hides a badge left over from earlier.
    EXPECT_TRUE(m_bar->holdView()->isHidden());
    startShare(true, "3");
    EXPECT_FALSE(m_bar->holdView()->isHidden());
    EXPECT_EQ(m_bar->holdNumber()->stringValue(), "3");

    probe().emitOnParticipant(12);
    settle();
    EXPECT_EQ(m_bar->meetingBtn()->title(), localized("video.meetingmanagement") + "(12)");
}

TEST_F(ShareContentWindowTest, TheTwoPickersExcludeEachOtherAndAClickElsewhereClosesThem) {
    startShare(true);
    auto audio = m_share->audioDeviceView();
    auto video = m_share->videoDeviceView();
    click(m_bar->cameraDevicesBtn());
    EXPECT_FALSE(video->isHidden());
    EXPECT_TRUE(m_bar->isShowCamerasView);
    // While a picker is open the panel has a barely visible white fill in place of the clear
    // colour. Each way of closing it that is checked below, by its button or by a click elsewhere,
    // must restore the clear background.
    EXPECT_EQ(m_panel->backgroundColor(), pf::ui::Color::white(1, 0.01));

    click(m_bar->micDevicesBtn());
    EXPECT_TRUE(video->isHidden());
    EXPECT_FALSE(audio->isHidden());
    EXPECT_TRUE(m_bar->isShowAudiosView);
    EXPECT_FALSE(m_bar->isShowCamerasView);
    // The button's x is relative to the bar's background, so both origins are added before the 104
    // points are taken off. A background at 400 with the button at 150 would put the picker at
    // 446.
    EXPECT_EQ(m_share->audioDeviceConstraint()->constant(),
              m_bar->viewBg()->frame().minX() + m_bar->micBtn()->frame().minX() - 104);
    EXPECT_EQ(m_share->audioHeightConstraint()->constant(), audio->viewHeight());
    EXPECT_EQ(m_share->audioWidthConstraint()->constant(), audio->viewWidth());
    EXPECT_EQ(audio->frame().width(), audio->viewWidth());

    click(m_bar->micDevicesBtn());
    EXPECT_TRUE(audio->isHidden());
    EXPECT_FALSE(m_bar->isShowAudiosView);
    EXPECT_EQ(m_panel->backgroundColor(), pf::ui::Color::clear());

    // A click on the window away from the bar: pickers closed, bar out, background clear.
    click(m_bar->cameraDevicesBtn());
    ASSERT_TRUE(automation::clickAt({700, 300}).ok());
    drain();
    EXPECT_TRUE(video->isHidden());
    EXPECT_FALSE(m_bar->isShowCamerasView);
    EXPECT_EQ(slide(), ShareContentTopBar::kHiddenOffset);
    EXPECT_EQ(m_panel->backgroundColor(), pf::ui::Color::clear());

    // The in-call view's notice closes both and leaves the flags as they were.
    m_bar->slide(0);
    // The click elsewhere had slid the bar out, so it is brought back before this button is used.
    // The picker must be open here, or the notice below would have nothing to close.
    click(m_bar->micDevicesBtn());
    ASSERT_TRUE(kpsdk::shared().delegate());
    kpsdk::shared().delegate()->ui_hideDeviceView(true);
    drain();
    EXPECT_TRUE(audio->isHidden());
    EXPECT_TRUE(m_bar->isShowAudiosView);
}

TEST_F(ShareContentWindowTest, PauseAndResumeSurviveARefreshAndTheStopResetsThem) {
    startShare(true);
    // Cleared after the share has started, so that exactly one pause and no resume can be put down
    // to the click.
    probe().clearCalls();
    click(m_bar->pauseBtn());
    EXPECT_EQ(probe().callCount("pauseContent"), 1u);
    EXPECT_EQ(probe().callCount("resumeContent"), 0u);
    EXPECT_EQ(m_bar->pauseBtn()->title(), videoText("share.resume"));
    EXPECT_EQ(imageOf(*m_bar->pauseBtn()), "share_resume");
    EXPECT_TRUE(m_share->isPaused());

    // A refresh (the language, the microphone button) keeps offering to resume.
    pf::NotificationCenter::defaultCenter().post(kChangeLanguageNotification);
    // A microphone click refreshes the bar as well. The pause button's title has to come from the
    // window's paused state, since a refresh that reset it would make the next click pause again
    // instead of resuming.
    click(m_bar->micBtn());
    EXPECT_EQ(m_bar->pauseBtn()->title(), videoText("share.resume"));
    probe().clearCalls();
    click(m_bar->pauseBtn());
    EXPECT_EQ(probe().callCount("resumeContent"), 1u);
    EXPECT_EQ(probe().callCount("pauseContent"), 0u);
    EXPECT_EQ(m_bar->pauseBtn()->title(), videoText("share.pause"));

    click(m_bar->pauseBtn());
    EXPECT_TRUE(m_share->isPaused());
    // Stopping the timer ends more than the ticking: it also clears the paused state, restores the
    // button's title and hides the panel.
    m_share->stopTimer();
    EXPECT_FALSE(m_share->isPaused());
    EXPECT_EQ(m_bar->pauseBtn()->title(), videoText("share.pause"));
    EXPECT_FALSE(m_panel->isVisible());

    // A new share starts unpaused too.
    startShare(true);
    // The share is left paused on purpose, so that the reset seen after the next start comes from
    // the start itself and not from a stop.
    click(m_bar->pauseBtn());
    startShare(true);
    EXPECT_FALSE(m_share->isPaused());
}

TEST_F(ShareContentWindowTest, StopAsksInASheetAndOnlyTheConfirmationEndsTheShare) {
    startShare(true);
    click(m_bar->micDevicesBtn());
    m_steps->take();
    click(m_bar->stopBtn());
    // The bar and the open picker go away as soon as the question is asked, before any answer, so
    // cancelling leaves the bar out while the share goes on.
    EXPECT_EQ(slide(), ShareContentTopBar::kHiddenOffset);
    EXPECT_TRUE(m_share->audioDeviceView()->isHidden());
    EXPECT_FALSE(m_bar->isShowAudiosView);
    auto sheet = m_panel->attachedSheet();
    ASSERT_TRUE(sheet);
    auto alerts = pf::ui::Application::shared().modalAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts.front()->messageText(), localized("alert.prompt"));
    EXPECT_EQ(alerts.front()->informativeText(), localized("alert.stopshare"));
    EXPECT_EQ(alerts.front()->alertStyle(), pf::ui::AlertStyle::critical);
    ASSERT_EQ(alerts.front()->buttons().size(), 2u);
    EXPECT_EQ(alerts.front()->buttons()[0]->title(), localized("alert.sure"));
    EXPECT_EQ(alerts.front()->buttons()[1]->title(), localized("alert.cancel"));

    // The return codes follow the order of the buttons checked above: the second is cancel and the
    // first is sure. Swapping the buttons would make cancel end the share.
    ASSERT_TRUE(automation::answerNextAlert(pf::ui::kAlertSecondButtonReturn).ok());
    EXPECT_TRUE(m_steps->take().empty()) << "cancel keeps the share";
    EXPECT_TRUE(m_panel->isVisible());
    EXPECT_EQ(slide(), ShareContentTopBar::kHiddenOffset);
    EXPECT_TRUE(m_bar->timer());

    // Pausing first lets the confirmed stop prove that it resets the paused state. The log is
    // emptied afterwards, so the single step expected below belongs to the stop alone.
    click(m_bar->pauseBtn());
    ASSERT_TRUE(m_share->isPaused());
    m_steps->take();
    click(m_bar->stopBtn());
    ASSERT_TRUE(automation::answerNextAlert(pf::ui::kAlertFirstButtonReturn).ok());
    drain();
    const auto steps = m_steps->take();
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps.front().method, "localContentClose");
    EXPECT_FALSE(m_panel->isVisible());
    EXPECT_FALSE(m_bar->timer());
    EXPECT_FALSE(m_bar->needCountDown);
    EXPECT_FALSE(m_share->isPaused());
    EXPECT_EQ(m_bar->pauseBtn()->title(), videoText("share.pause"));
}

TEST_F(ShareContentWindowTest, TheBarHidesAtTheFourthTickAndThenKeepsItsWindowInFront) {
    startShare(true);
    auto timer = m_bar->timer();
    ASSERT_TRUE(timer);
    // The ticks at 1000, 2000 and 3000 take the countdown from 3 to 0 and leave the bar in view.
    // One millisecond before the fourth tick nothing has moved; at 4000 it slides out.
    advance(3999);
    EXPECT_EQ(slide(), 0);
    EXPECT_EQ(m_bar->countDown, 0);
    advance(1);
    EXPECT_EQ(slide(), ShareContentTopBar::kHiddenOffset);

    // Another window of its level comes forward; the next tick brings the bar's window back.
    auto other = pf::ui::Window::create({0, 0, 300, 200});
    // The other window gets the same level as the panel, so that it really can cover it and
    // bringing the panel back is a matter of order within that level.
    other->setLevel(ShareContentWindow::kWindowLevel);
    other->makeKeyAndOrderFront();
    ASSERT_EQ(automation::windows().front(), other);
    // The last tick was at 4000, so the next falls at 5000. The 999 and 1 millisecond steps show
    // that the tick, not the other window's arrival, brings the panel forward.
    advance(999);
    EXPECT_EQ(automation::windows().front(), other);
    advance(1);
    EXPECT_EQ(automation::windows().front(), m_panel);
    other->orderFront();
    advance(1000);
    EXPECT_EQ(automation::windows().front(), m_panel) << "every second while hidden";

    // A second start keeps the one timer and counts from 3 again.
    m_bar->startTimer();
    // Starting twice must not add a second timer, which would make the countdown run at double
    // speed. The same timer object is kept and only the count returns to 3.
    m_bar->startTimer();
    EXPECT_EQ(m_bar->timer(), timer);
    EXPECT_EQ(m_bar->countDown, 3);
    m_share->stopTimer();
    // The test's own copy of the pointer keeps the timer object alive, so its invalidation can be
    // checked after the stop.
    EXPECT_FALSE(timer->isValid());
    EXPECT_FALSE(m_panel->isVisible());
}

TEST_F(ShareContentWindowTest, ThePointerOverTheNameTabShowsTheBarAndLeavingCountsAgain) {
    startShare(true);
    advance(4000);
    ASSERT_EQ(slide(), ShareContentTopBar::kHiddenOffset);
    ASSERT_TRUE(automation::hover(*m_bar->nameBg()).ok());
    drain();
    EXPECT_EQ(slide(), 0);
    EXPECT_FALSE(m_bar->needCountDown);
    EXPECT_TRUE(m_bar->nameBg()->trackingAreas().empty()) << "the tab's area goes while inside";
    // Ten seconds is well beyond the four ticks that normally hide the bar, so staying at 0 shows
    // that counting is suspended while the pointer is inside.
    advance(10000);
    EXPECT_EQ(slide(), 0);

    // The bar slid in under the pointer; the person moves over it, then away: the tab's area
    // comes back and counting starts from 3.
    ASSERT_TRUE(automation::hover(*m_bar->viewBg()).ok());
    m_panel->movePointerTo(pf::ui::Point{700, 300});
    drain();
    EXPECT_EQ(m_bar->nameBg()->trackingAreas().size(), 1u);
    EXPECT_TRUE(m_bar->needCountDown);
    // Three ticks leave the bar in view and the fourth hides it, which proves that leaving
    // restarted the count from 3.
    advance(3000);
    EXPECT_EQ(slide(), 0);
    advance(1000);
    EXPECT_EQ(slide(), ShareContentTopBar::kHiddenOffset);

    // With a picker open the bar stays and does not count.
    ASSERT_TRUE(automation::hover(*m_bar->nameBg()).ok());
    click(m_bar->micDevicesBtn());
    // The same move that restarted the count above must not do so now, because hiding the bar
    // would take away the button its open picker belongs to.
    m_panel->movePointerTo(pf::ui::Point{700, 300});
    drain();
    EXPECT_EQ(slide(), 0);
    EXPECT_FALSE(m_bar->needCountDown);
    advance(10000);
    EXPECT_EQ(slide(), 0);
}

TEST_F(ShareContentWindowTest, RepeatedLayoutPassesLeaveOneTrackingAreaPerView) {
    for (int i = 0; i < 3; ++i) {
        // The widths run 1440, 1430 and 1420, so each pass needs a new rectangle. An update has to
        // replace the old area: adding to it would leave several per view, and keeping it would
        // leave a rectangle that no longer matches the bounds.
        m_bar->setFrameSize({1440.0 - i * 10, ShareContentTopBar::kHeight});
        m_bar->updateTrackingAreas();
    }
    for (const auto& view : {m_bar->nameBg(), m_bar->viewBg()}) {
        SCOPED_TRACE(view->identifier());
        ASSERT_EQ(view->trackingAreas().size(), 1u);
        const auto& area = view->trackingAreas().front();
        EXPECT_EQ(area->options(), 129u);
        EXPECT_EQ(area->owner(), m_bar);
        EXPECT_EQ(area->rect(), view->bounds());
    }
    EXPECT_EQ(m_bar->area(), m_bar->nameBg()->trackingAreas().front());
    EXPECT_EQ(m_bar->viewArea(), m_bar->viewBg()->trackingAreas().front());
}

TEST_F(ShareContentWindowTest, AClickOnTheBarDoesNotMakeItsWindowKey) {
    startShare(true);
    auto other = pf::ui::Window::create({0, 0, 300, 200});
    // Starting the share made the panel key, so the other window takes that over first. The panel
    // is then brought forward without becoming key, leaving the click as the only thing that could
    // change it.
    other->makeKeyAndOrderFront();
    m_panel->orderFront();
    ASSERT_TRUE(other->isKeyWindow());
    const pf::ui::Rect bar = m_bar->viewBg()->frameInWindow();
    // Two points in from the corner of the bar's background lands on the background itself and not
    // on one of its buttons.
    ASSERT_TRUE(automation::clickAt({bar.minX() + 2, bar.minY() + 2}).ok());
    drain();
    EXPECT_TRUE(other->isKeyWindow());
    EXPECT_FALSE(m_panel->isKeyWindow());
    EXPECT_EQ(slide(), ShareContentTopBar::kHiddenOffset) << "the background's click reached the window";
}

TEST_F(ShareContentWindowTest, TheFrameWindowIsAClearWindowWithABlueBorder) {
    auto frame = windowCenter::shared().getAs<ShareApplicationWindow>(Window::shareApplicationWindow).value();
    auto window = frame->window();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->backgroundColor(), pf::ui::Color::clear());
    auto layer = window->contentView()->layer();
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->borderWidth(), 3.0);
    EXPECT_EQ(layer->borderColor(), pf::ui::Color::rgb(67.0 / 255, 129.0 / 255, 1.0));
    // The frame lies over the shared application, so it has to let the mouse through for the
    // person to go on working in the window below.
    EXPECT_TRUE(window->ignoresMouseEvents());
}

// Snapshots of a shared application window, in meeting 1001 of the simulated service.
class ShareSnapshotTest : public ShareContentWindowTest {
protected:
    // Initialising, logging in and joining go in this order, and both requests are settled before
    // the next step because their results arrive as events. Calls and openings are cleared last,
    // so the tests count only what their snapshots cause.
    void SetUp() override {
        ShareContentWindowTest::SetUp();
        auto& sdk = kpsdk::shared();
        ASSERT_TRUE(sdk.init_kp_sdk(documents().string()));
        probe().setServiceEnabled(true);
        probe().setCallbackDelay(std::chrono::milliseconds(0));
        sdk.kp_loginWithLocation("srv.example", 443, "demo", "demo123");
        settle();
        sdk.kp_joinConference("1001", "demo", "", KPSvcCallType::conference);
        settle();
        probe().clearCalls();
        pf::Workspace::shared().clearOpenings();
        startShare(false);
    }
    void TearDown() override {
        // The meeting is left while the engine still has its delegate, and the events this causes
        // are delivered before the base teardown detaches it. The result of the wait is ignored,
        // as there is nothing left to test.
        kpsdk::shared().kp_leaveConference();
        (void)probe().waitForPendingEvents();
        drain();
        ShareContentWindowTest::TearDown();
    }
    // Lists the target paths of the snapshots asked of the engine, in call order. Refused requests
    // are included too, because the probe records the call whatever its outcome.
    std::vector<std::string> shotPaths() const {
        std::vector<std::string> paths;
        for (const auto& call : probe().calls())
            if (call.selector == "saveContentScreenShot:") paths.push_back(call.arguments.at(0));
        return paths;
    }
    std::string hudText() const { return ProgressHUD::shared().statusLabel()->stringValue(); }
};

TEST_F(ShareSnapshotTest, TwoSnapshotsInOneSecondGoToDownloadsUnderTwoNamesAndOpen) {
    click(m_bar->saveBtn());
    click(m_bar->saveBtn());
    // The names are built from the time text read after the clicks, so the clicks and these two
    // lines must see the same value. The second snapshot finds its name taken and gets " (2)"
    // before the extension.
    const fs::path first = m_downloads.path() / (KPUtils::getCurrentTimes() + "-ApplicationCapture.png");
    const fs::path second = m_downloads.path() / (KPUtils::getCurrentTimes() + "-ApplicationCapture (2).png");
    EXPECT_EQ(shotPaths(), (std::vector<std::string>{first.string(), second.string()}));
    EXPECT_TRUE(fs::exists(first));
    EXPECT_TRUE(fs::exists(second));
    const auto openings = pf::Workspace::shared().openings();
    ASSERT_EQ(openings.size(), 2u);
    EXPECT_EQ(openings[0].kind, pf::Workspace::Kind::file);
    EXPECT_EQ(openings[0].target, first.string());
    EXPECT_EQ(openings[1].target, second.string());
}

TEST_F(ShareSnapshotTest, AWholeScreenIsCapturedByTheApplicationItself) {
    // The display to capture is set before the whole-screen share starts; SetUp had started an
    // application share, which goes through the engine instead.
    Parameter::screenID = pf::ui::Screen::screens().front()->displayId();
    startShare(true);
    click(m_bar->saveBtn());
    const fs::path file = m_downloads.path() / (KPUtils::getCurrentTimes() + "-ScreenCapture.png");
    EXPECT_TRUE(fs::exists(file));
    // The file exists although the engine was never asked for a snapshot, which is what separates
    // this path from that of an application window.
    EXPECT_TRUE(shotPaths().empty());
    const auto openings = pf::Workspace::shared().openings();
    ASSERT_EQ(openings.size(), 1u);
    EXPECT_EQ(openings[0].target, file.string());
}

TEST_F(ShareSnapshotTest, WithoutADownloadsFolderOrAnEngineAnswerTheSnapshotFails) {
    {
        // A file where the Downloads folder should be: nothing is asked of the engine.
        const fs::path blocked = m_home.path() / "not-a-folder";
        { std::ofstream(blocked) << "x"; }
        // The override lasts until the end of this block, so the second half of the test has its
        // usual Downloads folder back and fails only because the engine refuses.
        coretest::ScopedEnv downloads{"QUORVANE_DOWNLOADS", blocked.string()};
        click(m_bar->saveBtn());
        EXPECT_TRUE(shotPaths().empty());
        EXPECT_EQ(hudText(), localized("alert.savefailed"));
        EXPECT_TRUE(pf::Workspace::shared().openings().empty());
    }
    // Both failures show the same text, so the first message is dismissed before the second
    // attempt.
    ProgressHUD::dismiss(0.0);
    drain();
    probe().refuse("saveContentScreenShot:", 4);
    click(m_bar->saveBtn());
    // The request did reach the engine this time, unlike with the blocked folder. A refused
    // snapshot must still open nothing.
    EXPECT_EQ(shotPaths().size(), 1u);
    EXPECT_EQ(hudText(), localized("alert.savefailed"));
    EXPECT_TRUE(pf::Workspace::shared().openings().empty());
}

} // namespace
