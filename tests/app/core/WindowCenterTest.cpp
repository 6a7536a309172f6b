// The window registry: controllers made once by registered factories, shown and hidden but
// never released; absent windows answer errors; the update window gets the newer flag.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "CoreFixture.h"
#include "app/core/windowCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/ui/Window.h"

namespace {

using coretest::CoreTest;
using W = windowCenter::Window;

// Drives the shared window registry with stub controllers and checks what it makes, shows, returns
// and refuses. The fixture clears the registry around each test and registers factories for seven
// windows; each factory raises a per-window count in made, so a test can tell a newly made
// controller from one handed back. The stub supplies a plain window and records what
// setDataForClass receives, which the update-window test reads back. Tests that need windows to be
// absent clear the registry again, because that also drops the fixture's factories.
class TestWindowController : public pf::ui::WindowController, public CheckVersionData {
public:
    // Appends instead of overwriting, so back() is the latest call and equal indexes in both
    // vectors belong to the same call.
    void setDataForClass(bool isNewer, const std::optional<pf::Dictionary>& reply) override {
        newer.push_back(isNewer);
        replies.push_back(reply);
    }
    std::vector<bool> newer;
    std::vector<std::optional<pf::Dictionary>> replies;
    // Marks one particular object: text written here is still readable later only if the registry
    // hands back the same controller.
    std::string state;

protected:
    std::shared_ptr<pf::ui::Window> makeWindow() override { return pf::ui::Window::create(); }
};

class WindowCenterTest : public CoreTest {
protected:
    // The reset must come before the registrations: registerFactory refuses a window whose
    // controller is already made, so a leftover from an earlier test would fail the assertion.
    void SetUp() override {
        CoreTest::SetUp();
        center().resetForTesting();
        for (W w : {W::homeWindow, W::feedBackWin, W::checkVersionWin, W::webInviteWindow, W::webGroupWindow,
                    W::webConfControlWindow, W::webVoteWindow}) {
            // The factory keeps a pointer to the fixture and writes to made, so it must not run
            // after the fixture is gone. The loop variable w is captured by value, giving each
            // factory its own window.
            ASSERT_TRUE(center().registerFactory(w, [this, w] {
                ++made[w];
                return std::make_shared<TestWindowController>();
            }));
        }
        // Records the controller last reported as the main one; it stays null until the registry
        // calls the handler.
        center().setMainWindowControllerHandler([this](windowCenter::Controller c) { mainController = c; });
    }
    // Drops the factories while the fixture they point to still exists.
    void TearDown() override {
        center().resetForTesting();
        CoreTest::TearDown();
    }
    static windowCenter& center() { return windowCenter::shared(); }
    // Makes the controller if there is none yet, so a call can raise made. The window must have a
    // factory that gives a TestWindowController.
    std::shared_ptr<TestWindowController> controller(W w) { return center().getAs<TestWindowController>(w).value(); }

