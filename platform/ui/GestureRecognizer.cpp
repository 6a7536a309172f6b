// Gesture steps delivered to the recognizer's action.
#include "platform/ui/GestureRecognizer.h"

#include "platform/ui/MainThread.h"

namespace pf::ui {

// Creates recognizers under shared ownership, which deliver() relies on, and passes each gesture
// step to onAction.
std::shared_ptr<GestureRecognizer> GestureRecognizer::create(Kind kind) {
    return std::shared_ptr<GestureRecognizer>(new GestureRecognizer(kind));
}

void GestureRecognizer::deliver(GestureState state, Point location) {
    PF_UI_MAIN_THREAD();
    if (!m_enabled) return;
    // The action may drop the last other owner, yet m_state is still written after it returns.
    auto self = shared_from_this();
    m_state = state;
    m_location = location;
    if (onAction) onAction(*this);
    if (state == GestureState::ended || state == GestureState::cancelled) m_state = GestureState::possible;
}

} // namespace pf::ui
