// Views: the deferred draw pass, pointer entry and exit through tracking areas, the responder
// chain with view controllers in it, hit testing, key equivalents, and the main-thread check.
#include <string>
#include <thread>
#include <vector>

#include "Fixture.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

using namespace pf::ui;

namespace {

// Records what happens to it, as the application's own views do in their overrides.
class Probe : public View {
public:
    // The constructor is private, so a probe can only be made here and is held by a shared_ptr
    // from the start. The log is borrowed: m_log stays null until this line fills it, and the
    // overrides write through it unchecked, so a caller must pass a real vector.
    static std::shared_ptr<Probe> create(Rect frame, std::vector<std::string>* log, std::string name) {
        auto p = std::shared_ptr<Probe>(new Probe(frame));
        p->m_log = log;
        p->m_name = std::move(name);
        return p;
    }
    void draw(Rect) override { m_log->push_back(m_name + ".draw"); }
    void mouseEntered(const Event&) override { m_log->push_back(m_name + ".entered"); }
    void mouseExited(const Event&) override { m_log->push_back(m_name + ".exited"); }
    // Unlike the enter and exit overrides, this one hands the event to the base class after
    // logging it. Without that call the event would end at the leaf and never reach a view
    // controller above it.
    void mouseUp(const Event& e) override {
        m_log->push_back(m_name + ".up");
        View::mouseUp(e); // on up the chain
    }
    // Old areas go before the new one is added, so repeated calls leave one area instead of piling
    // up and reporting each crossing several times. The area is cut from bounds() as they are now,
    // which is why a resize has to come through here again.
    void updateTrackingAreas() override {
        for (auto& a : trackingAreas()) removeTrackingArea(a);
        addTrackingArea(TrackingArea::create(bounds(), trackingMouseEnteredAndExited | trackingActiveAlways));
        m_log->push_back(m_name + ".tracking");
    }

private:
    explicit Probe(Rect frame) : View(frame) {}
    std::vector<std::string>* m_log = nullptr;
    std::string m_name;
};

// Ends the responder chain in these tests: mouseUp is logged and not passed on, and performAction
// answers true for whatever action name it gets, so nothing travels beyond the controller.
class Catcher : public ViewController {
public:
    static std::shared_ptr<Catcher> create(std::vector<std::string>* log) {
        auto c = std::shared_ptr<Catcher>(new Catcher());
        c->m_log = log;
        return c;
    }
    void mouseUp(const Event&) override { m_log->push_back("controller.up"); }
    bool performAction(const std::string& action, Responder*) override {
        m_log->push_back("controller." + action);
        return true;
    }

private:
    Catcher() = default;
    std::vector<std::string>* m_log = nullptr;
};

// Each test gets its own 300 by 200 window, not yet ordered front, and one log that its probes
// share, so the log shows the order of calls across views and not just within one.
class ViewTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = Window::create({0, 0, 300, 200});
    }
    std::shared_ptr<Window> window;
    std::vector<std::string> log;
};

TEST_F(ViewTest, DrawsOnTheTurnAfterTheWindowShowsAndAfterEachMark) {
    auto outer = Probe::create({0, 0, 200, 100}, &log, "outer");
    auto inner = Probe::create({10, 10, 50, 50}, &log, "inner");
    outer->addSubview(inner);
    window->contentView()->addSubview(outer);
    drain();
    // Tracking areas are set up even while the window is off screen, the subview before its
    // parent. Drawing runs the other way, parent first, as the next check shows.
    EXPECT_EQ(log, (std::vector<std::string>{"inner.tracking", "outer.tracking"})) << "nothing drawn off screen";
    log.clear();
    window->orderFront();
    // Ordering the window front draws nothing by itself; the draws wait for the drain that
    // follows.
    EXPECT_TRUE(log.empty());
    drain();
    EXPECT_EQ(log, (std::vector<std::string>{"outer.draw", "inner.draw"}));
    log.clear();
    inner->setNeedsDisplay();
    inner->setNeedsDisplay(); // marks coalesce into one draw
    drain();
    EXPECT_EQ(log, (std::vector<std::string>{"inner.draw"}));
    log.clear();
    outer->setHidden(true);
    // The mark is made while the parent is hidden, so this drain must not draw inner although
    // inner itself is not hidden. Showing the parent again brings both views back in one pass.
    inner->setNeedsDisplay();
    drain();
    EXPECT_TRUE(log.empty()) << "hidden views are not drawn";
    outer->setHidden(false);
    drain();
    EXPECT_EQ(log, (std::vector<std::string>{"outer.draw", "inner.draw"}));
}

