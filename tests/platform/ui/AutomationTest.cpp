// The automation layer: a login-like window driven as a person would, window lists and trees,
// and the errors for missing, hidden and disabled controls.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Fixture.h"
#include "platform/foundation/MainBoundWork.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

using namespace pf::ui;
namespace automation = pf::ui::automation;

namespace {

// A login-like window built the way the application builds its own: the button's enabled state
// follows the two fields, and signing in writes the result into a label.
struct LoginWindow {
    std::shared_ptr<Window> window = Window::create({0, 0, 360, 200});
    std::shared_ptr<TextField> account = TextField::create({20, 140, 320, 24});
    std::shared_ptr<SecureTextField> password = SecureTextField::create({20, 100, 320, 24});
    std::shared_ptr<Button> signIn = Button::create({240, 50, 100, 28}, "Sign In");
    std::shared_ptr<TextField> result = TextField::label("");
    int attempts = 0;

    LoginWindow() {
        window->setTitle("Login");
        account->setIdentifier("account");
        password->setIdentifier("password");
        signIn->setIdentifier("signIn");
        result->setIdentifier("result");
        for (auto& v : std::initializer_list<std::shared_ptr<View>>{account, password, signIn, result})
            window->contentView()->addSubview(v);
        signIn->setEnabled(false);
        auto follow = [this](const std::string&) { signIn->setEnabled(!account->stringValue().empty() && !password->stringValue().empty()); };
        account->onTextChange = follow;
        password->onTextChange = follow;
        signIn->onClick = [this] {
            ++attempts;
            result->setStringValue(password->stringValue() == "pw" ? "signed in as " + account->stringValue() : "wrong password");
        };
        window->makeKeyAndOrderFront();
    }
};

class AutomationTest : public UiTest {};

// A gate a worker waits at until the test opens it.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false; // mutex
    void pass() {
        std::unique_lock lock(mutex);
        opened.wait(lock, [this] { return open; });
    }
    void release() {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        opened.notify_all();
    }
};

// Settling waits for the marked work under way when it began, and runs its result; work marked
// while it settles (here started by that result, as a read may start the next) is left to the
// next settling, so work that keeps coming cannot hold the display.
TEST_F(AutomationTest, SettleWaitsForTheMarkedWorkItFoundAndNotForWorkMarkedMeanwhile) {
    auto first = std::make_shared<Gate>();
    auto second = std::make_shared<Gate>();
    std::vector<std::string> applied;
    std::vector<std::thread> workers;
    // Marked work: a worker that passes its gate, posts its result and then drops the mark.
    auto start = [&workers](std::shared_ptr<Gate> gate, std::function<void()> result) {
        auto marked = std::make_shared<pf::MainBoundWork>();
        workers.emplace_back([gate, marked, result = std::move(result)]() mutable {
            gate->pass();
            pf::dispatchMain(std::move(result));
            marked.reset();
        });
    };
    start(first, [&] {
        applied.push_back("first");
        start(second, [&] { applied.push_back("second"); });
    });
    std::thread opener([first] { first->release(); }); // while the display settles, or before
    automation::settle();
    EXPECT_EQ(applied, std::vector<std::string>{"first"});
    second->release();
    automation::settle(); // under way when this one began
    EXPECT_EQ(applied, (std::vector<std::string>{"first", "second"}));
    opener.join();
    for (auto& worker : workers)
        worker.join();
}

