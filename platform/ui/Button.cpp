// Button state and a person's click.
#include "platform/ui/Button.h"

#include "platform/ui/MainThread.h"
#include "platform/ui/Window.h"

namespace pf::ui {

// Holds a button's title, images, state and highlight, and turns a press into an action. The mouse
// path and the key equivalent path both end in performClick(), which refuses hidden or disabled
// buttons and then calls the virtual clicked(); that updates the state at once and queues the
// action for the next turn. The setters here only store their value and ask for a redraw, so a
// state set by the program fires nothing.
std::shared_ptr<Button> Button::create(Rect frame, std::string title) {
    auto b = std::shared_ptr<Button>(new Button(frame));
    b->m_title = std::move(title);
    return b;
}

void Button::setTitle(std::string title) {
    PF_UI_MAIN_THREAD();
    m_title = std::move(title);
    // Without this, attributedTitle() would go on returning the old runs in place of the new text.
    m_attributedTitle.reset();
    setNeedsDisplay();
}

AttributedString Button::attributedTitle() const {
    // A stored attributed title is returned as it is; the font and title colour apply only to the
    // plain title.
    if (m_attributedTitle) return *m_attributedTitle;
    TextAttributes plain;
    plain.font = font();
    plain.foregroundColor = m_titleColor;
    return AttributedString(m_title, plain);
}

void Button::setAttributedTitle(AttributedString title) {
    PF_UI_MAIN_THREAD();
    // Not through the virtual setTitle: a subclass's setTitle may set an attributed title.
    m_title = title.string();
    // Moved only after its text was copied out above, because the move may leave title empty.
    m_attributedTitle = std::move(title);
    setNeedsDisplay();
}

void Button::setTitleColor(std::optional<Color> color) {
    PF_UI_MAIN_THREAD();
    m_titleColor = color;
    setNeedsDisplay();
}

void Button::setImage(std::shared_ptr<Image> image) {
    PF_UI_MAIN_THREAD();
    m_image = std::move(image);
    setNeedsDisplay();
}

void Button::setAlternateImage(std::shared_ptr<Image> image) {
    PF_UI_MAIN_THREAD();
    m_alternateImage = std::move(image);
    setNeedsDisplay();
}

void Button::setState(int state) {
    PF_UI_MAIN_THREAD();
    m_state = state;
    setNeedsDisplay();
}

void Button::setHighlighted(bool highlighted) {
    PF_UI_MAIN_THREAD();
    m_highlighted = highlighted;
    setNeedsDisplay();
}

bool Button::performClick() {
    PF_UI_MAIN_THREAD();
    if (isHiddenOrHasHiddenAncestor() || !isEnabled()) return false;
    auto self = shared_from_this(); // the click may release the button's window
    clicked();
    return true;
}

void Button::clicked() {
    switch (m_type) {
    case ButtonType::pushOnPushOff:
    case ButtonType::toggle:
    case ButtonType::switchButton:
    // Any state but 0 goes to 0, so a mixed button (-1) turns off on a click and needs a second
    // one to turn on.
    case ButtonType::onOff: setState(m_state == 0 ? 1 : 0); break;
    case ButtonType::radio: setState(1); break;
    default: break;
    }
    sendActionOnNextTurn([this] {
        if (onClick) onClick();
        m_clickEvents.publish();
    });
}

void Button::mouseDown(const Event&) {
    if (!isEnabled()) return; // a disabled control swallows the press
    setHighlighted(true);
}

void Button::mouseUp(const Event&) {
    // The highlight set by mouseDown() is what remembers the press, so a release after a refused
    // press does nothing.
    if (!m_highlighted) return;
    // Cleared before the click, so the button does not stay highlighted when performClick()
    // refuses.
    setHighlighted(false);
    performClick();
}

bool Button::performKeyEquivalent(const Event& event) {
    constexpr std::uint32_t kRelevant = modifierShift | modifierControl | modifierOption | modifierCommand;
    // Only the four modifiers in kRelevant are compared, so other flags in the event cannot spoil
    // a match.
    bool matches = !m_keyEquivalent.empty() && event.charactersIgnoringModifiers == m_keyEquivalent &&
                   (event.modifierFlags & kRelevant) == (m_keyModifiers & kRelevant);
    if (!matches || isHidden() || !isEnabled()) return Control::performKeyEquivalent(event);
    auto self = shared_from_this();
    if (auto w = window(); w && w->editedField()) w->makeFirstResponder(nullptr); // commit the edit
    return performClick();
}

AutomationProperties Button::automationProperties() const {
    auto p = Control::automationProperties();
    p.add("title", "\"" + m_title + "\"");
    if (m_attributedTitle) p.add("attributed title", m_attributedTitle->summary());
    p.add("title color", m_titleColor);
    if (!m_alternateTitle.empty()) p.add("alternate title", "\"" + m_alternateTitle + "\"");
    if (m_image) p.addImage("image", m_image.get());
    if (m_alternateImage) p.addImage("alternate image", m_alternateImage.get());
    // Indexed by the value of m_type, so the order must follow ButtonType and a new type needs its
    // entry here.
    static const char* types[] = {"momentary push in", "push on push off", "toggle", "switch", "radio", "momentary change", "on off"};
    p.add("button type", types[static_cast<int>(m_type)]);
    if (!m_bordered) p.add("bordered", false);
    if (m_highlighted) p.add("highlighted", true);
    if (!m_keyEquivalent.empty())
        p.add("key equivalent", m_keyEquivalent == kReturnKey ? "return" : m_keyEquivalent == kEscapeKey ? "escape" : m_keyEquivalent);
    return p;
}

std::string Button::automationState() const {
    if (m_type == ButtonType::momentaryPushIn || m_type == ButtonType::momentaryChange) return m_state ? "state=" + std::to_string(m_state) : "";
    return m_state == 1 ? "on" : m_state == 0 ? "off" : m_state == -1 ? "mixed" : "state=" + std::to_string(m_state);
}

} // namespace pf::ui
