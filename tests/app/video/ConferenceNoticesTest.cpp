// The conference's notices in the in-call view, pushed by the recording stand-in's emitOn...
// and carried by the program's facade to the view as the bridge does: the caption's passes on
// the manual clock, the recording and live badges, transfers, the waiting-participants badge,
// the conference information button, the frame around a shared application window (a test
// stand-in of that window) and the other notices' controls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/bridge/ChatServicesSeam.h"
#include "app/call/WebWindow.h"
#include "app/core/Parameter.h"
#include "app/widgets/WebKitPage.h"
#include "app/widgets/WidgetTexts.h"
#include "platform/kpsdk/KPCallObjects.h"
#include "platform/kpsdk/KPMediaObjects.h"
#include "platform/ui/Layer.h"
#include "tests/app/video/InCallFixture.h"

namespace {

using incalltest::Lines;
using incalltest::Window;

// Builds an enabled caption with fixed font size and colours. Position and transparency keep their
// defaults, so a test that needs them sets them on the returned overlay before emitting it.
std::shared_ptr<KPMessageOverlay> caption(std::string content, std::int32_t speed, std::int32_t repetitions) {
    auto made = std::make_shared<KPMessageOverlay>();
    made->enable = true;
    made->content = std::move(content);
    made->displaySpeed = speed;
    made->displayRepetitions = repetitions;
    made->fontSize = 20;
    made->foregroundColor = "FFFFFF";
    made->backgroundColor = "1E50A0";
    return made;
}

// Holds one in-meeting view and the two share windows the program will look up. The members are
// the very objects the window centre hands out, so a test can read on them what the program did to
// its windows.
class ConferenceNoticesTest : public incalltest::InCallTest {
protected:
    void SetUp() override {
        InCallTest::SetUp();
        m_chat = useRecordingChat();
        m_control = std::make_shared<incalltest::RecordingShareWindow>();
        m_control->setWindow(pf::ui::Window::create({0, 0, 400, 60}));
        m_frame = pf::ui::WindowController::create(pf::ui::Window::create({0, 0, 10, 10}));
        // The factories read the members through the captured pointer when they are called, so
        // both windows are made above, before showing the view gives the program a chance to look
        // them up.
        auto& center = windowCenter::shared();
        (void)center.registerFactory(Window::shareContentWindow, [this] { return m_control; });
        (void)center.registerFactory(Window::shareApplicationWindow, [this] { return m_frame; });
        m_view = shownInMeeting();
        // The engine's events reach the facade, which hands the in-meeting ones to the view.
        auto& sdk = kpsdk::shared();
        sdk.getKPEngine()->setDelegate(std::static_pointer_cast<KPEngineDelegate>(sdk.shared_from_this()));
        // Queued work runs first and the record is cleared after it, so calls made while the
        // meeting was being set up are not counted by the tests.
        drain();
        probe().clearCalls();
    }
    // Counts the animations on the scrolling field's layer. A running pass is one key, so 1 means
    // the text is moving and 0 that it stands still.
    std::size_t passes() const { return m_view->messageField()->ensureLayer().animationKeys().size(); }

