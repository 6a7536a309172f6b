// The in-call statistics window from the registry against a meeting on the simulated service:
// the floating window and its close, the rows refreshed each second only in a meeting and kept
// afterwards, an absent statistics list emptying the table, and the title naming the first
// stream's encryption.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/call/CallArea.h"
#include "app/core/LanguageTool.h"
#include "app/core/windowCenter.h"
#include "app/video/SignalViewController.h"
#include "app/video/SignalWindowController.h"
#include "app/video/VideoArea.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Window.h"
#include "tests/app/call/StatsCallFixture.h"

namespace {

using Lines = std::vector<std::string>;

std::string localized(const char* key) {
    return LanguageTool::localizedString(key, "localization");
}

class SignalWindowTest : public calltest::StatsCallTest {
protected:
    void SetUp() override {
        StatsCallTest::SetUp();
        registerCallArea();
        registerVideoArea();
    }
    static std::shared_ptr<SignalWindowController> controller() {
        return windowCenter::shared().getSignalWindow<SignalWindowController>().value();
    }
    static std::shared_ptr<SignalViewController> table() {
        return std::dynamic_pointer_cast<SignalViewController>(
            controller()->window()->contentViewController());
    }
    // One tick of the refresh: the timer fires, the pool hands the refresh back, the main queue
    // runs it.
    static void tick() {
        pf::RunLoop::main().advance(1000);
        pf::waitForGlobalIdle();
        pf::RunLoop::main().runUntilIdle();
    }
    static Lines names() {
        Lines shown;
        auto content = table();
        for (int row = 0; row < content->tableView()->numberOfRows(); ++row)
            shown.push_back(content->cellText("0column", row) + " " + content->cellText("3column", row));
        return shown;
    }
};

TEST_F(SignalWindowTest, AFloatingWindowThatOnlyHidesWhenClosed) {
    auto window = controller()->window();
    EXPECT_EQ(window->identifier(), "signalWindow");
    EXPECT_EQ(window->level(), 3);
    EXPECT_EQ(window->animationBehavior(), 3);
    EXPECT_FALSE(window->isOpaque());
    EXPECT_TRUE(window->isStandardButtonHidden(pf::ui::WindowButton::zoom));
    EXPECT_TRUE(window->isStandardButtonHidden(pf::ui::WindowButton::miniaturize));
    window->makeKeyAndOrderFront();
    EXPECT_TRUE(window->isKeyWindow());
    window->performClose();
    EXPECT_FALSE(window->isVisible());
    window->makeKeyAndOrderFront();
    EXPECT_EQ(controller()->window(), window); // the same window again
    EXPECT_TRUE(window->isVisible());
}

TEST_F(SignalWindowTest, RowsFollowTheMeetingEachSecondAndStayAfterIt) {
    programRows({row(0, 0, 0, 0, true), row(1, 1, 1920, 1088, true), row(2, 1, 1080, 1920, true)});
    joinMeeting();
    auto window = controller()->window();
    window->makeKeyAndOrderFront();
    EXPECT_EQ(window->title(),
              localized("home.signl.title") + "(" + localized("video.statistics.column.encrypted") + ")");
    EXPECT_TRUE(names().empty()); // the first refresh comes with the first tick
    tick();
    const Lines meeting = {localized("video.statistics.column.thisEnd.audio") + " --",
                           localized("video.statistics.column.farEnd.video") + " 1080p (30)",
                           localized("video.statistics.column.farEnd.content") + " 90p (30)"};
    EXPECT_EQ(names(), meeting);
    auto content = table();
    EXPECT_EQ(content->cellText("4column", 0), "(12)3%");
    EXPECT_EQ(content->cellText("6column", 0), "--");
    EXPECT_EQ(content->cellText("7column", 0), "1");
    EXPECT_EQ(content->cellText("8column", 0), "64");
    EXPECT_EQ(content->cellText("8column", 1), "--");
    EXPECT_NE(pf::ui::automation::describe(*window).find("1080p (30)"), std::string::npos);

    // An absent list during the meeting empties the table.
    probe().programAbsent("getStats");
    tick();
    EXPECT_TRUE(names().empty());
    probe().clearProgrammed();
    tick();
    EXPECT_EQ(names(), meeting);

    // After the meeting the last rows stay; the title keeps its text.
    leaveMeeting();
    programRows({row(0, 1, 0, 0, false)});
    tick();
    tick();
    EXPECT_EQ(names(), meeting);
    window->orderOut();
    window->makeKeyAndOrderFront();
    EXPECT_EQ(window->title(),
              localized("home.signl.title") + "(" + localized("video.statistics.column.encrypted") + ")");
}

} // namespace
