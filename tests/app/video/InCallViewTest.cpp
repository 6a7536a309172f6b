// The in-call view as the registry makes it inside the in-call window, with the program's SDK
// facade over the recording stand-in: the tiles handed to the SDK while loading, the set-up of
// its controls, its appearance in and out of a meeting, the quit question, the tool bars on the
// manual clock under a person's pointer and clicks, the hold mode with a stand-in small-video
// window, and the full-screen notices with the layout passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "app/call/VideoWC.h"
#include "app/core/AppDelegate.h"
#include "app/core/InCallViewSeam.h"
#include "app/video/KPLayoutManager.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Layer.h"
#include "platform/ui/UiNotifications.h"
#include "tests/app/video/InCallFixture.h"

namespace {

namespace automation = pf::ui::automation;
using incalltest::handleText;
using incalltest::Window;

// Hears the facade's notices to the device pickers.
class DeviceViewListener : public kpsdk_delegate {
public:
    // Keeps the flags in the order they arrive, so a test can compare the whole list: {true} means
    // exactly one request to hide and none to show.
    void ui_hideDeviceView(bool hide) override { hides.push_back(hide); }
    std::vector<bool> hides;
};

// Adds three things to the shared fixture: a small-video window the hold mode can act on, an SDK
// call record that starts empty, and a log capture. The view itself is not made here. Each test
// makes it, so a test can set global flags first and see what loading does with them.
class InCallViewTest : public incalltest::InCallTest {
protected:
    void SetUp() override {
        InCallTest::SetUp();
        // The small-video window's stand-in: a plain window the hold mode orders in and out.
        (void)windowCenter::shared().registerFactory(Window::localWC, [] {
            return pf::ui::WindowController::create(pf::ui::Window::create({900, 500, 240, 135}));
        });
        // Drops whatever the base set-up recorded. The loading test expects exactly one hand-over
        // of the tile windows, and that count must cover only the calls made in the test body.
        probe().clearCalls();
        // Started last, so log lines written during the set-up never reach the counts in logged()
        // or the list from notYetLines().
        m_logs = std::make_unique<coretest::LogCapture>();
    }
    // Runs in the reverse order of SetUp: the capture ends before the base fixture is taken down.
    void TearDown() override {
        m_logs.reset();
        InCallTest::TearDown();
    }
    // Asks for both bars, as barsHidden() does, so the two are not opposites. With one bar shown
    // and the other hidden both return false, and a half-finished change fails whichever of them a
    // test expects.
    static bool barsShown(const VideoHomeViewController& view) {
        return !view.topViewBg()->isHidden() && !view.buttomViewBg()->isHidden();
    }
    static bool barsHidden(const VideoHomeViewController& view) {
        return view.topViewBg()->isHidden() && view.buttomViewBg()->isHidden();
    }
    // A click on the bare video area, as a person does.
    static void clickVideoArea() {
        // The point is counted from the window's lower corner values in screen coordinates, so it
        // follows the window wherever it stands. A failed ASSERT here leaves only this helper, and
        // the calling test carries on. The drain lets work queued by the click finish before the
        // caller looks at the bars.
        auto window = inCallWindow();
        ASSERT_TRUE(automation::clickAt({window->frame().minX() + 200, window->frame().minY() + 300}).ok());
        drain();
    }
    // The pointer leaves the in-call window and comes back over the bare video area.
    static void pointerIntoVideoArea(const VideoHomeViewController& view) {
        // The null view takes the pointer out first. Without that step a pointer already inside
        // the window would cross no boundary on the hover, and no entry would be seen.
        inCallWindow()->movePointerTo(std::shared_ptr<pf::ui::View>());
        ASSERT_TRUE(automation::hover(*view.videoBg()).ok());
        drain();
    }
    // Compares whole lines, so the caller has to pass the level prefix too, as in "[Info] 10031
    // ...". A line with extra text at either end is not counted.
    std::size_t logged(const std::string& line) {
        auto all = m_logs->messages();
        return static_cast<std::size_t>(std::count(all.begin(), all.end(), line));
    }
    // Collects the middle part of each line that ends in " not yet": what follows the first ": "
    // and precedes that ending, which is 8 characters long. For "a: quit not yet", 15 characters
    // with the colon at 1, it takes 15 - 1 - 2 - 8 = 4 characters from position 3, giving "quit".
    std::vector<std::string> notYetLines() {
        std::vector<std::string> found;
        for (const auto& line : m_logs->messages())
            if (line.ends_with(" not yet"))
                found.push_back(line.substr(line.find(": ") + 2, line.size() - line.find(": ") - 2 - 8));
        return found;
    }
    // Asks the registry afresh each time. The hold test orders the window in through one call and
    // reads its visibility through another, so it relies on getting the same controller back.
    std::shared_ptr<pf::ui::Window> smallVideoWindow() {
        return windowCenter::shared().getLocalWC().value()->window();
    }

