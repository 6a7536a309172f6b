// A pointer-tracking area of a view: the rectangle (in the view's coordinates) whose entry and
// exit, and the moves within it, its owner is told about, and the options it was made with.
// The owner is held weakly: the view itself unless another responder (a view controller) is
// named; an owner that has gone is told nothing. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/Geometry.h"
#include "platform/ui/Responder.h"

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
    // Owned by the view it is added to.
    static std::shared_ptr<TrackingArea> create(Rect rect, std::uint32_t options) {
        return std::shared_ptr<TrackingArea>(new TrackingArea(rect, options, {}, false));
    }
    static std::shared_ptr<TrackingArea> create(Rect rect, std::uint32_t options, std::weak_ptr<Responder> owner) {
        return std::shared_ptr<TrackingArea>(new TrackingArea(rect, options, std::move(owner), true));
    }
    Rect rect() const { return m_rect; }
    std::uint32_t options() const { return m_options; }
    bool has(TrackingOptions option) const { return (m_options & option) != 0; }
    std::shared_ptr<Responder> owner() const { return m_owner.lock(); }

private:
    friend class View;
    TrackingArea(Rect rect, std::uint32_t options, std::weak_ptr<Responder> owner, bool named)
        : m_rect(rect), m_options(options), m_owner(std::move(owner)), m_ownerNamed(named) {}
    Rect m_rect;
    std::uint32_t m_options = 0;
    std::weak_ptr<Responder> m_owner;
    bool m_ownerNamed = false; // false: the view it is added to becomes the owner
};

} // namespace pf::ui
