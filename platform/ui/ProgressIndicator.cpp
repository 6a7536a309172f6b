// Progress values and the animating flag.
#include "platform/ui/ProgressIndicator.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/MainThread.h"

namespace pf::ui {

// Stores a progress value and an animating flag, requests a redraw when either is set here, and
// reports one of them as text for automation.
std::shared_ptr<ProgressIndicator> ProgressIndicator::create(Rect frame, Style style) {
    return std::shared_ptr<ProgressIndicator>(new ProgressIndicator(frame, style));
}

void ProgressIndicator::setDoubleValue(double value) {
    PF_UI_MAIN_THREAD();
    // With the default limits, 130 is stored as 100 and -5 as 0.
    m_value = std::clamp(value, m_min, m_max);
    setNeedsDisplay();
}

void ProgressIndicator::startAnimation() {
    PF_UI_MAIN_THREAD();
    m_animating = true;
    setNeedsDisplay();
}

void ProgressIndicator::stopAnimation() {
    PF_UI_MAIN_THREAD();
    m_animating = false;
    setNeedsDisplay();
}

std::string ProgressIndicator::automationState() const {
    if (m_indeterminate) return m_animating ? "spinning" : "stopped";
    // Both numbers are rounded to whole ones: 33.6 of 100 reads "34/100".
    return std::to_string(static_cast<int>(std::lround(m_value))) + "/" + std::to_string(static_cast<int>(std::lround(m_max)));
}

} // namespace pf::ui
