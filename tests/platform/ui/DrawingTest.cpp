// Drawing records: paths and their geometry, what a view's draw records through the current
// context (shapes, colours, text, gradients, images, clips, saved state), and layers drawing
// through the same context.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Fixture.h"
#include "platform/ui/BezierPath.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

using namespace pf::ui;

namespace {

const Color kRed = Color::rgb255(255, 0, 0), kWhite = Color::whiteColor(), kInk = Color::rgb255(49, 49, 49);

// Draws what a small status box would: a rounded box, a three-quarter ring and a caption.
class Badge : public View {
public:
    // The constructor is private, so make_shared cannot reach it; new inside this member can.
    static std::shared_ptr<Badge> create(Rect frame) { return std::shared_ptr<Badge>(new Badge(frame)); }
    void draw(Rect) override {
        auto& context = *GraphicsContext::current();
        // The save and restore pair encloses the red fill colour only. The stroke colour is set
        // after the restore, so it stays in force for the ring.
        context.saveGraphicsState();
        context.setFillColor(kRed);
        context.fillRoundedRect({10, 10, 80, 40}, 5);
        context.restoreGraphicsState();
        BezierPath ring;
        // No direction is given, so the arc runs counterclockwise from 90 through 180 and 270
        // round to 0: 270 degrees drawn, with the gap between 0 and 90.
        ring.appendArc({50, 30}, 9, 90, 0);
        ring.setLineWidth(2);
        ring.setLineCapStyle(LineCapStyle::round);
        context.setStrokeColor(kWhite);
        ring.stroke();
        context.drawText("Ready", Point{20, 12}, Font::systemFont(10), kInk);
    }

private:
    explicit Badge(Rect frame) : View(frame) {}
};

class DrawingTest : public UiTest {};

TEST_F(DrawingTest, ViewRecordsItsShapesAndTextWithTheirColours) {
    auto window = Window::create({0, 0, 200, 100});
    auto badge = Badge::create({0, 0, 100, 60});
    window->contentView()->addSubview(badge);
    window->orderFront();
    // Nothing is drawn until the run loop turns, so the recording can be read only after the
    // drain.
    drain();
    auto& ops = badge->drawing().operations();
    // Saving, restoring and setting colours add no operations of their own. Each recorded
    // operation carries the colour in force when it was made, which leaves the fill, the stroke
    // and the text.
    ASSERT_EQ(ops.size(), 3u) << badge->drawingSummary();
    EXPECT_EQ(ops[0].kind, DrawingKind::fill);
    EXPECT_EQ(ops[0].path, BezierPath::roundedRect({10, 10, 80, 40}, 5, 5));
    EXPECT_EQ(ops[0].color, kRed);
    EXPECT_EQ(ops[1].kind, DrawingKind::stroke);
    EXPECT_EQ(ops[1].color, kWhite) << "the saved fill colour came back; the stroke colour is its own";
    EXPECT_EQ(ops[1].path.lineWidth(), 2);
    EXPECT_EQ(ops[2].kind, DrawingKind::text);
    EXPECT_EQ(ops[2].text, "Ready");
    EXPECT_EQ(ops[2].color, kInk);
    EXPECT_EQ(ops[2].rect, (Rect{20, 12, 25, 12})) << "measured with the font: 5 characters of 5 points";
    EXPECT_EQ(badge->drawingSummary(), "fill roundedRect 10,10 80x40 r5 #FF0000\n"
                                       "stroke arc 50,30 r9 90>0 ccw width 2 cap round #FFFFFF\n"
                                       "text \"Ready\" at 20,12 System 10 #313131\n");
    EXPECT_EQ(GraphicsContext::current(), nullptr) << "no context outside a draw";
    BezierPath::rect({0, 0, 1, 1}).fill(); // outside a draw: nothing to record into, no crash

    badge->setNeedsDisplay();
    drain();
    EXPECT_EQ(badge->drawing().size(), 3u) << "a redraw replaces the recording";
    // The badge is a subview, and its operations stay in its own recording; the content view
    // around it drew nothing.
    EXPECT_EQ(window->contentView()->drawingSummary(), "(nothing drawn)\n");
}

TEST_F(DrawingTest, ClipsGradientsAndImagesAreRecordedWithTheClipInForce) {
    // The context writes straight into a local recording, so this test needs no view, window or
    // run loop turn.
    Drawing drawing;
    GraphicsContext context(drawing);
    auto ring = BezierPath::oval({0, 0, 260, 260});
    // Two colours without locations are spread over the whole range, the first at 0 and the last
    // at 1.
    context.drawLinearGradient(ring, {Color::fromHex("#8459FF"), Color::fromHex("#5781FF")}, 90);
    context.saveGraphicsState();
    context.clipToRect({0, 0, 100, 100});
    context.clip(BezierPath::rect({50, 50, 100, 100}));
    auto picture = Image::createAnimated({{Bitmap(4, 4), 0.1}, {Bitmap(4, 4), 0.1}});
    picture->setCurrentFrame(1);
    context.drawImage(*picture, {5, 5, 20, 20}, 0.5);
    context.restoreGraphicsState();
    context.restoreGraphicsState(); // one too many: ignored
    // No fill colour was set in this context, so the fill is recorded in the default black.
    context.fillRect({0, 0, 10, 10});
    auto& ops = drawing.operations();
    // Unlike saves and restores, the two clips are operations too: gradient, clip, clip, image,
    // fill. That puts the image at index 3 and the last fill at index 4.
    ASSERT_EQ(ops.size(), 5u);
    EXPECT_EQ(ops[0].locations, (std::vector<double>{0, 1}));
    // The first clip spans 0 to 100 and the second 50 to 150 on both axes; their overlap runs from
    // 50 to 100, which is 50 x 50.
    EXPECT_EQ(ops[3].clip, (Rect{50, 50, 50, 50})) << "clips narrow each other";
    EXPECT_EQ(ops[4].clip, std::nullopt) << "restoring the state lifts the clip";
    EXPECT_EQ(drawing.summary(), "gradient oval 0,0 260x260 #8459FF>#5781FF angle 90\n"
                                 "clip rect 0,0 100x100\n"
                                 "clip rect 50,50 100x100\n"
                                 "image (unnamed) frame 1 in 5,5 20x20 fraction 0.5\n"
                                 "fill rect 0,0 10x10 #000000\n");
}

TEST_F(DrawingTest, LayersDrawThroughTheViewsContextOrOnTheirOwn) {
    auto window = Window::create({0, 0, 200, 100});
    auto view = Badge::create({0, 0, 100, 60});
    window->contentView()->addSubview(view);
    window->orderFront();
    drain();
    auto fin = Layer::create();
    view->ensureLayer().addSublayer(fin);
    int finDraws = 0;
    fin->onDraw = [&](Layer&, GraphicsContext& context) {
        ++finDraws;
        context.setFillColor(Color::systemGray());
        context.fillRect({0, 0, 6, 18});
    };
    // Both are marked: the view replays its three operations, and the layer's fill follows them as
    // the fourth, at index 3. The layer also keeps that fill in its own record.
    view->setNeedsDisplay();
    fin->setNeedsDisplay();
    drain();
    EXPECT_EQ(finDraws, 1);
    ASSERT_EQ(view->drawing().size(), 4u) << view->drawingSummary();
    EXPECT_EQ(describe(view->drawing().operations()[3]), "fill rect 0,0 6x18 #8E8E93");
    EXPECT_EQ(fin->drawing().summary(), "fill rect 0,0 6x18 #8E8E93\n");
    // Only the view is marked this time. Its recording is made anew, and the layer's part comes
    // from the layer's record without calling onDraw, so the count is again 3 + 1.
    view->setNeedsDisplay();
    drain();
    EXPECT_EQ(finDraws, 1) << "a layer that needs no display shows what it drew before";
    EXPECT_EQ(view->drawing().size(), 4u);

    auto alone = Layer::create(); // a layer of no view draws on the next turn, into its own record
    int draws = 0;
    alone->onDraw = [&](Layer&, GraphicsContext& context) {
        ++draws;
        context.strokeArc({0, 0}, 3, 0, 360);
    };
    alone->setNeedsDisplay();
    // Marking only schedules a draw, so nothing has run before the drain, and two marks before one
    // turn lead to a single draw.
    alone->setNeedsDisplay();
    EXPECT_EQ(draws, 0);
    drain();
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(alone->drawing().summary(), "stroke arc 0,0 r3 0>360 ccw width 1 #000000\n");
}

TEST_F(DrawingTest, PathBoundsAndContainmentFollowTheCurvesAndArcs) {
    BezierPath threeQuarters; // open in the upper-right quarter
    // Radius 9 about (10, 10) passes the left, bottom and right extremes and starts at the top, so
    // the bounds are the full circle's: 1 to 19 on both axes.
    threeQuarters.appendArc({10, 10}, 9, 90, 0);
    BezierPath corner; // a clockwise quarter: from the left edge up to the top
    corner.moveTo({0, 40});
    // The arc begins at (0, 45), so a line joins it to the current point (0, 40). It ends at (5,
    // 50), and the join is not counted as an element of its own: describe() reports 2.
    corner.appendArc({5, 45}, 5, 180, 90, ArcDirection::clockwise);
    BezierPath bump;
    bump.moveTo({0, 0});
    // The end point comes first, then the two control points. Halfway along, y is 0.375 x 100 +
    // 0.375 x 100 = 75, so bounds taken from the control points would be too tall at 100.
    bump.curveTo({100, 0}, {0, 100}, {100, 100});
    BezierPath hump;
    hump.moveTo({0, 0});
    // Halfway along, the control point weighs 2 x 0.5 x 0.5 = 0.5, which puts the top at y 50.
    hump.quadCurveTo({100, 0}, {50, 100});
    BezierPath ring = BezierPath::oval({0, 0, 100, 100});
    // The centre lies within both ovals. The non-zero rule counts it as inside, while even-odd
    // sees two layers and leaves a hole there.
    ring.appendOval({25, 25, 50, 50});
    BezierPath evenOddRing = ring;
    evenOddRing.setWindingRule(WindingRule::evenOdd);
    struct Case {
        const char* name;
        // The table refers to the paths above instead of copying them, so they must outlive it.
        const BezierPath& path;
        Rect bounds;
        Point inside;
        Point outside;
    };
    const Case cases[] = {
        {"three quarters of a circle", threeQuarters, {1, 1, 18, 18}, {5, 10}, {17, 17}},
        {"a joined clockwise arc", corner, {0, 40, 5, 10}, {1, 46}, {4.9, 49}},
        {"a cubic curve's extremes", bump, {0, 0, 100, 75}, {50, 40}, {50, 80}},
        {"a quadratic curve's top", hump, {0, 0, 100, 50}, {50, 25}, {50, 60}},
        {"nested ovals, non-zero", ring, {0, 0, 100, 100}, {50, 50}, {3, 3}},
        {"nested ovals, even-odd", evenOddRing, {0, 0, 100, 100}, {10, 50}, {50, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rect b = c.path.bounds();
        EXPECT_NEAR(b.minX(), c.bounds.minX(), 1e-9);
        EXPECT_NEAR(b.minY(), c.bounds.minY(), 1e-9);
        EXPECT_NEAR(b.width(), c.bounds.width(), 1e-9);
        EXPECT_NEAR(b.height(), c.bounds.height(), 1e-9);
        EXPECT_TRUE(c.path.contains(c.inside));
        EXPECT_FALSE(c.path.contains(c.outside));
    }
    ASSERT_TRUE(corner.currentPoint());
    EXPECT_NEAR(corner.currentPoint()->x, 5, 1e-9);
    EXPECT_NEAR(corner.currentPoint()->y, 50, 1e-9);
    EXPECT_EQ(corner.describe(), "path 2 elements in 0,40 5x10");
    EXPECT_EQ(BezierPath().bounds(), Rect{});
    // Each radius is limited to half its side: 9 becomes 5 on the width of 10 and 2 on the height
    // of 4. Unequal radii are both printed, where equal ones appear once, as in r5.
    EXPECT_EQ(BezierPath::roundedRect({0, 0, 10, 4}, 9, 9).describe(), "roundedRect 0,0 10x4 r5,2")
        << "radii clamp";
}

} // namespace
