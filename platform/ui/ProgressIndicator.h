// A progress indicator: a bar with a value between limits, or an indeterminate spinner that
// is animating between startAnimation and stopAnimation. Main thread only.
#pragma once

#include <memory>

#include "platform/ui/View.h"

namespace pf::ui {

class ProgressIndicator : public View {
public:
    enum class Style { bar, spinning };
    static std::shared_ptr<ProgressIndicator> create(Rect frame = {}, Style style = Style::bar);

    Style style() const { return m_style; }
    bool isIndeterminate() const { return m_indeterminate; }
    void setIndeterminate(bool i) { m_indeterminate = i; }
    double minValue() const { return m_min; }
    double maxValue() const { return m_max; }
    void setLimits(double min, double max) { m_min = min; m_max = max; }
    double doubleValue() const { return m_value; }
    void setDoubleValue(double value); // clamped to the limits
    void incrementBy(double delta) { setDoubleValue(m_value + delta); }
    bool isAnimating() const { return m_animating; }
    void startAnimation();
    void stopAnimation();
    bool isDisplayedWhenStopped() const { return m_displayedWhenStopped; }
    void setDisplayedWhenStopped(bool d) { m_displayedWhenStopped = d; }

    std::string automationState() const override;

protected:
    ProgressIndicator(Rect frame, Style style) : View(frame), m_style(style), m_indeterminate(style == Style::spinning) {}

private:
    Style m_style;
    bool m_indeterminate;
    double m_min = 0;
    double m_max = 100;
    double m_value = 0;
    bool m_animating = false;
    bool m_displayedWhenStopped = true;
};

} // namespace pf::ui
