// A vector path as windows build one: subpaths of lines, quadratic and cubic curves and circular
// arcs, with the width, cap and join it is stroked with and the rule it is filled by. Nothing is
// rasterised: fill(), stroke() and addClip() record into the current graphics context, and
// bounds() and contains() answer geometry questions from the path itself. Angles are degrees,
// counter-clockwise from the positive x axis (y grows upwards). A value type; main thread only
// for the three drawing calls.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"

namespace pf::ui {

enum class LineCapStyle { butt, round, square };
enum class LineJoinStyle { miter, round, bevel };
enum class WindingRule { nonZero, evenOdd };
enum class ArcDirection { counterClockwise, clockwise };

struct PathElement {
    enum class Kind { moveTo, lineTo, quadCurveTo, curveTo, arc, closePath };
    Kind kind = Kind::moveTo;
    Point point;       // the end point; arc: the centre
    Point control1;    // curves
    Point control2;    // cubic curves
    double radius = 0; // arc
    double startAngle = 0;
    double endAngle = 0;
    ArcDirection direction = ArcDirection::counterClockwise;
    bool operator==(const PathElement&) const = default;
};

class BezierPath {
public:
    BezierPath() = default;
    static BezierPath rect(Rect rect);
    // Corner radii are clamped to half the width and height; 0 gives the plain rectangle.
    static BezierPath roundedRect(Rect rect, double xRadius, double yRadius);
    static BezierPath oval(Rect rect);

    void moveTo(Point point);
    // Without a current point, lines and curves start with a move to their end point.
    void lineTo(Point point);
    void quadCurveTo(Point end, Point control);
    void curveTo(Point end, Point control1, Point control2);
    // An arc of a circle: a straight line from the current point to the arc's start (a move
    // when there is none), then the arc from `startAngle` to `endAngle` in `direction`. A sweep
    // of 360 degrees or more is the whole circle; equal angles draw only the joining line.
    void appendArc(Point center, double radius, double startAngle, double endAngle,
                   ArcDirection direction = ArcDirection::counterClockwise);
    void closePath();
    void appendRect(Rect rect);
    void appendRoundedRect(Rect rect, double xRadius, double yRadius);
    void appendOval(Rect rect);
    void appendPath(const BezierPath& path);
    void removeAllPoints();

    bool isEmpty() const { return m_elements.empty(); }
    std::size_t elementCount() const { return m_elements.size(); }
    const std::vector<PathElement>& elements() const { return m_elements; }
    std::optional<Point> currentPoint() const { return m_current; }

    // The smallest rectangle holding every point the path passes through (curves at their
    // extremes, not their control points); the empty rectangle for an empty path.
    Rect bounds() const;
    // Whether a fill of the path covers `point`, by the path's winding rule; every subpath
    // counts as closed.
    bool contains(Point point) const;

    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double width) { m_lineWidth = width; }
    LineCapStyle lineCapStyle() const { return m_lineCap; }
    void setLineCapStyle(LineCapStyle style) { m_lineCap = style; }
    LineJoinStyle lineJoinStyle() const { return m_lineJoin; }
    void setLineJoinStyle(LineJoinStyle style) { m_lineJoin = style; }
    WindingRule windingRule() const { return m_windingRule; }
    void setWindingRule(WindingRule rule) { m_windingRule = rule; }

    // Drawing into GraphicsContext::current() with its fill or stroke colour; nothing happens
    // without a current context (outside a draw).
    void fill() const;
    void stroke() const;
    void addClip() const;

    // A short text form: "rect 0,0 10x20", "roundedRect 0,0 10x20 r5", "oval ...",
    // "arc 50,50 r9 90>0 ccw", else "path N elements in X,Y WxH".
    std::string describe() const;

    // Same elements and stroke settings.
    bool operator==(const BezierPath&) const;

private:
    enum class Shape { empty, rect, roundedRect, oval, arc, other };
    void add(PathElement element, Shape shapeIfFirst = Shape::other);

    std::vector<PathElement> m_elements;
    std::optional<Point> m_current;
    std::optional<Point> m_subpathStart;
    Shape m_shape = Shape::empty; // how the path was made, for describe()
    Rect m_shapeRect;
    double m_shapeXRadius = 0;
    double m_shapeYRadius = 0;
    double m_lineWidth = 1;
    LineCapStyle m_lineCap = LineCapStyle::butt;
    LineJoinStyle m_lineJoin = LineJoinStyle::miter;
    WindingRule m_windingRule = WindingRule::nonZero;
};

// Short decimal text of a coordinate: "10", "48.3333", "-0.5".
std::string formatNumber(double value);

} // namespace pf::ui