// Within a budget, settling waits for marked work no longer than the budget leaves: the work's
// result lands later and the next settling runs it. Marked work whose result the main thread must
// apply first (a read asked for while another ran starts when the earlier one's rows are applied)
// is run to its end meanwhile rather than waited out.
TEST_F(AutomationTest, SettleRunsTheMainThreadsPartOfMarkedWorkAndABudgetEndsItsWait) {
    Gate gate;
    std::vector<std::string> applied;
    std::vector<std::thread> workers;
    // Asked for now, held by the main thread until the first result hands it to a worker.
    auto again = std::make_shared<pf::MainBoundWork>();
    auto first = std::make_shared<pf::MainBoundWork>();
    workers.emplace_back([&, first]() mutable {
        gate.pass();
        pf::dispatchMain([&] {
            applied.push_back("first");
            workers.emplace_back([&, marked = std::move(again)]() mutable {
                pf::dispatchMain([&] { applied.push_back("again"); });
                marked.reset();
            });
        });
        first.reset();
    });
    first.reset();
    {
        const automation::SettleBudget budget(0);
        EXPECT_FALSE(automation::settle()) << "the gate is closed";
        EXPECT_TRUE(applied.empty());
    }
    EXPECT_TRUE(automation::settle([&] { gate.release(); })) << "the wait ran out its ceiling";
    EXPECT_EQ(applied, (std::vector<std::string>{"first", "again"}));
    for (std::size_t i = 0; i < workers.size(); ++i)
        workers[i].join();
}

TEST_F(AutomationTest, LoginWindowDrivenThroughAutomation) {
    LoginWindow login;
    EXPECT_FALSE(automation::click("signIn").ok()) << "disabled while both fields are empty";

    ASSERT_TRUE(automation::type("account", "alice").ok());
    EXPECT_FALSE(login.signIn->isEnabled()) << "one field is not enough";
    EXPECT_EQ(automation::click("signIn").error().message, "Button \"signIn\" is disabled");

    ASSERT_TRUE(automation::type("password", "pw").ok());
    EXPECT_TRUE(login.signIn->isEnabled());
    ASSERT_TRUE(automation::click("Sign In").ok()); // by title this time
    EXPECT_EQ(login.result->stringValue(), "signed in as alice");
    EXPECT_EQ(login.attempts, 1);

    // Emptying a field by typing nothing over it (a person's Delete) disables the button again.
    ASSERT_TRUE(automation::type("password", "").ok());
    EXPECT_EQ(login.password->stringValue(), "");
    EXPECT_FALSE(login.signIn->isEnabled());

    // The program filling the fields is no edit: the button stays as the person left it.
    login.account->setStringValue("bob");
    login.password->setStringValue("pw");
    EXPECT_FALSE(login.signIn->isEnabled());
}

TEST_F(AutomationTest, DescribesVisibleViewsAsAnIndentedTree) {
    LoginWindow login;
    auto extra = Button::create({}, "Hidden");
    extra->setHidden(true);
    login.window->contentView()->addSubview(extra);
    login.account->setPlaceholderString("Account");
    ASSERT_TRUE(automation::type("password", "pw").ok());
    EXPECT_EQ(automation::describe(*login.window),
              "Window \"Login\" key main\n"
              "  TextField #account \"(Account)\"\n"
              "  SecureTextField #password \"**\" focused\n"
              "  Button #signIn \"Sign In\" disabled\n"
              "  TextField #result\n");
    EXPECT_EQ(automation::listWindows(), "1. \"Login\" key main\n");
}

TEST_F(AutomationTest, ErrorsNameWhatIsMissingHiddenOrDisabled) {
    struct Case {
        const char* name;
        void (*prepare)(LoginWindow&);
        const char* target;
        const char* error;
    };
    const Case cases[] = {
        {"missing", [](LoginWindow&) {}, "nope", "no control \"nope\" in any window"},
        {"hidden", [](LoginWindow& l) { l.signIn->setHidden(true); }, "signIn",
         "Button \"signIn\" in window \"Login\" is hidden"},
        {"disabled", [](LoginWindow& l) { l.signIn->setEnabled(false); }, "signIn",
         "Button \"signIn\" is disabled"},
        {"window hidden", [](LoginWindow& l) { l.window->orderOut(); }, "signIn", "no window is on screen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoginWindow fresh;
        c.prepare(fresh);
        auto r = automation::click(c.target);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().message, c.error);
        fresh.window->orderOut();
    }
    LoginWindow login;
    EXPECT_EQ(automation::type("result", "x").error().message, "text field \"result\" is not editable");
}

