// Animations on the manual clock: end states and completions come when the duration has
// passed, not before; layer animations end and are removed, or run for ever.
#include <limits>

#include "Fixture.h"
#include "platform/ui/AnimationContext.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"

using namespace pf::ui;

namespace {

class AnimationTest : public UiTest {};

TEST_F(AnimationTest, GroupAppliesItsEndStateAndCompletesWhenTheDurationPasses) {
    auto view = View::create();
    view->setAlphaValue(0);
    int completions = 0;
    AnimationContext::runAnimationGroup(
        [&](AnimationContext& context) {
            context.setDuration(0.2);
            context.animate([view] { view->setAlphaValue(1); });
        },
        [&] {
            ++completions;
            EXPECT_EQ(view->alphaValue(), 1) << "the end state comes before the completion";
        });
    EXPECT_EQ(view->alphaValue(), 0);
    pf::RunLoop::main().advance(199);
    EXPECT_EQ(view->alphaValue(), 0);
    EXPECT_EQ(completions, 0);
    pf::RunLoop::main().advance(1);
    EXPECT_EQ(view->alphaValue(), 1);
    EXPECT_EQ(completions, 1);
}

TEST_F(AnimationTest, ZeroDurationAppliesAtOnceAndCompletesNextTurn) {
    auto view = View::create();
    bool done = false;
    AnimationContext::runAnimationGroup(
        [&](AnimationContext& context) {
            context.setDuration(0);
            context.animate([view] { view->setHidden(true); });
        },
        [&] { done = true; });
    EXPECT_TRUE(view->isHidden());
    EXPECT_FALSE(done);
    drain();
    EXPECT_TRUE(done);
}

TEST_F(AnimationTest, LayerAnimationsEndOnTheClockUnlessTheyRepeatForEver) {
    auto layer = Layer::create();
    BasicAnimation fade{"opacity", 1, 0, 0.7};
    layer->addAnimation(fade, "fade");
    BasicAnimation spin{"transform.rotation.z", 0, 6.283185307179586, 1, std::numeric_limits<float>::max()};
    spin.removedOnCompletion = false;
    layer->addAnimation(spin); // no key: a generated one
    BasicAnimation kept{"opacity", 0, 1, 0.5, 2, true, false};
    layer->addAnimation(kept, "kept");
    EXPECT_EQ(layer->animationKeys().size(), 3u);
    pf::RunLoop::main().advance(699);
    ASSERT_NE(layer->animation("fade"), nullptr);
    pf::RunLoop::main().advance(1);
    EXPECT_EQ(layer->animation("fade"), nullptr);
    pf::RunLoop::main().advance(10'000);
    EXPECT_EQ(layer->animationKeys().size(), 2u) << "the spinner and the kept animation stay";
    EXPECT_EQ(pf::RunLoop::main().nextTimerDelayMs(), -1) << "nothing waits for a spinner's end";
}

} // namespace
