// ProgressHUDTransitions: the status overlay's coming and going: the fade in with its two
// notices, the fade out (or an instant hide) with the completion handler and its two notices, and
// the delayed dismissals, keyed by the overlay so that any hide cancels them all. Owned by the
// overlay, which outlives it. Main thread only.
#pragma once

#include <functional>

#include "platform/foundation/RunLoop.h"

class ProgressHUD;

class ProgressHUDTransitions {
public:
    explicit ProgressHUDTransitions(ProgressHUD& overlay);

    // Shows the overlay, fading in when `animated`.
    void appear(bool animated);
    // Cancels every pending dismissal and hides, fading out when `animated`.
    void hide(bool animated);
    // One delayed dismissal, fading.
    void dismissAfter(pf::Millis delayMs);
    // Runs once, when the overlay has next gone (before the did-disappear notice).
    void setCompletionHandler(std::function<void()> completion) {
        m_completionHandler = std::move(completion);
    }
    // Whether the last appearance or hide was animated.
    bool useAnimation() const { return m_useAnimation; }

private:
    void finish();
    // Animates the overlay's alpha value to `alpha`, then calls `done` if the overlay still exists.
    void fade(double alpha, std::function<void(ProgressHUD&)> done);

    ProgressHUD& m_overlay;
    bool m_useAnimation = true;
    std::function<void()> m_completionHandler;
};