    // Reading a window that was not made yet through operator[] inserts and returns 0, which is
    // why comparing with 0 works.
    std::map<W, int> made;
    windowCenter::Controller mainController;
};

TEST_F(WindowCenterTest, EachControllerIsMadeOnceAndKeptWhileHidden) {
    EXPECT_FALSE(center().isCreated(W::homeWindow));
    auto home = controller(W::homeWindow);
    home->state = "typed text";
    EXPECT_FALSE(home->window()->isVisible()); // making a controller shows nothing

    // The second argument chooses hiding: (true, false) shows the window and (true, true) hides
    // it.
    ASSERT_TRUE(center().opHomeWin(true, false));
    EXPECT_TRUE(home->window()->isVisible());
    ASSERT_TRUE(center().opHomeWin(true, true));
    EXPECT_FALSE(home->window()->isVisible());
    // The same pointer, the kept text and a count of 1 together show that hiding did not lead to a
    // second controller.
    EXPECT_EQ(controller(W::homeWindow), home);
    EXPECT_EQ(controller(W::homeWindow)->state, "typed text");
    EXPECT_EQ(made[W::homeWindow], 1);
    // Once made, a controller is never replaced.
    EXPECT_FALSE(center().registerFactory(W::homeWindow, [] { return std::make_shared<TestWindowController>(); }));

    // A set drops duplicates, so two web windows sharing one controller would give a size below 4.
    std::set<std::shared_ptr<TestWindowController>> pages;
    for (W w : {W::webInviteWindow, W::webGroupWindow, W::webConfControlWindow, W::webVoteWindow}) pages.insert(controller(w));
    EXPECT_EQ(pages.size(), 4u);
}

TEST_F(WindowCenterTest, HomeWindowShowAndHideRules) {
    auto home = controller(W::homeWindow);
    ASSERT_TRUE(center().opHomeWin(true, true)); // hidden wins; the main controller is left alone
    EXPECT_FALSE(home->window()->isVisible());
    EXPECT_EQ(mainController, nullptr);

    // With false as the first argument the window is shown but does not become key, and its
    // controller is still reported as the main one.
    ASSERT_TRUE(center().opHomeWin(false, false));
    EXPECT_TRUE(home->window()->isVisible());
    EXPECT_FALSE(home->window()->isKeyWindow());
    EXPECT_EQ(mainController, home);

    // The feedback window takes key status, yet the recorded main controller stays the home one.
    ASSERT_TRUE(center().opFeedBackWin(true, false));
    EXPECT_TRUE(controller(W::feedBackWin)->window()->isKeyWindow());
    EXPECT_EQ(mainController, home);
}

TEST_F(WindowCenterTest, OrderingOutIfCreatedNeverMakesAWindow) {
    center().orderOutIfCreated(W::homeWindow);
    EXPECT_FALSE(center().isCreated(W::homeWindow));
    EXPECT_EQ(made[W::homeWindow], 0);
    center().orderOutIfCreated(W::videoHomeWindow); // no factory: nothing to do, no error

    // The same call on a window that now exists does hide it, and the count stays at 1.
    ASSERT_TRUE(center().opHomeWin(true, false));
    center().orderOutIfCreated(W::homeWindow);
    EXPECT_FALSE(controller(W::homeWindow)->window()->isVisible());
    EXPECT_EQ(made[W::homeWindow], 1);
}

TEST_F(WindowCenterTest, AbsentWindowsAreErrors) {
    // The fixture registers no factory for this window, so get returns an error whose message
    // names it.
    auto absent = center().get(W::videoHomeWindow);
    ASSERT_FALSE(absent);
    EXPECT_NE(absent.error().message.find("videoHomeWindow"), std::string::npos);
    // A failed get leaves no entry behind that would count as created.
    EXPECT_FALSE(center().isCreated(W::videoHomeWindow));
    EXPECT_FALSE(center().getAs<pf::ui::WindowController>(W::signalWindow));

    // After the reset even the windows registered in SetUp have no factory, so the show calls
    // report errors too.
    center().resetForTesting();
    EXPECT_FALSE(center().opHomeWin(true, false));
    EXPECT_FALSE(center().opCheckVersionWin(std::nullopt));

    // Registering a factory that returns null succeeds; the failure appears at get, which gives an
    // error and not a null controller.
    ASSERT_TRUE(center().registerFactory(W::headWindow, [] { return windowCenter::Controller(); }));
    EXPECT_FALSE(center().get(W::headWindow));
}

TEST_F(WindowCenterTest, UpdateWindowGetsTheNewerFlag) {
    coretest::TempFolder bundle;
    // The installed version is read from the main bundle's Info.plist, so the file and the bundle
    // path must be in place before the first check.
    ASSERT_TRUE(pf::PropertyList::writeFile(bundle / "Info.plist", pf::Dictionary{{"CFBundleVersion", "2.0.9"}}));
    pf::Bundle::setMainPath(bundle.path());

    struct Case {
        const char* what;
        std::optional<pf::Dictionary> reply;
        bool newer;
    };
    // Measured against 2.0.9: 2.0.8 and an equal version are not newer, 2.1.0 is. An integer
    // VERSION is accepted as well, so 3 counts as newer.
    const Case cases[] = {
        {"no reply", std::nullopt, false},
        {"empty reply", pf::Dictionary{}, false},
        {"no VERSION", pf::Dictionary{{"DOWNLOAD_URL", "http://x/y.pkg"}}, false},
        {"same version", pf::Dictionary{{"VERSION", "2.0.9"}}, false},
        {"older version", pf::Dictionary{{"VERSION", "2.0.8"}}, false},
        {"newer version", pf::Dictionary{{"VERSION", "2.1.0"}}, true},
        {"numeric version", pf::Dictionary{{"VERSION", std::int64_t{3}}}, true},
    };
    auto update = controller(W::checkVersionWin);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Hidden again in each round, so key status afterwards comes from this round's call and
        // not from the previous one.
        update->window()->orderOut();
        ASSERT_TRUE(center().opCheckVersionWin(c.reply));
        EXPECT_TRUE(update->window()->isKeyWindow());
        // Calling back() on an empty vector is undefined, so the test stops here if no flag
        // arrived.
        ASSERT_FALSE(update->newer.empty());
        EXPECT_EQ(update->newer.back(), c.newer);
        // A missing reply must reach the controller as missing, distinct from an empty dictionary.
        EXPECT_EQ(update->replies.back().has_value(), c.reply.has_value());
    }
    EXPECT_EQ(made[W::checkVersionWin], 1);
}