TEST_F(ViewTest, PointerEntersAndLeavesTrackedViewsInNestingOrder) {
    auto outer = Probe::create({0, 0, 200, 100}, &log, "outer");
    auto inner = Probe::create({10, 10, 50, 50}, &log, "inner");
    auto other = Probe::create({210, 0, 50, 50}, &log, "other");
    outer->addSubview(inner);
    window->contentView()->addSubview(outer);
    window->contentView()->addSubview(other);
    window->orderFront();
    drain();
    log.clear();
    window->movePointerTo(inner);
    window->movePointerTo(outer);
    window->movePointerTo(other);
    // Reaching inner from outside enters outer first. Going back to outer leaves inner alone, so
    // the last move has just outer to exit: five entries, with no second outer.entered.
    EXPECT_EQ(log, (std::vector<std::string>{"outer.entered", "inner.entered", "inner.exited", "outer.exited",
                                              "other.entered"}));
    log.clear();
    outer->setFrameSize({180, 90}); // a resize renews the tracking areas
    // Inner keeps its size, so it does not renew its areas and only outer logs. The count of one
    // below holds because Probe removes the old area before adding the new one.
    EXPECT_EQ(log, (std::vector<std::string>{"outer.tracking"}));
    EXPECT_EQ(outer->trackingAreas().size(), 1u);
    // The pointer last went to other, so taking the window away must send that view its exit
    // although the pointer itself has not moved.
    window->orderOut();
    EXPECT_EQ(log.back(), "other.exited");
}

TEST_F(ViewTest, EventsAndActionsTravelUpThroughViewControllers) {
    auto controller = Catcher::create(&log);
    auto leaf = Probe::create({10, 10, 20, 20}, &log, "leaf");
    controller->view()->addSubview(leaf);
    window->setContentViewController(controller);
    window->makeKeyAndOrderFront();
    log.clear();
    // The event is given straight to the leaf, without a pointer position or hit test, so this
    // checks the responder chain alone.
    leaf->mouseUp({});
    EXPECT_EQ(log, (std::vector<std::string>{"leaf.up", "controller.up"}));
    // Probe does not override performAction, so an action that starts at the leaf has to climb to
    // the controller, whose true becomes the result of sendAction.
    EXPECT_TRUE(Application::shared().sendAction("toggleChat:", leaf.get(), nullptr));
    EXPECT_EQ(log.back(), "controller.toggleChat:");
    EXPECT_EQ(leaf->nextResponder(), controller->view());
    EXPECT_EQ(controller->nextResponder(), window);
}

TEST_F(ViewTest, HitTestFindsTheDeepestVisibleViewAndSubviewsReorder) {
    auto a = View::create({0, 0, 100, 100});
    auto b = View::create({50, 50, 100, 100});
    auto c = View::create({10, 10, 20, 20});
    window->contentView()->addSubview(a);
    window->contentView()->addSubview(b);
    b->addSubview(c);
    // Subview frames are in the parent's coordinates: (70,70) is (20,20) inside b, and c covers 10
    // to 30 there. The point (55,55) is (5,5) inside b, which misses c but also lies in a, so
    // stacking order decides.
    EXPECT_EQ(window->contentView()->hitTest({70, 70}), c);
    EXPECT_EQ(window->contentView()->hitTest({55, 55}), b) << "b lies above a";
    // Adding a view that is already a subview moves it within the list. The last entry is the
    // topmost, so a now wins the point it shares with b.
    window->contentView()->addSubview(a, View::Ordering::above, b);
    EXPECT_EQ(window->contentView()->hitTest({55, 55}), a);
    EXPECT_EQ(window->contentView()->subviews().back(), a);
    a->setHidden(true);
    EXPECT_EQ(window->contentView()->hitTest({55, 55}), b);
}

TEST_F(ViewTest, KeyEquivalentsNeedTheirModifiersAndPlainKeysTypeIntoTheFocusedField) {
    auto close = Button::create({}, "Close");
    close->setKeyEquivalent("w");
    close->setKeyEquivalentModifierMask(modifierCommand);
    auto field = TextField::create({});
    window->contentView()->addSubview(close);
    window->contentView()->addSubview(field);
    window->makeKeyAndOrderFront();
    int closes = 0;
    close->onClick = [&] { ++closes; };
    // The field must hold the focus for the plain key to be typed. With the command modifier the
    // same key clicks the button instead and leaves the field's text at a single "w".
    window->makeFirstResponder(field);
    ASSERT_TRUE(pf::ui::automation::pressKey("w").ok());
    EXPECT_EQ(field->stringValue(), "w");
    ASSERT_TRUE(pf::ui::automation::pressKey("w", modifierCommand).ok());
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(field->stringValue(), "w");
}

using ViewDeathTest = ViewTest;

// The threadsafe style runs the test again in a fresh process, which suits a statement that starts
// a thread. The view is made on the main thread, so setHidden is the one call out of place; if it
// did not stop the program, the join would return and the test would fail. The text is matched
// against the error output.
TEST_F(ViewDeathTest, ChangingAViewFromAnotherThreadStopsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto view = View::create();
    EXPECT_DEATH(
        {
            std::thread worker([&] { view->setHidden(true); });
            worker.join();
        },
        "main thread only");
}

} // namespace
