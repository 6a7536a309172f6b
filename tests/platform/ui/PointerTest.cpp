// The pointer and clicks across windows: a click at a point reaches the front-most window there
// that takes the mouse (a click on a control another window covers is refused, naming it),
// tracking-area owners hear entry, exit and moves as the pointer crosses windows, drags send
// their mouse events, and a non-activating panel takes clicks without becoming key.
#include <memory>
#include <string>
#include <vector>

#include "Fixture.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Panel.h"
#include "platform/ui/TrackingArea.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

using namespace pf::ui;
namespace automation = pf::ui::automation;

namespace {

std::string windowOf(const Event& e) {
    auto w = e.window.lock();
    return w ? w->title() : "?";
}

// A tracking area's owner that is no view, as a view controller would be.
class PointerLog : public Responder {
public:
    static std::shared_ptr<PointerLog> create() { return std::shared_ptr<PointerLog>(new PointerLog()); }
    void mouseEntered(const Event& e) override { events.push_back("entered@" + windowOf(e)); }
    void mouseExited(const Event& e) override { events.push_back("exited@" + windowOf(e)); }
    void mouseMoved(const Event& e) override { events.push_back("moved@" + windowOf(e)); }
    std::vector<std::string> events;

private:
    PointerLog() = default;
};

// A view that logs the mouse events it gets, in its own coordinates.
class Pad : public View {
public:
    static std::shared_ptr<Pad> create(Rect frame, std::vector<std::string>* log) {
        auto p = std::shared_ptr<Pad>(new Pad(frame));
        p->m_log = log;
        return p;
    }
    void mouseEntered(const Event&) override { m_log->push_back("pad.entered"); }
    void mouseExited(const Event&) override { m_log->push_back("pad.exited"); }
    void mouseDown(const Event& e) override { note("down", e); }
    void mouseDragged(const Event& e) override { note("dragged", e); }
    void mouseUp(const Event& e) override { note("up", e); }

private:
    explicit Pad(Rect frame) : View(frame) {}
    void note(const char* what, const Event& e) {
        Point p = convertPointFromWindow(e.locationInWindow);
        m_log->push_back(std::string(what) + " " + formatNumber(p.x) + "," + formatNumber(p.y));
    }
    std::vector<std::string>* m_log = nullptr;
};

// Two windows whose corners overlap on screen: Back (100-400, 100-300) and Front (250-550,
// 150-350), Front ordered in front and key.
class PointerTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        back->setTitle("Back");
        front->setTitle("Front");
        backButton->setIdentifier("backButton");
        frontButton->setIdentifier("frontButton");
        back->contentView()->addSubview(backButton);
        front->contentView()->addSubview(frontButton);
        backButton->onClick = [this] { ++backClicks; };
        frontButton->onClick = [this] { ++frontClicks; };
        back->makeKeyAndOrderFront();
        front->makeKeyAndOrderFront();
    }
    std::shared_ptr<Window> back = Window::create({100, 100, 300, 200});
    std::shared_ptr<Window> front = Window::create({250, 150, 300, 200});
    std::shared_ptr<Button> backButton =
        Button::create({160, 60, 120, 40}, "Back");                                 // screen 260-380, 160-200
    std::shared_ptr<Button> frontButton = Button::create({0, 0, 150, 60}, "Front"); // screen 250-400, 150-210
    int backClicks = 0;
    int frontClicks = 0;
};

TEST_F(PointerTest, ClickReachesTheFrontWindowUnlessItIgnoresTheMouse) {
    // A click meant for a button under another window is refused, naming that window: the
    // click would land there instead.
    auto covered = automation::click("backButton");
    ASSERT_FALSE(covered.ok());
    EXPECT_EQ(covered.error().message, "Button \"backButton\" is covered by window \"Front\"; move it aside: "
                                       "move \"Front\" X,Y");
    EXPECT_EQ(frontClicks + backClicks, 0);
    ASSERT_TRUE(automation::clickAt({320, 180}).ok());
    EXPECT_EQ(frontClicks, 1) << "a click at that point lands in the covering window";
    EXPECT_EQ(backClicks, 0);
    EXPECT_TRUE(front->isKeyWindow());

    front->setIgnoresMouseEvents(true);
    ASSERT_TRUE(automation::click("backButton").ok());
    EXPECT_EQ(backClicks, 1);
    EXPECT_TRUE(back->isKeyWindow()) << "the clicked window comes forward and becomes key";
    EXPECT_EQ(automation::windows().front(), back);

    auto nowhere = automation::clickAt({1000, 800});
    ASSERT_FALSE(nowhere.ok());
    EXPECT_EQ(nowhere.error().message, "no window on screen takes a click at (1000, 800)");
}

