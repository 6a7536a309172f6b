// Small styling additions to display classes, used by the windows: a view's background colour
// in one call, soft shadows, a coloured and aligned button title, a button's own tracking area,
// colours from packed integers and a vector path made into a closed drawing path. None keeps
// state of its own. Main thread only, except the colour and path functions (values only).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/ui/BezierPath.h"
#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/View.h"

// Views: the layer's background (the view becomes layer-backed). Components 0 to 255 and
// alpha 0 to 1, computed in single precision; the last form replaces the colour's alpha.
void setBackgroundColor(pf::ui::View& view, pf::ui::Color color);
void setBackgroundColorR(pf::ui::View& view, float red, float green, float blue, float alpha);
void setBackgroundColor(pf::ui::View& view, pf::ui::Color color, float alpha);

// Views: the soft shadow around panels (black at 0.4, blur 4, offset 0, -0.5), and a red one
// offset by 44, 44 with the default blur. Both make the view layer-backed.
void setAroundshadow(pf::ui::View& view);
void setAddshadow(pf::ui::View& view);

// Buttons: `title` in `color`, aligned left, centred or right, keeping the button's font (an
// empty title leaves an empty title). The alignment is the button's own.
void changeLeftButtonattribute(pf::ui::Button& button, const std::string& title, pf::ui::Color color);
void changeCenterButtonattribute(pf::ui::Button& button, const std::string& title, pf::ui::Color color);
void changeRightButtonattribute(pf::ui::Button& button, const std::string& title, pf::ui::Color color);

// Buttons: a tracking area over the bounds, entry and exit while the window is key (options
// 33), so the button hears mouseEntered and mouseExited.
void buttonAddMouseAction(pf::ui::Button& button);

// Colours from packed integers, each component /255 in single precision: 0xRRGGBB (alpha 1 or
// the given one), and 0xAARRGGBB for colorWithRGBA (the alpha byte is the highest).
pf::ui::Color colorWithRGB(std::uint32_t rgb);
pf::ui::Color colorWithRGB(std::uint32_t rgb, double alpha);
pf::ui::Color colorWithRGBA(std::uint32_t argb);

// The path's elements in order into a new path whose last subpath is closed when the path did
// not end closed; none for a path without elements. Stroke settings are not carried over.
std::optional<pf::ui::BezierPath> quartzPath(const pf::ui::BezierPath& path);
