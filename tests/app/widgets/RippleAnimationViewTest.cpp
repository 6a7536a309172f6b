// The ripple on the manual clock: what each type's rings are and how they animate (scale, colour
// key frames, a ring a second, endless), a multiple set before the first draw, and the rings a
// redraw stacks.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>
#include <variant>

#include "WidgetsFixture.h"
#include "app/widgets/RippleAnimationView.h"
#include "platform/ui/Layer.h"

namespace {

using pf::ui::Color;

// Checks the ripple's ring layers and their animations, first as the values stored in the
// animation objects and then as the scale they produce while a manual clock advances. A view draws
// when drain() runs after it was added, and that draw builds one container layer with three rings.
// Settings such as the multiple therefore have to be made before the drain, and the start times
// are counted from the clock at that moment.
class RippleAnimationViewTest : public widgetstest::WidgetsTest {
protected:
    // Reads the scale as shown at the current clock time, not the layer's stored value. The key
    // path must have a value and it must be a double: an empty optional is not checked here, and
    // another type makes std::get throw.
    static double scaleOf(const pf::ui::Layer& ring) {
        return std::get<double>(*ring.presentationValue("transform.scale"));
    }
};

TEST_F(RippleAnimationViewTest, RingsGrowFromTheViewsSizeOneSecondApart) {
    const Color rippleBlue = Color::rgb255(127, 157, 201, 0.5);
    const Color black = Color::black();
    struct Case {
        int type;
        double multiple;
        std::optional<Color> fill;
        double borderWidth;
        std::vector<Color> borderColours; // at the key times
    };
    // Type 0 has filled rings whose fill and border fade through the same colours. Type 1 has no
    // fill, so its black values apply to the border alone.
    const Case cases[] = {
        {0,
         2.0,
         rippleBlue,
         0.5,
         {rippleBlue, Color::rgb255(82, 128, 186, 0.5), Color::rgb255(44, 104, 164, 0.5),
          Color::rgb255(44, 104, 164, 0)}},
        {1,
         1.523,
         std::nullopt,
         1,
         {black.withAlpha(0.4), black.withAlpha(0.4), black.withAlpha(0.1), black.withAlpha(0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto view = add(RippleAnimationView::create({10, 10, 100, 60}, c.type));
        EXPECT_EQ(view->multiple(), c.multiple);
        // Taken before drain() because the first ring's start time must equal the clock at the
        // draw; the manual clock does not move in between.
        const double drawnAt = pf::ui::currentMediaTime();
        drain();
        ASSERT_TRUE(view->wantsLayer());
        EXPECT_EQ(view->layer()->backgroundColor(), Color::clear());
        ASSERT_EQ(view->layer()->sublayers().size(), 1u) << "one container";
        const auto& rings = view->layer()->sublayers().front()->sublayers();
        ASSERT_EQ(rings.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const auto& ring = *rings[static_cast<std::size_t>(i)];
            EXPECT_EQ(ring.frame(), (pf::ui::Rect{0, 0, 100, 60}));
            // Half the view's height of 60, which gives the ends of the 100 by 60 ring full half
            // circles.
            EXPECT_EQ(ring.cornerRadius(), 30);
            EXPECT_EQ(ring.backgroundColor(), c.fill);
            EXPECT_EQ(ring.borderWidth(), c.borderWidth);
            // The stored border colour is the blue for both types; the black of type 1 comes only
            // from the key frames.
            EXPECT_EQ(ring.borderColor(), rippleBlue);
            auto group = std::dynamic_pointer_cast<const pf::ui::AnimationGroup>(
                ring.animation(RippleAnimationView::kRingAnimationKey));
            ASSERT_NE(group, nullptr);
            // Ring 0 starts at the draw, ring 1 a second later and ring 2 two seconds later,
            // evenly spread over the cycle of 3 seconds.
            EXPECT_DOUBLE_EQ(group->beginTime, drawnAt + i);
            EXPECT_EQ(group->duration, 3);
            // Filling backwards makes a ring show its first values while it waits for its start
            // time; the check of the third ring's scale below depends on it.
            EXPECT_EQ(group->fillMode, pf::ui::FillMode::backwards);
            EXPECT_EQ(group->repeatCount, std::numeric_limits<float>::max());
            EXPECT_FALSE(group->removedOnCompletion);
            // Type 0 has the scale, the border colour and the background colour; type 1 lacks the
            // last, having no fill to fade. The scale must come first, as it is read by index.
            ASSERT_EQ(group->animations.size(), c.type == 0 ? 3u : 2u);
            auto scale = std::dynamic_pointer_cast<pf::ui::BasicAnimation>(group->animations[0]);
            ASSERT_NE(scale, nullptr);
            EXPECT_EQ(scale->keyPath, "transform.scale");
            EXPECT_EQ(std::get<double>(*scale->fromValue), 1);
            EXPECT_EQ(std::get<double>(*scale->toValue), c.multiple);
            for (std::size_t k = 1; k < group->animations.size(); ++k) {
                auto fade = std::dynamic_pointer_cast<pf::ui::KeyframeAnimation>(group->animations[k]);
                ASSERT_NE(fade, nullptr);
                EXPECT_EQ(fade->keyPath, k == 1 ? "borderColor" : "backgroundColor");
                EXPECT_EQ(fade->keyTimes, (std::vector<double>{0.3, 0.6, 0.9, 1}));
                ASSERT_EQ(fade->values.size(), 4u);
                for (std::size_t v = 0; v < 4; ++v)
                    EXPECT_EQ(std::get<Color>(fade->values[v]), c.borderColours[v]) << "key " << v;
            }
        }
        // Half a cycle in, the first ring is halfway to its final size; the last has not
        // started and holds its start.
        pf::RunLoop::main().advance(1500);
        // At 1.5 s the first ring is 1.5 / 3 = 1/2 through and the second, 0.5 s after its start,
        // 1/6. With a multiple of 2 the scales are 1.5 and about 1.167.
        EXPECT_NEAR(scaleOf(*rings[0]), 1 + (c.multiple - 1) / 2, 1e-9);
        EXPECT_NEAR(scaleOf(*rings[1]), 1 + (c.multiple - 1) / 6, 1e-9);
        EXPECT_NEAR(scaleOf(*rings[2]), 1, 1e-9);
        // The cycles go on: three cycles later the first ring is at the same point again.
        pf::RunLoop::main().advance(9000);
        // The clock is now 10.5 s past the draw: three full cycles of 3 s, and again 1.5 s into
        // the next.
        EXPECT_NEAR(scaleOf(*rings[0]), 1 + (c.multiple - 1) / 2, 1e-9);
        view->removeFromSuperview();
    }
}

TEST_F(RippleAnimationViewTest, AMultipleSetBeforeTheFirstDrawIsUsed) {
    auto view = RippleAnimationView::create({0, 0, 80, 80});
    view->setMultiple(3);
    add(view);
    drain();
    const auto& ring = *view->layer()->sublayers().front()->sublayers().front();
    // The key is written out here, so it has to match the view's key letter for letter, this
    // spelling included; otherwise no animation is found.
    auto group = std::dynamic_pointer_cast<const pf::ui::AnimationGroup>(ring.animation("plulsing"));
    ASSERT_NE(group, nullptr);
    auto scale = std::dynamic_pointer_cast<pf::ui::BasicAnimation>(group->animations[0]);
    EXPECT_EQ(std::get<double>(*scale->toValue), 3);
}

TEST_F(RippleAnimationViewTest, EveryRedrawStacksThreeMoreRings) {
    auto view = add(RippleAnimationView::create({0, 0, 80, 80}, 1));
    drain();
    redraw(*view);
    // The redraw adds a second container and leaves the first in place, so the view now holds six
    // rings.
    ASSERT_EQ(view->layer()->sublayers().size(), 2u);
    for (const auto& container : view->layer()->sublayers())
        EXPECT_EQ(container->sublayers().size(), 3u);
}

} // namespace
