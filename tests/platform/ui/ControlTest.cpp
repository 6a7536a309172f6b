// Controls: actions on the next run-loop turn, clicks ignored on hidden or disabled controls,
// a person's typing versus the program's text, editing notices and Return.
#include <string>
#include <vector>

#include "Fixture.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/UiNotifications.h"
#include "platform/ui/Window.h"

using namespace pf::ui;

namespace {

// Each test gets its own fixture object, and so its own window. Tests that need focus or key
// presses go through that window, and drain() is what lets queued actions run.
class ControlTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = Window::create({0, 0, 400, 300});
        window->makeKeyAndOrderFront();
    }
    // Returns the pointer it was given with its concrete type, so a test can create, attach and
    // keep a control in one expression and still call Button or TextField methods on it.
    template <class T>
    std::shared_ptr<T> add(std::shared_ptr<T> view) {
        window->contentView()->addSubview(view);
        return view;
    }
    std::shared_ptr<Window> window;
};

TEST_F(ControlTest, ClickActionRunsOnTheNextRunLoopTurn) {
    auto button = add(Button::create({10, 10, 80, 24}, "OK"));
    int clicks = 0;
    button->onClick = [&] { ++clicks; };
    // The return value tells at once whether the click was accepted, while onClick itself waits
    // for drain().
    EXPECT_TRUE(button->performClick());
    EXPECT_EQ(clicks, 0); // the click's own event is still being handled
    drain();
    EXPECT_EQ(clicks, 1);

    // A handler that closes the window and drops the button is safe: the action holds it.
    button->onClick = [&] {
        ++clicks;
        window->close();
        button->removeFromSuperview();
    };
    button->performClick();
    drain();
    EXPECT_EQ(clicks, 2);
}

// The button is never put in a window, so the local pointer is the only one the test holds. The
// queued action must not keep its button alive while it waits: after reset() there is nothing left
// to act on, and the count stays 0.
TEST_F(ControlTest, ActionOfAButtonReleasedBeforeTheNextTurnIsDropped) {
    auto button = Button::create({}, "gone");
    int clicks = 0;
    button->onClick = [&] { ++clicks; };
    button->performClick();
    button.reset();
    drain();
    EXPECT_EQ(clicks, 0);
}