// A transparent panel laid over both windows, as a sharing frame is laid over a display: its
// empty parts let clicks and the pointer through to the windows below; its drawn frame, its bar
// and the bar's button take them; a background that shows, however faint, takes every click.
TEST_F(PointerTest, ClickAndPointerPassThroughTheEmptyPartsOfATransparentWindow) {
    front->orderOut();
    back->makeKeyWindow();
    front->makeKeyAndOrderFront();
    front->setFrameOrigin({600, 400}); // beside Back now: 600-900, 400-600
    auto overlay = Panel::create({0, 0, 1000, 800}, styleNonactivatingPanel);
    overlay->setOpaque(false);
    overlay->setBackgroundColor(Color::clear());
    overlay->contentView()->ensureLayer().setBorderWidth(3);
    overlay->contentView()->ensureLayer().setBorderColor(Color::rgb(0.26, 0.5, 1));
    auto bar = View::create({300, 700, 400, 60});
    bar->ensureLayer().setBackgroundColor(Color::white(0.15, 0.9));
    auto stop = Button::create({300, 10, 80, 40}, "Stop");
    stop->setIdentifier("stop");
    int stops = 0;
    stop->onClick = [&] { ++stops; };
    bar->addSubview(stop);
    overlay->contentView()->addSubview(bar);
    auto blank = View::create({0, 0, 1000, 600}); // a plain container that draws nothing
    overlay->contentView()->addSubview(blank);
    blank->addSubview(View::create({600, 100, 50, 50})); // nor does its child
    overlay->setLevel(24); // above every ordinary window, as a sharing frame is
    overlay->orderFront();

    struct Case {
        Point at;          // on screen
        const char* taker; // the window the click lands in, "" for none
    };
    const Case cases[] = {
        {{320, 180}, "Back"},   // the back window's button, under the overlay's empty middle
        {{700, 500}, "Front"},  // the front window, under the empty middle
        {{620, 120}, ""},       // the empty child of the empty container, over no window
        {{1, 400}, "overlay"},  // the drawn frame along the edge
        {{998, 400}, "overlay"},
        {{350, 710}, "overlay"}, // the bar's background
        {{640, 730}, "overlay"}, // the bar's button
    };
    overlay->setTitle("overlay");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.at.x) + "," + std::to_string(c.at.y));
        auto taker = Application::shared().windowTakingClickAt(c.at);
        EXPECT_EQ(taker ? taker->title() : std::string(), c.taker);
        Application::shared().movePointer(c.at);
        auto pointed = Application::shared().windowUnderPointer();
        EXPECT_EQ(pointed ? pointed->title() : std::string(), c.taker)
            << "the pointer lands where a click does";
    }
    // A button that follows the pointer, as a state-coloured button does before it takes a
    // click, sees it enter through the overlay's empty middle.
    auto follower = PointerLog::create();
    backButton->addTrackingArea(TrackingArea::create(
        backButton->bounds(), trackingMouseEnteredAndExited | trackingActiveAlways, follower));
    ASSERT_TRUE(automation::hover("backButton").ok());
    EXPECT_EQ(follower->events, std::vector<std::string>{"entered@Back"});

    ASSERT_TRUE(automation::click("backButton").ok());
    EXPECT_EQ(backClicks, 1) << "the click went through the overlay";
    EXPECT_TRUE(back->isKeyWindow());
    ASSERT_TRUE(automation::click("stop").ok());
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(back->isKeyWindow()) << "the non-activating overlay left the key window alone";
    ASSERT_TRUE(automation::clickAt({700, 500}).ok());
    EXPECT_TRUE(front->isKeyWindow());

    // A faint background makes the whole overlay take clicks, as an open menu's catcher does.
    overlay->setBackgroundColor(Color::white(1, 0.01));
    auto refused = automation::click("backButton");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message, "Button \"backButton\" is covered by window \"overlay\"");
    EXPECT_EQ(backClicks, 1);
    overlay->setBackgroundColor(Color::clear());
    overlay->setOpaque(true);
    EXPECT_FALSE(automation::click("backButton").ok()) << "an opaque window takes every click";
    EXPECT_EQ(backClicks, 1);
}

