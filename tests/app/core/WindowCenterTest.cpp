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

class TestWindowController : public pf::ui::WindowController, public CheckVersionData {
public:
    void setDataForClass(bool isNewer, const std::optional<pf::Dictionary>& reply) override {
        newer.push_back(isNewer);
        replies.push_back(reply);
    }
    std::vector<bool> newer;
    std::vector<std::optional<pf::Dictionary>> replies;
    std::string state;

protected:
    std::shared_ptr<pf::ui::Window> makeWindow() override { return pf::ui::Window::create(); }
};

class WindowCenterTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        center().resetForTesting();
        for (W w : {W::homeWindow, W::feedBackWin, W::checkVersionWin, W::webInviteWindow, W::webGroupWindow,
                    W::webConfControlWindow, W::webVoteWindow}) {
            ASSERT_TRUE(center().registerFactory(w, [this, w] {
                ++made[w];
                return std::make_shared<TestWindowController>();
            }));
        }
        center().setMainWindowControllerHandler([this](windowCenter::Controller c) { mainController = c; });
    }
    void TearDown() override {
        center().resetForTesting();
        CoreTest::TearDown();
    }
    static windowCenter& center() { return windowCenter::shared(); }
    std::shared_ptr<TestWindowController> controller(W w) { return center().getAs<TestWindowController>(w).value(); }

    std::map<W, int> made;
    windowCenter::Controller mainController;
};

TEST_F(WindowCenterTest, EachControllerIsMadeOnceAndKeptWhileHidden) {
    EXPECT_FALSE(center().isCreated(W::homeWindow));
    auto home = controller(W::homeWindow);
    home->state = "typed text";
    EXPECT_FALSE(home->window()->isVisible()); // making a controller shows nothing

    ASSERT_TRUE(center().opHomeWin(true, false));
    EXPECT_TRUE(home->window()->isVisible());
    ASSERT_TRUE(center().opHomeWin(true, true));
    EXPECT_FALSE(home->window()->isVisible());
    EXPECT_EQ(controller(W::homeWindow), home);
    EXPECT_EQ(controller(W::homeWindow)->state, "typed text");
    EXPECT_EQ(made[W::homeWindow], 1);
    // Once made, a controller is never replaced.
    EXPECT_FALSE(center().registerFactory(W::homeWindow, [] { return std::make_shared<TestWindowController>(); }));

    std::set<std::shared_ptr<TestWindowController>> pages;
    for (W w : {W::webInviteWindow, W::webGroupWindow, W::webConfControlWindow, W::webVoteWindow}) pages.insert(controller(w));
    EXPECT_EQ(pages.size(), 4u);
}

TEST_F(WindowCenterTest, HomeWindowShowAndHideRules) {
    auto home = controller(W::homeWindow);
    ASSERT_TRUE(center().opHomeWin(true, true)); // hidden wins; the main controller is left alone
    EXPECT_FALSE(home->window()->isVisible());
    EXPECT_EQ(mainController, nullptr);

    ASSERT_TRUE(center().opHomeWin(false, false));
    EXPECT_TRUE(home->window()->isVisible());
    EXPECT_FALSE(home->window()->isKeyWindow());
    EXPECT_EQ(mainController, home);

    ASSERT_TRUE(center().opFeedBackWin(true, false));
    EXPECT_TRUE(controller(W::feedBackWin)->window()->isKeyWindow());
    EXPECT_EQ(mainController, home);
}

TEST_F(WindowCenterTest, AbsentWindowsAreErrors) {
    auto absent = center().get(W::videoHomeWindow);
    ASSERT_FALSE(absent);
    EXPECT_NE(absent.error().message.find("videoHomeWindow"), std::string::npos);
    EXPECT_FALSE(center().isCreated(W::videoHomeWindow));
    EXPECT_FALSE(center().getAs<pf::ui::WindowController>(W::signalWindow));

    center().resetForTesting();
    EXPECT_FALSE(center().opHomeWin(true, false));
    EXPECT_FALSE(center().opCheckVersionWin(std::nullopt));

    ASSERT_TRUE(center().registerFactory(W::headWindow, [] { return windowCenter::Controller(); }));
    EXPECT_FALSE(center().get(W::headWindow));
}

TEST_F(WindowCenterTest, UpdateWindowGetsTheNewerFlag) {
    coretest::TempFolder bundle;
    ASSERT_TRUE(pf::PropertyList::writeFile(bundle / "Info.plist", pf::Dictionary{{"CFBundleVersion", "2.0.9"}}));
    pf::Bundle::setMainPath(bundle.path());

    struct Case {
        const char* what;
        std::optional<pf::Dictionary> reply;
        bool newer;
    };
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
        update->window()->orderOut();
        ASSERT_TRUE(center().opCheckVersionWin(c.reply));
        EXPECT_TRUE(update->window()->isKeyWindow());
        ASSERT_FALSE(update->newer.empty());
        EXPECT_EQ(update->newer.back(), c.newer);
        EXPECT_EQ(update->replies.back().has_value(), c.reply.has_value());
    }
    EXPECT_EQ(made[W::checkVersionWin], 1);
}

} // namespace