TEST_F(ControlTest, HiddenOrDisabledButtonsIgnoreClicks) {
    // The last flag, clicks, is the expected outcome: both the result of performClick() and
    // whether the handler runs at all.
    struct Case {
        const char* name;
        bool hidden, parentHidden, enabled, clicks;
    };
    const Case cases[] = {{"visible and enabled", false, false, true, true},
                          {"hidden", true, false, true, false},
                          {"inside a hidden view", false, true, true, false},
                          {"disabled", false, false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto box = add(View::create({0, 0, 200, 200}));
        auto button = Button::create({10, 10, 80, 24}, "B");
        box->addSubview(button);
        button->setHidden(c.hidden);
        // Hides the parent rather than the button, so the button's own hidden flag stays false and
        // the click must be refused because of an ancestor.
        box->setHidden(c.parentHidden);
        button->setEnabled(c.enabled);
        int clicks = 0;
        button->onClick = [&] { ++clicks; };
        EXPECT_EQ(button->performClick(), c.clicks);
        // A mouse press and release is the second route to a click, and it must obey the same
        // rules as performClick().
        button->mouseDown({});
        button->mouseUp({});
        drain();
        // An accepting button counts one click from performClick() and one from the mouse pair,
        // which makes 2. In the other three cases both routes must give nothing.
        EXPECT_EQ(clicks, c.clicks ? 2 : 0);
        box->removeFromSuperview();
    }
}

TEST_F(ControlTest, ToggleButtonsChangeStateOnAPersonsClickOnly) {
    auto toggle = add(Button::create({}, "T"));
    toggle->setButtonType(ButtonType::switchButton);
    toggle->performClick();
    // Checked before any drain: the state flips within performClick(), 0 to 1 and then back to 0,
    // and only the action is deferred.
    EXPECT_EQ(toggle->state(), 1);
    toggle->performClick();
    EXPECT_EQ(toggle->state(), 0);
    // Runs the actions still queued from the two clicks before the counter is attached, so that
    // they can't be mistaken for an effect of setState().
    drain();
    int clicks = 0;
    toggle->onClick = [&] { ++clicks; };
    toggle->setState(1); // the program's change sends nothing
    drain();
    EXPECT_EQ(clicks, 0);
}

TEST_F(ControlTest, ProgramTextFiresNothingAndTypingFiresEveryEdit) {
    auto field = add(TextField::create({10, 10, 200, 24}));
    std::vector<std::string> changes, ends;
    int notices = 0, begins = 0, endNotices = 0;
    field->onTextChange = [&](const std::string& t) { changes.push_back(t); };
    field->onEndEditing = [&](const std::string& t) { ends.push_back(t); };
    auto& center = pf::NotificationCenter::defaultCenter();
    auto t1 = center.addObserver(kControlTextDidChangeNotification, field.get(), [&](auto&) { ++notices; });
    auto t2 = center.addObserver(kControlTextDidBeginEditingNotification, field.get(), [&](auto&) { ++begins; });
    auto t3 = center.addObserver(kControlTextDidEndEditingNotification, field.get(), [&](auto&) { ++endNotices; });

    field->setStringValue("preset");
    EXPECT_FALSE(field->typeText("x")) << "typing needs the focus";
    // An assert rather than an expect, because everything below depends on the field having focus.
    ASSERT_TRUE(window->makeFirstResponder(field));
    EXPECT_EQ(window->firstResponder(), std::static_pointer_cast<Responder>(field->currentEditor()))
        << "the field editor holds the focus";
    field->setStringValue("program"); // still no event while focused
    EXPECT_TRUE(changes.empty());

    // The field still holds "program", so it is selected first and the typed text replaces it.
    field->selectAll();
    EXPECT_TRUE(field->typeText("ab"));
    EXPECT_EQ(field->stringValue(), "ab");
    // typeText() makes one edit per character, and each callback carries the whole text so far,
    // not just the new character.
    EXPECT_EQ(changes, (std::vector<std::string>{"a", "ab"}));
    EXPECT_TRUE(field->deleteBackward());
    EXPECT_EQ(field->stringValue(), "a");
    // Two typed characters and one deletion make 3 change notices, but the session begins only
    // once, with the first edit.
    EXPECT_EQ(notices, 3);
    EXPECT_EQ(begins, 1);
    EXPECT_TRUE(ends.empty());

    window->makeFirstResponder(nullptr); // focus leaves: the typing session ends
    EXPECT_EQ(ends, (std::vector<std::string>{"a"}));
    EXPECT_EQ(endNotices, 1);
    EXPECT_FALSE(field->isEditing());

    // Focus that comes and goes without typing ends no editing.
    window->makeFirstResponder(field);
    window->makeFirstResponder(nullptr);
    EXPECT_EQ(endNotices, 1);
}

TEST_F(ControlTest, FocusSelectsTheTextSoTypingReplacesIt) {
    auto field = add(TextField::create({}, "old"));
    window->makeFirstResponder(field);
    // There is no selectAll() here, so the replacement rests on focus alone. If focus only placed
    // a caret, "old" would survive next to "new".
    field->typeText("new");
    EXPECT_EQ(field->stringValue(), "new");
}

TEST_F(ControlTest, ReturnEndsTheSessionAndSendsTheFieldsActionNextTurn) {
    auto field = add(TextField::create({}));
    int enters = 0, ends = 0;
    field->onEnter = [&] { ++enters; };
    field->onEndEditing = [&](const std::string&) { ++ends; };
    window->makeFirstResponder(field);
    field->typeText("123");
    EXPECT_TRUE(window->pressReturn());
    // Ending the session is immediate and needs no drain, while onEnter is queued like a button's
    // action.
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(enters, 0);
    drain();
    EXPECT_EQ(enters, 1);
    // The session has ended, yet isEditing() is still true, so here it follows the focus and not
    // whether an edit is open.
    EXPECT_TRUE(field->isEditing()) << "Return keeps the focus";
}

TEST_F(ControlTest, ReturnAndEscapeReachTheDefaultAndCancelButtons) {
    auto field = add(TextField::create({}));
    auto ok = add(Button::create({}, "OK"));
    auto cancel = add(Button::create({}, "Cancel"));
    ok->setKeyEquivalent(kReturnKey);
    cancel->setKeyEquivalent(kEscapeKey);
    std::vector<std::string> pressed;
    // Reads the field when the action runs, not when Return is pressed, so "ok:typed" shows that
    // the typed text is still in place by then.
    ok->onClick = [&] { pressed.push_back("ok:" + field->stringValue()); };
    cancel->onClick = [&] { pressed.push_back("cancel"); };
    window->makeFirstResponder(field);
    field->typeText("typed");
    window->pressReturn();
    window->pressEscape();
    // Both keys are pressed before this single drain, so the expected list also checks that queued
    // actions run in the order they were sent.
    drain();
    EXPECT_EQ(pressed, (std::vector<std::string>{"ok:typed", "cancel"}));
    EXPECT_FALSE(field->isEditing()) << "the default button commits the edit first";

    ok->setEnabled(false);
    // With the default button disabled and no onEnter on the field, nothing takes the key, and
    // pressReturn() reports that.
    EXPECT_FALSE(window->pressReturn());
}

TEST_F(ControlTest, HidingAFocusedFieldEndsItsEditing) {
    auto field = add(TextField::create({}));
    int ends = 0;
    field->onEndEditing = [&](const std::string&) { ++ends; };
    window->makeFirstResponder(field);
    field->typeText("x");
    // Hiding takes the focus away at once: the end callback and the empty first responder are both
    // checked without a drain.
    field->setHidden(true);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(window->firstResponder(), nullptr);
    EXPECT_FALSE(field->typeText("y"));
}

TEST_F(ControlTest, PasteIsOneEditAndPasswordsCannotBeCopied) {
    auto field = add(TextField::create({}, "secret?"));
    auto password = add(SecureTextField::create({}));
    password->setStringValue("hunter2");
    window->makeFirstResponder(field);
    // Focusing the field selected all its text, so copy: takes "secret?" without a separate
    // selection step.
    ASSERT_TRUE(Application::shared().sendAction("copy:", nullptr, nullptr));
    window->makeFirstResponder(password);
    // The password field has focus and a value here. If this copy went through, the paste below
    // would give "hunter2" instead of "secret?".
    Application::shared().sendAction("copy:", nullptr, nullptr); // refused quietly
    window->makeFirstResponder(field);
    int edits = 0;
    field->onTextChange = [&](const std::string&) { ++edits; };
    field->insertText(""); // replace the selection: empty field
    Application::shared().sendAction("paste:", nullptr, nullptr);
    EXPECT_EQ(field->stringValue(), "secret?");
    // Emptying the field is one edit and the paste is another. Typed one by one, the seven pasted
    // characters would have counted as seven.
    EXPECT_EQ(edits, 2);
    // The title shows one asterisk per character, seven for "hunter2", so automation can't read
    // the password either.
    EXPECT_EQ(password->automationTitle(), "*******");
}

} // namespace

