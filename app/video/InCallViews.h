// The small helper the in-call view's collaborators share: running work on the main queue later
// while the in-call view still exists. Hiding an outlet and setting a state button's state are
// the application's outlet helpers (app/widgets/OutletHelpers.h). Main thread only.
#pragma once

#include <memory>
#include <utility>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WeakSelf.h"

namespace incall {

// Runs `work(view)` on the main queue after what is queued already, if `view` is still there.
template <class View, class Work> void later(View& view, Work work) {
    pf::dispatchMain([weak = pf::weakSelf(&view), work = std::move(work)] {
        if (auto self = weak.lock()) work(*self);
    });
}

} // namespace incall
