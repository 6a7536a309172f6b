// The account windows from end to end through the console display, with the simulated service:
// signed in as demo, a person opens the profile from the avatar, renames to "Ann", uploads a
// picture chosen in the avatar window's open panel, and signs out back to the login window (a
// stand-in here, which shows itself on "SHOWLOGINWINDOW" as the login window does).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "AccountFixture.h"
#include "app/login/LoginPage.h"
#include "platform/ui/Console.h"
#include "platform/ui/ConsoleCommands.h"

namespace hometest {
namespace {

class AccountEndToEnd : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        // The engine answers on its own thread: this command waits for the answers and lets the
        // main run loop handle them, as a person waits for the screen to change.
        pf::ui::ConsoleCommands::add({"settle", "settle", "wait for the service's answers",
                                      [](const pf::ui::ConsoleArguments&) -> pf::Result<std::string> {
                                          settle();
                                          return std::string();
                                      }});
        // The login window's stand-in: a window with the sign-in page, which hands a successful
        // sign-in over to the home window.
        m_loginWindow = pf::ui::Window::create({100, 100, 420, 560});
        m_loginWindow->setIdentifier("loginWindow");
        m_page = LoginPage::create({0, 0, 420, 560});
        m_loginWindow->contentView()->addSubview(m_page);
        m_page->changeLanguage(LoginMethod::account);
        m_loginWindow->makeKeyAndOrderFront();
        drain();
        m_showLogin = pf::NotificationCenter::defaultCenter().addObserver(
            kShowLoginWindowNotification, nullptr,
            [this](const pf::Notification&) { m_loginWindow->makeKeyAndOrderFront(); });
    }
    void TearDown() override {
        m_showLogin.reset();
        m_page.reset();
        m_loginWindow.reset();
        AccountTest::TearDown();
    }
    // Runs the console commands; their output, with the status 0 expected.
    static std::string run(const std::string& script) {
        std::istringstream in(script);
        std::ostringstream out;
        EXPECT_EQ(pf::ui::Console(in, out, pf::ui::Console::Mode::script).run(), 0) << out.str();
        return out.str();
    }

    std::shared_ptr<pf::ui::Window> m_loginWindow;
    std::shared_ptr<LoginPage> m_page;
    std::unique_ptr<pf::ObserverToken> m_showLogin;
};

TEST_F(AccountEndToEnd, DemoRenamesUploadsAPictureAndSignsOutAtTheConsole) {
    signInAsDemo();
    ASSERT_TRUE(
        windowCenter::shared().get(windowCenter::Window::homeWindow).value()->window()->isKeyWindow());
    EXPECT_FALSE(m_loginWindow->isVisible());
    const auto chosen = pictureFile("portrait.png", 320, 480, {200, 120, 40, 255});
    run("click userHeadBtn\n"
        "click changeNameBtn\n"
        "type disPlayNameTF Ann\n"
        "key return\n");
    EXPECT_EQ(probe().lastCall("changeDisplayName:")->arguments, std::vector<std::string>{"Ann"});
    EXPECT_EQ(Parameter::getParameterWithString(Parameter::userDisplayName), "Ann");
    EXPECT_EQ(kpsdk::shared().kp_getDisplayName(), "Ann");

    const std::string shown = run("hover headImg\n"
                                  "click changeHeadImgBtn\n"
                                  "click openBtn\n"
                                  "choose " +
                                  chosen.string() +
                                  "\n"
                                  "click uploadBtn\n"
                                  "settle\n");
    EXPECT_EQ(notice(), "Picture uploaded") << shown;
    auto home = windowCenter::shared().getHomeVC<HomeVC>().value();
    ASSERT_TRUE(home->userHeadBtn()->image());
    EXPECT_EQ(home->userHeadBtn()->image()->pixelsWide(), 200);
    EXPECT_EQ(home->userHeadBtn()->image()->bitmap().pixel(100, 100).r > 150, true);
    EXPECT_FALSE(avatarWindow()->window()->isVisible());

    // The notice goes after a few seconds; then the person signs out.
    const std::string signedOut = run("wait 5000\n"
                                      "click logOutView\n"
                                      "answer 1\n");
    EXPECT_TRUE(m_loginWindow->isKeyWindow()) << signedOut;
    EXPECT_FALSE(BoolClass::getIsLogin());
    EXPECT_FALSE(home->window()->isVisible());
    EXPECT_FALSE(profile()->window()->isVisible());
}

// The profile window, put away, stays away until the avatar is clicked again: after signing out
// from it and in again, and after a click into the home window closed it and the home window
// left the screen and came back, as around a call.
TEST_F(AccountEndToEnd, TheProfileWindowStaysClosedUntilTheAvatarIsClickedAgain) {
    struct Case {
        const char* road;
        const char* typed;
        std::function<void()> homeComesBack;
    };
    const Case cases[] = {
        {"signed out and in again", "click logOutView\nanswer 1\n", [this] { signInAsDemo(); }},
        {"closed, then a call", "click homeView 10,10\n",
         [] {
             ASSERT_TRUE(windowCenter::shared().opHomeWin(false, true).ok());
             ASSERT_TRUE(windowCenter::shared().opHomeWin(true, false).ok());
             drain();
         }},
    };
    signInAsDemo();
    auto home = windowCenter::shared().get(windowCenter::Window::homeWindow).value()->window();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.road);
        const std::string closed = run(std::string("click userHeadBtn\n") + c.typed);
        ASSERT_FALSE(profile()->window()->isVisible()) << closed;
        c.homeComesBack();
        ASSERT_TRUE(home->isVisible());
        EXPECT_FALSE(profile()->window()->isVisible()) << pf::ui::automation::listWindows();
        const std::string opened = run("click userHeadBtn\n");
        EXPECT_TRUE(profile()->window()->isVisible()) << opened;
        EXPECT_EQ(profile()->window()->parentWindow(), home);
        run("click homeView 10,10\n");
    }
}

} // namespace
} // namespace hometest
