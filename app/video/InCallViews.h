// The small helpers the in-call view's collaborators share: hiding an outlet and setting a state
// button's state when the outlet is there (an outlet is a weak reference and may be gone), and
// running work on the main queue later while the in-call view still exists. Main thread only.
#pragma once

#include <memory>
#include <utility>

#include "app/widgets/QNSTAnswerButton.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WeakSelf.h"

namespace incall {

template <class V> void setHidden(const std::shared_ptr<V>& view, bool hidden) {
    if (view) view->setHidden(hidden);
}

inline void setState(const std::shared_ptr<QNSTAnswerButton>& button, QNSTAnswerButtonState state) {
    if (button) button->setButtonState(state);
}

// Runs `work(view)` on the main queue after what is queued already, if `view` is still there.
template <class View, class Work> void later(View& view, Work work) {
    pf::dispatchMain([weak = pf::weakSelf(&view), work = std::move(work)] {
        if (auto self = weak.lock()) work(*self);
    });
}

} // namespace incall
