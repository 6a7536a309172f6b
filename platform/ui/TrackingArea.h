// A pointer-tracking area of a view: the rectangle (in the view's coordinates) whose entry and
// exit the owner is told about, and the options it was made with.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/Geometry.h"

namespace pf::ui {

enum TrackingOptions : std::uint32_t {
    trackingMouseEnteredAndExited = 0x01,
    trackingMouseMoved = 0x02,
    trackingActiveWhenFirstResponder = 0x10,
    trackingActiveInKeyWindow = 0x20,
    trackingActiveInActiveApp = 0x40,
    trackingActiveAlways = 0x80,
    trackingInVisibleRect = 0x200,
    trackingEnabledDuringMouseDrag = 0x400,
};

class TrackingArea {
public:
    static std::shared_ptr<TrackingArea> create(Rect rect, std::uint32_t options) {
        return std::shared_ptr<TrackingArea>(new TrackingArea(rect, options));
    }
    Rect rect() const { return m_rect; }
    std::uint32_t options() const { return m_options; }
    bool has(TrackingOptions option) const { return (m_options & option) != 0; }

private:
    TrackingArea(Rect rect, std::uint32_t options) : m_rect(rect), m_options(options) {}
    Rect m_rect;
    std::uint32_t m_options = 0;
};

} // namespace pf::ui
