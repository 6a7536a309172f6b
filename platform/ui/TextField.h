// A text field and its cell: string value, placeholder, editable and selectable flags, colours,
// bezel and border. Text the program sets (setStringValue) fires nothing; text a person types
// (typeText, insertText, deleteBackward, paste) while the field is focused fires
// `onTextChange` and posts NSControlTextDidChangeNotification, and the end of a session in
// which the person typed posts NSControlTextDidEndEditingNotification and fires
// `onEndEditing`. Return sends `onEnter` on the next run-loop turn. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/AttributedString.h"
#include "platform/ui/Color.h"
#include "platform/ui/Control.h"
#include "platform/ui/EventPublisher.h"

namespace pf::ui {

class TextField;

// The part of a field that positions its text. Subclasses move the drawing rectangle (for
// example to centre one line vertically).
class TextFieldCell {
public:
    virtual ~TextFieldCell() = default;
    // The rectangle the text is drawn in: the bounds inset by 2 points left and right.
    virtual Rect drawingRect(Rect bounds) const;
    // The size the cell's text needs within `bounds` (one line of the field's font, plus 2
    // points left and right).
    virtual Size cellSize(Rect bounds) const;
    TextField* controlView() const { return m_field; }

private:
    friend class TextField;
    TextField* m_field = nullptr; // the owning field; set when the cell is installed
};

class TextField : public Control {
public:
    static std::shared_ptr<TextField> create(Rect frame = {}, std::string text = {});
    // A non-editable, non-selectable, borderless field showing `text`.
    static std::shared_ptr<TextField> label(std::string text, Rect frame = {});
    ~TextField() override;

    const std::string& stringValue() const { return m_text; }
    void setStringValue(std::string text); // the program's change: no event; plain text
    // The text with its runs (one plain run when set as plain text). Setting it is the
    // program's change; a person's edit leaves plain text.
    AttributedString attributedStringValue() const;
    void setAttributedStringValue(AttributedString text);
    const std::string& placeholderString() const { return m_placeholder; }
    void setPlaceholderString(std::string placeholder);
    bool isEditable() const { return m_editable; }
    void setEditable(bool editable);
    bool isSelectable() const { return m_selectable; }
    void setSelectable(bool selectable) { m_selectable = selectable; }
    std::optional<Color> textColor() const { return m_textColor; }
    void setTextColor(std::optional<Color> color);
    std::optional<Color> backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(std::optional<Color> color);
    bool drawsBackground() const { return m_drawsBackground; }
    void setDrawsBackground(bool d) { m_drawsBackground = d; }
    bool isBezeled() const { return m_bezeled; }
    void setBezeled(bool b) { m_bezeled = b; }
    bool isBordered() const { return m_bordered; }
    void setBordered(bool b) { m_bordered = b; }
    bool usesSingleLineMode() const { return m_singleLine; }
    void setUsesSingleLineMode(bool s) { m_singleLine = s; }
    TextFieldCell& cell() { return *m_cell; }
    void setCell(std::unique_ptr<TextFieldCell> cell);

    // Focus. A field being edited has the window's field editor as current editor; the window's
    // first responder is then that editor, as on the platform.
    bool isEditing() const { return m_editing; }
    std::shared_ptr<TextView> currentEditor() const;
    bool acceptsFirstResponder() const override { return m_editable || m_selectable; }

    // A person's editing, only while the field is focused and editable; false otherwise.
    bool typeText(const std::string& text);   // one edit per character
    bool insertText(const std::string& text); // one edit, replacing the selection
    bool deleteBackward();
    void selectAll() { m_allSelected = m_editing; }
    // Return: ends the typing session (the end notice when the person typed) and sends
    // `onEnter`; the field keeps the focus with its text selected.
    void insertNewline();

    bool performAction(const std::string& action, Responder* sender) override;

    std::function<void(const std::string&)> onTextChange; // the new text
    std::function<void(const std::string&)> onEndEditing; // the final text
    std::function<void()> onEnter;
    // The same events for any number of listeners, each right after its slot.
    EventSource<std::string>& textChangeEvents() { return m_textChangeEvents; }
    EventSource<std::string>& endEditingEvents() { return m_endEditingEvents; }
    EventSource<>& enterEvents() { return m_enterEvents; }
    // Whether Return sends an action (a slot or a listener), so the field takes the key.
    bool sendsActionOnEnter() const { return onEnter || m_enterEvents.hasListeners(); }

    std::string automationTitle() const override;
    std::string automationState() const override;
    AutomationProperties automationProperties() const override;

protected:
    explicit TextField(Rect frame);
    // The platform's handling of an edit: posts the change notice and fires onTextChange.
    // Subclasses that override it call the base first.
    virtual void textDidChange();
    virtual void textDidBeginEditing();
    virtual void textDidEndEditing(int movement);

private:
    friend class Window;
    void beginEditingSession();
    void endEditingSession(int movement);
    void noteTyping();
    bool canEdit() const;

    std::string m_text;
    std::optional<AttributedString> m_attributed; // set while the program's runs stand
    std::string m_placeholder;
    bool m_editable = true;
    bool m_selectable = true;
    std::optional<Color> m_textColor;
    std::optional<Color> m_backgroundColor;
    bool m_drawsBackground = true;
    bool m_bezeled = true;
    bool m_bordered = false;
    bool m_singleLine = true;
    std::unique_ptr<TextFieldCell> m_cell;
    bool m_editing = false;
    bool m_typedInSession = false;
    bool m_allSelected = false;
    EventPublisher<std::string> m_textChangeEvents;
    EventPublisher<std::string> m_endEditingEvents;
    EventPublisher<> m_enterEvents;
};

// A password field: the same field, whose text the automation layer shows as bullets.
class SecureTextField : public TextField {
public:
    static std::shared_ptr<SecureTextField> create(Rect frame = {});
    std::string automationTitle() const override;
    bool performAction(const std::string& action, Responder* sender) override; // no copy or cut

protected:
    explicit SecureTextField(Rect frame) : TextField(frame) {}
};

} // namespace pf::ui