TEST_F(PointerTest, TrackingAreaOwnersHearEntryExitAndMovesAcrossWindows) {
    auto owner = PointerLog::create();
    auto spot = View::create({20, 20, 100, 100}); // in Back only
    spot->setIdentifier("spot");
    spot->addTrackingArea(TrackingArea::create(
        {0, 0, 100, 100}, trackingMouseEnteredAndExited | trackingMouseMoved | trackingActiveAlways, owner));
    back->contentView()->addSubview(spot);
    std::vector<std::string> log;
    auto pad = Pad::create({200, 100, 80, 80}, &log); // in Front only
    pad->setIdentifier("pad");
    pad->addTrackingArea(
        TrackingArea::create(pad->bounds(), trackingMouseEnteredAndExited | trackingActiveInKeyWindow));
    front->contentView()->addSubview(pad);

    ASSERT_TRUE(automation::hover("spot").ok());
    ASSERT_TRUE(automation::hover("pad").ok());
    ASSERT_TRUE(automation::hover("spot").ok());
    EXPECT_EQ(owner->events, (std::vector<std::string>{"entered@Back", "moved@Back", "exited@Back",
                                                       "entered@Back", "moved@Back"}));
    EXPECT_EQ(log, (std::vector<std::string>{"pad.entered", "pad.exited"}));
    EXPECT_EQ(Application::shared().windowUnderPointer(), back);

    back->makeKeyWindow(); // the pad's area works only while its window is key
    ASSERT_TRUE(automation::hover("pad").ok());
    EXPECT_EQ(log.size(), 2u);
    EXPECT_EQ(owner->events.back(), "exited@Back");

    owner.reset(); // the area holds its owner weakly: nobody left to tell
    ASSERT_TRUE(automation::hover("spot").ok());
    auto none = View::create();
    none->setIdentifier("none");
    back->contentView()->addSubview(none);
    auto refused = automation::hover("none");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message, "View \"none\" shows nothing to point at (its frame is 0 x 0)");
}

TEST_F(PointerTest, DragPressesMovesAndReleasesWhileThePointerFollows) {
    std::vector<std::string> log;
    auto pad = Pad::create({200, 100, 80, 80}, &log);
    pad->setIdentifier("pad");
    front->contentView()->addSubview(pad);
    ASSERT_TRUE(automation::drag("pad", Point{10, 10}, Point{50, 20}).ok());
    EXPECT_EQ(log, (std::vector<std::string>{"down 10,10", "dragged 50,20", "up 50,20"}));
    EXPECT_EQ(Application::shared().pointerLocation(), (Point{500, 270}));
}

TEST_F(PointerTest, NonActivatingPanelTakesAClickWithoutBecomingKeyOrMain) {
    auto panel = Panel::create({800, 100, 200, 100}, styleTitled | styleNonactivatingPanel);
    auto tool = Button::create({10, 10, 80, 30}, "Tool");
    tool->setIdentifier("tool");
    int tools = 0;
    tool->onClick = [&] { ++tools; };
    panel->contentView()->addSubview(tool);
    panel->orderFront();
    ASSERT_TRUE(automation::click("tool").ok());
    EXPECT_EQ(tools, 1);
    EXPECT_FALSE(panel->isKeyWindow());
    EXPECT_TRUE(front->isKeyWindow());
    EXPECT_TRUE(front->isMainWindow());
}

} // namespace
