// The small helpers for outlets that may be gone: an outlet is a weak reference, so a window
// hides a view or sets a state button's state only when the view is still there. One place for
// every window of the application. Main thread only.
#pragma once

#include <memory>

#include "app/widgets/QNSTAnswerButton.h"

namespace outlet {

// Hides or shows `view`; a null view is left alone.
template <class V> void setHidden(const std::shared_ptr<V>& view, bool hidden) {
    if (view) view->setHidden(hidden);
}

// Puts `button` in `state`; a null button is left alone.
inline void setState(const std::shared_ptr<QNSTAnswerButton>& button, QNSTAnswerButtonState state) {
    if (button) button->setButtonState(state);
}

// Gives a switch `button` its selected look exactly when what it switches is `on`. A click
// toggles the look by itself; whatever else switches the same thing (another window) would leave
// it the wrong way round. A null or disabled button is left alone.
inline void setSelected(const std::shared_ptr<QNSTAnswerButton>& button, bool on) {
    using State = QNSTAnswerButtonState;
    if (!button || button->buttonState() == State::disabled) return;
    if ((button->buttonState() == State::selected) != on)
        button->setButtonState(on ? State::selected : State::normal);
}

} // namespace outlet