TEST_F(WindowCenterTest, NamedGettersGiveTheirOwnWindowEachTime) {
    using Getter = windowCenter::Get<pf::ui::WindowController> (windowCenter::*)();
    // The getters are held as member pointers, so one loop body can check every named getter
    // against the window it belongs to.
    struct Case {
        const char* name;
        Getter getter;
        W window;
    };
    const Case cases[] = {
        {"getHomeWC", &windowCenter::getHomeWC<>, W::homeWindow},
        {"getChangePasswordWindow", &windowCenter::getChangePasswordWindow<>, W::changePasswordWindow},
        {"getUserInfoWindow", &windowCenter::getUserInfoWindow<>, W::userInfoWindow},
        {"getNeedPasswordWindow", &windowCenter::getNeedPasswordWindow<>, W::needPasswordWindow},
        {"getHeadWindow", &windowCenter::getHeadWindow<>, W::headWindow},
        {"getVideoHomeWindow", &windowCenter::getVideoHomeWindow<>, W::videoHomeWindow},
        {"getLocalWC", &windowCenter::getLocalWC<>, W::localWC},
        {"getVideoWindow", &windowCenter::getVideoWindow<>, W::videoWindow},
        {"getJoinMeetingWindow", &windowCenter::getJoinMeetingWindow<>, W::joinMeetingWindow},
        {"getWebInviteWindow", &windowCenter::getWebInviteWindow<>, W::webInviteWindow},
        {"getWebGroupWindow", &windowCenter::getWebGroupWindow<>, W::webGroupWindow},
        {"getWebConfControlWindow", &windowCenter::getWebConfControlWindow<>, W::webConfControlWindow},
        {"getWebVoteWindow", &windowCenter::getWebVoteWindow<>, W::webVoteWindow},
        {"getSignalWindow", &windowCenter::getSignalWindow<>, W::signalWindow},
        {"getShareContentWindow", &windowCenter::getShareContentWindow<>, W::shareContentWindow},
        {"getShareApplicationWindow", &windowCenter::getShareApplicationWindow<>, W::shareApplicationWindow},
        {"getConnectingWindow", &windowCenter::getConnectingWindow<>, W::connectingWindow},
        {"getP2pConnectingWindow", &windowCenter::getP2pConnectingWindow<>, W::p2pConnectingWindow},
        {"getIndicationWindow", &windowCenter::getIndicationWindow<>, W::indicationWindow},
        {"getAnonymousJoinWindow", &windowCenter::getAnonymousJoinWindow<>, W::anonymousJoinWindow},
        {"getShareContentManagerWindow", &windowCenter::getShareContentManagerWindow<>,
         W::shareContentManagerWindow},
        {"getCallendPromptWindow", &windowCenter::getCallendPromptWindow<>, W::callendPromptWindow},
        {"getFeedBackWin", &windowCenter::getFeedBackWin<>, W::feedBackWin},
    };
    // Removes the fixture's factories; otherwise the check for absence would fail for windows such
    // as homeWindow.
    center().resetForTesting();
    std::set<windowCenter::Controller> seen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE((center().*c.getter)()); // absent until its area registers it
        ASSERT_TRUE(center().registerFactory(c.window, [this, w = c.window] {
            ++made[w];
            return std::make_shared<TestWindowController>();
        }));
        // The first call makes the controller. The second call and a get by enum value must return
        // the same pointer, which ties the getter to its window.
        auto first = (center().*c.getter)();
        ASSERT_TRUE(first);
        EXPECT_EQ((center().*c.getter)().value(), first.value());
        EXPECT_EQ(center().get(c.window).value(), first.value());
        // isWindowLoaded is tested first, so window() is called only when a window already exists.
        EXPECT_FALSE(first.value()->isWindowLoaded() && first.value()->window()->isVisible());
        EXPECT_EQ(made[c.window], 1);
        seen.insert(first.value());
    }
    EXPECT_EQ(seen.size(), std::size(cases)); // one controller per window
    // The caller's own class, or an error when the window is of another class.
    EXPECT_EQ(center().getHomeWC<TestWindowController>().value(), center().getHomeWC().value());
    // The home controller is a TestWindowController, so asking for this unrelated class must give
    // an error.
    class OtherController : public pf::ui::WindowController {};
    EXPECT_FALSE(center().getHomeWC<OtherController>());
}

