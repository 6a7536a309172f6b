// What the in-call view's parts share: running work on the main queue later while the part still
// exists, and where the meeting chat is opened from. Hiding an outlet and setting a state
// button's state are the application's outlet helpers (app/widgets/OutletHelpers.h). Main thread
// only.
#pragma once

#include <memory>
#include <utility>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WeakSelf.h"

namespace incall {

// Runs `work(part)` on the main queue after what is queued already, if `part` is still there.
template <class Part, class Work> void later(Part& part, Work work) {
    pf::dispatchMain([weak = pf::weakSelf(&part), work = std::move(work)] {
        if (auto self = weak.lock()) work(*self);
    });
}

// The chat window opened from the chat button, or from the unread badge (which leaves the
// button's state and the "more" panel as they are).
enum class ChatFrom { chatButton, unreadBadge };

} // namespace incall