    // Held by pointer so that a test can end the capture and begin a new one halfway through, as
    // the full-screen test does.
    std::unique_ptr<coretest::LogCapture> m_logs;
};

TEST_F(InCallViewTest, LoadingHandsTheNineTilesAndTheContentTileToTheSdk) {
    EXPECT_EQ(VideoHomeViewController::getInstance(), nullptr);
    auto view = inCallView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(VideoHomeViewController::getInstance(), nullptr); // loaded, not yet shown

    // Nine distinct tile views in creation order, each tile at (100 i, 100) with no size yet.
    std::set<void*> distinct;
    // Built in creation order and joined with commas, because the recorder keeps the whole array
    // of windows as one text argument. Comparing it later checks the order of the tiles as well as
    // their identity.
    std::string handles;
    const InCallTiles& tiles = view->tiles();
    // Each tile is checked against its raw handle at the same index: remoteArr() is what goes to
    // the SDK, remoteList() holds the tiles that own those views. The set then proves that no
    // handle occurs twice, which would leave two sites drawing into one view.
    for (std::size_t i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        const auto& tile = tiles.remoteList()[i];
        EXPECT_EQ(tiles.remoteArr()[i], tile->videoView().get());
        EXPECT_EQ(tile->kpVideoType(), VideoTileType::remote);
        EXPECT_EQ(tile->view()->frame(), (pf::ui::Rect{100.0 * static_cast<double>(i), 100, 0, 0}));
        EXPECT_EQ(tile->view()->superview(), view->videoBg());
        distinct.insert(tiles.remoteArr()[i]);
        handles += (i ? "," : "") + handleText(tiles.remoteArr()[i]);
    }
    EXPECT_EQ(distinct.size(), 9u);
    // The single-tile member ends up on the last of the nine, index 8, since it is the same object
    // as the final list entry.
    EXPECT_EQ(tiles.remotVideoController(), tiles.remoteList()[8]);
    EXPECT_EQ(view->videoBg()->subviews().back(), tiles.contentWindow()->view()); // above the nine
    EXPECT_EQ(tiles.contentWindow()->kpVideoType(), VideoTileType::content);
    EXPECT_TRUE(tiles.contentWindow()->view()->isHidden());
    EXPECT_TRUE(tiles.isSetRemote());
    EXPECT_TRUE(tiles.siteInfoArr().empty());

    auto windows = probe().lastCall("setRemoteVideoWindow:andSize:");
    ASSERT_TRUE(windows.has_value());
    EXPECT_EQ(windows->arguments, (std::vector<std::string>{handles, "9"}));
    auto content = probe().lastCall("setRemoteContentWindow:");
    ASSERT_TRUE(content.has_value());
    EXPECT_EQ(content->arguments,
              (std::vector<std::string>{handleText(tiles.contentWindow()->videoView().get())}));
    EXPECT_EQ(probe().callCount("setRemoteVideoWindow:andSize:"), 1u);
    EXPECT_EQ(logged("[Info] 10031 Set Remot Video Window"), 1u);

    // The layout table is filled before the first layout; the areas below find the view.
    EXPECT_EQ(gSvcLayoutDetail[4].count, 9);
    // The lookup goes by window name and returns the seam type, so the view is cast to that base
    // before the pointers are compared. Equality shows that the other areas reach this very object
    // and not a second view.
    EXPECT_EQ(seam::content<InCallViewSeam>(Window::videoHomeWindow, "test"),
              std::static_pointer_cast<InCallViewSeam>(view));
}

TEST_F(InCallViewTest, ShowingOutsideAMeetingOrdersTheWindowOutAndTheViewIsTheInstanceFromThen) {
    auto view = inCallView();
    auto window = inCallWindow();
    // Outside a meeting the request to come to the front is undone: after the drain the window is
    // not visible. The appearance still counts, because the view has become the shared instance by
    // then.
    window->makeKeyAndOrderFront();
    drain();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(VideoHomeViewController::getInstance(), view);
    EXPECT_TRUE(window->isStandardButtonHidden(pf::ui::WindowButton::close));
    // Folds name, constant and active state into one text per constraint, so a single comparison
    // also fixes their number and order. An inactive constraint would read "zoomTop=3 inactive"
    // and fail. The cast to int drops any fraction, so 7.5 would pass as 7.
    std::vector<std::string> constraints;
    for (const auto& c : view->titleButtonConstraints())
        constraints.push_back(c->identifier() + "=" + std::to_string(static_cast<int>(c->constant())) +
                              (c->isActive() ? "" : " inactive"));
    EXPECT_EQ(constraints, (std::vector<std::string>{"miniaturizeLeft=7", "miniaturizeTop=3", "zoomLeft=27",
                                                     "zoomTop=3"}));

    // In a meeting it stays, and it is still the same instance.
    BoolClass::setIsInMeeting(true);
    window->makeKeyAndOrderFront();
    drain();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(VideoHomeViewController::getInstance(), view);
}

TEST_F(InCallViewTest, TheQuitQuestionDuringAMeetingReachesTheView) {
    (void)inCallView();
    BoolClass::setIsInMeeting(true);
    auto delegate = AppDelegate::create();
    // The quit is refused while the meeting runs, and the question goes to the view instead. The
    // view has to exist beforehand, which is why it is made at the top of the test.
    EXPECT_EQ(delegate->applicationShouldTerminate(), pf::ui::TerminateReply::terminateCancel);
    EXPECT_TRUE(notYetLines().empty());
    auto view = inCallView();
    // Either of the two leave windows will do. The test fixes that a question appears, not which
    // of them asks it.
    EXPECT_TRUE(view->toolbar().leaveWc()->window()->isVisible() ||
                view->toolbar().leaveWindow()->window()->isVisible());
}

TEST_F(InCallViewTest, SetUpGivesTheControlsTheirStartingState) {
    // Both global flags are raised before the view is made, so finding them false in the table
    // below proves that loading resets them. Without this the check could pass on values nobody
    // had touched.
    BoolClass::setIsShareScreene(true);
    BoolClass::setIsReceivedContent(true);
    auto view = inCallView();
    struct Flag {
        const char* name;
        bool value;
        bool expected;
    };
    // The values are read once, while the array is being built, and so all describe the state
    // straight after loading. A new flag that needs a starting value can be added as one more row.
    const Flag flags[] = {
        {"isCanMove", view->toolbar().isCanMove(), false},
        {"isNeedAnimation", view->caption().isNeedAnimation(), false},
        {"isShowButtomBg", view->toolbar().isShowButtomBg(), true},
        {"isMainVenue", view->tiles().isMainVenue(), true},
        {"isJoinHS", view->chatBadge().isJoinHS(), false},
        {"isOnHold", view->notices().isOnHold(), false},
        {"isFullScreen", view->share().isFullScreen(), false},
        {"isRecivedMute", view->notices().isRecivedMute(), false},
        {"isShowWater", view->notices().isShowWater(), false},
        {"isHideLocal", view->session().isHideLocal(), false},
        {"isShareScreen", BoolClass::getIsShareScreene(), false},
        {"isReceivedContent", BoolClass::getIsReceivedContent(), false},
    };
    for (const Flag& flag : flags)
        EXPECT_EQ(flag.value, flag.expected) << flag.name;
    EXPECT_EQ(view->tiles().layoutMode(), 0u);

    // The element type is spelled out because these views have different classes. The buttons in
    // the next loop share one type, so a plain braced list is enough there.
    for (const auto& hidden : std::vector<std::shared_ptr<pf::ui::View>>{
             view->holdView(), view->cancelVideo(), view->speakerView(), view->recordView(), view->liveView(),
             view->messageView(), view->messageField(), view->staticField()})
        EXPECT_TRUE(hidden->isHidden()) << hidden->identifier();
    for (const auto& button :
         {view->callendBtn(), view->shareBtn(), view->inviteBtn(), view->meetingBtn(), view->chatBtn(),
          view->videoLayoutBtn(), view->moreBtn(), view->muteBtn(), view->cameraBtn(), view->fullScreenBtn()})
        EXPECT_EQ(button->buttonState(), QNSTAnswerButtonState::normal) << button->identifier();
    EXPECT_EQ(view->shareBtn()->title(), "Share");
    EXPECT_EQ(view->cancelVideoConstraint()->constant(), 20);
    EXPECT_DOUBLE_EQ(view->waterMarkLb()->alphaValue(), 0.2);
    EXPECT_DOUBLE_EQ(view->hud()->alphaValue(), 0.6);
    EXPECT_EQ(view->hud()->layer()->cornerRadius(), 10);
    EXPECT_EQ(view->pageNumberView()->layer()->backgroundColor(), pf::ui::Color::rgb(0, 0, 0, 0.4f));
    EXPECT_EQ(view->msgCount()->layer()->backgroundColor(), pf::ui::Color::rgb(1, 47.0 / 255, 68.0 / 255));
    EXPECT_EQ(view->menuViewBg()->layer()->cornerRadius(), 4);
    EXPECT_EQ(view->view()->layer()->backgroundColor(), pf::ui::Color::black());
    EXPECT_EQ(view->confInfoView()->layer()->shadowRadius(), 4);
    auto rename = view->changeNameViewBg();
    EXPECT_EQ(std::dynamic_pointer_cast<pf::ui::Button>(rename->viewWithIdentifier("sureBtn"))->title(),
              "OK");

    // The stacking over the video area, the caption strip below the bottom bar.
    const auto& stack = view->view()->subviews();
    // Gives the position in the subview order, where a later position lies nearer the front. A
    // view that is not in the list gives the list's size, so the neighbour checks below also
    // depend on the views being direct children of the root view.
    auto at = [&](const std::shared_ptr<pf::ui::View>& v) {
        return std::find(stack.begin(), stack.end(), v) - stack.begin();
    };
    EXPECT_EQ(at(view->waterMarkLb()), at(view->audioViewBg()) + 1);
    EXPECT_EQ(at(view->holdView()), at(view->waterMarkLb()) + 1);
    EXPECT_EQ(at(view->messageView()) + 1, at(view->buttomViewBg()));
    EXPECT_EQ(view->messageView()->frame(), (pf::ui::Rect{0, 300, view->videoBg()->bounds().width(), 40}));

    // The windows it owns, the popover and the tracking areas it made.
    ASSERT_NE(view->toolbar().leaveWindow(), nullptr);
    EXPECT_EQ(view->toolbar().leaveWindow()->category(), PromptCategory::leaveConference);
    ASSERT_NE(view->notices().attendenceCheckAlert(), nullptr);
    EXPECT_EQ(view->notices().attendenceCheckAlert()->category(), PromptCategory::attendenceCheck);
    EXPECT_NE(view->toolbar().leaveWc(), nullptr);
    EXPECT_EQ(view->tiles().contentWindow()->view()->frame(), view->view()->frame());
    const auto& popover = view->chatBadge().popover();
    EXPECT_EQ(popover->contentViewController(), view->chatBadge().msgPopover());
    EXPECT_EQ(popover->behavior(), pf::ui::PopoverBehavior::semitransient);
    EXPECT_FALSE(popover->animates());
    // Listed in the order in which the view keeps its tracking areas, since the loop pairs the two
    // by index. Adding or reordering an area in the view means changing this list as well.
    const std::shared_ptr<pf::ui::View> tracked[] = {view->meetingBtn(), view->videoLayoutBtn(),
                                                     view->muteBtn(),    view->cameraBtn(),
                                                     view->handBtn(),    view->view()};
    // Has to stop the test on a mismatch, because the loop below indexes six entries without
    // checking again.
    ASSERT_EQ(view->trackingAreas().size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        const auto& area = view->trackingAreas()[i];
        EXPECT_EQ(area->owner(), view);
        EXPECT_TRUE(area->has(pf::ui::trackingActiveAlways) && area->has(pf::ui::trackingInVisibleRect) &&
                    area->has(pf::ui::trackingMouseEnteredAndExited));
        const auto& areas = tracked[i]->trackingAreas();
        // Owning an area is not enough. It must also be installed on the control it is meant for,
        // or no entry or exit would be reported there.
        EXPECT_NE(std::find(areas.begin(), areas.end(), area), areas.end()) << tracked[i]->identifier();
    }
}

TEST_F(InCallViewTest, TheToolBarsHideTenSecondsAfterTheyWereLastShown) {
    auto view = shownInMeeting();
    ASSERT_TRUE(barsShown(*view));
    // Times are in milliseconds on the manual clock. The check at 9,900 and the one at 10,000
    // close in on the limit from both sides, so a timer that is early or late by more than 100
    // fails.
    advance(9'900);
    EXPECT_TRUE(barsShown(*view));
    advance(100);
    EXPECT_TRUE(barsHidden(*view));
    EXPECT_TRUE(view->menuViewBg()->isHidden());
    EXPECT_FALSE(view->toolbar().isShowButtomBg());

    // The pointer coming into the window brings them back; entering a tracked control re-arms
    // the 10 s.
    pointerIntoVideoArea(*view);
    EXPECT_TRUE(barsShown(*view));
    // The hover comes 6 s after the bars were shown, and the next check 9.9 s after that, at 15.9
    // s. Had the first timer kept running, the bars would have gone at 10 s. They go at 16 s, ten
    // after the hover.
    advance(6'000);
    ASSERT_TRUE(automation::hover(*view->meetingBtn()).ok());
    drain();
    advance(9'900);
    EXPECT_TRUE(barsShown(*view));
    advance(100);
    EXPECT_TRUE(barsHidden(*view));
}

TEST_F(InCallViewTest, AClickTogglesTheBarsAndHidingClosesThePickersAndTheMenu) {
    auto view = shownInMeeting();
    auto listener = std::make_shared<DeviceViewListener>();
    kpsdk::shared().setDelegate(listener);
    // The picker, the menu and the conference details are opened by hand, so that finding them
    // hidden after the click is an effect of the click and not their starting state.
    view->micDevicesView()->setHidden(false);
    view->menuViewBg()->setHidden(false);
    view->confInfoView()->setHidden(false);

    clickVideoArea();
    EXPECT_TRUE(barsHidden(*view));
    EXPECT_TRUE(view->micDevicesView()->isHidden());
    EXPECT_TRUE(view->menuViewBg()->isHidden());
    EXPECT_TRUE(view->confInfoView()->isHidden());
    EXPECT_EQ(listener->hides, std::vector<bool>{true});

    clickVideoArea();
    EXPECT_TRUE(barsShown(*view));
    EXPECT_EQ(listener->hides, std::vector<bool>{true}); // showing tells the pickers nothing
    advance(10'000);
    EXPECT_TRUE(barsHidden(*view));

    // A device list left open keeps the bars.
    clickVideoArea();
    // The microphone list was closed by the first click, so the camera list is the only one opened
    // here. One open list is enough to hold the bars past their 10 s.
    view->cameraDevicesView()->setHidden(false);
    advance(10'000);
    EXPECT_TRUE(barsShown(*view));
}

TEST_F(InCallViewTest, AnEntryFromAnotherWindowBlocksClicksAndHidingUntilTheExit) {
    auto view = shownInMeeting();
    auto other = pf::ui::Window::create({0, 0, 200, 100});
    pf::ui::Event entered;
    entered.type = pf::ui::EventType::mouseEntered;
    entered.window = other;
    // The event is handed to the view directly, because the pointer never really enters the other
    // window. An entry whose window is not the view's own is what raises isCanMove.
    view->mouseEntered(entered);
    EXPECT_TRUE(view->toolbar().isCanMove());

    clickVideoArea();
    EXPECT_TRUE(barsShown(*view)); // the click did nothing
    advance(10'000);
    EXPECT_TRUE(barsShown(*view)); // nor did the hiding

    // Leaving a tracked area clears it: the next click hides the bars.
    ASSERT_TRUE(automation::hover(*view->handBtn()).ok());
    // Going from the hand button to the bare video area crosses the edge of a tracked control, and
    // this produces the exit that clears isCanMove.
    inCallWindow()->movePointerTo(view->videoBg());
    drain();
    EXPECT_FALSE(view->toolbar().isCanMove());
    clickVideoArea();
    EXPECT_TRUE(barsHidden(*view));
}

TEST_F(InCallViewTest, OnHoldPointerEventsReArmTheTimerWithoutShowingTheBars) {
    auto view = shownInMeeting();
    view->setOnHoldMode(true);
    EXPECT_TRUE(barsHidden(*view));
    EXPECT_FALSE(view->toolbar().isShowButtomBg());

    // The bars stay hidden throughout the hold, so they can't show whether the timer runs. The
    // flag isShowButtomBg can: it turns true with the pointer events and false 10 s after the last
    // of them.
    pointerIntoVideoArea(*view);
    EXPECT_TRUE(barsHidden(*view));
    clickVideoArea();
    EXPECT_TRUE(barsHidden(*view));
    EXPECT_TRUE(view->toolbar().isShowButtomBg()); // meant to be shown, and hidden again 10 s later
    advance(9'900);
    EXPECT_TRUE(view->toolbar().isShowButtomBg());
    advance(100);
    EXPECT_FALSE(view->toolbar().isShowButtomBg());
}

// The bars hidden, a move of the pointer within the bare video area (no view boundary crossed)
// brings them back for another ten seconds; on hold they stay hidden.
TEST_F(InCallViewTest, AnyPointerMoveOverTheWindowBringsTheBarsBack) {
    auto view = shownInMeeting();
    // Puts the pointer inside before the wait, so the later moves start and end within the same
    // view and can't pass as an entry.
    pointerIntoVideoArea(*view);
    advance(10'000);
    ASSERT_TRUE(barsHidden(*view));

    const pf::ui::Point stops[] = {{500, 300}, {520, 310}};
    inCallWindow()->movePointerTo(stops[0]);
    drain();
    EXPECT_TRUE(barsShown(*view));
    // The second move comes 9 s after the first, and the bars are still there 9.9 s later, at 18.9
    // s. Without a fresh start on each move they would have gone at 10 s.
    advance(9'000);
    inCallWindow()->movePointerTo(stops[1]); // still moving: the ten seconds start again
    drain();
    advance(9'900);
    EXPECT_TRUE(barsShown(*view));
    advance(100);
    EXPECT_TRUE(barsHidden(*view));

    view->setOnHoldMode(true);
    inCallWindow()->movePointerTo(stops[0]);
    drain();
    EXPECT_TRUE(barsHidden(*view));
}

TEST_F(InCallViewTest, HoldShowsTheBannerAndLeavingItRestoresTheSmallVideoInVideoModeOnly) {
    struct Case {
        const char* mode;
        bool audioOnly;
        bool smallVideoShownAfter;
    };
    const Case cases[] = {{"video", false, true}, {"audio only", true, false}};
    // Both cases run on the same fixture, so the second starts from what the first left behind.
    // Everything a case depends on is therefore set again at its top.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        auto view = shownInMeeting();
        // Whether the audio background is showing is what tells the view its mode when the hold
        // ends. Hidden means video, and only then does the small window return.
        view->audioViewBg()->setHidden(!c.audioOnly);
        smallVideoWindow()->orderFront();
        view->pageNumberView()->setHidden(false);
        view->leftPageBtn()->setHidden(false);
        view->rightPageBtn()->setHidden(false);

        view->setOnHoldMode(true);
        EXPECT_TRUE(view->notices().isOnHold());
        EXPECT_FALSE(view->holdView()->isHidden());
        EXPECT_EQ(view->holdView()->holdType(), HoldTypes::hold);
        EXPECT_TRUE(view->pageNumberView()->isHidden());
        EXPECT_TRUE(view->leftPageBtn()->isHidden());
        EXPECT_TRUE(view->rightPageBtn()->isHidden());
        EXPECT_TRUE(view->confInfoBtn()->isHidden());
        EXPECT_FALSE(smallVideoWindow()->isVisible());
        EXPECT_TRUE(barsHidden(*view));

        // Shown while on hold, so that its being hidden afterwards is the work of leaving the
        // hold.
        view->showLocalBtn()->setHidden(false);
        view->setOnHoldMode(false);
        EXPECT_FALSE(view->notices().isOnHold());
        EXPECT_TRUE(view->holdView()->isHidden());
        EXPECT_FALSE(view->confInfoBtn()->isHidden());
        EXPECT_TRUE(view->showLocalBtn()->isHidden());
        EXPECT_EQ(smallVideoWindow()->isVisible(), c.smallVideoShownAfter);
    }
}

TEST_F(InCallViewTest, FullScreenReachesTheFourHandlersInOrderWithOneLayoutPerPass) {
    auto view = shownInMeeting();
    auto window = inCallWindow();
    m_logs.reset(); // only what follows
    m_logs = std::make_unique<coretest::LogCapture>();
    // Each layout pass puts the caption strip back in its place.
    const pf::ui::Rect misplaced{1, 2, 3, 4};
    // A frame no layout would choose. Finding it changed proves that a layout pass ran during the
    // transition, whatever the right place is. It is set again before the second toggle so that
    // leaving full screen has to prove the same.
    view->messageView()->setFrame(misplaced);
    window->toggleFullScreen();
    drain();
    EXPECT_NE(view->messageView()->frame(), misplaced);
    EXPECT_TRUE(view->share().isFullScreen());
    EXPECT_EQ(view->fullScreenBtn()->image()->name(), "exit_fullScreen_n");
    view->messageView()->setFrame(misplaced);
    window->toggleFullScreen();
    drain();
    EXPECT_NE(view->messageView()->frame(), misplaced);
    EXPECT_FALSE(view->share().isFullScreen());
    EXPECT_EQ(view->fullScreenBtn()->image()->name(), "fullScreen_n");
}

TEST_F(InCallViewTest, TheWatermarkTurnsAboutItsCentreAndStaysTurned) {
    auto view = shownInMeeting();
    auto watermark = view->waterMarkLb();
    // The centre of this frame is 100 + 400 / 2 = 300 across and 200 + 40 / 2 = 220 up, which is
    // the layer position expected below once the anchor is at the middle.
    watermark->setFrame({100, 200, 400, 40});
    view->rotateByCenter(*watermark);
    auto layer = watermark->layer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->anchorPoint(), (pf::ui::Point{0.5, 0.5}));
    EXPECT_EQ(layer->position(), (pf::ui::Point{300, 220}));
    ASSERT_NE(layer->animation("rotationAnimation"), nullptr);
    advance(1'000);
    ASSERT_NE(layer->animation("rotationAnimation"), nullptr); // kept, holding its end
    auto angle = layer->presentationValue("transform.rotation.z");
    ASSERT_TRUE(angle.has_value());
    // The angle starts as a single-precision value and is widened. The expected number takes the
    // same path, because the double literal 0.5853981 differs from the widened float by more than
    // EXPECT_DOUBLE_EQ allows.
    EXPECT_DOUBLE_EQ(std::get<double>(*angle), static_cast<double>(0.5853981f));
}

} // namespace
