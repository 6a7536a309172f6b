// Slider values and a person's drag.
#include "platform/ui/Slider.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/ui/MainThread.h"

namespace pf::ui {

// Turns a drag into a value: the cell maps the release point to the slider's limits, and
// setDoubleValue() clamps and snaps it. With width 200, limits 0 to 10 and x 50, the result is
// 2.5. A slider without width gives the minimum. Only drag() sends events; values set by the
// program do not.
void SliderCell::stopTracking(Point, Point current, Slider& slider, bool) {
    double width = slider.frame().width();
    double ratio = width > 0 ? current.x / width : 0;
    slider.setDoubleValue(slider.minValue() + ratio * (slider.maxValue() - slider.minValue()));
}

std::shared_ptr<Slider> Slider::create(Rect frame, double min, double max, double value) {
    auto s = std::shared_ptr<Slider>(new Slider(frame));
    // Limits come first, since the value would otherwise be clamped to the default range of 0 to
    // 1.
    s->setLimits(min, max);
    s->setDoubleValue(value);
    return s;
}

Slider::Slider(Rect frame) : Control(frame), m_cell(std::make_unique<SliderCell>()) {}

void Slider::setLimits(double min, double max) {
    m_min = std::min(min, max);
    m_max = std::max(min, max);
    m_value = std::clamp(m_value, m_min, m_max);
}

void Slider::setDoubleValue(double value) {
    PF_UI_MAIN_THREAD();
    value = std::clamp(value, m_min, m_max);
    if (m_ticksOnly && m_ticks > 1) {
        // Ticks include both ends, so 5 ticks over 0 to 1 are 0.25 apart and 0.6 snaps to 0.5.
        double step = (m_max - m_min) / (m_ticks - 1);
        value = m_min + std::round((value - m_min) / step) * step;
    }
    m_value = value;
    setNeedsDisplay();
}

std::string Slider::stringValue() const {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", m_value);
    return buffer;
}

void Slider::setStringValue(const std::string& text) {
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // A leading number is enough, so "12abc" gives 12. The fallback 0 is still clamped: with
    // limits 5 to 10 it becomes 5.
    setDoubleValue(end == text.c_str() || !std::isfinite(v) ? 0 : v);
}

void Slider::setCell(std::unique_ptr<SliderCell> cell) {
    PF_CHECK(cell != nullptr, "a slider needs a cell");
    m_cell = std::move(cell);
}

AutomationProperties Slider::automationProperties() const {
    auto p = Control::automationProperties();
    p.add("limits", AutomationProperties::number(m_min) + " " + AutomationProperties::number(m_max));
    if (m_ticks > 0) p.add("tick marks", m_ticks);
    return p;
}

bool Slider::drag(Point from, Point to) {
    PF_UI_MAIN_THREAD();
    if (!isEnabled() || isHiddenOrHasHiddenAncestor()) return false;
    // Keeps the slider alive while the cell's overridable methods run.
    auto self = shared_from_this();
    // A cell that refuses tracking leaves the value alone and sends no event, yet the drag counts
    // as handled.
    if (!m_cell->startTracking(from, *this)) return true;
    m_cell->stopTracking(from, to, *this, true);
    sendActionOnNextTurn([this] {
        double value = m_value; // the slot may move the knob again
        if (onValueChange) onValueChange(value);
        m_valueChangeEvents.publish(value);
    });
    return true;
}

} // namespace pf::ui
