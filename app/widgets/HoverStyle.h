// What the pointer-following controls (menu entries, profile entries, bordered choice boxes,
// plain tracked views) share: their colours (red, green and blue from 0 to 255, opaque), their
// one tracking area, and taking a click anywhere inside them. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/Color.h"
#include "platform/ui/TrackingArea.h"
#include "platform/ui/View.h"

namespace hoverStyle {

inline const pf::ui::Color kHighlight = pf::ui::Color::rgb255(255, 251, 230);
inline const pf::ui::Color kMenuRest = pf::ui::Color::rgb255(247, 247, 247);
inline const pf::ui::Color kWhite = pf::ui::Color::rgb255(255, 255, 255);
inline const pf::ui::Color kLinkBlue = pf::ui::Color::rgb255(67, 129, 255);
inline const pf::ui::Color kTextDark = pf::ui::Color::rgb255(49, 49, 49);
inline const pf::ui::Color kBorderGrey = pf::ui::Color::rgb255(217, 217, 217);

// Removes `area` (if any) from `view` and replaces it with a new area over `rect`: entry and
// exit, whether or not the application is active, owned by the view.
inline void replaceTrackingArea(pf::ui::View& view, std::shared_ptr<pf::ui::TrackingArea>& area,
                                pf::ui::Rect rect) {
    if (area) view.removeTrackingArea(area);
    area = pf::ui::TrackingArea::create(rect,
                                        pf::ui::trackingMouseEnteredAndExited | pf::ui::trackingActiveAlways);
    view.addTrackingArea(area);
}

// The hit test of a control that takes a click anywhere inside it (its labels and pictures
// included): the view itself when shown and `point` (superview coordinates) is in its frame.
inline std::shared_ptr<pf::ui::View> hitWhole(pf::ui::View& view, pf::ui::Point point) {
    if (view.isHidden() || !view.frame().contains(point)) return nullptr;
    return std::static_pointer_cast<pf::ui::View>(view.shared_from_this());
}

} // namespace hoverStyle