TEST_F(AutomationTest, ReturnPressesTheDefaultButtonAndAlertsTakeAnswers) {
    LoginWindow login;
    login.signIn->setKeyEquivalent(kReturnKey);
    ASSERT_TRUE(automation::type("account", "alice").ok());
    ASSERT_TRUE(automation::type("password", "pw").ok());
    ASSERT_TRUE(automation::pressReturn().ok());
    EXPECT_EQ(login.result->stringValue(), "signed in as alice");

    int response = 0;
    login.signIn->onClick = [&] {
        auto alert = Alert::create();
        alert->setMessageText("Really?");
        alert->addButton("Yes");
        alert->addButton("No");
        response = alert->runModal();
    };
    ASSERT_TRUE(automation::answerNextAlert(1001).ok());
    ASSERT_TRUE(automation::click("signIn").ok());
    EXPECT_EQ(response, 1001);
}

TEST_F(AutomationTest, SelectsRowsThroughTheTablesOwnClick) {
    struct Rows : TableViewDataSource, TableViewDelegate {
        int numberOfRows(TableView&) override { return 50; }
        std::shared_ptr<View> viewFor(TableView& table, const std::string&, int row) override {
            auto cell = std::dynamic_pointer_cast<TextField>(table.makeView("cell", nullptr));
            if (!cell) {
                cell = TextField::label("");
                cell->setIdentifier("cell");
            }
            cell->setStringValue("row " + std::to_string(row));
            return cell;
        }
        void selectionDidChange(TableView& t) override { selected = t.selectedRow(); }
        int selected = -1;
    };
    auto rows = std::make_shared<Rows>();
    LoginWindow login;
    auto table = TableView::create({0, 0, 200, 96});
    table->setIdentifier("history");
    table->setDataSource(rows);
    table->setDelegate(rows);
    login.window->contentView()->addSubview(table);
    table->reloadData();
    ASSERT_TRUE(automation::selectRow("history", 40).ok());
    EXPECT_EQ(rows->selected, 40);
    EXPECT_NE(automation::find("row 40"), nullptr) << "the chosen row was scrolled into view";
    EXPECT_FALSE(automation::selectRow("history", 50).ok());
    EXPECT_FALSE(automation::selectRow("account", 0).ok());
}

} // namespace

