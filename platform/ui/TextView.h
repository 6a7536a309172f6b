// A multi-line text view, and the window's field editor (the text view that edits whichever
// field has the focus). Text the program sets fires nothing; text a person types fires
// `onTextChange` and posts NSTextDidChangeNotification. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Color.h"
#include "platform/ui/EventPublisher.h"
#include "platform/ui/Font.h"
#include "platform/ui/View.h"

namespace pf::ui {

class TextView : public View {
public:
    static std::shared_ptr<TextView> create(Rect frame = {});

    const std::string& string() const { return m_text; }
    void setString(std::string text); // the program's change: no event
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

    bool acceptsFirstResponder() const override { return m_selectable; }

    // A person's typing; only while the view is its window's first responder and editable.
    bool typeText(const std::string& text);
    bool insertText(const std::string& text);
    bool deleteBackward();

    // Keys while focused: characters are typed, Return inserts a line break (insertNewline,
    // which the chat input overrides to send), other keys go on up the responder chain.
    void keyDown(const Event& event) override;
    virtual void insertNewline();

    std::function<void(const std::string&)> onTextChange;
    EventSource<std::string>& textChangeEvents() { return m_textChangeEvents; } // after the slot

    std::string automationTitle() const override { return m_text; }
    std::string automationState() const override { return isFocused() ? "focused" : ""; }

protected:
    explicit TextView(Rect frame) : View(frame) {}
    // The platform's handling of a person's edit; overrides call the base first.
    virtual void didChangeText();

private:
    friend class Window;
    std::string m_text;
    bool m_editable = true;
    bool m_selectable = true;
    Font m_font = Font::systemFont(13);
    std::optional<Color> m_textColor;
    std::optional<Color> m_backgroundColor;
    bool m_drawsBackground = true;
    bool m_fieldEditor = false;
    EventPublisher<std::string> m_textChangeEvents;
};

} // namespace pf::ui
