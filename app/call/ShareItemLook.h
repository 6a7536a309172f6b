// What the share picker's two item kinds share: their colours, the resting look of an item's
// view and the pointer tracking that turns its border blue. Internal to the call area. Main
// thread only.
#pragma once

#include <memory>

#include "platform/ui/Color.h"
#include "platform/ui/Responder.h"
#include "platform/ui/TrackingArea.h"
#include "platform/ui/View.h"

namespace shareitems {

const pf::ui::Color kBorderGrey = pf::ui::Color::rgb(0.851, 0.851, 0.851);  // border at rest
const pf::ui::Color kHighlightBlue = pf::ui::Color::rgb(0.263, 0.506, 1.0); // pointer over; selected
const pf::ui::Color kWhite = pf::ui::Color::rgb(1, 1, 1);                   // unselected background
const pf::ui::Color kTextGrey = pf::ui::Color::rgb(0.192, 0.192, 0.192);    // unselected name
constexpr double kCornerRadius = 4;

// The item's view at rest: a grey border 1 wide, corners of 4.
void giveBorder(pf::ui::View& view);

// A tracking area over the view's bounds (entered and exited, always active) told to `owner`;
// added to the view and answered for the item to keep.
std::shared_ptr<pf::ui::TrackingArea> track(pf::ui::View& view, std::weak_ptr<pf::ui::Responder> owner);

// The border under the pointer (blue) or away from it (grey).
void showPointerOver(pf::ui::View* view, bool over);

} // namespace shareitems
