// A slider and its cell: value between limits, text value, tick marks. A person's drag ends
// with the cell's stopTracking at the release point (the default maps the point's x to the
// value), then `onValueChange` fires on the next run-loop turn. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Control.h"
#include "platform/ui/EventPublisher.h"

namespace pf::ui {

class Slider;

class SliderCell {
public:
    virtual ~SliderCell() = default;
    virtual bool startTracking(Point /*at*/, Slider& /*slider*/) { return true; }
    // Point in the slider's coordinates. Default: value = min + x / width x (max - min).
    virtual void stopTracking(Point last, Point current, Slider& slider, bool mouseIsUp);
};

class Slider : public Control {
public:
    static std::shared_ptr<Slider> create(Rect frame = {}, double min = 0, double max = 1, double value = 0);

    double minValue() const { return m_min; }
    double maxValue() const { return m_max; }
    void setLimits(double min, double max);
    double doubleValue() const { return m_value; }
    void setDoubleValue(double value); // clamped; the program's change: no event
    std::string stringValue() const;   // shortest decimal form: "0", "0.5", "1"
    void setStringValue(const std::string& text); // a number, else 0
    int numberOfTickMarks() const { return m_ticks; }
    void setNumberOfTickMarks(int n) { m_ticks = n; }
    bool allowsTickMarkValuesOnly() const { return m_ticksOnly; }
    void setAllowsTickMarkValuesOnly(bool t) { m_ticksOnly = t; }
    SliderCell& cell() { return *m_cell; }
    void setCell(std::unique_ptr<SliderCell> cell);

    // A person pressed at `from` and released at `to` (slider coordinates); false when hidden
    // or disabled.
    bool drag(Point from, Point to);
    std::function<void(double)> onValueChange;
    EventSource<double>& valueChangeEvents() { return m_valueChangeEvents; } // after onValueChange

    std::string automationState() const override { return "value=" + stringValue(); }
    AutomationProperties automationProperties() const override;

protected:
    explicit Slider(Rect frame);

private:
    double m_min = 0;
    double m_max = 1;
    double m_value = 0;
    int m_ticks = 0;
    bool m_ticksOnly = false;
    std::unique_ptr<SliderCell> m_cell;
    EventPublisher<double> m_valueChangeEvents;
};

} // namespace pf::ui
