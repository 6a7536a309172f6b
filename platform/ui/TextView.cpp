// Text views: a person's typing at the caret, key commands and their delegate.
#include "platform/ui/TextView.h"

#include <algorithm>
#include <map>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/UiNotifications.h"
#include "platform/ui/Window.h"

namespace pf::ui {

namespace {

// Lines split at "\n": the UTF-16 start of the line holding `position`, and of the next.
std::size_t lineStart(const std::string& text, std::size_t position) {
    // Positions count UTF-16 units while the string is UTF-8, so the search runs on bytes and the
    // result is converted back.
    std::size_t byte = utf8Offset(text, position);
    // The search starts one byte before the position, so a caret right after a newline belongs to
    // the line that newline opens. Byte 0 is handled apart because byte - 1 would wrap around. In
    // "ab\ncd", position 4 gives 3.
    std::size_t newline = byte == 0 ? std::string::npos : text.rfind('\n', byte - 1);
    return newline == std::string::npos ? 0 : utf16Length(std::string_view(text).substr(0, newline + 1));
}

std::size_t lineEnd(const std::string& text, std::size_t position) {
    // A newline at the position itself counts, so a caret in front of one is already at its line's
    // end. In "ab\ncd", position 1 gives 2, and position 4 finds no newline and gives 5.
    std::size_t newline = text.find('\n', utf8Offset(text, position));
    return newline == std::string::npos ? utf16Length(text) : utf16Length(std::string_view(text).substr(0, newline));
}

// The UTF-16 length of the user-perceived character before (or after) `position`.
std::size_t characterBefore(const std::string& text, std::size_t position) {
    // Only the text up to the position is split, so the last piece is the character before it. An
    // emoji outside the basic plane gives 2, and the start of the text gives 0.
    auto pieces = splitCharacters(std::string_view(text).substr(0, utf8Offset(text, position)));
    return pieces.empty() ? 0 : utf16Length(pieces.back());
}

std::size_t characterAfter(const std::string& text, std::size_t position) {
    auto pieces = splitCharacters(std::string_view(text).substr(utf8Offset(text, position)));
    return pieces.empty() ? 0 : utf16Length(pieces.front());
}

// The command a key is bound to, or empty for keys that type or go up the chain.
std::string commandFor(const Event& event) {
    bool command = (event.modifierFlags & modifierCommand) != 0;
    // Modifiers can change the characters an event carries, so the lookup prefers the key without
    // them.
    const std::string& key = event.charactersIgnoringModifiers.empty() ? event.characters : event.charactersIgnoringModifiers;
    if (key == kReturnKey) {
        if (command) return {}; // Command-Return is a key equivalent, not typing
        // Option is tested before Control, so it wins when both are held.
        if (event.modifierFlags & modifierOption) return "insertNewlineIgnoringFieldEditor:";
        if (event.modifierFlags & modifierControl) return "insertLineBreak:";
        return "insertNewline:";
    }
    // An empty first entry means that the plain key types; an empty second one means that Command
    // has no binding for it. So "a" types and Command-A selects all.
    static const std::map<std::string, std::pair<const char*, const char*>> keys = {
        // key: plain command, command with Command held
        {kTabKey, {"insertTab:", ""}},
        {kDeleteKey, {"deleteBackward:", ""}},
        {kDeleteForwardKey, {"deleteForward:", ""}},
        {kLeftArrowKey, {"moveLeft:", "moveToBeginningOfLine:"}},
        {kRightArrowKey, {"moveRight:", "moveToEndOfLine:"}},
        {kUpArrowKey, {"moveUp:", "moveToBeginningOfDocument:"}},
        {kDownArrowKey, {"moveDown:", "moveToEndOfDocument:"}},
        {"a", {"", "selectAll:"}}, // the standard Edit menu's Select All, which a person expects anywhere
    };
    auto found = keys.find(key);
    // The dereference reads the first character, which is the terminator when the string is empty.
    // Command-Tab therefore yields no command and keyDown passes it on.
    if (found == keys.end() || (command && !*found->second.second)) return {};
    return command ? found->second.second : found->second.first; // "": the key types
}

} // namespace

std::shared_ptr<TextView> TextView::create(Rect frame) { return std::shared_ptr<TextView>(new TextView(frame)); }

void TextView::setString(std::string text) { setAttributedString(AttributedString(std::move(text))); }

void TextView::setAttributedString(AttributedString text) {
    PF_UI_MAIN_THREAD();
    m_storage = std::move(text);
    // New text puts the caret at its end. didChangeText is not called, so the program's change
    // sends no notice.
    m_selection = {m_storage.length(), 0};
    setNeedsDisplay();
}

void TextView::setSelectedRange(TextRange range) {
    PF_UI_MAIN_THREAD();
    std::size_t length = m_storage.length();
    // The location is limited first, so that length - location cannot wrap below zero. In a text
    // of 5 units, {3, 10} becomes {3, 2} and {9, 1} becomes {5, 0}.
    range.location = std::min(range.location, length);
    range.length = std::min(range.length, length - range.location);
    m_selection = range;
}

bool TextView::isFocused() const {
    auto w = window();
    return w && w->firstResponder().get() == this;
}

bool TextView::canEdit() const { return m_editable && isFocused() && !isHiddenOrHasHiddenAncestor(); }

bool TextView::replaceSelection(const std::string& text) {
    if (!canEdit()) return false;
    auto self = shared_from_this(); // a change handler may release the view
    // A selection starting inside a character starts at that character.
    std::size_t start = utf16Length(std::string_view(string()).substr(0, utf8Offset(string(), m_selection.location)));
    // The end stays where it was, so a start moved back to its character's beginning makes the
    // range longer and the whole character is replaced.
    m_storage.replaceCharacters({start, m_selection.end() - start}, text);
    // The caret is set before didChangeText, so handlers already find it behind the new text.
    m_selection = {start + utf16Length(text), 0};
    setNeedsDisplay();
    didChangeText();
    return true;
}

bool TextView::insertText(const std::string& text) {
    PF_UI_MAIN_THREAD();
    return replaceSelection(text);
}

bool TextView::typeText(const std::string& text) {
    // Each character is a separate edit with its own notices. If a handler takes the focus away,
    // the loop stops and the characters already entered stay.
    for (auto& character : splitCharacters(text))
        if (!insertText(character)) return false;
    return true;
}

bool TextView::deleteBackward() {
    PF_UI_MAIN_THREAD();
    if (!canEdit()) return false;
    // An existing selection is all that is deleted. Without one, the character before the caret is
    // selected and removed through the same path.
    if (m_selection.length == 0) {
        std::size_t width = characterBefore(string(), m_selection.location);
        if (width == 0) return true; // at the start: nothing to delete, no edit
        // With the caret at 3 behind "a" and an emoji of 2 units, the range becomes {1, 2} and the
        // caret ends at 1.
        m_selection = {m_selection.location - width, width};
    }
    return replaceSelection("");
}

bool TextView::deleteForward() {
    PF_UI_MAIN_THREAD();
    if (!canEdit()) return false;
    if (m_selection.length == 0) {
        std::size_t width = characterAfter(string(), m_selection.location);
        // At the end of the text the key counts as handled, without an edit or a notice.
        if (width == 0) return true;
        m_selection.length = width;
    }
    return replaceSelection("");
}

void TextView::keyDown(const Event& event) {
    // Control counts here too, although commandFor looks only at Command for most keys; this keeps
    // a Control combination without a command from being typed.
    bool command = (event.modifierFlags & (modifierCommand | modifierControl)) != 0;
    // Being selectable is enough for commands, so a focused read-only view still moves its caret
    // and selects, while canEdit refuses the edits.
    auto selector = isFocused() && m_selectable ? commandFor(event) : std::string();
    if (!selector.empty()) {
        // A command that nobody carries out continues as an ordinary key event in the base class.
        if (!doCommandBySelector(selector)) View::keyDown(event);
        return;
    }
    if (!m_editable || !isFocused() || command || event.characters.empty() || event.characters == kEscapeKey) {
        View::keyDown(event);
        return;
    }
    typeText(event.characters);
}

bool TextView::doCommandBySelector(const std::string& selector) {
    PF_UI_MAIN_THREAD();
    // The delegate and the change handlers may release the view during the command.
    auto self = shared_from_this();
    // The delegate goes first, and returning true replaces the built-in behaviour, for example to
    // make Return submit instead of breaking the line.
    if (auto d = delegate(); d && d->doCommandBySelector(*this, selector)) return true;
    if (selector == "insertNewline:") insertNewline();
    else if (selector == "insertNewlineIgnoringFieldEditor:") insertNewlineIgnoringFieldEditor();
    else if (selector == "insertLineBreak:") insertLineBreak();
    else if (selector == "insertTab:") insertText("\t");
    else if (selector == "deleteBackward:") deleteBackward();
    else if (selector == "deleteForward:") deleteForward();
    else if (selector == "selectAll:") return tryToPerform(selector, this); // a field editor's field selects
    else return moveCaret(selector);
    // An edit that canEdit refused still counts as handled, so Delete in a read-only view does not
    // travel further.
    return true;
}

bool TextView::moveCaret(const std::string& selector) {
    const std::string& text = string();
    // `at` and `end` are the two edges of the selection, equal when it is only a caret.
    std::size_t length = m_storage.length(), at = m_selection.location, end = m_selection.end();
    std::size_t caret;
    // With a selection, Left and Right only collapse it to an edge: {2, 3} gives 2 or 5.
    if (selector == "moveLeft:") caret = m_selection.length ? at : at - characterBefore(text, at);
    else if (selector == "moveRight:") caret = m_selection.length ? end : end + characterAfter(text, end);
    else if (selector == "moveToBeginningOfLine:") caret = lineStart(text, at);
    else if (selector == "moveToEndOfLine:") caret = lineEnd(text, end);
    else if (selector == "moveToBeginningOfDocument:") caret = 0;
    else if (selector == "moveToEndOfDocument:") caret = length;
    else if (selector == "moveUp:" || selector == "moveDown:") {
        // The same column (in UTF-16 units) of the line above or below, or its end; from the
        // first or last line, the start or end of the text.
        std::size_t start = lineStart(text, at), column = at - start;
        if (selector == "moveUp:") {
            // start - 1 is the newline that ends the line above, so a shorter line stops the caret
            // there. In "abc\nde\nfghi", the caret at 10 has column 3; the line above starts at 4,
            // and min(7, 6) gives 6, the end of "de".
            caret = start == 0 ? 0 : std::min(lineStart(text, start - 1) + column, start - 1);
        } else {
            // Down leaves from the line of the selection's end but keeps the column of its start.
            // In the same text, caret 3 has column 3 and stop 3, and min(7, 6) again gives 6.
            std::size_t stop = lineEnd(text, end);
            caret = stop == length ? length : std::min(stop + 1 + column, lineEnd(text, stop + 1));
        }
    } else {
        // An unknown selector leaves the selection alone, and the false travels back to keyDown.
        return false;
    }
    setSelectedRange({caret, 0});
    return true;
}

// Return and Option-Return insert the same text here; their separate selectors let a delegate
// treat them differently.
void TextView::insertNewline() { insertText("\n"); }
void TextView::insertNewlineIgnoringFieldEditor() { insertText("\n"); }
// U+2028 is the Unicode line separator. lineStart and lineEnd look only for "\n", so caret
// commands treat the text on both sides of it as one line.
void TextView::insertLineBreak() { insertText("\u2028"); }

bool TextView::performAction(const std::string& action, Responder* sender) {
    // A field editor leaves the field's actions to the field (its next responder).
    if (action == "selectAll:" && m_selectable && !m_fieldEditor) {
        // Only the selection changes, so no change notice follows.
        m_selection = {0, m_storage.length()};
        return true;
    }
    return View::performAction(action, sender);
}

AutomationProperties TextView::automationProperties() const {
    auto p = View::automationProperties();
    p.add("text", "\"" + string() + "\"");
    p.add("selection", AutomationProperties::number(static_cast<double>(m_selection.location)) + " " +
                           AutomationProperties::number(static_cast<double>(m_selection.length)));
    auto runs = m_storage.runs();
    // A single run with default attributes is plain text and adds nothing to the "text" entry.
    if (runs.size() > 1 || (runs.size() == 1 && runs[0].attributes != TextAttributes{}))
        p.add("attributed text", m_storage.summary());
    p.add("font", m_font.name() + " " + AutomationProperties::number(m_font.pointSize()));
    p.add("text color", m_textColor);
    if (m_drawsBackground) p.add("background color", m_backgroundColor);
    p.add("editable", m_editable);
    return p;
}

void TextView::didChangeText() {
    NotificationCenter::defaultCenter().post(kTextDidChangeNotification, this);
    // The copy gives the slot and every listener the same text, even if the slot sets another. The
    // delegate comes last and gets the view itself, so it reads whatever they left.
    std::string text = string();
    if (onTextChange) onTextChange(text);
    m_textChangeEvents.publish(text);
    if (auto d = delegate()) d->textDidChange(*this);
}

} // namespace pf::ui
