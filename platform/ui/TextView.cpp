// Text views and a person's typing into them.
#include "platform/ui/TextView.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/UiNotifications.h"
#include "platform/ui/Window.h"

namespace pf::ui {

std::shared_ptr<TextView> TextView::create(Rect frame) { return std::shared_ptr<TextView>(new TextView(frame)); }

void TextView::setString(std::string text) {
    PF_UI_MAIN_THREAD();
    m_text = std::move(text);
    setNeedsDisplay();
}

bool TextView::isFocused() const {
    auto w = window();
    return w && w->firstResponder().get() == this;
}

bool TextView::insertText(const std::string& text) {
    PF_UI_MAIN_THREAD();
    if (!m_editable || !isFocused() || isHiddenOrHasHiddenAncestor()) return false;
    auto self = shared_from_this();
    m_text += text;
    setNeedsDisplay();
    didChangeText();
    return true;
}

bool TextView::typeText(const std::string& text) {
    for (auto& character : splitCharacters(text))
        if (!insertText(character)) return false;
    return true;
}

bool TextView::deleteBackward() {
    PF_UI_MAIN_THREAD();
    if (!m_editable || !isFocused()) return false;
    auto characters = splitCharacters(m_text);
    if (characters.empty()) return true;
    auto self = shared_from_this();
    m_text.resize(m_text.size() - characters.back().size());
    setNeedsDisplay();
    didChangeText();
    return true;
}

void TextView::keyDown(const Event& event) {
    bool command = (event.modifierFlags & (modifierCommand | modifierControl)) != 0;
    if (!m_editable || !isFocused() || command || event.characters.empty() || event.characters == kEscapeKey) {
        View::keyDown(event);
        return;
    }
    if (event.characters == kReturnKey) insertNewline();
    else typeText(event.characters);
}

void TextView::insertNewline() { insertText("\n"); }

void TextView::didChangeText() {
    NotificationCenter::defaultCenter().post(kTextDidChangeNotification, this);
    std::string text = m_text;
    if (onTextChange) onTextChange(text);
    m_textChangeEvents.publish(text);
}

} // namespace pf::ui
