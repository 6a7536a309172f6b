// The in-call window shell and the four in-call web-page windows as the registry makes them with
// the call area registered: the in-call window from its storyboard with the in-call view (or an
// empty one) as content; the web windows floating, movable by their background, keeping their
// page while hidden, putting the conference id into the page's address; the start-up routine
// leaving three of them made and hidden; and the console reaching a web window's page.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/call/CallArea.h"
#include "app/call/VideoWC.h"
#include "app/call/WebWindow.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Console.h"
#include "platform/ui/ConsoleCommands.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ViewController.h"
#include "platform/web/PageCommands.h"
#include "tests/app/core/StartupFixture.h"
#include "tests/app/widgets/WebPageFixture.h"

namespace {

using Window = windowCenter::Window;

class CallWindowsTest : public widgetstest::WebPageTest {
protected:
    void SetUp() override {
        WebPageTest::SetUp();
        registerCallArea();
        useSettings("T");
    }

    static std::shared_ptr<WebWindow> webWindow(Window window) {
        auto controller = windowCenter::shared().getAs<WebWindow>(window);
        EXPECT_TRUE(controller.ok()) << (controller.ok() ? "" : controller.error().message);
        return controller.ok() ? controller.value() : nullptr;
    }
};

// What the in-call view will be; registered by the test where its area would.
class FakeInCallView : public pf::ui::ViewController {};

TEST_F(CallWindowsTest, TheInCallWindowHoldsTheInCallViewOrAnEmptyOne) {
    auto shell = windowCenter::shared().getVideoHomeWindow<VideoWC>();
    ASSERT_TRUE(shell.ok()) << shell.error().message;
    EXPECT_EQ(windowCenter::shared().get(Window::videoHomeWindow).value(), shell.value()); // made once
    auto window = shell.value()->window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isMovableByWindowBackground());
    EXPECT_FALSE(window->isVisible());
    ASSERT_NE(window->contentViewController(), nullptr); // an empty view controller
    EXPECT_EQ(std::dynamic_pointer_cast<FakeInCallView>(window->contentViewController()), nullptr);

    // Once the in-call view's scene exists, a new in-call window holds it.
    pf::ui::Storyboard::registerController(VideoWC::kStoryboard, VideoWC::kContentIdentifier,
                                           [] { return std::make_shared<FakeInCallView>(); });
    windowCenter::shared().resetForTesting();
    registerCallArea();
    auto content = windowCenter::shared().getVideoViewWindow<FakeInCallView>();
    ASSERT_TRUE(content.ok()) << content.error().message;
}

TEST_F(CallWindowsTest, WebWindowsFloatMoveByTheirBackgroundAndHoldOnePageEach) {
    const Window windows[] = {Window::webInviteWindow, Window::webGroupWindow, Window::webConfControlWindow,
                              Window::webVoteWindow};
    std::vector<std::shared_ptr<WebKitPage>> pages;
    for (Window which : windows) {
        SCOPED_TRACE(windowCenter::name(which));
        auto controller = webWindow(which);
        ASSERT_NE(controller, nullptr);
        auto window = controller->window();
        EXPECT_EQ(window->identifier(), windowCenter::name(which));
        EXPECT_EQ(window->level(), 3);
        EXPECT_TRUE(window->isMovableByWindowBackground());
        EXPECT_TRUE(window->isStandardButtonHidden(pf::ui::WindowButton::miniaturize));
        EXPECT_TRUE(window->isStandardButtonHidden(pf::ui::WindowButton::zoom));
        EXPECT_FALSE(window->isStandardButtonHidden(pf::ui::WindowButton::close));
        ASSERT_NE(window->contentView()->layer(), nullptr);
        EXPECT_EQ(window->contentView()->layer()->backgroundColor(), pf::ui::Color::whiteColor());
        auto page = controller->webPage();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->superview(), window->contentView());
        EXPECT_EQ(page->frame(), window->contentView()->bounds());
        pages.push_back(page);
    }
    EXPECT_EQ(std::set<std::shared_ptr<WebKitPage>>(pages.begin(), pages.end()).size(), 4u);

    // The page fills the window as it grows.
    auto group = webWindow(Window::webGroupWindow);
    group->window()->setContentSize({1000, 700});
    EXPECT_EQ(group->webPage()->frame().size.width, 1000);
    EXPECT_EQ(group->webPage()->frame().size.height, 700);
}

