// Text fields: program text versus a person's typing, editing sessions and their notices.
#include "platform/ui/TextField.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/TextView.h"
#include "platform/ui/UiNotifications.h"
#include "platform/ui/Window.h"

namespace pf::ui {

// Keeps a field's text and separates the program's changes, which fire nothing, from a person's
// edits, which must pass canEdit and end in textDidChange. A session runs from beginEditingSession
// to endEditingSession and shares three flags: m_editing for focus, m_typedInSession for an edit
// already announced, and m_allSelected for whether the next edit replaces everything. The first
// edit sends the begin notice, and Return or the end of the session sends the end notice only if
// one was typed. There is no caret here: edits act on the end of the text or on all of it.
Rect TextFieldCell::drawingRect(Rect bounds) const { return bounds.insetBy(2, 0); }

Size TextFieldCell::cellSize(Rect) const {
    // A cell has no field until setCell installs it, and then reports an empty size.
    if (!m_field) return {};
    Size text = m_field->font().sizeOf(m_field->stringValue());
    // The 4 is the 2 points on each side that drawingRect takes off, so text 50 wide needs 54. The
    // line height keeps an empty field one line tall.
    return {text.width + 4, m_field->font().lineHeight()};
}

std::shared_ptr<TextField> TextField::create(Rect frame, std::string text) {
    auto f = std::shared_ptr<TextField>(new TextField(frame));
    f->m_text = std::move(text);
    return f;
}

std::shared_ptr<TextField> TextField::label(std::string text, Rect frame) {
    auto f = create(frame, std::move(text));
    f->m_editable = false;
    f->m_selectable = false;
    f->m_bezeled = false;
    f->m_drawsBackground = false;
    return f;
}

// Installing a cell at construction gives cell() something to dereference from the start.
TextField::TextField(Rect frame) : Control(frame) { setCell(std::make_unique<TextFieldCell>()); }

TextField::~TextField() = default;

void TextField::setCell(std::unique_ptr<TextFieldCell> cell) {
    PF_UI_MAIN_THREAD();
    PF_CHECK(cell != nullptr, "a text field needs a cell");
    // This destroys the previous cell, so references obtained from cell() end here.
    m_cell = std::move(cell);
    m_cell->m_field = this;
}

void TextField::setStringValue(std::string text) {
    PF_UI_MAIN_THREAD();
    m_text = std::move(text);
    // The runs belong to the old text; without them attributedStringValue builds plain text from
    // m_text.
    m_attributed.reset();
    m_allSelected = false;
    setNeedsDisplay();
}

AttributedString TextField::attributedStringValue() const {
    return m_attributed ? *m_attributed : AttributedString(m_text);
}

void TextField::setAttributedStringValue(AttributedString text) {
    // This has to come first, because setStringValue clears m_attributed.
    setStringValue(text.string());
    m_attributed = std::move(text);
}

void TextField::setPlaceholderString(std::string placeholder) {
    PF_UI_MAIN_THREAD();
    m_placeholder = std::move(placeholder);
    setNeedsDisplay();
}

void TextField::setEditable(bool editable) {
    PF_UI_MAIN_THREAD();
    m_editable = editable;
    // Editable implies selectable, but turning editing off leaves the selectable flag as it was.
    if (editable) m_selectable = true;
}

void TextField::setTextColor(std::optional<Color> color) {
    PF_UI_MAIN_THREAD();
    m_textColor = color;
    setNeedsDisplay();
}

void TextField::setBackgroundColor(std::optional<Color> color) {
    PF_UI_MAIN_THREAD();
    m_backgroundColor = color;
    setNeedsDisplay();
}

std::shared_ptr<TextView> TextField::currentEditor() const {
    // The editor belongs to the window, so it counts as this field's only while the field is being
    // edited.
    if (!m_editing) return nullptr;
    auto w = window();
    return w ? w->fieldEditorIfAny() : nullptr;
}

bool TextField::canEdit() const {
    return m_editing && m_editable && isEnabled() && !isHiddenOrHasHiddenAncestor();
}

bool TextField::insertText(const std::string& text) {
    PF_UI_MAIN_THREAD();
    if (!canEdit()) return false;
    auto self = shared_from_this(); // a change handler may release the field
    // The begin notice goes out before the text changes, so its listeners still read the old text.
    noteTyping();
    m_attributed.reset();
    // With "abc" all selected, typing "x" leaves "x"; the next "y" is appended and gives "xy".
    if (m_allSelected) m_text.clear();
    m_allSelected = false;
    m_text += text;
    setNeedsDisplay();
    textDidChange();
    return true;
}

bool TextField::typeText(const std::string& text) {
    if (!canEdit()) return false;
    // Each character is its own edit with its own notice: typing "ab" reports "a", then "ab".
    // Characters entered before a handler stops the typing stay in the field.
    for (auto& character : splitCharacters(text))
        if (!insertText(character)) return false; // a handler ended the editing
    return true;
}

bool TextField::deleteBackward() {
    PF_UI_MAIN_THREAD();
    if (!canEdit()) return false;
    if (m_text.empty()) return true; // nothing to delete: no edit
    auto self = shared_from_this();
    noteTyping();
    m_attributed.reset();
    if (m_allSelected) {
        m_text.clear();
    } else {
        auto characters = splitCharacters(m_text);
        // Removes the bytes of the last whole character, not one byte: "né", with a two-byte "é",
        // shrinks from 3 bytes to 1. The text is not empty here, so back() is valid.
        m_text.resize(m_text.size() - characters.back().size());
    }
    m_allSelected = false;
    setNeedsDisplay();
    textDidChange();
    return true;
}

void TextField::noteTyping() {
    if (m_typedInSession) return;
    // Set before the notice, so an edit made inside a listener does not announce the session
    // again.
    m_typedInSession = true; // the platform announces an edit at its first keystroke
    textDidBeginEditing();
}

void TextField::insertNewline() {
    PF_UI_MAIN_THREAD();
    if (!m_editing) return;
    auto self = shared_from_this();
    if (m_typedInSession) {
        // Cleared before the notice, so a handler that ends the session does not cause a second
        // end notice.
        m_typedInSession = false;
        textDidEndEditing(kTextMovementReturn);
    }
    // The next typed character replaces the text and opens a new begin and end pair.
    m_allSelected = true;
    // Return sends this even when nothing was typed and no end notice went out.
    sendActionOnNextTurn([this] {
        if (onEnter) onEnter();
        m_enterEvents.publish();
    });
}

bool TextField::performAction(const std::string& action, Responder* sender) {
    if (!m_editing) return Control::performAction(action, sender);
    if (action == "selectAll:") {
        selectAll();
        return true;
    }
    if (action == "copy:" || action == "cut:") {
        if (!m_allSelected) return true; // nothing selected: nothing to copy
        Pasteboard::general().setString(m_text);
        // Everything is selected here, so inserting an empty string clears the text as a normal
        // edit. In a focused field that is not editable, insertText refuses and the cut only
        // copies.
        if (action == "cut:") insertText("");
        return true;
    }
    if (action == "paste:") {
        insertText(Pasteboard::general().string());
        return true;
    }
    return Control::performAction(action, sender);
}

void TextField::beginEditingSession() {
    m_editing = true;
    m_typedInSession = false;
    m_allSelected = true; // focus selects the whole text, so typing replaces it
}

void TextField::endEditingSession(int movement) {
    if (!m_editing) return;
    // Cleared before the end notice, so handlers see a field that no longer accepts edits.
    m_editing = false;
    m_allSelected = false;
    if (m_typedInSession) {
        m_typedInSession = false;
        textDidEndEditing(movement);
    }
    setNeedsDisplay();
}

void TextField::textDidBeginEditing() {
    NotificationCenter::defaultCenter().post(kControlTextDidBeginEditingNotification, this);
}

void TextField::textDidChange() {
    NotificationCenter::defaultCenter().post(kControlTextDidChangeNotification, this);
    std::string text = m_text; // every listener hears the person's text, whatever the slot sets
    if (onTextChange) onTextChange(text);
    m_textChangeEvents.publish(text);
}

void TextField::textDidEndEditing(int movement) {
    NotificationCenter::defaultCenter().post(kControlTextDidEndEditingNotification, this,
                                             Dictionary{{"NSTextMovement", movement}});
    // Copied after the notification, so a correction made by one of its listeners reaches
    // onEndEditing. A change made in the slot does not reach the listeners after it.
    std::string text = m_text;
    if (onEndEditing) onEndEditing(text);
    m_endEditingEvents.publish(text);
}

std::string TextField::automationTitle() const {
    // Parentheses tell the placeholder from real text: "(Search)" is an empty field, "Search" a
    // filled one.
    if (m_text.empty() && !m_placeholder.empty()) return "(" + m_placeholder + ")";
    return m_text;
}

AutomationProperties TextField::automationProperties() const {
    auto p = Control::automationProperties();
    // The shown text: a password field's automationTitle gives bullets.
    p.add("text", "\"" + (m_text.empty() ? std::string() : automationTitle()) + "\"");
    // On one line in the field's font, to hold against the frame's width.
    if (!m_text.empty()) p.add("text width", font().boundingSize(automationTitle(), 0).width);
    if (!m_placeholder.empty()) p.add("placeholder", "\"" + m_placeholder + "\"");
    // m_attributed holds the real characters, so a password field leaves it out.
    if (m_attributed && !dynamic_cast<const SecureTextField*>(this)) p.add("attributed text", m_attributed->summary());
    p.add("text color", m_textColor);
    if (m_drawsBackground) p.add("background color", m_backgroundColor);
    p.add("editable", m_editable);
    if (!m_editable) p.add("selectable", m_selectable);
    p.add("bezeled", m_bezeled);
    if (m_bordered) p.add("bordered", true);
    return p;
}

std::string TextField::automationState() const { return m_editing ? "focused" : ""; }

std::shared_ptr<SecureTextField> SecureTextField::create(Rect frame) {
    return std::shared_ptr<SecureTextField>(new SecureTextField(frame));
}

std::string SecureTextField::automationTitle() const {
    // The base shows the placeholder for an empty field, which a row of zero asterisks could not.
    if (stringValue().empty()) return TextField::automationTitle();
    return std::string(characterCount(stringValue()), '*');
}

bool SecureTextField::performAction(const std::string& action, Responder* sender) {
    // Returning true ends the action here, whether or not the field is being edited, and a cut
    // deletes nothing.
    if (action == "copy:" || action == "cut:") return true; // a password never leaves the field
    return TextField::performAction(action, sender);
}

} // namespace pf::ui
