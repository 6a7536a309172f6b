// What the in-call view tells the share control window through its seam: when the user's own
// share starts, the window is placed over the shared screen and then given the conference id,
// the whole-screen flag, the meeting button's title and the hold count; when the share ends, or
// remote content stops it, the window is ordered out with its timer stopped. The window here is
// a fake that records the calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/Parameter.h"
#include "tests/app/video/InCallFixture.h"

namespace {

using incalltest::Window;
using incalltest::Lines;

pf::ui::ScreenConfig screenAt(pf::ui::Rect frame, unsigned displayId) {
    pf::ui::ScreenConfig made;
    made.frame = frame;
    made.displayId = displayId;
    return made;
}

// The fixture registers one recording window with windowCenter under shareContentWindow, so
// whatever the view does to the share control lands in m_control->calls. Each test then feeds the
// view content events through onContent and compares the recorded lines, the window's visibility
// and the BoolClass share flag.
class ShareControlCallsTest : public incalltest::InCallTest {
protected:
    void SetUp() override {
        InCallTest::SetUp();
        m_control = std::make_shared<incalltest::RecordingShareWindow>();
        // The fake starts at 400 by 60, unlike any screen used below, so in the first case a frame
        // equal to the screen's can only come from the view placing it.
        m_control->setWindow(pf::ui::Window::create({0, 0, 400, 60}));
        (void)windowCenter::shared().registerFactory(Window::shareContentWindow, [this] { return m_control; });
        m_view = shownInMeeting();
        giveConferenceNumber(*m_view, "1001");
        m_view->meetingBtn()->setTitle("Meeting control");
        drain();
    }
    void TearDown() override {
        // screenID is static and outlives the test, so it goes back to 0 or the next test would
        // start with a leftover display such as 9.
        Parameter::screenID = 0;
        m_view.reset();
        InCallTest::TearDown();
    }
    // Dir 0 stands for the user's own share and 1 for remote content. The drain lets the view
    // finish before the caller checks anything.
    void content(std::int32_t status, std::int32_t type, std::int32_t dir, bool enabled) {
        m_view->onContent(std::make_shared<KPContentInfo>(KPContentInfo{status, type, dir, enabled, "Ann"}));
        drain();
    }
    bool shareWindowShown() const { return m_control->window()->isVisible(); }

    std::shared_ptr<incalltest::RecordingShareWindow> m_control;
    std::shared_ptr<VideoHomeViewController> m_view;
};

TEST_F(ShareControlCallsTest, OwnShareStartPlacesTheWindowThenGivesItTheShare) {
    const pf::ui::Rect first{0, 0, 1440, 900};
    const pf::ui::Rect second{1440, 0, 1920, 1080};
    struct Case {
        const char* name;
        std::vector<pf::ui::ScreenConfig> screens;
        std::uint32_t sharedDisplay;
        bool wholeScreen;
        const char* waiting; // nullptr: the hold badge is hidden
        const char* expected; // nullptr: the window is neither shown nor told
        pf::ui::Rect frame;
    };
    // The shared number 0 matches no screen, yet with a single screen the window still goes there.
    // With two screens the number decides: 2 picks the second, and 9 fits neither, so nothing
    // happens.
    const Case cases[] = {
        {"one screen, nobody waiting", {screenAt(first, 1)}, 0, true, nullptr,
         "setConfID 1001|screen|Meeting control|0", first},
        {"one screen, three waiting, a window shared", {screenAt(first, 1)}, 0, false, "3",
         "setConfID 1001|window|Meeting control|3", first},
        {"the second of two screens", {screenAt(first, 1), screenAt(second, 2)}, 2, true, nullptr,
         "setConfID 1001|screen|Meeting control|0", second},
        {"no screen with the shared number", {screenAt(first, 1), screenAt(second, 2)}, 9, true, nullptr, nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pf::ui::Screen::configure(c.screens);
        Parameter::screenID = c.sharedDisplay;
        // The cases share one view and one window, so the flag, the visibility and the recorded
        // calls are cleared first. Otherwise the last case would find the window still up from the
        // third.
        BoolClass::setIsShareScreene(false);
        m_control->window()->orderOut();
        m_control->calls.clear();
        m_view->share().setIsShareContent(c.wholeScreen);
        // The third case hides the badge while the title still reads "3" from the second, and
        // expects 0: the count follows the badge, not the leftover text.
        m_view->holdBg()->setHidden(c.waiting == nullptr);
        if (c.waiting) m_view->numberTitle()->setStringValue(c.waiting);

        content(1, 2, 0, true);

        if (!c.expected) {
            EXPECT_EQ(m_control->calls, Lines{});
            EXPECT_FALSE(shareWindowShown());
            EXPECT_FALSE(BoolClass::getIsShareScreene());
            continue;
        }
        EXPECT_EQ(m_control->calls, Lines{c.expected});
        EXPECT_TRUE(shareWindowShown());
        EXPECT_TRUE(m_control->window()->isKeyWindow());
        EXPECT_EQ(m_control->window()->frame(), c.frame);
        EXPECT_TRUE(BoolClass::getIsShareScreene());
    }
}

TEST_F(ShareControlCallsTest, TheEndOfTheOwnShareStopsTheWindowsTimer) {
    struct Case {
        const char* name;
        KPContentInfo info;
    };
    const Case cases[] = {
        {"the own share ended (status 4)", {4, 2, 0, false, {}}},
        {"remote content arrived during the own share", {1, 2, 1, true, "Ann"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each pass needs a running share of its own, because the pass before ended it.
        content(1, 2, 0, true);
        ASSERT_TRUE(shareWindowShown());
        m_control->calls.clear();

        m_view->onContent(std::make_shared<KPContentInfo>(c.info));
        drain();

        EXPECT_EQ(m_control->calls, Lines{"stopTimer"});
        EXPECT_FALSE(shareWindowShown());
        EXPECT_FALSE(BoolClass::getIsShareScreene());
        BoolClass::setIsReceivedContent(false);
    }
}

TEST_F(ShareControlCallsTest, AShareEndBeforeAnyShareMakesNoShareWindow) {
    content(4, 2, 0, false);
    // Ending a share must first ask whether the window exists, as fetching it would build it
    // through the factory.
    EXPECT_FALSE(windowCenter::shared().isCreated(Window::shareContentWindow));
    EXPECT_EQ(m_control->calls, Lines{});
}

} // namespace
