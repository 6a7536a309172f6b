// The in-call view's text measuring: how much room a text takes in the system font, by the
// display's metric (platform/ui/Font.h). Used by the notice, the caption, the tile geometry's
// caption strip and the message preview. Pure functions; an empty text measures nothing.
#pragma once

#include <string>

#include "platform/ui/Geometry.h"

// The bounding box of `text` in the system font of `fontSize` points, wrapped within `width`
// (any height): origin (0, 0), the widest line's width and the lines' height. Empty text: the
// zero rectangle.
pf::ui::Rect getLabelHeightWithText(const std::string& text, double width, double fontSize);

// The width of `text` on one line in the system font of `fontSize` points. The height does not
// limit a single line; it is taken for the callers' sake. Empty text: 0.
double getWidthWithText(const std::string& text, double height, double fontSize);
