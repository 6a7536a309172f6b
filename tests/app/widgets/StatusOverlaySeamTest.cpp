// The status overlay as the lower areas reach it: the seam the widgets area registers shows the
// bridge's notices as the overlay's dark, centred, dismissible text notices over the primary
// screen for the seam's own notice duration, and its status until hidden; and the console
// display prints a notice, also one that comes and goes within one wait.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "ProgressHUDFixture.h"
#include "app/bridge/StatusOverlaySeam.h"
#include "platform/ui/Console.h"
#include "platform/ui/ConsoleCommands.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace {

using pf::Millis;

class StatusOverlaySeamTest : public widgetstest::ProgressHUDTest {
protected:
    static std::shared_ptr<StatusOverlaySeam> overlay() { return seam::handler<StatusOverlaySeam>("test"); }
};

TEST_F(StatusOverlaySeamTest, ANoticeIsTheDarkCentredTextNoticeOverThePrimaryScreen) {
    // The key window is on the second screen: the notice still shows on the first.
    auto screens = pf::ui::Screen::parseList("1440x900,1920x1080");
    ASSERT_TRUE(screens.ok());
    pf::ui::Screen::configure(screens.value());
    m_window->setFrameOrigin({1600, 100});
    ASSERT_NE(overlay(), nullptr);
    struct Case {
        std::string text;
        StatusNoticeMode mode;
        ProgressHUDMode::Case shown;
    };
    const Case cases[] = {
        {"Network unavailable", StatusNoticeMode::text, ProgressHUDMode::text},
        {std::string(30, 'a'), StatusNoticeMode::info, ProgressHUDMode::info},
        {std::string(80, 'a'), StatusNoticeMode::text, ProgressHUDMode::text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ProgressHUD::resetSharedForTesting();
        m_notices.clear();
        const Millis start = pf::RunLoop::main().nowMs();
        overlay()->showNotice(c.text, c.mode);
        drain();
        ASSERT_TRUE(ProgressHUD::isVisible());
        EXPECT_EQ(hud().statusLabel()->stringValue(), c.text);
        EXPECT_EQ(hud().mode().kind(), c.shown);
        EXPECT_EQ(hud().style(), ProgressHUDStyle(ProgressHUDStyle::dark));
        EXPECT_EQ(hud().maskType(), ProgressHUDMaskType(ProgressHUDMaskType::clear));
        EXPECT_EQ(hud().position(), ProgressHUDPosition::center);
        EXPECT_TRUE(hud().dismissible());
        auto window = hud().window();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->level(), pf::ui::levelFloating);
        EXPECT_EQ(window->styleMask(), pf::ui::styleBorderless);
        EXPECT_EQ(window->frame(), (pf::ui::Rect{0, 0, 1440, 900}));
        EXPECT_EQ(window->backgroundColor(), pf::ui::Color::clear());
        EXPECT_FALSE(window->isKeyWindow());
        EXPECT_TRUE(m_window->isKeyWindow());
        EXPECT_TRUE(hidesAt(start, StatusOverlaySeam::noticeDuration(c.text)));
    }
}

TEST_F(StatusOverlaySeamTest, AStatusSpinsUntilHidden) {
    overlay()->show("Joining the meeting");
    pf::RunLoop::main().advance(60000);
    ASSERT_TRUE(ProgressHUD::isVisible());
    EXPECT_EQ(hud().mode().kind(), ProgressHUDMode::indeterminate);
    ASSERT_NE(hud().progressIndicator(), nullptr);
    EXPECT_TRUE(hud().progressIndicator()->isRunning());
    overlay()->hide();
    pf::RunLoop::main().advance(200);
    EXPECT_FALSE(ProgressHUD::isVisible());
    EXPECT_FALSE(hud().windowController()->window()->isVisible());
}

TEST_F(StatusOverlaySeamTest, TheConsolePrintsANoticeThatComesAndGoesWithinOneWait) {
    // Stands for an event that makes the bridge show a notice a little later.
    pf::ui::ConsoleCommands::add({"notice", "notice TEXT", "a notice from the bridge in 100 ms",
                                  [](const pf::ui::ConsoleArguments& arguments) -> pf::Result<std::string> {
                                      pf::dispatchMainAfter(100, [text = arguments.rest(1)] {
                                          if (auto seam = seam::handler<StatusOverlaySeam>("notice"))
                                              seam->showNotice(text, StatusNoticeMode::text);
                                      });
                                      return std::string();
                                  }});
    std::istringstream in("notice \"The meeting has ended\"\nwait 5000\n");
    std::ostringstream out;
    EXPECT_EQ(pf::ui::Console(in, out, pf::ui::Console::Mode::script).run(), 0) << out.str();
    const std::string shown = out.str();
    const auto opened = shown.find("after 100 ms:\nopened:\nWindow \"ProgressHUD\"");
    const auto text = shown.find("TextField #statusLabel \"The meeting has ended\"");
    const auto closed = shown.find("after 2300 ms:\nclosed: Window \"ProgressHUD\"");
    ASSERT_NE(opened, std::string::npos) << shown;
    ASSERT_NE(text, std::string::npos) << shown;
    ASSERT_NE(closed, std::string::npos) << shown;
    EXPECT_LT(opened, text);
    EXPECT_LT(text, closed);
}

} // namespace
