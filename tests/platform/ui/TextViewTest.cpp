// Text views: the caret and selection in UTF-16 units, a person's typing at the caret, key
// commands and a delegate that takes them over, and attributed runs in views, fields and
// button titles.
#include <string>
#include <vector>

#include "Fixture.h"
#include "platform/ui/Application.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

using namespace pf::ui;

namespace {

// Checks text editing from single key presses up to a chat input built on a delegate, and the
// attributed strings that views, fields and buttons show. The fixture puts a text view in a key
// window and makes it first responder, so keys pressed on the window reach the view. Selections
// are a location and a length in UTF-16 units, and the table tests set the text first and the
// selection after it, because setting the text moves the caret. The attributed string test needs
// no window and runs without the fixture.
class TextViewTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = Window::create({0, 0, 400, 300});
        window->makeKeyAndOrderFront();
        view = TextView::create({0, 0, 200, 100});
        window->contentView()->addSubview(view);
        window->makeFirstResponder(view);
    }
    std::shared_ptr<Window> window;
    std::shared_ptr<TextView> view;
};

TEST_F(TextViewTest, APersonTypesAtTheCaretCountedInUtf16Units) {
    struct Case {
        const char* name;
        const char* text;
        TextRange selection;
        const char* typed;
        const char* result;
        TextRange after;
    };
    // In the emoji rows, a is unit 0, the emoji units 1-2 and b unit 3. A caret at 2 would split
    // the emoji, so it moves back to 1 and typing leaves it at 2. Replacing units 1-3 of hello
    // with i gives hio, caret 2. The range 9, 4 on a text of two units becomes an empty one at 2.
    const Case cases[] = {
        {"caret in the middle", "ab", {1, 0}, "X", "aXb", {2, 0}},
        {"after an emoji (two units)", "a😀b", {3, 0}, "X", "a😀Xb", {4, 0}},
        {"inside an emoji: before it", "a😀b", {2, 0}, "X", "aX😀b", {2, 0}},
        {"selection replaced", "hello", {1, 3}, "i", "hio", {2, 0}},
        {"past the end: clamped", "ab", {9, 4}, "c", "abc", {3, 0}},
        {"emoji typed at the caret", "ab", {1, 0}, "😀", "a😀b", {3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->setString(c.text);
        EXPECT_EQ(view->selectedRange(), (TextRange{utf16Length(c.text), 0}))
            << "the program's text puts the caret at the end";
        view->setSelectedRange(c.selection);
        ASSERT_TRUE(view->typeText(c.typed));
        EXPECT_EQ(view->string(), c.result);
        EXPECT_EQ(view->selectedRange(), c.after);
    }
}

TEST_F(TextViewTest, KeysBecomeCommandsThatMoveTheCaretAndDelete) {
    struct Case {
        const char* name;
        const char* key;
        std::uint32_t modifiers;
        TextRange before;
        const char* result;
        TextRange after;
    };
    // Ten units in three lines: ab starts at 0, cd😀e at 3 with the emoji at 5-6, and f at 9, with
    // line breaks at 2 and 8.
    const char* text = "ab\ncd😀e\nf";
    // Vertical moves keep the column where the target line is long enough: 4 is column 1 and goes
    // up to 1, but 8 is column 5 and stops at 2, the end of ab. With no line to go to, up ends at
    // 0 and down at 10. The line separator from Control-Return is one UTF-16 unit, though three
    // bytes in UTF-8, so the caret moves from 2 to 3.
    const Case cases[] = {
        {"backspace deletes the emoji whole", kDeleteKey, 0, {7, 0}, "ab\ncde\nf", {5, 0}},
        {"backspace deletes the selection", kDeleteKey, 0, {0, 3}, "cd😀e\nf", {0, 0}},
        {"backspace at the start", kDeleteKey, 0, {0, 0}, text, {0, 0}},
        {"forward delete", kDeleteForwardKey, 0, {0, 0}, "b\ncd😀e\nf", {0, 0}},
        {"left over the emoji", kLeftArrowKey, 0, {7, 0}, text, {5, 0}},
        {"left collapses a selection", kLeftArrowKey, 0, {1, 4}, text, {1, 0}},
        {"right at the end stays", kRightArrowKey, 0, {10, 0}, text, {10, 0}},
        {"up keeps the column", kUpArrowKey, 0, {4, 0}, text, {1, 0}},
        {"up to a shorter line ends it", kUpArrowKey, 0, {8, 0}, text, {2, 0}},
        {"up from the first line", kUpArrowKey, 0, {1, 0}, text, {0, 0}},
        {"down to a shorter line", kDownArrowKey, 0, {6, 0}, text, {10, 0}},
        {"down from the last line", kDownArrowKey, 0, {9, 0}, text, {10, 0}},
        {"Command-left: start of line", kLeftArrowKey, modifierCommand, {6, 0}, text, {3, 0}},
        {"Command-down: end of text", kDownArrowKey, modifierCommand, {0, 0}, text, {10, 0}},
        {"Return", kReturnKey, modifierShift, {2, 0}, "ab\n\ncd😀e\nf", {3, 0}},
        {"Control-Return breaks the line", kReturnKey, modifierControl, {2, 0}, "ab\u2028\ncd😀e\nf", {3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->setString(text);
        view->setSelectedRange(c.before);
        // The key counts as handled even where nothing changes, as with backspace at the start of
        // the text.
        EXPECT_TRUE(window->pressKey(c.key, c.modifiers));
        EXPECT_EQ(view->string(), c.result);
        EXPECT_EQ(view->selectedRange(), c.after);
    }
}

// A chat input: Return sends, Shift-Return breaks the line, every other command is left to
// the view.
struct ChatInput : TextViewDelegate {
    // Returning true tells the view the command is dealt with; false lets it carry out its own
    // action, which is how the backspace in the test still deletes.
    bool doCommandBySelector(TextView& textView, const std::string& selector) override {
        commands.push_back(selector);
        if (selector != "insertNewline:") return false;
        // Return and Shift-Return arrive as the same command, so the modifiers have to be read
        // from the event being handled. There is none outside key handling, hence the check before
        // its flags are used.
        auto event = Application::shared().currentEvent();
        if (event && (event->modifierFlags & modifierShift))
            textView.insertNewlineIgnoringFieldEditor();
        else if (!textView.string().empty())
            sent.push_back(textView.string()), textView.setString("");
        // Also reached for an empty input, so Return there sends nothing and the view does not add
        // a line break either.
        return true;
    }
    std::vector<std::string> commands, sent;
};

TEST_F(TextViewTest, ADelegateMayTakeOverCommandsAndReadTheKeysModifiers) {
    auto chat = std::make_shared<ChatInput>();
    view->setDelegate(chat);
    std::vector<std::string> changes;
    // Collects the text after each change; typing hi gives two entries, one per character.
    view->onTextChange = [&](const std::string& t) { changes.push_back(t); };
    window->pressReturn();
    EXPECT_TRUE(chat->sent.empty()) << "an empty input sends nothing";
    EXPECT_EQ(view->string(), "") << "and breaks no line";
    view->typeText("hi");
    window->pressKey(kReturnKey, modifierShift);
    window->pressKey("x");
    window->pressKey(kDeleteKey);
    EXPECT_EQ(view->string(), "hi\n");
    window->pressReturn();
    EXPECT_EQ(chat->sent, std::vector<std::string>{"hi\n"});
    EXPECT_EQ(view->string(), "");
    // Typing x is no command and leaves no entry. Shift-Return leaves just one, so the line break
    // the delegate inserts does not come back to it as another command.
    EXPECT_EQ(chat->commands, (std::vector<std::string>{
                                  "insertNewline:", "insertNewline:", "deleteBackward:", "insertNewline:"}));
    // The line break from the delegate is reported, but emptying the input after sending is not:
    // text set by the program raises no change call.
    EXPECT_EQ(changes, (std::vector<std::string>{"h", "hi", "hi\n", "hi\nx", "hi\n"}));
    EXPECT_FALSE(Application::shared().currentEvent().has_value()) << "only while the key is handled";
}

TEST(AttributedString, RunsMergeSplitAndFollowEdits) {
    TextAttributes white{std::nullopt, Color::whiteColor(), std::nullopt};
    TextAttributes orange{std::nullopt, Color::rgb(1, 149 / 255.0, 0), std::nullopt};
    AttributedString title("video.chat", white);
    title.append("（3）", orange);
    // Ten units for the first part and three for the second, as the full-width brackets take one
    // unit each.
    EXPECT_EQ(title.length(), 13u);
    EXPECT_EQ(title.summary(), "\"video.chat\" color=#FFFFFF | \"（3）\" color=#FF9500");

    // The new attribute covers only the first five units, so the white run splits into video and
    // .chat, and the orange run makes three.
    title.addAttributes({0, 5}, {std::nullopt, std::nullopt, std::string("https://q.test")});
    ASSERT_EQ(title.runs().size(), 3u);
    EXPECT_EQ(title.runs()[0].text, "video");
    EXPECT_EQ(title.runs()[0].range, (TextRange{0, 5}));
    EXPECT_EQ(title.attributesAt(11).foregroundColor, orange.foregroundColor);

    // Units 10-12 are the whole orange part. The replacement takes its attributes from unit 9, the
    // t, and so joins the .chat run instead of forming its own.
    title.replaceCharacters({10, 3}, "!"); // takes the attributes of the character before
    EXPECT_EQ(title.string(), "video.chat!");
    EXPECT_EQ(title.runs().back().text, ".chat!");
    // The length is cut to the 11 units there are, and an empty string has no runs at all, not one
    // empty run.
    title.replaceCharacters({0, 99}, "");
    EXPECT_TRUE(title.runs().empty());

    EXPECT_EQ(utf16Length("a😀é"), 4u);
    EXPECT_EQ(utf8Offset("a😀é", 2), 1u) << "inside the emoji: its start";
    // A position past the end gives the length in bytes, so the result can be used as an offset
    // into the string.
    EXPECT_EQ(utf8Offset("a😀é", 9), std::string("a😀é").size());
}

TEST_F(TextViewTest, FieldsAndButtonsKeepTheProgramsRunsUntilPlainTextReplacesThem) {
    TextAttributes grey{std::nullopt, Color::white(161 / 255.0), std::nullopt};
    AttributedString name("Ann", grey);
    name.append(" (private)", {std::nullopt, Color::rgb(1, 174 / 255.0, 0), std::nullopt});
    auto field = TextField::create({0, 0, 100, 20});
    window->contentView()->addSubview(field);
    field->setAttributedStringValue(name);
    EXPECT_EQ(field->stringValue(), "Ann (private)");
    EXPECT_EQ(field->attributedStringValue(), name);
    window->makeFirstResponder(field);
    field->typeText("B"); // a person's edit: plain text
    // Plain text still comes back as one run, but with no colour set: the edit drops the program's
    // colours instead of extending them to the new text.
    EXPECT_EQ(field->attributedStringValue().runs().size(), 1u);
    EXPECT_FALSE(field->attributedStringValue().runs()[0].attributes.foregroundColor);

    auto button = Button::create({}, "Chat");
    button->setAttributedTitle(name);
    EXPECT_EQ(button->title(), "Ann (private)");
    EXPECT_EQ(button->attributedTitle().runs().size(), 2u);
    // Setting a plain title replaces both coloured runs, so the old colours cannot show up on the
    // new text.
    button->setTitle("Chat");
    EXPECT_EQ(button->attributedTitle().runs().size(), 1u);
}

} // namespace