    std::shared_ptr<incalltest::RecordingChat> m_chat;
    std::shared_ptr<incalltest::RecordingShareWindow> m_control;
    std::shared_ptr<pf::ui::WindowController> m_frame;
    std::shared_ptr<VideoHomeViewController> m_view;
};

// Speed 5 scrolls the text. Each pass lasts 17,000 ms on the manual clock, so two repetitions keep
// the strip up for 34,000 ms. The caption's count holds the passes not yet finished, starting at
// 2.
TEST_F(ConferenceNoticesTest, AScrollingCaptionRunsItsPassesThenHides) {
    probe().emitOnMessageOverlay(caption("Welcome", 5, 2));
    settle();
    auto strip = m_view->messageView();
    EXPECT_FALSE(strip->isHidden());
    EXPECT_FALSE(m_view->messageField()->isHidden());
    EXPECT_TRUE(m_view->staticField()->isHidden());
    EXPECT_EQ(m_view->messageField()->stringValue(), "Welcome");
    ASSERT_EQ(passes(), 1u);
    // One millisecond short of the pass's end. The count is still 2, which shows that it drops
    // when a pass ends and not when it starts.
    advance(16'999);
    EXPECT_EQ(passes(), 1u);
    EXPECT_EQ(m_view->caption().messagecount(), 2);
    advance(1); // the first pass ends; the second starts
    // Still one key and not two: the second pass takes the place of the first instead of adding to
    // it.
    EXPECT_EQ(passes(), 1u);
    EXPECT_EQ(m_view->caption().messagecount(), 1);
    EXPECT_FALSE(strip->isHidden());
    // The second pass ends with no repetition left, so the strip hides, the animation is gone and
    // the caption no longer asks for one.
    advance(17'000);
    EXPECT_TRUE(strip->isHidden());
    EXPECT_EQ(passes(), 0u);
    EXPECT_FALSE(m_view->caption().isNeedAnimation());

    // Another speed shows the text without moving it, for good.
    probe().emitOnMessageOverlay(caption("Still", 3, 1));
    settle();
    EXPECT_EQ(passes(), 0u);
    // Ten minutes is far longer than the 17 seconds of one pass, so the single repetition asked
    // for plainly does not time this caption out.
    advance(600'000);
    EXPECT_FALSE(strip->isHidden());
    EXPECT_FALSE(m_view->messageField()->isHidden());
    // Switched off.
    auto off = std::make_shared<KPMessageOverlay>();
    // An overlay left at its defaults, with enable never set, is what takes the caption down; the
    // strip was still showing just before.
    probe().emitOnMessageOverlay(off);
    settle();
    EXPECT_TRUE(strip->isHidden());
}

// The strip's y is verticalBorder percent of the area's height less 76, and its tint's alpha is 1
// minus transparency percent. In an area 676 high, borders of 0, 50 and 100 give y of 0, 300 and
// 600; a transparency of 20 gives alpha 0.8.
TEST_F(ConferenceNoticesTest, TheStripIsPlacedAndTintedAndAStaticCaptionAlignsByItsWidth) {
    const pf::ui::Size area = m_view->videoBg()->bounds().size;
    // 20-point text: 10 points a character.
    const std::size_t fitting = static_cast<std::size_t>(area.width / 10);
    struct Case {
        std::int32_t verticalBorder, transparency;
        std::size_t characters;
        double y, alpha;
        pf::ui::TextAlignment alignment;
    };
    // The last two rows sit on either side of the width limit. In an area 1005 wide, fitting is
    // 100 characters: 1000 points fit and stay centred, while 101 characters need 1010 and are
    // aligned left.
    const Case cases[] = {
        {0, 0, 5, 0, 1, pf::ui::TextAlignment::center},
        {50, 20, fitting, (area.height - 76) / 2, 0.8, pf::ui::TextAlignment::center},
        {100, 100, fitting + 1, area.height - 76, 0, pf::ui::TextAlignment::left},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verticalBorder);
        auto overlay = caption(std::string(c.characters, 'w'), 0, 3);
        overlay->verticalBorder = c.verticalBorder;
        overlay->transparency = c.transparency;
        probe().emitOnMessageOverlay(overlay);
        settle();
        auto strip = m_view->messageView();
        EXPECT_DOUBLE_EQ(strip->frame().minY(), c.y);
        EXPECT_EQ(strip->frame().width(), area.width);
        ASSERT_TRUE(strip->layer()->backgroundColor().has_value());
        EXPECT_NEAR(strip->layer()->backgroundColor()->alpha, c.alpha, 1e-6);
        // Speed 0 puts the text in the static field and hides the scrolling one, unlike speed 3 in
        // the test above, which leaves still text in the scrolling field.
        EXPECT_TRUE(m_view->messageField()->isHidden());
        EXPECT_FALSE(m_view->staticField()->isHidden());
        EXPECT_EQ(m_view->staticField()->alignment(), c.alignment);
        EXPECT_EQ(passes(), 0u);
        advance(60'000); // a static caption stays whatever its repetitions
        EXPECT_FALSE(strip->isHidden());
    }
}

// State 1 shows one badge, and the live flag picks which. In states 0 and 2 both are hidden, even
// when state 0 arrives with live set.
TEST_F(ConferenceNoticesTest, RecordingAndLiveBadges) {
    struct Case {
        std::int32_t state;
        bool live, recordShown, liveShown;
    };
    // The rows share one view, so order matters: the second must swap the recording badge for the
    // live one, and the third must take the live badge away again.
    const Case cases[] = {
        {1, false, true, false}, {1, true, false, true}, {0, true, false, false}, {2, false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state * 10 + c.live);
        auto info = std::make_shared<KPRecordingInfo>();
        info->state = c.state;
        info->live = c.live;
        probe().emitOnRecordingIndication(info);
        settle();
        EXPECT_EQ(!m_view->recordView()->isHidden(), c.recordShown);
        EXPECT_EQ(!m_view->liveView()->isHidden(), c.liveShown);
    }
}

// State 0 with type 0 moves the user into a group: the number changes, an own share is stopped,
// received content is dropped and the chat is left. State 1 with type 1 is a recovery: an own
// share is sent again and received content is dropped, while number and chat stay. The two mixed
// pairs change none of these.
TEST_F(ConferenceNoticesTest, TransfersMoveIntoAGroupOrFinish) {
    struct Case {
        const char* name;
        std::int32_t state, type;
        bool sharing, received, chatShown;
        bool holdShown;
        std::size_t resends, stops;
        bool sharingAfter, receivedAfter, chatShownAfter;
        const char* confId;
    };
    const Case cases[] = {
        {"into a group, everything running", 0, 0, true, true, true, true, 0, 1, false, false, false, "6001"},
        {"into a group, chat never joined", 0, 0, false, false, false, true, 0, 0, false, false, false,
         "6001"},
        {"recovered during own share", 1, 1, true, false, true, false, 1, 0, true, false, true, "5501"},
        {"recovered with content shown", 1, 1, false, true, true, false, 0, 0, false, false, true, "5501"},
        {"finished, other kind", 1, 0, true, true, true, false, 0, 0, true, true, true, "5501"},
        {"in progress, other kind", 0, 1, true, true, true, true, 0, 0, true, true, true, "5501"},
    };
    // Each case rebuilds the whole starting state, because the one before may have changed the
    // number, the sharing flags and the chat on the same view.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        giveConferenceNumber(*m_view, "5501");
        m_view->holdView()->setHidden(!c.holdShown || c.state == 1); // a finished transfer hides the banner
        m_view->chatBtn()->setHidden(!c.chatShown);
        // A joined chat is several things at once: the visible button, this flag and the login
        // state set below. They are set together so that the case starts consistent.
        m_view->chatBadge().setIsJoinHSForTesting(c.chatShown);
        // In video mode, with the layout button hidden as no mode would leave it: the transfer
        // takes the chat button alone, so the layout button stays as it was.
        m_view->audioViewBg()->setHidden(true);
        m_view->videoLayoutBtn()->setHidden(true);
        BoolClass::setIsShareScreene(c.sharing);
        BoolClass::setIsReceivedContent(c.received);
        BoolClass::setIsIMLogin(c.chatShown);
        m_view->tiles().contentWindow()->view()->setHidden(!c.received);
        // Both records are emptied after the preparation and just before the event, so the counts
        // below belong to the transfer alone.
        m_chat->calls.clear();
        probe().clearCalls();
        auto info = std::make_shared<KPTransferInfo>();
        info->conference_no = "6001";
        info->transferState = c.state;
        info->transferType = c.type;
        probe().emitOnTransferInfo(info);
        settle();
        EXPECT_EQ(m_view->notices().confId(), c.confId);
        EXPECT_EQ(probe().callCount("sendContent"), c.resends);
        EXPECT_EQ(probe().callCount("stopContent"), c.stops);
        EXPECT_EQ(BoolClass::getIsShareScreene(), c.sharingAfter);
        EXPECT_EQ(BoolClass::getIsReceivedContent(), c.receivedAfter);
        EXPECT_EQ(!m_view->chatBtn()->isHidden(), c.chatShownAfter);
        EXPECT_TRUE(m_view->videoLayoutBtn()->isHidden());
        // True where a chat that was on is gone afterwards. In the first row that gives one
        // logout; in the second the chat was never on, so no logout may be sent.
        const bool signedOut = c.chatShown && !c.chatShownAfter;
        EXPECT_EQ(m_chat->count("logout"), signedOut ? 1u : 0u);
        EXPECT_EQ(BoolClass::getIMLoggedState(), c.chatShown && !signedOut);
        if (c.state == 0 && c.type == 0) {
            EXPECT_FALSE(m_view->holdView()->isHidden());
            EXPECT_EQ(m_view->holdView()->holdType(), HoldTypes::transfer);
            EXPECT_EQ(m_view->holdView()->holdTitle()->stringValue(),
                      widgetTexts::holdView("transferTitle") + "6001");
            EXPECT_TRUE(m_view->messageView()->isHidden());
        }
        if (c.state == 1) {
            EXPECT_TRUE(m_view->holdView()->isHidden());
        }
    }
}

// The badge needs three things together: a count above zero, host rights and no hold banner. When
// it shows, the bottom tool bar comes up with it.
TEST_F(ConferenceNoticesTest, WaitingParticipantsShowOnlyForTheHostOutsideHold) {
    struct Case {
        std::int32_t waiting;
        bool host, onHold, badgeBefore, badgeAfter;
    };
    const Case cases[] = {{3, true, false, false, true},
                          {3, false, false, false, false},
                          {3, true, true, false, false},
                          {0, true, false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.waiting) + (c.host ? " host" : " participant"));
        // The event carries just the count. Whether the user is host is asked of the engine, so
        // the answer is programmed before each event.
        probe().programResult("isConferenceHoster", c.host ? 1 : 0);
        m_view->holdView()->setHidden(!c.onHold);
        m_view->holdBg()->setHidden(!c.badgeBefore);
        m_view->buttomViewBg()->setHidden(true);
        // An earlier row may have left "3" here. Emptying it lets the check below tell that a
        // refused notice writes no number.
        m_view->numberTitle()->setStringValue("");
        probe().emitOnParticipantHold(c.waiting);
        settle();
        EXPECT_EQ(!m_view->holdBg()->isHidden(), c.badgeAfter);
        EXPECT_EQ(!m_view->buttomViewBg()->isHidden(), c.badgeAfter);
        EXPECT_EQ(m_view->numberTitle()->stringValue(), c.badgeAfter ? "3" : "");
        // A radius of half the width makes the badge's ends round; this holds while it is hidden
        // too.
        EXPECT_EQ(m_view->holdBg()->layer()->cornerRadius(), m_view->holdBg()->frame().width() / 2);
    }
    // The shown tool bars hide again ten seconds later.
    probe().programResult("isConferenceHoster", 1);
    m_view->holdView()->setHidden(true);
    probe().emitOnParticipantHold(2);
    settle();
    advance(9'999);
    EXPECT_FALSE(m_view->buttomViewBg()->isHidden());
    advance(1);
    EXPECT_TRUE(m_view->buttomViewBg()->isHidden());
}

// The comparison is exact: "FALSE", an empty text and "true" all leave the button visible. With an
// empty conference name, even "false" changes neither the button nor the window title.
TEST_F(ConferenceNoticesTest, TheCardButtonHidesOnlyForExactlyFalse) {
    struct Case {
        const char* name;
        const char* allow;
        bool hidden;
    };
    const Case cases[] = {{"Board", "false", true},
                          {"Board", "true", false},
                          {"Board", "", false},
                          {"Board", "FALSE", false},
                          {"", "false", false}};
    auto window = m_view->view()->window();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "/" + c.allow);
        // Button and title are put back for each row, so a hidden button or a new title can come
        // from this row's event alone.
        m_view->confInfoBtn()->setHidden(false);
        window->setTitle("before");
        auto info = std::make_shared<KPConferenceInfo>();
        info->confName = c.name;
        info->allowToShareConfInfo = c.allow;
        probe().emitOnConferenceInfo(info);
        settle();
        EXPECT_EQ(m_view->confInfoBtn()->isHidden(), c.hidden);
        EXPECT_EQ(window->title(), *c.name ? c.name : "before");
    }
}

// Follows one status object through its life: framed, minimized, not overlaid, then gone. Every
// change comes after settle(), so the previous event has been handled before the shared object is
// altered.
TEST_F(ConferenceNoticesTest, TheSharedWindowIsFramedOrItsShareEnds) {
    const double screenHeight = pf::ui::Screen::mainScreen()->frame().height();
    auto status = std::make_shared<KPContentSourceStatus>();
    status->isOverlaidor = true;
    status->x = 100;
    status->y = 50;
    status->width = 640;
    status->height = 480;
    probe().emitOnContentSourceStatusChange(status);
    settle();
    EXPECT_TRUE(m_frame->window()->isVisible());
    // The source's y counts down from the top of the screen, the window's up from the bottom, and
    // the frame adds 3 points on each side. On a screen 900 high, y is 900 - 50 - 480 - 3 = 367,
    // and the top edge is at 367 + 486 = 853, 3 above the source's top at 850.
    EXPECT_EQ(m_frame->window()->frame(), (pf::ui::Rect{97, screenHeight - 50 - 480 - 3, 646, 486}));

    status->isMinimized = true;
    probe().emitOnContentSourceStatusChange(status);
    settle();
    EXPECT_FALSE(m_frame->window()->isVisible());

    // Not overlaid: nothing.
    status->isMinimized = false;
    status->isOverlaidor = false;
    probe().emitOnContentSourceStatusChange(status);
    settle();
    EXPECT_FALSE(m_frame->window()->isVisible());

    // Gone: the share ends with its windows.
    BoolClass::setIsShareScreene(true);
    windowCenter::shared().getShareContentWindow().value()->window()->orderFront(); // as the share shows it
    // The earlier steps left the frame hidden. It is shown by hand so that the last check sees the
    // ending share hide it.
    m_frame->window()->orderFront();
    m_view->shareBtn()->setTitle("Stop");
    probe().clearCalls();
    // The overlay flag is still false here, so the loss of the window ends the share whether or
    // not a frame was wanted.
    status->isAlive = false;
    probe().emitOnContentSourceStatusChange(status);
    settle();
    EXPECT_FALSE(BoolClass::getIsShareScreene());
    EXPECT_EQ(probe().callCount("stopContent"), 1u);
    EXPECT_EQ(m_view->shareBtn()->title(), localized("video.share"));
    EXPECT_FALSE(m_control->window()->isVisible());
    // The list has been growing since set-up, so this also proves that none of the earlier steps
    // called the control window.
    EXPECT_EQ(m_control->calls, Lines{"stopTimer"});
    EXPECT_FALSE(m_frame->window()->isVisible());
}

// Sends the remaining notices one after another to the same view. The vote id is kept both in the
// notices and in the stored parameters, and the vote window opens on its own page type.
TEST_F(ConferenceNoticesTest, VotesWatermarkAttendanceCountAndHostRights) {
    probe().emitOnVoteInvitation("vote-42");
    settle();
    EXPECT_EQ(m_view->notices().voteID(), "vote-42");
    EXPECT_EQ(Parameter::getParameterWithString(Parameter::voteID), "vote-42");
    EXPECT_FALSE(m_view->voteBtn()->isHidden());
    auto vote = windowCenter::shared().getAs<WebWindow>(Window::webVoteWindow).value();
    EXPECT_TRUE(vote->window()->isVisible());
    EXPECT_EQ(vote->webPage()->webType(), WebTypes::vote);

    probe().programText("getDisplayName", "Alice");
    for (bool enabled : {true, false}) {
        auto options = std::make_shared<KPWatermarkOptions>();
        options->enabled = enabled;
        probe().emitOnPeopleWatermarkOptions(options);
        settle();
        EXPECT_EQ(m_view->waterMarkLb()->isHidden(), !enabled);
        EXPECT_EQ(m_view->notices().isShowWater(), enabled);
        // The text is the local display name from the engine, and it stays in the label when the
        // watermark is switched off; just the visibility changes.
        EXPECT_EQ(m_view->waterMarkLb()->stringValue(), "Alice");
    }

    probe().emitOnAttendenceCheck("check-7");
    settle();
    const auto& attendance = m_view->notices().attendenceCheckAlert();
    ASSERT_TRUE(attendance);
    EXPECT_EQ(attendance->category(), PromptCategory::attendenceCheck);
    EXPECT_EQ(attendance->extention(), "check-7");
    EXPECT_TRUE(attendance->window()->isVisible());

    probe().emitOnParticipant(12);
    settle();
    EXPECT_EQ(m_view->meetingBtn()->title(), localized("video.meetingmanagement") + "(12)");

    // Host rights follow the settings; an open page gets the information's conference id.
    Parameter::saveParameterWithBool(false, Parameter::inviteInConference);
    auto group = windowCenter::shared().getAs<WebWindow>(Window::webGroupWindow).value();
    // The group page has to be on screen before the event, since the reload goes to pages that are
    // showing.
    group->window()->makeKeyAndOrderFront();
    for (bool host : {true, false}) {
        auto info = std::make_shared<KPHosterInfo>();
        info->confId = "7788";
        info->isHoster = host;
        probe().emitOnHosterInfo(info);
        settle();
        EXPECT_EQ(m_view->notices().confId(), "7788");
        EXPECT_EQ(m_view->groupBtn()->isHidden(), !host);
        // Hidden for the host as well, because the invite setting was saved as false above; host
        // rights alone do not bring the button up.
        EXPECT_TRUE(m_view->inviteBtn()->isHidden());
        EXPECT_EQ(group->webPage()->confID(), std::optional<std::string>("7788"));
        // Checked in both rounds: losing host rights hides the group button, but the open page
        // keeps its type and the conference id.
        EXPECT_EQ(group->webPage()->webType(), WebTypes::grouping);
    }
    EXPECT_FALSE(windowCenter::shared().isCreated(Window::webInviteWindow)); // never shown: not reloaded
}

} // namespace
