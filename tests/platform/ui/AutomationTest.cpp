// The automation layer: a login-like window driven as a person would, window lists and trees,
// and the errors for missing, hidden and disabled controls.
#include <string>

#include "Fixture.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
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

    // Emptying a field by typing disables the button again.
    ASSERT_TRUE(automation::type("password", "").ok()) << "selects the text, types nothing";
    EXPECT_TRUE(login.signIn->isEnabled());
    login.password->deleteBackward();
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
        {"hidden", [](LoginWindow& l) { l.signIn->setHidden(true); }, "signIn", "no control \"signIn\" in any window"},
        {"disabled", [](LoginWindow& l) { l.signIn->setEnabled(false); }, "signIn", "Button \"signIn\" is disabled"},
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

} // namespace
