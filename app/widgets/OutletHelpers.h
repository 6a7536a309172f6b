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

} // namespace outlet