TEST_F(CallWindowsTest, TheConferenceIdGoesIntoTheAddressAndAHiddenWindowKeepsItsPage) {
    auto invite = webWindow(Window::webInviteWindow);
    invite->showWindow();
    drain();
    invite->setConfID("C42");
    invite->loadWebPage(WebTypes::invite);
    drain();
    pf::web::PageDriver page(invite->webPage()->webPage());
    ASSERT_NE(page.pendingNavigation(), nullptr);
    const std::string address = "https://meet.example.test/webapp/#/sc?token=T&confId=C42&lang=en";
    EXPECT_EQ(page.pendingNavigation()->request.url, address);
    ASSERT_TRUE(page.respond().ok());
    ASSERT_TRUE(page.finish("Invite").ok());

    // Closed with its close button and shown again: the same window with the same page.
    invite->window()->performClose();
    drain();
    EXPECT_FALSE(invite->window()->isVisible());
    EXPECT_EQ(webWindow(Window::webInviteWindow), invite);
    invite->showWindow();
    drain();
    EXPECT_TRUE(invite->window()->isVisible());
    EXPECT_EQ(invite->webPage()->webPage()->url(), address);
    EXPECT_EQ(page.pendingNavigation(), nullptr); // nothing was loaded again
    EXPECT_TRUE(invite->webPage()->loadFailView()->isHidden());
}

TEST_F(CallWindowsTest, APageLoadedWhileItsWindowIsHiddenIsSetUpForItsLoad) {
    auto control = webWindow(Window::webConfControlWindow);
    control->setConfID("C42");
    control->loadWebPage(WebTypes::confControl);
    drain();
    EXPECT_FALSE(control->window()->isVisible());
    auto webView = control->webPage()->webPage();
    EXPECT_EQ(webView->navigationDelegate(), control->webPage());
    EXPECT_TRUE(webView->configuration().userContentController->hasHandler("callbackObj"));
    EXPECT_FALSE(control->webPage()->loadFailView()->isHidden()); // the loading look
    EXPECT_FALSE(control->webPage()->gift()->isHidden());
}

TEST_F(CallWindowsTest, TheConsoleReachesTheGroupingPage) {
    pf::web::registerConsoleCommands();
    auto group = webWindow(Window::webGroupWindow);
    group->showWindow();
    drain();
    group->loadWebPage(WebTypes::grouping);
    drain();
    std::istringstream in("page webPage finish Veltrano\nwindows\n");
    std::ostringstream out;
    EXPECT_EQ(pf::ui::Console(in, out, pf::ui::Console::Mode::script).run(), 0) << out.str();
    EXPECT_EQ(group->window()->title(), "Grouping");
    EXPECT_NE(out.str().find("1. \"Grouping\" key main"), std::string::npos) << out.str();
}

// The start-up routine with the call area registered.
class CallStartupTest : public coretest::StartupTest {
protected:
    void SetUp() override {
        StartupTest::SetUp();
        registerWidgetsArea();
        registerCallArea();
    }
};

TEST_F(CallStartupTest, LeavesTheInvitationGroupingAndConferenceControlWindowsMadeAndHidden) {
    startUp();
    for (Window which : {Window::webInviteWindow, Window::webGroupWindow, Window::webConfControlWindow}) {
        SCOPED_TRACE(windowCenter::name(which));
        ASSERT_TRUE(windowCenter::shared().isCreated(which));
        auto controller = windowCenter::shared().getAs<WebWindow>(which);
        ASSERT_TRUE(controller.ok());
        ASSERT_TRUE(controller.value()->isWindowLoaded());
        EXPECT_FALSE(controller.value()->window()->isVisible());
    }
    EXPECT_FALSE(windowCenter::shared().isCreated(Window::webVoteWindow)); // made when first asked for
    EXPECT_FALSE(windowCenter::shared().isCreated(Window::videoHomeWindow));
}

} // namespace