namespace {

// A cell that snaps the knob to thirds where the release happens, as the application's
// three-step slider does.
class SnappingCell : public SliderCell {
public:
    void stopTracking(Point, Point current, Slider& slider, bool) override {
        double r = current.x / slider.frame().width();
        slider.setStringValue(r < 0.25 ? "0" : r < 0.75 ? "0.5" : "1");
    }
};

TEST_F(AutomationTest, DragsReachPanRecognizersOrTheSlidersCell) {
    LoginWindow login;
    auto slider = Slider::create({20, 20, 200, 20});
    slider->setIdentifier("size");
    slider->setCell(std::make_unique<SnappingCell>());
    login.window->contentView()->addSubview(slider);
    double changed = -1;
    slider->onValueChange = [&](double v) { changed = v; };
    struct Case {
        double x;
        double value;
    };
    for (const Case& c : {Case{20, 0}, Case{100, 0.5}, Case{160, 1}, Case{400, 1}}) {
        SCOPED_TRACE(c.x);
        ASSERT_TRUE(automation::drag("size", 0, c.x).ok());
        EXPECT_EQ(slider->doubleValue(), c.value);
        EXPECT_EQ(changed, c.value);
    }

    auto pan = GestureRecognizer::create(GestureRecognizer::Kind::pan);
    std::vector<double> seen;
    pan->onAction = [&](GestureRecognizer& g) { seen.push_back(g.location().x / g.view()->frame().width()); };
    slider->addGestureRecognizer(pan);
    ASSERT_TRUE(automation::drag("size", 10, 150).ok());
    EXPECT_EQ(seen, (std::vector<double>{0.05, 0.75, 0.75}));
    EXPECT_EQ(slider->doubleValue(), 1) << "the recognizer took the drag";
    EXPECT_FALSE(automation::drag("signIn", 0, 10).ok()) << "a disabled button takes no drag";
}

TEST_F(AutomationTest, RepeatedIdentifiersAreReachedByIndex) {
    LoginWindow login;
    std::vector<int> deleted;
    for (int i = 0; i < 3; ++i) {
        auto remove = Button::create({}, "x");
        remove->setIdentifier("deleteBtn");
        remove->onClick = [&deleted, i] { deleted.push_back(i); };
        login.window->contentView()->addSubview(remove);
    }
    ASSERT_TRUE(automation::click("deleteBtn[2]").ok());
    ASSERT_TRUE(automation::click("deleteBtn").ok());
    ASSERT_TRUE(automation::click("x[1]").ok());
    EXPECT_EQ(deleted, (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(automation::click("deleteBtn[3]").error().message, "no control \"deleteBtn[3]\" in any window");
}

// Pages stacked in one window as a sign-in window stacks them: each a white sheet with its own
// "Sign in" button, the page shown last covering the one under it.
struct StackedPages {
    std::shared_ptr<Window> window = made("Pages");
    std::shared_ptr<View> modes = page("modesPage");
    std::shared_ptr<View> code = page("codePage");
    std::shared_ptr<Button> modesLogin = button(*modes, "loginBtn");
    std::shared_ptr<Button> codeLogin = button(*code, "loginBtn");
    std::vector<std::string> clicks;

    StackedPages() {
        modes->addSubview(TextField::label("Cloud service", {20, 200, 160, 20}));
        window->contentView()->addSubview(modes);
        window->contentView()->addSubview(code);
        modesLogin->onClick = [this] { clicks.push_back("modes"); };
        codeLogin->onClick = [this] { clicks.push_back("code"); };
        window->makeKeyAndOrderFront();
    }
    static std::shared_ptr<Window> made(const char* title) {
        auto w = Window::create({0, 0, 400, 300});
        w->setTitle(title);
        return w;
    }
    static std::shared_ptr<View> page(const char* id) {
        auto made = View::create({0, 0, 400, 300});
        made->setIdentifier(id);
        made->ensureLayer().setBackgroundColor(Color::whiteColor());
        return made;
    }
    static std::shared_ptr<Button> button(View& on, const char* id) {
        auto made = Button::create({140, 40, 120, 32}, "Sign in");
        made->setIdentifier(id);
        on.addSubview(made);
        return made;
    }
};

// A click by identifier reaches the control a person sees, the tree says which page is covered
// and hides what is under it, and two controls of one name that can both be clicked are refused
// with the way to name each.
TEST_F(AutomationTest, ClicksByNameReachTheVisibleControlOrAreRefusedAsAmbiguous) {
    StackedPages pages;
    ASSERT_TRUE(automation::click("loginBtn").ok());
    EXPECT_EQ(pages.clicks, std::vector<std::string>{"code"});
    EXPECT_EQ(automation::find("loginBtn"), pages.codeLogin);
    EXPECT_EQ(automation::describe(*pages.window),
              "Window \"Pages\" key main\n"
              "  View #modesPage covered (2 controls hidden under another view)\n"
              "  View #codePage\n"
              "    Button #loginBtn \"Sign in\"\n");

    // The covering page gone, the one under it is reached again.
    pages.code->setHidden(true);
    ASSERT_TRUE(automation::click("loginBtn").ok());
    EXPECT_EQ(pages.clicks, (std::vector<std::string>{"code", "modes"}));

    // Two pages side by side: both buttons can be clicked, so the name alone does not say which.
    pages.code->setHidden(false);
    pages.code->setFrame({400, 0, 400, 300});
    pages.window->setFrame({0, 0, 800, 300});
    auto refused = automation::click("loginBtn");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message,
              "\"loginBtn\" names 2 controls in window \"Pages\"; say which:\n"
              "  loginBtn[0]: Button #loginBtn \"Sign in\"\n"
              "  loginBtn[1]: Button #loginBtn \"Sign in\"");
    ASSERT_TRUE(automation::click("loginBtn[1]").ok());
    EXPECT_EQ(pages.clicks, (std::vector<std::string>{"code", "modes", "code"}));
}

// What a person can do at the keyboard and with the mouse besides clicking: empty a field by
// typing nothing, select all of a text view with Command-A, drag a window by its title bar (not
// one without), and be told when a click lands on something that does not react.
TEST_F(AutomationTest, EmptyingMovingSelectingAllAndClicksOnLabels) {
    LoginWindow login;
    ASSERT_TRUE(automation::type("account", "alice").ok());
    std::vector<std::string> edits;
    login.account->onTextChange = [&](const std::string& text) { edits.push_back(text); };
    ASSERT_TRUE(automation::type("account", "").ok());
    EXPECT_EQ(login.account->stringValue(), "");
    EXPECT_EQ(edits, std::vector<std::string>{""}) << "a person's edit, which the window hears";

    auto notes = TextView::create({20, 20, 200, 60});
    notes->setIdentifier("notes");
    notes->setString("first line\nsecond");
    login.window->contentView()->addSubview(notes);
    ASSERT_TRUE(automation::click("notes").ok());
    ASSERT_TRUE(automation::pressKeyNamed("cmd+a").ok());
    EXPECT_EQ(notes->selectedRange().location, 0u);
    EXPECT_EQ(notes->selectedRange().length, 17u);
    ASSERT_TRUE(automation::type("notes", "").ok());
    EXPECT_EQ(notes->string(), "");

    ASSERT_TRUE(automation::moveWindow("Login", {300, 150}).ok());
    EXPECT_EQ(login.window->frame().origin, (Point{300, 150}));
    auto plain = Window::create({0, 0, 100, 100}, 0);
    plain->setTitle("Plain");
    plain->orderFront();
    EXPECT_EQ(automation::moveWindow("Plain", {1, 1}).error().message,
              "window \"Plain\" has no title bar to drag and does not move by its background");
    plain->setMovableByWindowBackground(true);
    EXPECT_TRUE(automation::moveWindow("Plain", {1, 1}).ok());
    EXPECT_EQ(automation::moveWindow("Nowhere", {1, 1}).error().message, "unknown window \"Nowhere\"");
    plain->orderOut();

    StackedPages pages;
    pages.code->setHidden(true);
    EXPECT_EQ(automation::clickAdvice("Cloud service"),
              "nothing at TextField \"Cloud service\" reacts to a click; the nearest control that does: "
              "Button #loginBtn \"Sign in\"");
    EXPECT_EQ(automation::clickAdvice("loginBtn"), "");
}

// A control that shows its own disabled look says "disabled" once.
TEST_F(AutomationTest, ADisabledLookIsNamedOnce) {
    class LookButton : public Button {
    public:
        explicit LookButton(Rect frame) : Button(frame) {}
        std::string className() const override { return "LookButton"; }
        std::string automationState() const override { return isEnabled() ? "" : "disabled"; }
    };
    LoginWindow login;
    auto look = std::shared_ptr<LookButton>(new LookButton({10, 10, 40, 20}));
    look->setIdentifier("look");
    look->setEnabled(false);
    login.window->contentView()->addSubview(look);
    auto tree = automation::describe(*login.window);
    EXPECT_NE(tree.find("  LookButton #look disabled\n"), std::string::npos) << tree;
    EXPECT_NE(tree.find("  Button #signIn \"Sign In\" disabled\n"), std::string::npos) << tree;
}

} // namespace
