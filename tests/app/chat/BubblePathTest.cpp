// The bubble outline: radius and horn choice, the triangle tail's place on each side, the horn at
// each corner, degenerate rectangles, and what the two bubble views draw.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/chat/BubblePath.h"
#include "app/chat/MessageCells.h"
#include "platform/ui/Drawing.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Storyboard.h"

namespace {

using pf::ui::BezierPath;
using pf::ui::PathElement;
using pf::ui::Rect;

// For a finite value the format prints a decimal point, so the loop that strips zeros stops there:
// 200.000 becomes "200." and then 200, not 2. A tiny negative value prints as -0.000 and is cut to
// -0, which the last line turns into 0, so that rounding noise does not fail a comparison.
std::string number(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3f", v);
    std::string s = buffer;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

// "M x,y", "L x,y", "A cx,cy r from>to" (always clockwise here), "Z".
std::vector<std::string> outline(const BezierPath& path) {
    std::vector<std::string> out;
    for (const PathElement& e : path.elements()) {
        const std::string at = number(e.point.x) + "," + number(e.point.y);
        switch (e.kind) {
        case PathElement::Kind::moveTo: out.push_back("M " + at); break;
        case PathElement::Kind::lineTo: out.push_back("L " + at); break;
        case PathElement::Kind::arc:
            // The text leaves the direction out, so it is checked here; a counterclockwise arc
            // with the same angles would otherwise read the same.
            EXPECT_EQ(e.direction, pf::ui::ArcDirection::clockwise);
            out.push_back("A " + at + " r" + number(e.radius) + " " + number(e.startAngle) + ">" +
                          number(e.endAngle));
            break;
        case PathElement::Kind::closePath: out.push_back("Z"); break;
        // An element of another kind must show up as a mismatch instead of dropping out of the
        // list.
        default: out.push_back("?"); break;
        }
    }
    return out;
}

using Lines = std::vector<std::string>;

TEST(BubblePath, RadiusAndHornFollowTheRectangleAndCorner) {
    // The radius is the corner held between 0 and half the shorter side: 30 in a 40 x 40 square
    // gives 20, and -3 gives 0. The horn's span, in degrees, depends on the ratio of radius to
    // shorter side and on the size too: 0.25 gives no horn in 100 x 20 (5 / 20) but 40 degrees in
    // 40 x 40 (10 / 40). A rectangle with no width ends with radius 0 and no horn.
    struct Case {
        const char* what;
        Rect rect;
        double corner;
        double radius;
        double horn;
    } cases[] = {
        {"ordinary bubble", {0, 0, 200, 60}, 5, 5, 0},
        {"small square: ratio above 0.33", {0, 0, 12, 12}, 5, 5, 40},
        {"short bubble: ratio 0.25", {0, 0, 100, 20}, 5, 5, 0},
        {"middle size, ratio between 0.2 and 0.4", {0, 0, 40, 40}, 10, 10, 40},
        {"middle size, ratio 0.45", {0, 0, 40, 40}, 18, 18, 10},
        {"middle size, ratio clamped to 0.5", {0, 0, 40, 40}, 30, 20, 10},
        {"large, corner 12", {0, 0, 200, 60}, 12, 12, 40},
        {"large, corner 20", {0, 0, 200, 60}, 20, 20, 10},
        {"corner zero", {0, 0, 200, 60}, 0, 0, 0},
        {"negative corner", {0, 0, 12, 12}, -3, 0, 0},
        {"zero size: ratio is not a number", {0, 0, 0, 0}, 5, 0, 0},
        {"zero width", {0, 0, 0, 40}, 5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bubble::Shape shape = bubble::shapeFor(c.rect, c.corner);
        EXPECT_DOUBLE_EQ(shape.radius, c.radius);
        EXPECT_DOUBLE_EQ(shape.hornSpan, c.horn);
    }
}

TEST(BubblePath, OutlinesForEachTailPlace) {
    // Each centre lies 5 in from two edges, and y grows upwards, so the clockwise order is upper
    // left, upper right, lower right, lower left.
    const Lines plainArcs200 = {"A 5,55 r5 180>90", "A 195,55 r5 90>0", "A 195,5 r5 0>270",
                                "A 5,5 r5 -90>-180"};
    // The first and last points are the ends of the tail's base on the left edge. The base is 10
    // high, and the space between it and the corner arc is a thirtieth of the straight side: 60 -
    // 2 * 5 = 50 and 50 / 30 = 1.667, so the base runs from 55 - 1.667 = 53.333 down to 43.333,
    // with the tip halfway at 48.333.
    auto leftSide = [&](const char* tip, const char* first, const char* last) {
        Lines lines{std::string("M ") + tip, std::string("L ") + first};
        lines.insert(lines.end(), plainArcs200.begin(), plainArcs200.end());
        lines.push_back(std::string("L ") + last);
        lines.push_back("Z");
        return lines;
    };
    // Clockwise from a tail on the right edge leads down first, so the base's lower end comes
    // before its upper one and the arcs start at the lower right; the list above has them in
    // another order.
    auto rightSide = [&](const char* tip, const char* first, const char* last) {
        return Lines{std::string("M ") + tip, std::string("L ") + first, "A 195,5 r5 0>270",
                     "A 5,5 r5 -90>-180", "A 5,55 r5 180>90", "A 195,55 r5 90>0",
                     std::string("L ") + last, "Z"};
    };
    // A horn splits its corner's arc in two. At the lower right of the 12 x 12 square the first
    // arc begins at -50 and the last ends at -10, which leaves out the 40 degrees shapeFor gives;
    // the line to 10.214,1.17 meets the circle round 7,5 at -50. In 100 x 20 the straight side is
    // just 10 long, so the base fills it, and in the empty rectangle the base keeps its height and
    // reaches from 5 to -5.
    struct Case {
        const char* what;
        Rect rect;
        double corner;
        std::int64_t position;
        // How far the tip lies outside the edge: 10 puts it at x -10 on the left and at 210 on the
        // right of a bubble 200 wide.
        double tipOffset;
        Lines expected;
    } cases[] = {
        {"200 x 60, tail near the top, tip outside", {0, 0, 200, 60}, 5, 5, 10,
         leftSide("-10,48.333", "0,53.333", "0,43.333")},
        {"the same without tail width: a rounded rectangle", {0, 0, 200, 60}, 5, 5, 0,
         leftSide("0,48.333", "0,53.333", "0,43.333")},
        {"position 1 is the upper left too", {0, 0, 200, 60}, 5, 1, 10,
         leftSide("-10,48.333", "0,53.333", "0,43.333")},
        {"position 2: left side, lower corner", {0, 0, 200, 60}, 5, 2, 10,
         leftSide("-10,11.667", "0,16.667", "0,6.667")},
        {"position 3: right side, upper corner", {0, 0, 200, 60}, 5, 3, 10,
         rightSide("210,48.333", "200,43.333", "200,53.333")},
        {"position 4: right side, lower corner", {0, 0, 200, 60}, 5, 4, 10,
         rightSide("210,11.667", "200,6.667", "200,16.667")},
        {"100 x 20: the base is centred", {0, 0, 100, 20}, 5, 5, 10,
         {"M -10,10", "L 0,15", "A 5,15 r5 180>90", "A 95,15 r5 90>0", "A 95,5 r5 0>270",
          "A 5,5 r5 -90>-180", "L 0,5", "Z"}},
        {"corner 0: through the rectangle's corners", {0, 0, 200, 60}, 0, 5, 10,
         {"M -10,53", "L 0,58", "A 0,60 r0 180>90", "A 200,60 r0 90>0", "A 200,0 r0 0>270",
          "A 0,0 r0 -90>-180", "L 0,48", "Z"}},
        {"zero size", {0, 0, 0, 0}, 5, 5, 10,
         {"M -10,0", "L 0,5", "A 0,0 r0 180>90", "A 0,0 r0 90>0", "A 0,0 r0 0>270",
          "A 0,0 r0 -90>-180", "L 0,-5", "Z"}},
        {"12 x 12: horn at the upper left", {0, 0, 12, 12}, 5, 5, 10,
         {"M -10,12", "L 1.17,10.214", "A 5,7 r5 130>90", "A 7,7 r5 90>0", "A 7,5 r5 0>270",
          "A 5,5 r5 -90>-180", "A 5,7 r5 180>170", "Z"}},
        {"12 x 12: horn at the lower left", {0, 0, 12, 12}, 5, 2, 10,
         {"M -10,0", "L 0.076,4.132", "A 5,5 r5 -170>180", "A 5,7 r5 180>90", "A 7,7 r5 90>0",
          "A 7,5 r5 0>270", "A 5,5 r5 -90>-130", "Z"}},
        {"12 x 12: horn at the upper right", {0, 0, 12, 12}, 5, 3, 10,
         {"M 22,12", "L 11.924,7.868", "A 7,7 r5 10>0", "A 7,5 r5 0>270", "A 5,5 r5 -90>-180",
          "A 5,7 r5 180>90", "A 7,7 r5 90>50", "Z"}},
        {"12 x 12: horn at the lower right", {0, 0, 12, 12}, 5, 4, 10,
         {"M 22,0", "L 10.214,1.17", "A 7,5 r5 -50>-90", "A 5,5 r5 -90>-180", "A 5,7 r5 180>90",
          "A 7,7 r5 90>0", "A 7,5 r5 0>-10", "Z"}},
        {"12 x 12 without tail width: the corner pulled out", {0, 0, 12, 12}, 5, 5, 0,
         {"M 0,12", "L 1.17,10.214", "A 5,7 r5 130>90", "A 7,7 r5 90>0", "A 7,5 r5 0>270",
          "A 5,5 r5 -90>-180", "A 5,7 r5 180>170", "Z"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BezierPath path;
        BezierPath& returned = bubble::makeBubble(path, c.rect, c.corner, c.position, c.tipOffset);
        // What comes back is the caller's own path and not a copy.
        EXPECT_EQ(&returned, &path);
        EXPECT_EQ(outline(path), c.expected);
    }
}

TEST(BubblePath, ViewsFillTheirOutlineInTheirColour) {
    auto left = LeftBezierPath::create({0, 0, 200, 60});
    auto right = RightBezierPath::create({0, 0, 200, 60});
    struct Case {
        const char* what;
        BubbleView& view;
        pf::ui::Color fill;
        double tipX;
    } cases[] = {
        {"left: white, no tail width", *left, pf::ui::Color::rgb(1, 1, 1), 0},
        {"right: light blue, tip outside", *right, pf::ui::Color::rgb(128.0 / 255, 170.0 / 255, 1), -10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.view.display();
        const auto& ops = c.view.drawing().operations();
        ASSERT_EQ(ops.size(), 2u);
        EXPECT_EQ(ops[0].kind, pf::ui::DrawingKind::fill);
        EXPECT_NEAR(ops[0].color.red, c.fill.red, 1e-12);
        EXPECT_NEAR(ops[0].color.green, c.fill.green, 1e-12);
        EXPECT_NEAR(ops[0].color.blue, c.fill.blue, 1e-12);
        EXPECT_EQ(ops[0].color.alpha, 1);
        EXPECT_EQ(ops[1].kind, pf::ui::DrawingKind::stroke);
        // The outline is stroked in the clear colour: the operation is recorded but leaves no
        // visible edge.
        EXPECT_EQ(ops[1].color, pf::ui::Color::clear());
        BezierPath expected;
        // The expected tip is a coordinate and the last argument a distance outwards, hence the
        // minus: -10 becomes 10.
        bubble::makeBubble(expected, {0, 0, 200, 60}, 5, 5, -c.tipX);
        EXPECT_EQ(ops[0].path.elements(), expected.elements());
        EXPECT_NEAR(ops[0].path.elements().front().point.x, c.tipX, 1e-9);
    }
}

TEST(MessageCells, NibsGiveCellsWithOutletsAndARoundAvatar) {
    messageCells::registerNibs();
    struct Case {
        const char* nib;
        bool right;
    } cases[] = {{"MessageLeftCell", false}, {"MessageRightCell", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nib);
        auto owner = pf::ui::View::create();
        auto loaded = pf::ui::Nib::load(c.nib, *owner);
        ASSERT_TRUE(loaded.ok());
        ASSERT_EQ(loaded.value().size(), 1u);
        auto cell = std::dynamic_pointer_cast<MessageCell>(loaded.value().front());
        ASSERT_NE(cell, nullptr);
        // The cast gives null for the left cell, so this also proves that the left nib does not
        // build a right cell.
        EXPECT_EQ(std::dynamic_pointer_cast<MessageRightCell>(cell) != nullptr, c.right);
        ASSERT_TRUE(cell->time() && cell->name() && cell->headImage() && cell->content());
        // In a frame of 50 x 20 half a side would be 25 or 10, so the radius of 18 expected below
        // cannot come from the frame's size.
        cell->headImage()->setFrameSize({50, 20});
        cell->display();
        ASSERT_NE(cell->headImage()->layer(), nullptr);
        EXPECT_DOUBLE_EQ(cell->headImage()->layer()->cornerRadius(), 18.0);
    }
}

} // namespace
