// The host's leave dialog: its texts and their language changes, the end-for-all button by the
// kind of call, and what its three buttons ask of the SDK before the window goes.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "WindowsFixture.h"
#include "app/widgets/LeaveWC.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Automation.h"
#include "platform/ui/UiNotifications.h"

namespace {

namespace automation = pf::ui::automation;
using pf::ui::Rect;

// Runs the leave dialog as a person meets it, with the texts checked in two languages, the stored
// kind of call varied, and each button clicked while the engine's calls are recorded. The
// showLeave helper follows the view's own order: create, show the window, then decide whether the
// end-for-all button is hidden. That last step reads the stored "meetingType", so a changed
// setting takes effect only when it is asked again.
class LeaveWCTest : public widgetstest::WindowsTest {
protected:
    // As the in-call view shows it from the hang-up button.
    static std::shared_ptr<LeaveWC> showLeave() {
        auto leave = LeaveWC::create();
        leave->showWindow();
        leave->isNeedHideTerminateBtn();
        return leave;
    }
};

TEST_F(LeaveWCTest, ShowsItsTextsCentredAndFollowsTheLanguage) {
    // The main window's size fixes the expected frame: (1000 - 420) / 2 = 290 across and (800 -
    // 170) / 2 = 315 up.
    setMainWindow(Rect{0, 0, 1000, 800});
    auto leave = showLeave();
    auto window = leave->window();
    EXPECT_EQ(window->title(), text("endConf", "leavewc"));
    EXPECT_EQ(leave->contentLb()->stringValue(), text("title", "leavewc"));
    EXPECT_EQ(leave->cancelBtn()->title(), text("cancel", "leavewc"));
    EXPECT_EQ(leave->terminateBtn()->title(), text("endConf", "leavewc"));
    EXPECT_EQ(leave->leaveBtn()->title(), text("leaveConf", "leavewc"));
    EXPECT_EQ(window->frame(), (Rect{290, 315, 420, 170}));
    EXPECT_EQ(window->level(), pf::ui::levelFloating);
    for (auto button :
         {pf::ui::WindowButton::miniaturize, pf::ui::WindowButton::zoom, pf::ui::WindowButton::close})
        EXPECT_TRUE(window->isStandardButtonHidden(button));

    // Moved into the corner first, so that the same frame afterwards can only come from centring
    // again on the language change.
    window->setFrameOrigin({0, 0});
    chooseLanguage("zh-Hans");
    EXPECT_EQ(window->title(), "结束会议");
    EXPECT_EQ(leave->leaveBtn()->title(), "离开会议");
    EXPECT_EQ(window->frame(), (Rect{290, 315, 420, 170}));
}

TEST_F(LeaveWCTest, EndForAllButtonHiddenOnlyForAPointToPointCall) {
    struct Case {
        const char* name;
        std::optional<pf::Value> meetingType; // none: not set
        bool hidden;
    };
    const Case cases[] = {
        {"p2p", pf::Value("p2p"), true},  {"normal", pf::Value("normal"), false},
        {"missing", std::nullopt, false}, {"not text", pf::Value(1), false},
        {"empty", pf::Value(""), false},
    };
    // One dialog serves all the cases, and the hiding case comes first, so the later ones also
    // prove that a hidden button is shown again.
    auto leave = LeaveWC::create();
    leave->showWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        toolsFile::savePlistFile(c.meetingType.value_or(pf::Value()), "meetingType");
        leave->isNeedHideTerminateBtn();
        EXPECT_EQ(leave->terminateBtn()->isHidden(), c.hidden);
    }
}

TEST_F(LeaveWCTest, ButtonsAskTheirOperationThenOrderTheWindowOut) {
    struct Case {
        const char* button;
        std::vector<std::string> calls;
    };
    for (const Case& c : {Case{"cancelBtn", {}}, Case{"terminateBtn", {"terminateConference"}},
                          Case{"leaveBtn", {"leaveConference"}}}) {
        SCOPED_TRACE(c.button);
        // The record is emptied for each button, so the calls compared below are this click's
        // alone; cancel must leave it empty.
        probe().clearCalls();
        auto leave = showLeave();
        auto window = leave->window();
        int closings = 0;
        auto watch = pf::NotificationCenter::defaultCenter().addObserver(
            pf::ui::kWindowWillCloseNotification, window.get(),
            [&closings](const pf::Notification&) { ++closings; });
        ASSERT_TRUE(automation::click(c.button, window.get()).ok());
        EXPECT_EQ(engineCalls(), c.calls);
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(closings, 0) << "ordered out, never closed";
        leave->showWindow(); // shown again as it was
        EXPECT_TRUE(window->isVisible());
    }
}

} // namespace
