// Control state and deferred actions.
#include "platform/ui/Control.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

namespace pf::ui {

// Applies state changes that affect the display, reports the state to automation and defers
// actions. A queued action holds its control only weakly, so waiting in the run loop does not keep
// a closed control alive.
void Control::setEnabled(bool enabled) {
    PF_UI_MAIN_THREAD();
    // Setting the same value again neither ends an editing session nor asks for a redraw.
    if (enabled == m_enabled) return;
    m_enabled = enabled;
    // A disabled control cannot go on being edited: its typing session ends.
    if (auto w = window(); w && !enabled)
        if (auto field = w->editedField(); field && field->isDescendantOf(*this)) w->makeFirstResponder(nullptr);
    setNeedsDisplay();
}

void Control::setFont(Font font) {
    PF_UI_MAIN_THREAD();
    m_font = std::move(font);
    setNeedsDisplay();
}

AutomationProperties Control::automationProperties() const {
    auto p = View::automationProperties();
    p.add("font", m_font.name() + " " + AutomationProperties::number(m_font.pointSize()));
    // Indexed by the enum's value, so the order must match TextAlignment: center is 1 and picks
    // "center".
    static const char* alignments[] = {"left", "center", "right", "justified", "natural"};
    // Natural alignment and tag 0 are the defaults and are left out.
    if (m_alignment != TextAlignment::natural) p.add("alignment", alignments[static_cast<int>(m_alignment)]);
    if (m_tag != 0) p.add("tag", m_tag);
    return p;
}

void Control::sendActionOnNextTurn(std::function<void()> action) {
    if (!action) return;
    RunLoop::main().post([weak = weakSelf(this), action = std::move(action)] {
        auto self = weak.lock(); // dropped quietly when the control is gone
        if (self) action();
    });
}

} // namespace pf::ui
