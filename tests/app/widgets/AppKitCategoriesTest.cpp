// The styling additions: colours from packed integers, view backgrounds and shadows, coloured
// and aligned button titles, a button's own tracking area, and paths closed for drawing.
#include <gtest/gtest.h>

#include <vector>

#include "WidgetsFixture.h"
#include "app/widgets/AppKitCategories.h"
#include "platform/ui/Layer.h"
#include "platform/ui/TrackingArea.h"

namespace {

using pf::ui::BezierPath;
using pf::ui::Color;
using pf::ui::Point;
using Kind = pf::ui::PathElement::Kind;

// Calls the styling functions on fresh values, views, buttons and paths and reads the result back
// from the object. Some of them return a new value, as the colour functions and quartzPath do; the
// others change the view or button passed to them. Apart from the mouse-area test, each test walks
// a table whose rows are independent, with the row's name or title in the trace so that a failure
// can be placed.
class AppKitCategoriesTest : public widgetstest::WidgetsTest {};

// Components are narrowed to float before the comparison, and EXPECT_FLOAT_EQ allows a few units
// in the last place. A fraction such as 128 / 255 therefore matches whichever precision it was
// computed in.
void expectColour(const Color& actual, float red, float green, float blue, float alpha) {
    EXPECT_FLOAT_EQ(static_cast<float>(actual.red), red);
    EXPECT_FLOAT_EQ(static_cast<float>(actual.green), green);
    EXPECT_FLOAT_EQ(static_cast<float>(actual.blue), blue);
    EXPECT_FLOAT_EQ(static_cast<float>(actual.alpha), alpha);
}

// Fixes the byte order: from the highest byte down it is alpha, red, green, blue. So 0x11223344
// has alpha 0x11 and red 0x22. The RGB form reads the lower three bytes, 0x4381FF giving 67, 129
// and 255, and takes its alpha from the second argument, or 1 without one.
TEST_F(AppKitCategoriesTest, ColoursFromPackedIntegers) {
    struct Case {
        const char* name;
        Color colour;
        float red, green, blue, alpha;
    };
    const Case cases[] = {
        {"RGBA: alpha byte highest", colorWithRGBA(0x80FF0000), 1, 0, 0, 128 / 255.0f},
        {"RGBA: every byte", colorWithRGBA(0x11223344), 0x22 / 255.0f, 0x33 / 255.0f, 0x44 / 255.0f,
         0x11 / 255.0f},
        {"RGBA: fully transparent", colorWithRGBA(0x00FFFFFF), 1, 1, 1, 0},
        {"RGB", colorWithRGB(0x4381FF), 67 / 255.0f, 129 / 255.0f, 1, 1},
        {"RGB ignores the highest byte", colorWithRGB(0xFF000000), 0, 0, 0, 1},
        {"RGB with alpha", colorWithRGB(0x313131, 0.5), 49 / 255.0f, 49 / 255.0f, 49 / 255.0f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectColour(c.colour, c.red, c.green, c.blue, c.alpha);
    }
}

// A view starts here without being asked for a layer, so each function has to make it layer-backed
// itself before its colour or shadow has anywhere to go.
TEST_F(AppKitCategoriesTest, BackgroundsAndShadowsMakeTheViewLayerBacked) {
    struct Case {
        const char* name;
        // A plain function pointer, which lambdas without captures convert to. It lets overloads
        // with different parameters share one table.
        void (*apply)(pf::ui::View&);
        float red, green, blue, alpha;
    };
    // The last row shows that the alpha argument replaces the colour's own: 0.2 with 0.7 gives
    // 0.7, not their product 0.14. The row before it shows components given as 0 to 255 being
    // scaled, 255 becoming 1.
    const Case cases[] = {
        {"colour", [](pf::ui::View& v) { setBackgroundColor(v, Color::rgb(0, 0, 1)); }, 0, 0, 1, 1},
        {"R, G, B and alpha", [](pf::ui::View& v) { setBackgroundColorR(v, 255, 0, 0, 0.5f); }, 1, 0, 0,
         0.5f},
        {"colour with alpha", [](pf::ui::View& v) { setBackgroundColor(v, Color::rgb(0, 1, 0, 0.2), 0.7f); },
         0, 1, 0, 0.7f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = pf::ui::View::create({0, 0, 10, 10});
        c.apply(*view);
        ASSERT_TRUE(view->wantsLayer());
        // Has to stop the test on failure, since the next line dereferences the optional.
        ASSERT_TRUE(view->layer()->backgroundColor().has_value());
        expectColour(*view->layer()->backgroundColor(), c.red, c.green, c.blue, c.alpha);
    }

    auto panel = pf::ui::View::create({0, 0, 10, 10});
    setAroundshadow(*panel);
    ASSERT_TRUE(panel->wantsLayer());
    EXPECT_EQ(panel->layer()->shadowColor(), Color::black().withAlpha(0.4));
    EXPECT_EQ(panel->layer()->shadowRadius(), 4);
    EXPECT_EQ(panel->layer()->shadowOffset(), (pf::ui::Size{0, -0.5}));
    // A shadow with zero opacity does not show, whatever its colour and radius, so some opacity
    // must be set. How much is left open.
    EXPECT_GT(panel->layer()->shadowOpacity(), 0);
}

// The three functions differ only in the alignment they set. Each replaces the title and colours
// it, and has to carry the button's present font into the attributed title, which would otherwise
// bring its own.
TEST_F(AppKitCategoriesTest, AlignedTitlesKeepTheButtonsFontAndTakeTheColour) {
    const Color red = Color::rgb255(255, 0, 0);
    // Bold and 15 points, set on the button before the change, so that a title falling back to
    // some default font would be noticed.
    const pf::ui::Font font = pf::ui::Font::boldSystemFont(15);
    struct Case {
        const char* title;
        void (*change)(pf::ui::Button&, const std::string&, Color);
        pf::ui::TextAlignment alignment;
    };
    const Case cases[] = {{"Leave meeting now", changeCenterButtonattribute, pf::ui::TextAlignment::center},
                          {"", changeCenterButtonattribute, pf::ui::TextAlignment::center},
                          {"Mute", changeLeftButtonattribute, pf::ui::TextAlignment::left},
                          {"Mute", changeRightButtonattribute, pf::ui::TextAlignment::right}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Starts with a title, so the empty row proves that "" really replaces "old" and is not
        // skipped.
        auto button = pf::ui::Button::create({0, 0, 80, 30}, "old");
        button->setFont(font);
        c.change(*button, c.title, red);
        const pf::ui::AttributedString title = button->attributedTitle();
        EXPECT_EQ(title.string(), c.title);
        EXPECT_EQ(button->title(), c.title);
        EXPECT_EQ(button->alignment(), c.alignment);
        EXPECT_EQ(button->font(), font);
        const auto runs = title.runs();
        // An empty title has no characters and so no runs; *c.title is then the terminating zero.
        // Any other title must be a single run, which means that colour and font cover all of it.
        ASSERT_EQ(runs.size(), *c.title ? 1u : 0u) << title.summary();
        for (const auto& run : runs) {
            EXPECT_EQ(run.attributes.foregroundColor, red);
            EXPECT_EQ(run.attributes.font, font);
        }
    }
}

TEST_F(AppKitCategoriesTest, MouseActionAddsAnEnteredAndExitedAreaForTheKeyWindow) {
    auto button = pf::ui::Button::create({0, 0, 80, 30});
    buttonAddMouseAction(*button);
    ASSERT_EQ(button->trackingAreas().size(), 1u);
    // 33 is 1 for mouse entered and exited plus 32 for active in the key window, as in AppKit's
    // tracking options.
    EXPECT_EQ(button->trackingAreas()[0]->options(), 33u);
    EXPECT_EQ(button->trackingAreas()[0]->rect(), button->bounds());
}

// quartzPath keeps the source's elements and adds a close at the end only if the path has none
// yet. An empty path gives no path at all, which callers have to check for.
TEST_F(AppKitCategoriesTest, QuartzPathClosesAnOpenPathOnce) {
    BezierPath triangle;
    triangle.moveTo({0, 0});
    triangle.lineTo({10, 0});
    triangle.lineTo({5, 8});
    // Copied while still open, so the close on the next line leaves triangle open for the first
    // row.
    BezierPath closed = triangle;
    closed.closePath();
    BezierPath curve;
    curve.moveTo({0, 0});
    curve.curveTo({10, 10}, {0, 10}, {10, 0});
    curve.closePath();
    curve.moveTo({20, 20}); // a move after the close leaves it closed
    BezierPath ring;
    ring.appendArc({5, 5}, 5, 0, 270);

    struct Case {
        const char* name;
        BezierPath path;
        std::vector<Kind> kinds; // empty: no path
    };
    const Case cases[] = {
        {"open triangle", triangle, {Kind::moveTo, Kind::lineTo, Kind::lineTo, Kind::closePath}},
        {"closed triangle", closed, {Kind::moveTo, Kind::lineTo, Kind::lineTo, Kind::closePath}},
        {"curve, close, move", curve, {Kind::moveTo, Kind::curveTo, Kind::closePath, Kind::moveTo}},
        {"open arc", ring, {Kind::arc, Kind::closePath}},
        {"empty", BezierPath(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto converted = quartzPath(c.path);
        ASSERT_EQ(converted.has_value(), !c.kinds.empty());
        // The empty row ends here, since there is nothing to dereference.
        if (!converted) continue;
        std::vector<Kind> kinds;
        for (const auto& e : converted->elements())
            kinds.push_back(e.kind);
        EXPECT_EQ(kinds, c.kinds);
        // Walks the source's elements and not the converted ones, because an added close has no
        // counterpart: the open triangle has three elements, its conversion four. Points have to
        // survive unchanged, not just the kinds.
        for (std::size_t i = 0; i < c.path.elements().size(); ++i)
            EXPECT_EQ(converted->elements()[i], c.path.elements()[i]);
    }
}

} // namespace
