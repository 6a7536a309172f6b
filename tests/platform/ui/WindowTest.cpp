// Windows: front-to-back order by level, key and main windows, close versus hide notices,
// child windows, sheets, the controller kept alive while its window is on screen, and the undo
// manager a window takes from its delegate or keeps itself.
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "Fixture.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/UiNotifications.h"
#include "platform/ui/Panel.h"
#include "platform/ui/UndoManager.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowController.h"
#include "platform/ui/WindowDelegate.h"

using namespace pf::ui;

namespace {

// Drives windows through their public calls and reads the result back at once, without draining
// the run loop between a call and its check. The windows on screen belong to the shared
// Application, so the exact lists expected here need each test to start with none. Small delegates
// and controllers record callbacks or act inside them, which shows both what a window reports and
// what it withstands while it is reporting. The undo test stands apart and works on an UndoManager
// with no window.
class WindowOrderTest : public UiTest {
protected:
    std::shared_ptr<Window> make(const char* title) {
        auto w = Window::create();
        w->setTitle(title);
        return w;
    }
    // Lists the titles of the windows on screen from front to back. A window without a title shows
    // up as an empty string, which the borderless check relies on.
    static std::vector<std::string> order() {
        std::vector<std::string> titles;
        for (auto& w : Application::shared().orderedWindows()) titles.push_back(w->title());
        return titles;
    }
};

TEST_F(WindowOrderTest, FrontOrderFollowsLevelThenRecency) {
    auto a = make("A"), b = make("B"), floating = make("F"), c = make("C");
    floating->setLevel(levelFloating);
    a->orderFront();
    floating->orderFront();
    b->orderFront();
    // B was ordered front after F yet stays below it, because the level is compared before
    // recency.
    EXPECT_EQ(order(), (std::vector<std::string>{"F", "B", "A"}));
    a->orderFront();
    // C was not on screen before: orderBack shows it and puts it behind the others, while A,
    // ordered front again, passes B but not F.
    c->orderBack();
    EXPECT_EQ(order(), (std::vector<std::string>{"F", "A", "B", "C"}));
    b->orderOut();
    EXPECT_EQ(order(), (std::vector<std::string>{"F", "A", "C"}));
    EXPECT_FALSE(b->isVisible());
}

TEST_F(WindowOrderTest, KeyAndMainMoveToTheNextWindowWhenTheKeyWindowLeaves) {
    auto a = make("A"), b = make("B");
    auto panel = Panel::create();
    panel->setTitle("P");
    a->makeKeyAndOrderFront();
    b->makeKeyAndOrderFront();
    EXPECT_TRUE(b->isKeyWindow());
    EXPECT_TRUE(b->isMainWindow());
    EXPECT_FALSE(a->isKeyWindow());

    panel->makeKeyAndOrderFront(); // a panel becomes key, never main
    EXPECT_TRUE(panel->isKeyWindow());
    EXPECT_TRUE(b->isMainWindow());

    // B stayed main while the panel was key, so it gets the key status back when the panel leaves.
    // Closing B then hands both roles to A, the next window that can hold them.
    panel->orderOut();
    EXPECT_TRUE(b->isKeyWindow());
    b->close();
    EXPECT_TRUE(a->isKeyWindow());
    EXPECT_TRUE(a->isMainWindow());

    auto borderless = Window::create({0, 0, 100, 100}, styleBorderless);
    borderless->makeKeyAndOrderFront(); // borderless windows cannot become key
    EXPECT_TRUE(a->isKeyWindow());
    // The borderless window has no title, so the empty string in front proves that it did come on
    // screen and was merely refused the key status.
    EXPECT_EQ(order().front(), "");
}

TEST_F(WindowOrderTest, CloseNotifiesAndHideDoesNot) {
    // One way of taking a window off screen, with the number of will-close notices it must send.
    // All four ways must empty the ordered list, miniaturize included.
    struct Case {
        const char* name;
        void (*act)(Window&);
        int notices;
    };
    const Case cases[] = {
        {"close", [](Window& w) { w.close(); }, 1},
        {"orderOut", [](Window& w) { w.orderOut(); }, 0},
        {"miniaturize", [](Window& w) { w.miniaturize(); }, 0},
        {"performClose", [](Window& w) { w.performClose(); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = make(c.name);
        w->makeKeyAndOrderFront();
        int notices = 0;
        const void* sender = nullptr;
        auto token = pf::NotificationCenter::defaultCenter().addObserver(
            kWindowWillCloseNotification, nullptr, [&](const pf::Notification& n) {
                ++notices;
                sender = n.object;
            });
        c.act(*w);
        EXPECT_EQ(notices, c.notices);
        // The sender is compared only where a notice is due; in the other cases it keeps its
        // initial null.
        if (c.notices) {
            EXPECT_EQ(sender, w.get());
        }
        EXPECT_TRUE(Application::shared().orderedWindows().empty());
    }
}

// Refuses to close as long as allow is false, which this test never changes, and counts the
// will-close calls so that a refused close can be told from a real one.
struct RefusingDelegate : WindowDelegate {
    bool windowShouldClose(Window&) override { return allow; }
    void windowWillClose(Window&) override { ++willClose; }
    bool allow = false;
    int willClose = 0;
};

TEST_F(WindowOrderTest, DelegateCanRefuseAPersonsCloseButNotTheProgramsClose) {
    auto w = make("W");
    auto delegate = std::make_shared<RefusingDelegate>();
    w->setDelegate(delegate);
    w->makeKeyAndOrderFront();
    // performClose asks windowShouldClose first, and a refusal leaves the window visible with no
    // will-close call. The plain close below skips the question but still tells the delegate,
    // once.
    w->performClose();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(delegate->willClose, 0);
    w->close();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(delegate->willClose, 1);
}

// A null given means that the delegate offers no undo manager, and the window then falls back on
// its own.
struct UndoDelegate : WindowDelegate {
    std::shared_ptr<UndoManager> windowWillReturnUndoManager(Window&) override { return given; }
    std::shared_ptr<UndoManager> given;
};

TEST_F(WindowOrderTest, UndoManagerComesFromTheDelegateElseTheWindowKeepsItsOwn) {
    auto w = make("W");
    auto own = w->undoManager();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(w->undoManager(), own) << "made once";

    auto delegate = std::make_shared<UndoDelegate>();
    w->setDelegate(delegate);
    EXPECT_EQ(w->undoManager(), own) << "a delegate that gives none";
    delegate->given = UndoManager::create();
    EXPECT_EQ(w->undoManager(), delegate->given) << "asked each time";
    // This drops the test's reference to the delegate. The window must not keep the delegate
    // alive, or the next call would still return the delegate's manager.
    delegate.reset();
    EXPECT_EQ(w->undoManager(), own) << "the delegate gone";
}

// An edit registers how to take it back; taking it back registers how to do it again.
TEST_F(WindowOrderTest, UndoAndRedoWalkTheEditsBackAndForth) {
    auto undo = UndoManager::create();
    std::string text;
    // Each edit registers its own reverse, and this also holds while an undo runs. Going from "a"
    // to "ab" registers setText("a"); undoing calls that, which registers setText("ab"), and the
    // manager keeps this one for redo.
    std::function<void(std::string)> setText = [&](std::string value) {
        std::string before = text;
        text = std::move(value);
        // The old text is captured by value because each step needs its own copy. The function is
        // captured by reference, so the registered steps may run only while setText is in scope.
        undo->registerUndo([&setText, before] { setText(before); }, "Typing");
    };
    setText("a");
    setText("ab");
    EXPECT_EQ(undo->undoActionName(), "Typing");
    // The two edits count as separate steps: one undo goes back from "ab" to "a", not to the empty
    // text.
    undo->undo();
    EXPECT_EQ(text, "a");
    EXPECT_TRUE(undo->canRedo());
    undo->redo();
    EXPECT_EQ(text, "ab");
    undo->undo();
    undo->undo();
    EXPECT_EQ(text, "");
    EXPECT_FALSE(undo->canUndo());
    undo->undo(); // nothing left: nothing happens
    EXPECT_EQ(text, "");
    // Two steps were undone and one is redone, so the step to "ab" is still waiting. That makes
    // the check after the new edit meaningful: there is something for it to discard.
    undo->redo();
    EXPECT_EQ(text, "a");
    setText("ax"); // a new edit: what was undone after it cannot come back
    EXPECT_FALSE(undo->canRedo());
    undo->removeAllActions();
    EXPECT_FALSE(undo->canUndo());
}

TEST_F(WindowOrderTest, ChildWindowsFollowTheirParent) {
    auto parent = make("parent"), child = make("child");
    parent->setFrame({100, 100, 400, 300});
    child->setFrame({150, 150, 50, 50});
    parent->addChildWindow(child);
    parent->orderFront();
    EXPECT_TRUE(child->isVisible());
    // The parent moves by (100,0), from (100,100) to (200,100), and the child keeps its offset:
    // (150,150) becomes (250,150).
    parent->setFrameOrigin({200, 100});
    EXPECT_EQ(child->frame().origin, (Point{250, 150}));
    // Hiding the parent hides the child but keeps the link between them, so the child returns with
    // its parent. A child ordered out by itself loses that link.
    parent->orderOut();
    EXPECT_FALSE(child->isVisible());
    parent->orderFront();
    EXPECT_TRUE(child->isVisible()) << "hidden with its parent, it comes back with it";
}

// A child window its owner orders out stays out when the parent next comes on screen, also when
// the parent had already taken it off screen (a sign-out hides the parent first, then the child).
TEST_F(WindowOrderTest, AChildOrderedOutOnItsOwnStaysOutWhenItsParentComesBack) {
    // The ways a child can be put away. In the second the child is already invisible when its own
    // orderOut comes, so that call must cut the link although nothing on screen changes.
    struct Case {
        const char* name;
        std::function<void(Window& parent, Window& child)> putAway;
    } cases[] = {
        {"the child alone", [](Window&, Window& child) { child.orderOut(); }},
        {"the child after its parent", [](Window& parent, Window& child) {
             parent.orderOut();
             child.orderOut();
         }},
        {"the child closed", [](Window&, Window& child) { child.close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto parent = make("parent"), child = make("child");
        // The parent is on screen before the child is attached, so attaching must show the child
        // at once; the loop would prove nothing if the child had never been visible.
        parent->orderFront();
        parent->addChildWindow(child);
        ASSERT_TRUE(child->isVisible());
        c.putAway(*parent, *child);
        // When the case has already hidden the parent this is a repeat, which must not attach the
        // child again.
        parent->orderOut();
        parent->orderFront();
        EXPECT_FALSE(child->isVisible());
        EXPECT_FALSE(child->parentWindow()) << "it left its parent";
        EXPECT_TRUE(parent->childWindows().empty());
    }
}

// A child whose appearance or move edits its parent's child list (orders another child out, adds
// children) while the parent walks that list to order or move them: the walk went on over the
// edited list. The child ordered out meanwhile stays out and stays where it was.
TEST_F(WindowOrderTest, AChildEditingTheChildListWhileItsParentWalksItLeavesTheWalkWhole) {
    // Runs its hook once, just before the view appears. The hook is emptied before it is called,
    // so a further appearance caused by the edit cannot start the edit again.
    struct AppearHook : ViewController {
        std::function<void()> hook;
        void viewWillAppear() override {
            if (auto run = std::exchange(hook, nullptr)) run();
        }
    };
    struct MoveHook : WindowDelegate {
        std::function<void()> hook;
        void windowDidMove(Window&) override {
            if (auto run = std::exchange(hook, nullptr)) run();
        }
    };
    // Covers both walks over the child list, the one that moves the children and the one that
    // shows them, with the same edit and the same final checks.
    for (const bool byMove : {false, true}) {
        SCOPED_TRACE(byMove ? "the parent moved" : "the parent ordered front");
        auto parent = make("parent"), first = make("first"), second = make("second");
        parent->setFrame({100, 100, 400, 300});
        first->setFrame({150, 150, 50, 50});
        second->setFrame({250, 150, 50, 50});
        parent->addChildWindow(first);
        parent->addChildWindow(second);
        std::vector<std::shared_ptr<Window>> added;
        auto edit = [&] {
            // This runs during the first child's turn, before the second child's. In the
            // order-front case the second child is not yet visible, and ordering it out must still
            // remove it from the list.
            second->orderOut();
            for (int i = 0; i < 8; ++i) { // enough to move the list's storage
                added.push_back(make("added"));
                parent->addChildWindow(added.back());
            }
        };
        auto appear = std::make_shared<AppearHook>();
        auto move = std::make_shared<MoveHook>();
        if (byMove) {
            parent->orderFront();
            // The hook is set after the parent is on screen, so the edit happens during the move
            // and not while the children are being shown.
            move->hook = edit;
            first->setDelegate(move);
            parent->setFrameOrigin({200, 100});
            // Both children end at x 250 for opposite reasons: the first moved there from 150,
            // while the second began at 250 and would stand at 350 had the walk still moved it.
            EXPECT_EQ(first->frame().origin, (Point{250, 150}));
            EXPECT_EQ(second->frame().origin, (Point{250, 150})) << "it had left before its turn";
        } else {
            appear->hook = edit;
            first->setContentViewController(appear);
            parent->orderFront();
        }
        EXPECT_TRUE(parent->isVisible());
        EXPECT_TRUE(first->isVisible());
        EXPECT_FALSE(second->isVisible());
        EXPECT_FALSE(second->parentWindow());
        // The first child and the eight added ones make nine; the second has left the list.
        EXPECT_EQ(parent->childWindows().size(), 1u + added.size());
    }
}

TEST_F(WindowOrderTest, SheetTakesTheKeysAndReportsItsReturnCode) {
    auto parent = make("parent");
    parent->makeKeyAndOrderFront();
    auto sheet = Panel::create({0, 0, 200, 100}, styleTitled);
    int code = -1;
    parent->beginSheet(sheet, [&](int c) { code = c; });
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(sheet->isKeyWindow());
    EXPECT_EQ(parent->attachedSheet(), sheet);
    // The callback has run by the time endSheet returns. The code starts at -1, so a 7 can only
    // have come through the callback.
    parent->endSheet(sheet, 7);
    EXPECT_EQ(code, 7);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(parent->isKeyWindow());
}

TEST_F(WindowOrderTest, ShownWindowKeepsItsControllerAliveUntilHidden) {
    // The weak pointer watches the controller without keeping it alive. Once the block ends the
    // test holds no strong reference, so what keeps the controller is its window being on screen.
    std::weak_ptr<WindowController> weak;
    {
        auto controller = WindowController::create(Window::create());
        weak = controller;
        controller->showWindow();
    }
    ASSERT_FALSE(weak.expired()); // on screen: kept
    // The temporary from lock() holds the controller until the end of this statement, so it
    // outlives the orderOut call that gives up the other hold on it.
    weak.lock()->window()->orderOut();
    EXPECT_TRUE(weak.expired());
}

TEST_F(WindowOrderTest, FullScreenTakesTheScreenFrameAndGivesItBack) {
    auto w = make("W");
    w->setFrame({10, 20, 300, 200});
    w->orderFront();
    w->toggleFullScreen();
    EXPECT_TRUE(w->isFullScreen());
    // The window takes the whole screen frame, 1440 by 900 here, and must remember its own frame
    // meanwhile, since the second toggle restores both its position and its size.
    EXPECT_EQ(w->frame(), (Rect{0, 0, 1440, 900}));
    w->toggleFullScreen();
    EXPECT_EQ(w->frame(), (Rect{10, 20, 300, 200}));
}

} // namespace

namespace {

TEST_F(WindowOrderTest, ApplicationActiveStateChangesAreAnnouncedOnce) {
    auto& app = Application::shared();
    std::vector<std::string> notices;
    auto& center = pf::NotificationCenter::defaultCenter();
    auto t1 = center.addObserver(kApplicationDidResignActiveNotification, nullptr, [&](auto&) { notices.push_back("resign"); });
    auto t2 = center.addObserver(kApplicationDidBecomeActiveNotification, nullptr, [&](auto&) { notices.push_back("active"); });
    EXPECT_TRUE(app.isActive());
    app.deactivate();
    // The second call finds the application already inactive and must announce nothing, as must
    // the second activate: four calls, two notices.
    app.deactivate();
    EXPECT_FALSE(app.isActive());
    app.activate();
    app.activate();
    EXPECT_EQ(notices, (std::vector<std::string>{"resign", "active"}));
}

} // namespace