TEST_F(WindowCenterTest, ContentControllersComeWithTheirWindowUnshown) {
    center().resetForTesting();
    auto content = pf::ui::ViewController::create();
    int madeVideo = 0;
    // The factory refers to locals of this test, so it may run only before the test body ends.
    ASSERT_TRUE(center().registerFactory(W::videoHomeWindow, [&] {
        ++madeVideo;
        auto controller = std::make_shared<TestWindowController>();
        controller->setContentViewController(content);
        return controller;
    }));
    ASSERT_TRUE(
        center().registerFactory(W::homeWindow, [] { return std::make_shared<TestWindowController>(); }));
    // Returns the content controller and not the window's controller; asking for it is enough to
    // run the factory, and the second call reuses the result.
    auto video = center().getVideoViewWindow();
    ASSERT_TRUE(video);
    EXPECT_EQ(video.value(), content);
    EXPECT_EQ(center().getVideoViewWindow().value(), content);
    EXPECT_EQ(madeVideo, 1);
    EXPECT_FALSE(center().getVideoHomeWindow().value()->window()->isVisible());
    auto home = center().getHomeVC(); // a home window without its content is an error, not a crash
    ASSERT_FALSE(home);
    EXPECT_NE(home.error().message.find("homeWindow"), std::string::npos);
}

TEST_F(WindowCenterTest, SettingsWindowIsMadeOnceUnlessReplaced) {
    int madeSettings = 0;
    ASSERT_TRUE(center().registerFactory(W::settingWindow, [&] {
        ++madeSettings;
        return std::make_shared<TestWindowController>();
    }));
    auto first = center().settingWindow();
    ASSERT_TRUE(first);
    EXPECT_EQ(center().settingWindow().value(), first.value());
    EXPECT_EQ(madeSettings, 1);

    auto replacement = std::make_shared<TestWindowController>();
    // Puts a controller in place without the factory, so the count stays at 1.
    center().setSettingWindow(replacement);
    EXPECT_EQ(center().settingWindow().value(), replacement);
    EXPECT_EQ(madeSettings, 1);

    center().setSettingWindow(nullptr); // emptied: the next read makes a new one
    auto remade = center().settingWindow();
    ASSERT_TRUE(remade);
    // The local variable still owns the replacement, so its address cannot be reused and different
    // pointers mean different objects.
    EXPECT_NE(remade.value(), replacement);
    // The factory outlives the emptied slot: it runs a second time without being registered again.
    EXPECT_EQ(madeSettings, 2);
}

} // namespace
