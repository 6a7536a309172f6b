// The bubble builder and its four quarter arcs: the tail's span from the bubble's size and
// corner, its side and corner from the position, then the outline as one closed path. Pure
// geometry on the path it is given; nothing here draws.
#include "app/chat/BubblePath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using pf::ui::ArcDirection;
using pf::ui::BezierPath;
using pf::ui::Point;
using pf::ui::Rect;

namespace bubble {
namespace {

// Walks the outline clockwise, with y growing upwards, from the tail's tip round the four corners
// and back. shapeFor decides the tail first: a span of 0 gives a triangle on a vertical edge, 40
// or 10 a horn that splits its own corner's arc in two. The straight sides have no lineTo of their
// own; they rely on appendArc joining the current point to the next arc's start, so the order of
// the calls is part of the shape.
constexpr double kCos40 = 0.7660444431189781;
constexpr double kSin40 = 0.6427876096865393;
// Length of the triangle's base along the vertical edge.
constexpr double kTailBase = 10;

// Angles are in degrees and the direction is fixed, so a pair such as 0 to 270 is the quarter
// through -45, not three quarters of a circle.
void arc(BezierPath& path, Point center, double radius, double from, double to) {
    path.appendArc(center, radius, from, to, ArcDirection::clockwise);
}

double radians(double degrees) {
    return degrees * std::numbers::pi / 180;
}

} // namespace

void drawLeftTopPart(Point center, double radius, BezierPath& path) {
    arc(path, center, radius, 180, 90);
}
void drawRightTopPart(Point center, double radius, BezierPath& path) {
    arc(path, center, radius, 90, 0);
}
void drawRightBottomPart(Point center, double radius, BezierPath& path) {
    arc(path, center, radius, 0, 270);
}
// -90 is the same direction as the 270 where the right bottom arc ends, so the bottom side between
// them is level.
void drawLeftBottomPart(Point center, double radius, BezierPath& path) {
    arc(path, center, radius, -90, -180);
}

Shape shapeFor(Rect rect, double corner) {
    const double m = std::min(rect.height(), rect.width());
    Shape shape;
    // Capped at half the shorter side so that opposite arcs cannot overlap; a corner of 0 or less
    // gives square corners.
    shape.radius = corner > 0 ? std::min(corner, m / 2) : 0;
    const double q = shape.radius / m; // 0/0 for an empty rectangle: no comparison holds
    if (m < 30) {
        // Small bubbles go by proportion: 24 high with corner 10 gives q of about 0.42, so a horn
        // of 40; corner 6 gives 0.25, so the triangle.
        shape.hornSpan = (q > 0.33 && q <= 0.5) ? 40 : 0;
    } else if (m >= 30 && m <= 50) {
        // At 40 high, corner 10 (q 0.25) gives 40 and corner 20 (q 0.5) gives 10; corner 8 (q 0.2)
        // keeps the triangle.
        if (q > 0.2 && q < 0.4)
            shape.hornSpan = 40;
        else if (q >= 0.4 && q <= 0.5)
            shape.hornSpan = 10;
    } else if (m > 50) {
        // Above 50 the requested corner counts, not its proportion: 12 gives 40, 20 gives 10, and
        // 8 stays at 0.
        if (corner >= 10 && corner <= 15)
            shape.hornSpan = 40;
        else if (corner > 15)
            shape.hornSpan = 10;
    }
    return shape;
}

BezierPath& makeBubble(BezierPath& path, Rect rect, double corner, std::int64_t position,
                       double tipOffset) {
    const auto [r, u] = shapeFor(rect, corner);
    const double minX = rect.minX(), maxX = rect.maxX(), minY = rect.minY(), maxY = rect.maxY();
    const double height = rect.height();
    const bool rightSide = position == kUpperRight || position == kLowerRight;
    const bool lower = position == kLowerLeft || position == kLowerRight;

    const Point leftTop{minX + r, maxY - r};
    const Point rightTop{maxX - r, maxY - r};
    const Point rightBottom{maxX - r, minY + r};
    const Point leftBottom{minX + r, minY + r};

    if (u == 0) {
        double y1 = 0, y2 = 0;
        if (height <= 30) {
            // Centres the base on the edge whatever the radius: height 24 with r 5 gives inset 2,
            // so the base runs from 7 to 17 above minY.
            const double inset = (height - 2 * r - kTailBase) / 2;
            y1 = minY + r + inset;
            y2 = maxY - r - inset;
        } else {
            // The gap between the corner's arc and the base grows with the straight part of the
            // edge, up to 10: height 60 with r 6 gives 48 / 30 = 1.6.
            const double a = std::min(10.0, (height - 2 * r) / 30);
            if (lower) {
                y1 = minY + r + a;
                y2 = y1 + kTailBase;
            } else {
                y2 = maxY - r - a;
                y1 = y2 - kTailBase;
            }
        }
        const double edge = rightSide ? maxX : minX;
        path.moveTo({rightSide ? maxX + tipOffset : minX - tipOffset, (y1 + y2) / 2});
        // Clockwise runs down the right edge and up the left one, so the right side starts at the
        // base's lower end y1 and the left side at its upper end y2. closePath draws the tail's
        // last side.
        if (rightSide) {
            path.lineTo({edge, y1});
            drawRightBottomPart(rightBottom, r, path);
            drawLeftBottomPart(leftBottom, r, path);
            drawLeftTopPart(leftTop, r, path);
            drawRightTopPart(rightTop, r, path);
            path.lineTo({edge, y2});
        } else {
            path.lineTo({edge, y2});
            drawLeftTopPart(leftTop, r, path);
            drawRightTopPart(rightTop, r, path);
            drawRightBottomPart(rightBottom, r, path);
            drawLeftBottomPart(leftBottom, r, path);
            path.lineTo({edge, y1});
        }
        path.closePath();
        return path;
    }

    // The horn: from the tip at the tail corner to the corner's circle at a fixed angle, round
    // the other three corners, and back to the circle u degrees further towards the vertical edge.
    const double cosV = std::cos(radians(50 - u));
    const double sinV = std::sin(radians(50 - u));
    auto at = [r](Point c, double cosA, double sinA) { return Point{c.x + r * cosA, c.y + r * sinA}; };
    switch (position) {
    case kLowerLeft:
        path.moveTo({minX - tipOffset, minY});
        path.lineTo(at(leftBottom, -cosV, -sinV));
        // With u 40 this covers only -170 to -180; the last arc stops at -130, and the 40 degrees
        // between are the horn's opening.
        arc(path, leftBottom, r, -(130 + u), 180);
        drawLeftTopPart(leftTop, r, path);
        drawRightTopPart(rightTop, r, path);
        drawRightBottomPart(rightBottom, r, path);
        arc(path, leftBottom, r, -90, -130);
        break;
    case kUpperRight:
        path.moveTo({maxX + tipOffset, maxY});
        path.lineTo(at(rightTop, cosV, sinV));
        arc(path, rightTop, r, 50 - u, 0);
        drawRightBottomPart(rightBottom, r, path);
        drawLeftBottomPart(leftBottom, r, path);
        drawLeftTopPart(leftTop, r, path);
        arc(path, rightTop, r, 90, 50);
        break;
    case kLowerRight:
        path.moveTo({maxX + tipOffset, minY});
        // Clockwise leaves this corner along the bottom, so the fixed side at -50 degrees comes
        // first, and u moves the closing side instead: the last arc ends at -10 for a span of 40.
        path.lineTo(at(rightBottom, kSin40, -kCos40));
        arc(path, rightBottom, r, -50, -90);
        drawLeftBottomPart(leftBottom, r, path);
        drawLeftTopPart(leftTop, r, path);
        drawRightTopPart(rightTop, r, path);
        arc(path, rightBottom, r, 0, u - 50);
        break;
    default:
        path.moveTo({minX - tipOffset, maxY});
        path.lineTo(at(leftTop, -kCos40, kSin40));
        arc(path, leftTop, r, 130, 90);
        drawRightTopPart(rightTop, r, path);
        drawRightBottomPart(rightBottom, r, path);
        drawLeftBottomPart(leftBottom, r, path);
        arc(path, leftTop, r, 180, 130 + u);
        break;
    }
    // Each case ends on the tail corner's circle, so closing draws the horn's second side back to
    // the tip.
    path.closePath();
    return path;
}

} // namespace bubble
