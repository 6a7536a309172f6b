// ProgressHUDTransitions: appearing and hiding with their notices, the fades, the finish that
// empties the overlay, and the delayed dismissals.
#include "app/widgets/ProgressHUDTransitions.h"

#include <utility>

#include "app/widgets/ProgressHUD.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/AnimationContext.h"

namespace {

constexpr double kFadeSeconds = 0.2;

// The overlay goes along as the notice's object, so observers can tell whose notice it is.
void post(const char* name, const ProgressHUD* overlay) {
    pf::NotificationCenter::defaultCenter().post(name, overlay);
}

} // namespace

ProgressHUDTransitions::ProgressHUDTransitions(ProgressHUD& overlay) : m_overlay(overlay) {}

void ProgressHUDTransitions::dismissAfter(pf::Millis delayMs) {
    // Keyed by the overlay, which is how hide() finds and cancels it. The weak reference lets the
    // overlay go before the delay ends.
    pf::performAfterDelay(&m_overlay, delayMs, [weak = pf::weakSelf(&m_overlay)] {
        if (auto self = weak.lock()) self->hideDelayed(1);
    });
}

void ProgressHUDTransitions::appear(bool animated) {
    post(ProgressHUD::willAppear, &m_overlay);
    m_useAnimation = animated;
    m_overlay.setNeedsDisplay();
    // Unhidden before the fade, which would otherwise run on a hidden view. The fade starts from
    // whatever alpha the overlay has.
    m_overlay.setHidden(false);
    if (!animated) {
        m_overlay.setAlphaValue(1);
        post(ProgressHUD::didAppear, &m_overlay);
        return;
    }
    fade(1, [](ProgressHUD& self) { post(ProgressHUD::didAppear, &self); });
}

void ProgressHUDTransitions::hide(bool animated) {
    post(ProgressHUD::willDisappear, &m_overlay);
    m_useAnimation = animated;
    // Without this a dismissal left over from this showing could hide the next one.
    pf::cancelPreviousPerformRequests(&m_overlay);
    if (!animated) {
        m_overlay.setAlphaValue(0);
        // Unanimated, the completion handler and the last notice have run by the time hide()
        // returns.
        finish();
        return;
    }
    fade(0, [](ProgressHUD& self) { self.transitions().finish(); });
}

// Both blocks hold the overlay weakly, so a fade does not prolong its life. If it goes first,
// `done` is not called.
void ProgressHUDTransitions::fade(double alpha, std::function<void(ProgressHUD&)> done) {
    auto weak = pf::weakSelf(&m_overlay);
    pf::ui::AnimationContext::runAnimationGroup(
        [weak, alpha](pf::ui::AnimationContext& context) {
            context.setDuration(kFadeSeconds);
            context.animate([weak, alpha] {
                if (auto self = weak.lock()) self->setAlphaValue(alpha);
            });
        },
        [weak, done = std::move(done)] {
            if (auto self = weak.lock()) done(*self);
        });
}

void ProgressHUDTransitions::finish() {
    // The completion handler may reset the shared overlay: holding it keeps us alive as well.
    auto self = m_overlay.shared_from_this();
    if (auto spinner = m_overlay.progressIndicator()) spinner->stopAnimating();
    m_overlay.setAlphaValue(0);
    m_overlay.setHidden(true);
    m_overlay.removeFromSuperview();
    // A handler belongs to the dismissal it was given with: it runs once.
    if (auto completion = std::exchange(m_completionHandler, nullptr)) completion();
    m_overlay.dropIndicator();
    m_overlay.statusLabel()->setStringValue("");
    if (auto controller = m_overlay.windowController()) controller->close();
    // Last, so observers find the overlay emptied and its window controller closed.
    post(ProgressHUD::didDisappear, &m_overlay);
}
