// A multi-line text view, and the window's field editor (the text view that edits whichever
// field has the focus). It keeps attributed text, a selection (a caret when empty) in UTF-16
// units, and a delegate that may take over the commands keys are bound to. Text the program
// sets fires nothing; text a person types is inserted at the caret, replacing the selection,
// fires `onTextChange` and the text-change listeners and posts NSTextDidChangeNotification.
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/AttributedString.h"
#include "platform/ui/Color.h"
#include "platform/ui/EventPublisher.h"
#include "platform/ui/Font.h"
#include "platform/ui/View.h"

namespace pf::ui {

class TextViewDelegate {
public:
    virtual ~TextViewDelegate() = default;
    // A command the text view is about to carry out for a key ("insertNewline:",
    // "insertNewlineIgnoringFieldEditor:", "insertLineBreak:", "insertTab:", "deleteBackward:",
    // "deleteForward:", "moveLeft:", "moveRight:", "moveUp:", "moveDown:",
    // "moveToBeginningOfLine:", "moveToEndOfLine:", "moveToBeginningOfDocument:",
    // "moveToEndOfDocument:", "selectAll:" for Command-A). True: handled here, the text view does nothing more. The key's
    // modifiers are Application::currentEvent()'s.
    virtual bool doCommandBySelector(TextView& /*textView*/, const std::string& /*selector*/) { return false; }
    // After each edit a person made.
    virtual void textDidChange(TextView& /*textView*/) {}
};

class TextView : public View {
public:
    static std::shared_ptr<TextView> create(Rect frame = {});

    const std::string& string() const { return m_storage.string(); }
    // The program's change: no event; plain text, the caret at the end.
    void setString(std::string text);
    const AttributedString& attributedString() const { return m_storage; }
    void setAttributedString(AttributedString text); // the program's: no event, caret at the end
    bool isEditable() const { return m_editable; }
    void setEditable(bool editable) { m_editable = editable; }
    bool isSelectable() const { return m_selectable; }
    void setSelectable(bool selectable) { m_selectable = selectable; }
    const Font& font() const { return m_font; }
    void setFont(Font font) { m_font = std::move(font); }
    std::optional<Color> textColor() const { return m_textColor; }
    void setTextColor(std::optional<Color> c) { m_textColor = c; }
    std::optional<Color> backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(std::optional<Color> c) { m_backgroundColor = c; }
    bool drawsBackground() const { return m_drawsBackground; }
    void setDrawsBackground(bool d) { m_drawsBackground = d; }
    bool isFieldEditor() const { return m_fieldEditor; }
    bool isFocused() const;
    std::shared_ptr<TextViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<TextViewDelegate> delegate) { m_delegate = std::move(delegate); }

    // The selection in UTF-16 units; an empty one is the caret. Setting it is the program's
    // (no event); a range past the end is clamped to it.
    TextRange selectedRange() const { return m_selection; }
    void setSelectedRange(TextRange range);

    bool acceptsFirstResponder() const override { return m_selectable; }

    // A person's typing; only while the view is its window's first responder and editable.
    // insertText replaces the selection and leaves the caret after the text.
    bool typeText(const std::string& text); // one edit per character
    bool insertText(const std::string& text);
    bool deleteBackward(); // the selection, else the character before the caret
    bool deleteForward();  // the selection, else the character after the caret

    // Keys while focused: characters are typed; Return, Tab, Delete, the arrows and Command-A
    // become commands (see TextViewDelegate) carried out by doCommandBySelector; Escape and
    // other keys with Command go on up the responder chain.
    void keyDown(const Event& event) override;
    // Offers `selector` to the delegate, else carries it out. True when either handled it.
    bool doCommandBySelector(const std::string& selector);
    // The commands themselves; the chat input may override insertNewline to send instead.
    virtual void insertNewline();                    // "\n"
    virtual void insertNewlineIgnoringFieldEditor(); // "\n", also in a field editor
    virtual void insertLineBreak();                  // U+2028, a line break within a paragraph

    std::function<void(const std::string&)> onTextChange;
    EventSource<std::string>& textChangeEvents() { return m_textChangeEvents; } // after the slot

    bool performAction(const std::string& action, Responder* sender) override; // selectAll:

    std::string automationTitle() const override { return string(); }
    std::string automationState() const override { return isFocused() ? "focused" : ""; }
    AutomationProperties automationProperties() const override;

protected:
    explicit TextView(Rect frame) : View(frame) {}
    // The platform's handling of a person's edit; overrides call the base first.
    virtual void didChangeText();

private:
    friend class Window;
    bool canEdit() const;
    bool replaceSelection(const std::string& text); // a person's edit at the selection
    bool moveCaret(const std::string& selector);

    AttributedString m_storage;
    TextRange m_selection;
    bool m_editable = true;
    bool m_selectable = true;
    Font m_font = Font::systemFont(13);
    std::optional<Color> m_textColor;
    std::optional<Color> m_backgroundColor;
    bool m_drawsBackground = true;
    bool m_fieldEditor = false;
    std::weak_ptr<TextViewDelegate> m_delegate;
    EventPublisher<std::string> m_textChangeEvents;
};

} // namespace pf::ui
