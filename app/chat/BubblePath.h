// The outline of a chat bubble: a rounded rectangle with a tail (a triangle on a vertical edge, or
// a horn pulled out of a corner). The geometry is a pure function of the rectangle, the corner
// radius, the tail position and how far the tip stands out of the edge, so it can be checked
// without drawing; the bubble views only fill what it returns.
#pragma once

#include <cstdint>

#include "platform/ui/BezierPath.h"
#include "platform/ui/Geometry.h"

namespace bubble {

// Tail positions: 2 left side, lower corner; 3 right side, upper corner; 4 right side, lower
// corner; any other value left side, upper corner.
constexpr std::int64_t kLowerLeft = 2;
constexpr std::int64_t kUpperRight = 3;
constexpr std::int64_t kLowerRight = 4;

// The corner radius and the horn's span (degrees, 0 for the plain triangle tail) for a rectangle
// and a requested corner.
struct Shape {
    double radius = 0;
    double hornSpan = 0;
};
Shape shapeFor(pf::ui::Rect rect, double corner);

// Appends the bubble's outline to `path` and returns it. `tipOffset` is how far outside the edge
// the tail's tip lies (0: the tail has no width).
pf::ui::BezierPath& makeBubble(pf::ui::BezierPath& path, pf::ui::Rect rect, double corner,
                               std::int64_t position, double tipOffset);

// One clockwise quarter arc of each corner around `center`.
void drawLeftTopPart(pf::ui::Point center, double radius, pf::ui::BezierPath& path);
void drawRightTopPart(pf::ui::Point center, double radius, pf::ui::BezierPath& path);
void drawRightBottomPart(pf::ui::Point center, double radius, pf::ui::BezierPath& path);
void drawLeftBottomPart(pf::ui::Point center, double radius, pf::ui::BezierPath& path);

} // namespace bubble
