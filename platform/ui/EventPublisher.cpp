// Event subscription handles.
#include "platform/ui/EventPublisher.h"

namespace pf::ui {

// Each handle gives up its stored function before calling it, so a re-entrant cancel finds the
// handle updated and cannot repeat the call.
EventSubscription& EventSubscription::operator=(EventSubscription&& other) noexcept {
    if (this == &other) return *this;
    auto old = std::exchange(m_cancel, std::exchange(other.m_cancel, nullptr));
    if (old) old();
    return *this;
}

void EventSubscription::cancel() {
    auto action = std::exchange(m_cancel, nullptr);
    if (action) action();
}

} // namespace pf::ui
