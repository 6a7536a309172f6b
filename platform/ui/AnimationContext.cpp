// Animation groups ended by a run-loop timer.
#include "platform/ui/AnimationContext.h"

#include <cmath>
#include <memory>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/MainThread.h"

namespace pf::ui {

namespace {
// Runs a group's changes at once, then ends the group from the main run loop. The changes register
// end states on the context; a shared closure later applies them, lowers the running count and
// calls the completion, in that order.
int s_running = 0;
AnimationContext* s_current = nullptr;
}

int AnimationContext::runningGroups() { return s_running; }
AnimationContext* AnimationContext::current() { return s_current; }

void AnimationContext::animate(std::function<void()> endState) {
    if (endState) m_endStates.push_back(std::move(endState));
}

void AnimationContext::runAnimationGroup(const std::function<void(AnimationContext&)>& changes, std::function<void()> completion) {
    PF_UI_MAIN_THREAD();
    auto context = std::shared_ptr<AnimationContext>(new AnimationContext());
    if (changes) {
        AnimationContext* outer = s_current; // groups may nest
        s_current = context.get();
        changes(*context);
        s_current = outer;
    }
    // Holding the context by shared pointer keeps its end states alive until the loop runs this.
    auto finish = [context, completion = std::move(completion)] {
        for (auto& apply : context->m_endStates) apply();
        --s_running;
        if (completion) completion();
    };
    ++s_running;
    auto ms = static_cast<Millis>(std::llround(context->m_duration * 1000));
    // Durations that round to 0 ms also come here: 0.0004 s gives 0.4, so 0.
    if (ms == 0) {
        for (auto& apply : context->m_endStates) apply();
        // Emptied so that finish, posted next, does not apply them twice.
        context->m_endStates.clear();
        RunLoop::main().post(std::move(finish));
    } else {
        RunLoop::main().schedule(ms, std::move(finish));
    }
}

} // namespace pf::ui