namespace {

// A chat-style input: Return sends instead of breaking the line.
class SendingTextView : public TextView {
public:
    // Uses new directly because the constructor is private and std::make_shared could not reach
    // it.
    static std::shared_ptr<SendingTextView> create() { return std::shared_ptr<SendingTextView>(new SendingTextView()); }
    // Replaces the line break that Return would insert. The text must be stored before it is
    // cleared, or an empty string would be recorded.
    void insertNewline() override {
        sent.push_back(string());
        setString("");
    }
    std::vector<std::string> sent;

private:
    SendingTextView() : TextView({0, 0, 200, 60}) {}
};

TEST_F(ControlTest, TextViewTakesKeysWhileFocusedAndItsReturnCanBeTakenOver) {
    auto plain = add(TextView::create({0, 0, 200, 60}));
    auto chat = add(SendingTextView::create());
    std::vector<std::string> changes;
    plain->onTextChange = [&](const std::string& t) { changes.push_back(t); };
    EXPECT_FALSE(window->pressKey("a")) << "nothing focused";
    window->makeFirstResponder(plain);
    window->pressKey("h");
    window->pressKey("i");
    window->pressReturn();
    EXPECT_EQ(plain->string(), "hi\n");
    // "h", "i" and the line break from Return are one change each. The setString() below is the
    // program's own change and must leave the count at 3.
    EXPECT_EQ(changes.size(), 3u);
    plain->setString("program");
    EXPECT_EQ(changes.size(), 3u);

    window->makeFirstResponder(chat);
    chat->typeText("hello");
    window->pressReturn();
    // No drain is needed, because Return calls insertNewline() directly instead of queuing an
    // action.
    EXPECT_EQ(chat->sent, (std::vector<std::string>{"hello"}));
    EXPECT_EQ(chat->string(), "");
}

} // namespace

namespace {

// Many listeners of one control event: each hears the click once, after the slot; one that
// cancels another mid-delivery stops it at once, and a cancelled handle outliving its
// control is harmless.
TEST_F(ControlTest, ControlEventListenersFollowTheSlotAndMayCancelEachOtherMidDelivery) {
    auto button = add(Button::create({}, "B"));
    std::vector<std::string> heard;
    button->onClick = [&] { heard.push_back("slot"); };
    // Declared before the first listener so that its lambda can capture it by reference. It is
    // filled in below, before the click, so cancel() acts on a live subscription.
    EventSubscription second;
    auto first = button->clickEvents().subscribe([&] {
        heard.push_back("first");
        second.cancel();
    });
    second = button->clickEvents().subscribe([&] { heard.push_back("second"); });
    button->performClick();
    drain();
    // Delivery starts with the slot and then follows subscription order. "second" is missing
    // because the first listener cancelled it before its turn came.
    EXPECT_EQ(heard, (std::vector<std::string>{"slot", "first"}));
    EXPECT_FALSE(button->clickEvents().hasListeners() && second.isActive());
    // The button was also added to the window, so dropping the local pointer is not enough: the
    // window and the application's state are released too before the leftover handle is cancelled.
    button.reset();
    window.reset();
    Application::shared().reset();
    first.cancel(); // the button is gone
}

} // namespace
