// Animation groups on the run-loop clock. Nothing moves on screen, so an animated change is
// its end state, applied when the clock passes the group's duration; the completion runs right
// after. A group of duration 0 applies its changes at once and completes on the next turn.
// While the changes run the context is current(): with allowsImplicitAnimation, layer changes
// made then animate implicitly for the context's duration (see Layer). Main thread only.
#pragma once

#include <functional>
#include <vector>

namespace pf::ui {

class AnimationContext {
public:
    // Runs `changes` with a new context (duration 0.25 s unless changed); the end states it
    // registers with animate() apply when the duration has passed, then `completion` runs.
    static void runAnimationGroup(const std::function<void(AnimationContext&)>& changes,
                                  std::function<void()> completion = {});
    static int runningGroups(); // groups whose end has not come yet
    // The context whose changes are running now, else null.
    static AnimationContext* current();

    double duration() const { return m_duration; }
    void setDuration(double seconds) { m_duration = seconds < 0 ? 0 : seconds; }
    // The end state of one animated change: `view->setAlphaValue(1)` run when the group ends.
    void animate(std::function<void()> endState);
    bool allowsImplicitAnimation() const { return m_allowsImplicit; }
    void setAllowsImplicitAnimation(bool allows) { m_allowsImplicit = allows; }

private:
    AnimationContext() = default;
    double m_duration = 0.25;
    bool m_allowsImplicit = false;
    std::vector<std::function<void()>> m_endStates;
};

} // namespace pf::ui
