// Animations on the manual clock: end states and completions come when the duration has
// passed, not before; layer animations end and are removed, or run for ever; key-frame and
// group timing, fill modes, stop notices, and implicit animations.
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Fixture.h"
#include "platform/ui/Animation.h"
#include "platform/ui/AnimationContext.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Transaction.h"
#include "platform/ui/View.h"

using namespace pf::ui;

namespace {

// Moves the main run loop's clock by hand and checks what animations show and report at exact
// moments. Durations are in seconds and the clock in milliseconds, so tests step to one
// millisecond before an end and then onto it. View changes go through AnimationContext groups;
// layer animations are read through presentationValue, which can differ from the layer's own
// property. Tests that record absolute times count on the clock reading 0 when they start.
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
    // The change made inside animate is held back: the view keeps its old value until the full 200
    // ms have passed.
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
    // With no duration the change is in place before runAnimationGroup returns, yet the completion
    // still waits for a turn of the loop, so callers can rely on it coming after the call.
    EXPECT_TRUE(view->isHidden());
    EXPECT_FALSE(done);
    drain();
    EXPECT_TRUE(done);
}

TEST_F(AnimationTest, LayerAnimationsEndOnTheClockUnlessTheyRepeatForEver) {
    auto layer = Layer::create();
    auto fade = BasicAnimation::withKeyPath("opacity");
    fade->fromValue = 1.0;
    fade->toValue = 0.0;
    fade->duration = 0.7;
    layer->addAnimation(*fade, "fade");
    auto spin = BasicAnimation::withKeyPath("transform.rotation.z");
    spin->toValue = 6.283185307179586;
    spin->duration = 1;
    // The largest float stands for endless repetition: no end is scheduled, which the timer check
    // at the bottom depends on.
    spin->repeatCount = std::numeric_limits<float>::max();
    spin->removedOnCompletion = false;
    layer->addAnimation(*spin); // no key: a generated one
    auto kept = BasicAnimation::withKeyPath("opacity");
    kept->duration = 0.5;
    // Two runs of 0.5 s, even doubled by the reversal, end within 2 s. By 10.7 s this animation is
    // long over and is still listed because removedOnCompletion is false.
    kept->repeatCount = 2;
    kept->autoreverses = true;
    kept->removedOnCompletion = false;
    layer->addAnimation(*kept, "kept");
    EXPECT_EQ(layer->animationKeys().size(), 3u);
    pf::RunLoop::main().advance(699);
    ASSERT_NE(layer->animation("fade"), nullptr);
    pf::RunLoop::main().advance(1);
    EXPECT_EQ(layer->animation("fade"), nullptr);
    pf::RunLoop::main().advance(10'000);
    EXPECT_EQ(layer->animationKeys().size(), 2u) << "the spinner and the kept animation stay";
    EXPECT_EQ(pf::RunLoop::main().nextTimerDelayMs(), -1) << "nothing waits for a spinner's end";
}

// Records what its animations report, as the application's views do as animation delegates.
class StopLog : public AnimationDelegate {
public:
    void animationDidStop(const Animation& animation, bool finished) override {
        // A group has no key path, so the cast fails for it and it is logged as "group".
        auto* property = dynamic_cast<const PropertyAnimation*>(&animation);
        stops.push_back({property ? property->keyPath : "group", finished, pf::RunLoop::main().nowMs()});
    }
    struct Stop {
        std::string what;
        bool finished;
        pf::Millis at;
        bool operator==(const Stop&) const = default;
    };
    std::vector<Stop> stops;
};

// Throws if there is no value or it holds another type, so a missing presentation value fails the
// test instead of passing as 0.
double scalar(const std::optional<AnimationValue>& v) { return std::get<double>(v.value()); }

TEST_F(AnimationTest, KeyframeScaleWithFillForwardsEndsAtItsLastValue) {
    auto log = std::make_shared<StopLog>();
    auto layer = Layer::create();
    auto grow = KeyframeAnimation::withKeyPath("transform.scale");
    grow->values = {1.0, 1.5, 3.0};
    grow->keyTimes = {0, 0.5, 1};
    grow->duration = 2;
    // Holding the last value takes both settings: the fill extends it past the end, and the
    // animation must stay on the layer to supply it.
    grow->fillMode = FillMode::forwards;
    grow->removedOnCompletion = false;
    grow->delegate = log;
    layer->addAnimation(*grow, "grow");
    struct Case {
        pf::Millis at;
        double scale;
    };
    // Progress is interpolated within its key-time segment. At 500 ms it is 0.25, half of the
    // first segment, giving 1.25; at 1999 ms it is 0.9995, or 0.999 of the second, giving 1.5 +
    // 1.5 * 0.999 = 2.9985.
    for (const Case& c : {Case{0, 1}, Case{500, 1.25}, Case{1000, 1.5}, Case{1500, 2.25}, Case{1999, 2.9985}}) {
        SCOPED_TRACE(c.at);
        // Case times are absolute, so the step is the difference from now; the rows must stay in
        // ascending order.
        pf::RunLoop::main().advance(c.at - pf::RunLoop::main().nowMs());
        EXPECT_NEAR(scalar(layer->presentationValue("transform.scale")), c.scale, 1e-9);
    }
    EXPECT_TRUE(log->stops.empty());
    pf::RunLoop::main().advance(1);
    EXPECT_EQ(log->stops, (std::vector<StopLog::Stop>{{"transform.scale", true, 2000}}));
    pf::RunLoop::main().advance(5000);
    EXPECT_EQ(scalar(layer->presentationValue("transform.scale")), 3) << "held at the last value";
    EXPECT_EQ(layer->transformScale(), 1) << "the layer's own value never changed";
    layer->removeAnimation("grow");
    EXPECT_EQ(log->stops.size(), 1u) << "a finished animation is not stopped twice";
    EXPECT_EQ(scalar(layer->presentationValue("transform.scale")), 1);
}

TEST_F(AnimationTest, AnimationRemovedOrReplacedEarlyStopsUnfinished) {
    auto log = std::make_shared<StopLog>();
    auto layer = Layer::create();
    auto slide = BasicAnimation::withKeyPath("position");
    slide->fromValue = Point{300, 10};
    slide->toValue = Point{-100, 10};
    slide->duration = 4;
    slide->fillMode = FillMode::forwards;
    slide->delegate = log;
    layer->addAnimation(*slide, "slide");
    // A quarter of the 4 s has passed, so x has moved a quarter of the way from 300 to -100, to
    // 200.
    pf::RunLoop::main().advance(1000);
    EXPECT_EQ(std::get<Point>(layer->presentationValue("position").value()), (Point{200, 10}));
    layer->addAnimation(*slide, "slide"); // the same key: the running one goes
    layer->addAnimation(*slide);          // another, under a key of its own
    EXPECT_EQ(log->stops, (std::vector<StopLog::Stop>{{"position", false, 1000}}));
    pf::RunLoop::main().advance(500);
    // Two animations are running here, the replacement and the one with a generated key. Both stop
    // unfinished at 1500, which brings the log from one entry to three.
    layer->removeAllAnimations();
    EXPECT_EQ(log->stops.size(), 3u);
    EXPECT_FALSE(log->stops[2].finished);
    EXPECT_EQ(log->stops[2].at, 1500);
    pf::RunLoop::main().advance(10'000);
    EXPECT_EQ(log->stops.size(), 3u) << "no late notice for removed animations";
    // The forwards fill does not outlive removal: the layer's own position shows again.
    EXPECT_EQ(std::get<Point>(layer->presentationValue("position").value()), (Point{0, 0}));
}

// Three rings as a ripple view builds them: groups started a second apart, filling backwards,
// whose members run for the group's duration unless they say otherwise.
TEST_F(AnimationTest, GroupMembersRunOnTheGroupsClockFromTheirBeginTimes) {
    auto log = std::make_shared<StopLog>();
    auto layer = Layer::create();
    const Color blue = Color::rgb255(127, 157, 201, 0.5), clear = Color::rgb255(44, 104, 164, 0);
    auto scale = BasicAnimation::withKeyPath("transform.scale");
    scale->fromValue = 1.0;
    scale->toValue = 2.0;
    auto colour = KeyframeAnimation::withKeyPath("backgroundColor");
    colour->values = {blue, blue, clear};
    // The key times leave both ends open: the first colour holds until 0.3 and the last from 0.9.
    // At group time 2.25 progress is 0.75, midway between 0.6 and 0.9, so alpha is halfway from
    // 0.5 to 0.
    colour->keyTimes = {0.3, 0.6, 0.9};
    auto late = BasicAnimation::withKeyPath("opacity");
    late->fromValue = 0.0;
    late->toValue = 1.0;
    // Counted from the group's start, not from the clock's zero: the group starts at 1000 ms, so
    // this member runs from 2000 to 3000 ms. Outside that span the layer's own opacity of 1 shows.
    late->beginTime = 1;
    late->duration = 1;
    auto group = AnimationGroup::create();
    group->animations = {scale, colour, late};
    // The group's own begin time, unlike its members', is absolute media time, hence the added
    // current time. With 3 s to run, it ends at 4000 ms.
    group->beginTime = currentMediaTime() + 1;
    group->duration = 3;
    // Shows the members' starting values during the second of waiting; the colour expected at 500
    // ms comes from this.
    group->fillMode = FillMode::backwards;
    group->delegate = log;
    layer->addAnimation(*group, "pulsing");
    struct Case {
        pf::Millis at;
        double scale;
        double opacity;
        double colourAlpha;
    };
    const Case cases[] = {
        {500, 1, 1, 0.5},     // before the group: its start state (the late member has not begun)
        {1000, 1, 1, 0.5},    // group time 0
        {2500, 1.5, 0.5, 0.5}, // group time 1.5: the late member half way
        {3250, 1.75, 1, 0.25}, // group time 2.25: the late member over, colour half way to clear
        {3999, 1.999667, 1, 0},
    };
    // Scale has no duration of its own and takes the group's 3 s: at 3999 ms it is 2.999 / 3 of
    // the way, or 1.999667.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        pf::RunLoop::main().advance(c.at - pf::RunLoop::main().nowMs());
        EXPECT_NEAR(scalar(layer->presentationValue("transform.scale")), c.scale, 1e-6);
        EXPECT_NEAR(scalar(layer->presentationValue("opacity")), c.opacity, 1e-9);
        EXPECT_NEAR(std::get<Color>(layer->presentationValue("backgroundColor").value()).alpha, c.colourAlpha, 1e-9);
    }
    EXPECT_TRUE(log->stops.empty());
    pf::RunLoop::main().advance(1);
    // The delegate sits on the group alone, so the three members add no notices of their own.
    EXPECT_EQ(log->stops, (std::vector<StopLog::Stop>{{"group", true, 4000}}));
    EXPECT_TRUE(layer->animationKeys().empty());
    EXPECT_EQ(scalar(layer->presentationValue("transform.scale")), 1);
}

TEST_F(AnimationTest, ImplicitChangesAnimateThroughActionsAndAllowingContexts) {
    auto layer = Layer::create();
    auto fade = BasicAnimation::withKeyPath("opacity");
    fade->duration = 0.7;
    // The action names no start or end value. The change supplies them: from the old opacity 1 to
    // the new 0, so 0.5 after 350 of 700 ms.
    layer->setAction("opacity", fade);

    layer->setOpacity(0);
    EXPECT_EQ(layer->opacity(), 0) << "the layer's value changes at once";
    pf::RunLoop::main().advance(350);
    EXPECT_NEAR(scalar(layer->presentationValue("opacity")), 0.5, 1e-9);
    pf::RunLoop::main().advance(350);
    EXPECT_TRUE(layer->animationKeys().empty());

    Transaction::begin();
    Transaction::setDisableActions(true);
    layer->setOpacity(1);
    Transaction::commit();
    EXPECT_TRUE(layer->animationKeys().empty()) << "actions disabled";

    layer->setPosition({10, 10}); // no action, no context: no animation
    EXPECT_TRUE(layer->animationKeys().empty());
    AnimationContext::runAnimationGroup([&](AnimationContext& context) {
        context.setDuration(0.2);
        // Takes effect without an animation and so becomes the start of the next one: halfway, the
        // width is (50 + 100) / 2 = 75 and the height (50 + 60) / 2 = 55.
        layer->setBounds({0, 0, 50, 50}); // implicit animation not allowed yet
        context.setAllowsImplicitAnimation(true);
        layer->setBounds({0, 0, 100, 60});
    });
    // An implicit animation is filed under its property's name.
    EXPECT_EQ(layer->animationKeys(), (std::vector<std::string>{"bounds"}));
    pf::RunLoop::main().advance(100);
    Rect halfway = std::get<Rect>(layer->presentationValue("bounds").value());
    EXPECT_NEAR(halfway.width(), 75, 1e-9);
    EXPECT_NEAR(halfway.height(), 55, 1e-9);
    pf::RunLoop::main().advance(100);
    EXPECT_TRUE(layer->animationKeys().empty());
}

} // namespace
