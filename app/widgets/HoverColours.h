// The colours of the pointer-following controls (menu entries, profile entries, bordered
// choice boxes): red, green and blue from 0 to 255, opaque.
#pragma once

#include <cstdint>

#include "platform/ui/Color.h"
#include "platform/ui/TrackingArea.h"

namespace hoverColours {

inline const pf::ui::Color kHighlight = pf::ui::Color::rgb255(255, 251, 230);
inline const pf::ui::Color kMenuRest = pf::ui::Color::rgb255(247, 247, 247);
inline const pf::ui::Color kWhite = pf::ui::Color::rgb255(255, 255, 255);
inline const pf::ui::Color kLinkBlue = pf::ui::Color::rgb255(67, 129, 255);
inline const pf::ui::Color kTextDark = pf::ui::Color::rgb255(49, 49, 49);
inline const pf::ui::Color kBorderGrey = pf::ui::Color::rgb255(217, 217, 217);

// The tracking area these controls use: entry and exit over `rect`, whether or not the
// application is active.
constexpr std::uint32_t kTrackingOptions =
    pf::ui::trackingMouseEnteredAndExited | pf::ui::trackingActiveAlways;

} // namespace hoverColours
