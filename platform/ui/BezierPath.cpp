// Path building, exact bounds, point containment by winding, and the short text form.
#include "platform/ui/BezierPath.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <sstream>

#include "platform/ui/GraphicsContext.h"

namespace pf::ui {

namespace {

// Control-point distance of a quarter ellipse drawn with one cubic curve.
constexpr double kKappa = 0.5522847498307936;

double radians(double degrees) {
    return degrees * std::numbers::pi / 180;
}

Point onCircle(Point center, double radius, double degrees) {
    return {center.x + radius * std::cos(radians(degrees)), center.y + radius * std::sin(radians(degrees))};
}

// The signed sweep of an arc in degrees: positive counter-clockwise.
double signedSweep(const PathElement& arc) {
    // An arc from 90 to 0 counter-clockwise gives -90 here, wraps to 270 below and ends at 360
    // degrees. The same angles clockwise give 90, returned as -90, so start plus sweep is the end
    // point either way.
    double d = arc.direction == ArcDirection::counterClockwise ? arc.endAngle - arc.startAngle
                                                               : arc.startAngle - arc.endAngle;
    // Full turns are capped before the fmod, which would turn 360 or 720 into 0 and draw nothing.
    if (d >= 360)
        d = 360;
    else {
        d = std::fmod(d, 360.0);
        if (d < 0) d += 360;
    }
    return arc.direction == ArcDirection::counterClockwise ? d : -d;
}

Point quadAt(Point p0, Point c, Point p1, double t) {
    double u = 1 - t;
    return {u * u * p0.x + 2 * u * t * c.x + t * t * p1.x, u * u * p0.y + 2 * u * t * c.y + t * t * p1.y};
}

// The Bernstein weights a to d sum to 1, so t = 0 gives p0 and t = 1 gives p1.
Point cubicAt(Point p0, Point c1, Point c2, Point p1, double t) {
    double u = 1 - t;
    double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return {a * p0.x + b * c1.x + c * c2.x + d * p1.x, a * p0.y + b * c1.y + c * c2.y + d * p1.y};
}

// Roots in (0, 1) of a t^2 + b t + c.
std::vector<double> unitRoots(double a, double b, double c) {
    std::vector<double> roots;
    constexpr double eps = 1e-12;
    // Dividing by a near-zero a would blow up, so the equation is solved as linear. bounds()
    // relies on this branch for quadratic curves, passing a = 0. With b near zero too, the
    // derivative is constant and there is no turning point.
    if (std::abs(a) < eps) {
        if (std::abs(b) > eps) roots.push_back(-c / b);
    } else {
        double disc = b * b - 4 * a * c;
        if (disc >= 0) {
            double s = std::sqrt(disc);
            roots.push_back((-b + s) / (2 * a));
            roots.push_back((-b - s) / (2 * a));
        }
    }
    // The ends are left out because bounds() adds a curve's end points itself. The negated test
    // also drops a NaN, which a plain range check for removal would keep.
    roots.erase(std::remove_if(roots.begin(), roots.end(), [](double t) { return !(t > 0 && t < 1); }),
                roots.end());
    return roots;
}

// Starts inside out, from plus to minus infinity, so the first point added sets all four sides. x1
// still below x0 means that nothing was added, and rect() then gives the empty rectangle. The
// fields initialise from x0, so it must stay declared first.
struct Extent {
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0;
    double x1 = -x0, y1 = -x0;
    void add(Point p) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    Rect rect() const { return x1 < x0 ? Rect{} : Rect{x0, y0, x1 - x0, y1 - y0}; }
};

// Walks the elements with their start points: `visit(element, from)`; `from` is null for a
// leading element without a current point.
template <typename Visit> void walk(const std::vector<PathElement>& elements, Visit visit) {
    std::optional<Point> current, start;
    for (auto& e : elements) {
        visit(e, current);
        switch (e.kind) {
        case PathElement::Kind::moveTo:
            current = start = e.point;
            break;
        case PathElement::Kind::arc: {
            // Only an arc with no current point begins a subpath; otherwise it is joined to the
            // running one, whose start must stay for a later close.
            if (!current) start = onCircle(e.point, e.radius, e.startAngle);
            current = onCircle(e.point, e.radius, e.startAngle + signedSweep(e));
            break;
        }
        case PathElement::Kind::closePath:
            // Elements after a close without a new move continue from the subpath's start.
            current = start;
            break;
        default:
            current = e.point;
            break;
        }
    }
}

using Polygon = std::vector<Point>;

// The path as polygons, curves and arcs split finely enough for containment tests.
std::vector<Polygon> flatten(const std::vector<PathElement>& elements) {
    std::vector<Polygon> polygons;
    bool open = false; // the last polygon takes further points
    walk(elements, [&](const PathElement& e, const std::optional<Point>& from) {
        auto startAt = [&](Point p) {
            polygons.push_back({p});
            open = true;
        };
        // After a close the next line, curve or arc opens a new polygon at the point the close
        // returned to. This also guarantees that polygons.back() exists for the cases below. A
        // leading arc has no `from` and opens its own polygon at its start.
        if (e.kind != PathElement::Kind::moveTo && e.kind != PathElement::Kind::closePath && !open && from)
            startAt(*from);
        switch (e.kind) {
        case PathElement::Kind::moveTo:
            startAt(e.point);
            break;
        case PathElement::Kind::lineTo:
            polygons.back().push_back(e.point);
            break;
        case PathElement::Kind::quadCurveTo:
            // Counting starts at 1 because the curve's start is already the polygon's last point;
            // i = 16 gives t = 1, the exact end point.
            for (int i = 1; i <= 16; ++i)
                polygons.back().push_back(quadAt(*from, e.control1, e.point, i / 16.0));
            break;
        case PathElement::Kind::curveTo:
            for (int i = 1; i <= 16; ++i)
                polygons.back().push_back(cubicAt(*from, e.control1, e.control2, e.point, i / 16.0));
            break;
        case PathElement::Kind::arc: {
            Point begin = onCircle(e.point, e.radius, e.startAngle);
            if (!open)
                startAt(begin);
            else
                polygons.back().push_back(begin);
            double sweep = signedSweep(e);
            // Steps span at most 5 degrees: a sweep of 270 takes 54 steps, one of 12 takes 3. The
            // sign of the sweep stays in the loop below, so clockwise arcs wind the other way.
            int steps = std::max(2, static_cast<int>(std::ceil(std::abs(sweep) / 5)));
            for (int i = 1; i <= steps; ++i)
                polygons.back().push_back(onCircle(e.point, e.radius, e.startAngle + sweep * i / steps));
            break;
        }
        case PathElement::Kind::closePath:
            // No closing point is stored, since contains() joins each polygon's last point to its
            // first.
            open = false;
            break;
        }
    });
    return polygons;
}

PathElement element(PathElement::Kind kind, Point point = {}, Point control1 = {}, Point control2 = {}) {
    PathElement e;
    e.kind = kind;
    e.point = point;
    e.control1 = control1;
    e.control2 = control2;
    return e;
}

} // namespace

std::string formatNumber(double value) {
    if (std::abs(value) < 5e-5) value = 0; // no "-0" or "1e-17" from rounding
    std::ostringstream out;
    // Six significant digits, not six decimals: 48.33333333 becomes "48.3333", and 1234567 becomes
    // "1.23457e+06".
    out.precision(6);
    out << value;
    return out.str();
}

BezierPath BezierPath::rect(Rect r) {
    BezierPath p;
    p.appendRect(r);
    return p;
}

BezierPath BezierPath::roundedRect(Rect r, double xRadius, double yRadius) {
    BezierPath p;
    p.appendRoundedRect(r, xRadius, yRadius);
    return p;
}

BezierPath BezierPath::oval(Rect r) {
    BezierPath p;
    p.appendOval(r);
    return p;
}

// Any element after the first turns the shape into `other`, so a recognised shape loses its short
// description as soon as the path grows. The append methods for whole shapes therefore set m_shape
// after their last element.
void BezierPath::add(PathElement element, Shape shapeIfFirst) {
    m_shape = m_elements.empty() ? shapeIfFirst : Shape::other;
    m_elements.push_back(element);
}

void BezierPath::moveTo(Point point) {
    add(element(PathElement::Kind::moveTo, point));
    m_current = m_subpathStart = point;
}

void BezierPath::lineTo(Point point) {
    // Because of this fallback, here and in the curve methods, a path starts with a move or an
    // arc. bounds() and flatten() dereference a curve's start point on the strength of that.
    if (!m_current) return moveTo(point);
    add(element(PathElement::Kind::lineTo, point));
    m_current = point;
}

void BezierPath::quadCurveTo(Point end, Point control) {
    if (!m_current) return moveTo(end);
    add(element(PathElement::Kind::quadCurveTo, end, control));
    m_current = end;
}

void BezierPath::curveTo(Point end, Point control1, Point control2) {
    if (!m_current) return moveTo(end);
    add(element(PathElement::Kind::curveTo, end, control1, control2));
    m_current = end;
}

void BezierPath::appendArc(Point center, double radius, double startAngle, double endAngle,
                           ArcDirection direction) {
    PathElement e{PathElement::Kind::arc, center, {}, {}, radius, startAngle, endAngle, direction};
    // Must run before m_current is set: an arc that continues a subpath keeps the earlier start,
    // which closePath() returns to.
    if (!m_current) m_subpathStart = onCircle(center, radius, startAngle);
    add(e, Shape::arc);
    m_current = onCircle(center, radius, startAngle + signedSweep(e));
}

void BezierPath::closePath() {
    if (!m_current) return;
    add(element(PathElement::Kind::closePath));
    m_current = m_subpathStart;
}

void BezierPath::appendRect(Rect r) {
    // Taken before the first move, because the path is no longer empty afterwards. A rectangle
    // added to an existing path stays `other`.
    bool first = m_elements.empty();
    // For a positive size the corners run counter-clockwise, as in the rounded rectangle and the
    // oval. Nested shapes therefore wind the same way, and an inner one cuts a hole only under the
    // even-odd rule.
    moveTo({r.minX(), r.minY()});
    lineTo({r.maxX(), r.minY()});
    lineTo({r.maxX(), r.maxY()});
    lineTo({r.minX(), r.maxY()});
    closePath();
    if (first) m_shape = Shape::rect, m_shapeRect = r;
}

void BezierPath::appendRoundedRect(Rect r, double xRadius, double yRadius) {
    // The inner max keeps the upper limit from going below 0 for a negative width, which
    // std::clamp does not allow. Radii of 8 and 8 on a 10x20 rectangle become 5 and 8, described
    // as "r5,8".
    double rx = std::clamp(xRadius, 0.0, std::max(0.0, r.width() / 2));
    double ry = std::clamp(yRadius, 0.0, std::max(0.0, r.height() / 2));
    bool first = m_elements.empty();
    if (rx <= 0 || ry <= 0) {
        appendRect(r);
    } else {
        double kx = rx * kKappa, ky = ry * kKappa;
        moveTo({r.minX() + rx, r.minY()});
        lineTo({r.maxX() - rx, r.minY()});
        curveTo({r.maxX(), r.minY() + ry}, {r.maxX() - rx + kx, r.minY()}, {r.maxX(), r.minY() + ry - ky});
        lineTo({r.maxX(), r.maxY() - ry});
        curveTo({r.maxX() - rx, r.maxY()}, {r.maxX(), r.maxY() - ry + ky}, {r.maxX() - rx + kx, r.maxY()});
        lineTo({r.minX() + rx, r.maxY()});
        curveTo({r.minX(), r.maxY() - ry}, {r.minX() + rx - kx, r.maxY()}, {r.minX(), r.maxY() - ry + ky});
        lineTo({r.minX(), r.minY() + ry});
        curveTo({r.minX() + rx, r.minY()}, {r.minX(), r.minY() + ry - ky}, {r.minX() + rx - kx, r.minY()});
        closePath();
    }
    // Overrides the `rect` shape that appendRect() set when a radius is 0, so the path is still
    // described as a rounded rectangle, with its clamped radii.
    if (first) m_shape = Shape::roundedRect, m_shapeRect = r, m_shapeXRadius = rx, m_shapeYRadius = ry;
}

void BezierPath::appendOval(Rect r) {
    bool first = m_elements.empty();
    double rx = r.width() / 2, ry = r.height() / 2, cx = r.midX(), cy = r.midY();
    double kx = rx * kKappa, ky = ry * kKappa;
    // Four quarter curves, counter-clockwise from the rightmost point. For 0,0 20x10 the first
    // runs from 20,5 to 10,10 with control points near 20,7.76 and 15.52,10.
    moveTo({r.maxX(), cy});
    curveTo({cx, r.maxY()}, {r.maxX(), cy + ky}, {cx + kx, r.maxY()});
    curveTo({r.minX(), cy}, {cx - kx, r.maxY()}, {r.minX(), cy + ky});
    curveTo({cx, r.minY()}, {r.minX(), cy - ky}, {cx - kx, r.minY()});
    curveTo({r.maxX(), cy}, {cx + kx, r.minY()}, {r.maxX(), cy - ky});
    closePath();
    if (first) m_shape = Shape::oval, m_shapeRect = r;
}

// Copies elements and the current point but not line width, cap, join or winding rule, which stay
// this path's own. Appending to an empty path also takes over the shape, so the copy is described
// like its source.
void BezierPath::appendPath(const BezierPath& path) {
    bool first = m_elements.empty();
    for (auto& e : path.m_elements)
        add(e);
    // An empty source has no current point, and copying that would lose this path's own.
    if (!path.m_elements.empty()) {
        m_current = path.m_current;
        m_subpathStart = path.m_subpathStart;
    }
    if (first)
        m_shape = path.m_shape, m_shapeRect = path.m_shapeRect, m_shapeXRadius = path.m_shapeXRadius,
        m_shapeYRadius = path.m_shapeYRadius;
}

// Stroke settings and the winding rule survive; only the geometry is dropped.
void BezierPath::removeAllPoints() {
    m_elements.clear();
    m_current.reset();
    m_subpathStart.reset();
    m_shape = Shape::empty;
}

Rect BezierPath::bounds() const {
    Extent extent;
    walk(m_elements, [&](const PathElement& e, const std::optional<Point>& from) {
        switch (e.kind) {
        case PathElement::Kind::moveTo:
        case PathElement::Kind::lineTo:
            extent.add(e.point);
            break;
        case PathElement::Kind::quadCurveTo: {
            extent.add(e.point);
            for (auto axis : {0, 1}) {
                double p0 = axis ? from->y : from->x, c = axis ? e.control1.y : e.control1.x,
                       p1 = axis ? e.point.y : e.point.x;
                // The derivative is linear in t, and its root is the curve's turning point on this
                // axis. From 0,0 to 10,0 with control 5,10, y gives -40t + 20 = 0, so t = 0.5 and
                // the top is 5, not the control point's 10.
                for (double t : unitRoots(0, 2 * (p0 - 2 * c + p1), 2 * (c - p0)))
                    extent.add(quadAt(*from, e.control1, e.point, t));
            }
            break;
        }
        case PathElement::Kind::curveTo: {
            extent.add(e.point);
            for (auto axis : {0, 1}) {
                auto pick = [axis](Point p) { return axis ? p.y : p.x; };
                double p0 = pick(*from), c1 = pick(e.control1), c2 = pick(e.control2), p1 = pick(e.point);
                // These are the coefficients of the derivative divided by 3, which leaves the
                // roots unchanged. Each axis can add up to two turning points.
                for (double t : unitRoots(-p0 + 3 * c1 - 3 * c2 + p1, 2 * (p0 - 2 * c1 + c2), c1 - p0))
                    extent.add(cubicAt(*from, e.control1, e.control2, e.point, t));
            }
            break;
        }
        case PathElement::Kind::arc: {
            double sweep = signedSweep(e);
            double lo = std::min(e.startAngle, e.startAngle + sweep),
                   hi = std::max(e.startAngle, e.startAngle + sweep);
            extent.add(onCircle(e.point, e.radius, e.startAngle));
            extent.add(onCircle(e.point, e.radius, e.startAngle + sweep));
            // A circle's extremes lie at multiples of 90 degrees, so those within the sweep are
            // added. From 45 to 200, k runs over 1 and 2, adding the points at 90 and 180.
            for (double k = std::ceil(lo / 90); k * 90 <= hi; ++k)
                extent.add(onCircle(e.point, e.radius, k * 90));
            break;
        }
        case PathElement::Kind::closePath:
            break;
        }
    });
    return extent.rect();
}

// Counts the edges that a ray to the right from the point crosses, upward ones as +1 and downward
// ones as -1. For 5,5 in a 10x10 rectangle at the origin only the right edge counts, giving
// winding 1. Two nested rectangles of the same direction give winding 2 but an even number of
// crossings, so the inner area is filled only under nonZero.
bool BezierPath::contains(Point p) const {
    int winding = 0, crossings = 0;
    for (auto& polygon : flatten(m_elements))
        for (std::size_t i = 0; i < polygon.size(); ++i) {
            Point a = polygon[i], b = polygon[(i + 1) % polygon.size()];
            double side = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
            // Each edge includes its lower end and excludes its upper one, so a ray through a
            // shared corner is not counted twice and horizontal edges never count. The sign of
            // `side` tells whether the point lies left of the edge.
            if (a.y <= p.y && b.y > p.y && side > 0)
                ++winding, ++crossings;
            else if (b.y <= p.y && a.y > p.y && side < 0)
                --winding, ++crossings;
        }
    return m_windingRule == WindingRule::nonZero ? winding != 0 : crossings % 2 == 1;
}

void BezierPath::fill() const {
    if (auto* context = GraphicsContext::current()) context->fill(*this);
}

void BezierPath::stroke() const {
    if (auto* context = GraphicsContext::current()) context->stroke(*this);
}

void BezierPath::addClip() const {
    if (auto* context = GraphicsContext::current()) context->clip(*this);
}

std::string BezierPath::describe() const {
    auto rect = [](Rect r) {
        return formatNumber(r.minX()) + "," + formatNumber(r.minY()) + " " + formatNumber(r.width()) + "x" +
               formatNumber(r.height());
    };
    switch (m_shape) {
    case Shape::empty:
        return "empty path";
    case Shape::rect:
        return "rect " + rect(m_shapeRect);
    case Shape::oval:
        return "oval " + rect(m_shapeRect);
    case Shape::roundedRect: {
        std::string radius = formatNumber(m_shapeXRadius);
        if (m_shapeYRadius != m_shapeXRadius) radius += "," + formatNumber(m_shapeYRadius);
        return "roundedRect " + rect(m_shapeRect) + " r" + radius;
    }
    case Shape::arc: {
        // The arc shape lasts only while the arc is the single element, so the front one is it.
        // Angles are printed as given, not wrapped.
        auto& e = m_elements.front();
        return "arc " + formatNumber(e.point.x) + "," + formatNumber(e.point.y) + " r" +
               formatNumber(e.radius) + " " + formatNumber(e.startAngle) + ">" + formatNumber(e.endAngle) +
               (e.direction == ArcDirection::clockwise ? " cw" : " ccw");
    }
    case Shape::other:
        break;
    }
    return "path " + std::to_string(m_elements.size()) + " elements in " + rect(bounds());
}

// The shape is not compared: a rectangle drawn by hand with the same elements equals one from
// appendRect(), though describe() differs.
bool BezierPath::operator==(const BezierPath& o) const {
    return m_elements == o.m_elements && m_lineWidth == o.m_lineWidth && m_lineCap == o.m_lineCap &&
           m_lineJoin == o.m_lineJoin && m_windingRule == o.m_windingRule;
}

} // namespace pf::ui
