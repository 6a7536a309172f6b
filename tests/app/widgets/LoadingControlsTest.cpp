// The loading controls in a visible window: the spinner button's two states whatever the order
// of calls, the spinner's arc and its one rotation about its centre on the manual clock, and
// the decorative ring's gradient and disc.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <variant>

#include "WidgetsFixture.h"
#include "app/widgets/AnimationButton.h"
#include "app/widgets/LoadingCircle.h"
#include "app/widgets/QNSTAnswerButton.h"
#include "app/widgets/VideoCircle.h"
#include "platform/ui/Layer.h"

namespace {

using pf::ui::Color;
using pf::ui::DrawingKind;

// Puts the loading controls into the fixture's window, drains the run loop so that they are drawn,
// and compares what they recorded: views hidden or shown, layer properties and the list of drawing
// operations. Rotation is read from the layer's presentation value while the test moves the run
// loop's clock by hand, so angles are exact and nothing waits in real time. The last test takes
// the nibs away and checks what still works without them.
class LoadingControlsTest : public widgetstest::WidgetsTest {};

TEST_F(LoadingControlsTest, SpinnerButtonEndsInTheStateOfItsLastCall) {
    struct Case {
        const char* calls; // start, stop, draw
        bool loading;
    };
    // Calls do not add up: "start start stop" ends at rest although two starts met one stop, so
    // the button keeps a state and not a count. The "draw" cases check that drawing leaves that
    // state as it was.
    const Case cases[] = {{"stop", false},           {"start", true},
                          {"start start", true},     {"start start stop", false},
                          {"stop stop start", true}, {"start draw", true},
                          {"start stop draw", false}};
    const Color blue = Color::rgb255(67, 145, 255);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.calls);
        auto button = add(AnimationButton::create({20, 20, 200, 40}));
        drain();
        auto face = button->customButton();
        auto spinner = button->loadingIndicator();
        ASSERT_NE(face, nullptr);
        ASSERT_NE(spinner, nullptr);
        EXPECT_EQ(face->identifier(), "customButton");
        EXPECT_EQ(spinner->identifier(), "loadingIndicator");
        EXPECT_TRUE(spinner->isHidden()) << "resting";
        // The words are split at blanks and carried out in order; a word other than these three
        // would be passed over silently.
        std::istringstream calls(c.calls);
        for (std::string call; calls >> call;) {
            if (call == "start") button->startLoading();
            if (call == "stop") button->stopLoading();
            if (call == "draw") redraw(*button);
        }
        EXPECT_EQ(button->isLoading(), c.loading);
        EXPECT_EQ(face->isHidden(), c.loading);
        EXPECT_EQ(spinner->isHidden(), !c.loading);
        EXPECT_EQ(button->view()->layer()->backgroundColor(), c.loading ? blue : Color::clear());
        EXPECT_EQ(button->view()->layer()->cornerRadius(), 2);
        // The button leaves the window, so the next case does not run with this one still on
        // screen.
        button->removeFromSuperview();
    }
}

TEST_F(LoadingControlsTest, SpinnerDrawsAThreeQuarterRingTurningOnceASecond) {
    auto circle = add(LoadingCircle::create({40, 30, 20, 20}));
    drain();
    ASSERT_EQ(circle->drawing().size(), 1u) << circle->drawingSummary();
    const auto& arc = circle->drawing().operations()[0];
    EXPECT_EQ(arc.kind, DrawingKind::stroke);
    EXPECT_EQ(arc.color, Color::whiteColor());
    EXPECT_EQ(arc.path.describe(), "arc 10,10 r9 90>0 ccw");
    EXPECT_EQ(arc.path.lineWidth(), 1);
    ASSERT_NE(circle->view(), nullptr);
    EXPECT_TRUE(circle->view()->isHidden());
    EXPECT_EQ(circle->view()->layer()->backgroundColor(), Color::rgb255(190, 40, 19));

    auto& layer = *circle->layer();
    EXPECT_EQ(layer.anchorPoint(), (pf::ui::Point{0.5, 0.5}));
    // The layer must turn about its middle, so its position is the frame's centre: 40 + 20 / 2 =
    // 50 and 30 + 20 / 2 = 40.
    EXPECT_EQ(layer.position(), (pf::ui::Point{50, 40}));
    auto angle = [&layer] { return std::get<double>(*layer.presentationValue("transform.rotation.z")); };
    EXPECT_NEAR(angle(), 0, 1e-9);
    // A quarter of the one-second turn gives pi / 2. After another 1000 ms the clock stands at
    // 1250 ms, and the angle reads pi / 2 again because the rotation repeats.
    pf::RunLoop::main().advance(250);
    EXPECT_NEAR(angle(), std::numbers::pi / 2, 1e-9);
    pf::RunLoop::main().advance(1000);
    EXPECT_NEAR(angle(), std::numbers::pi / 2, 1e-9) << "a second later it has turned once more";

    // Drawn again and again, it keeps one rotation, turning on without a jump.
    for (int i = 0; i < 3; ++i)
        redraw(*circle);
    // A single key shows that redrawing did not pile up animations, and the unchanged angle below
    // shows that it did not restart the one running.
    EXPECT_EQ(layer.animationKeys(), std::vector<std::string>{LoadingCircle::kRotationKey});
    EXPECT_NEAR(angle(), std::numbers::pi / 2, 1e-9);
}

TEST_F(LoadingControlsTest, RingIsAGradientCircleAroundADarkDisc) {
    auto circle = add(VideoCircle::create({0, 0, 300, 280}));
    drain();
    ASSERT_EQ(circle->drawing().size(), 2u) << circle->drawingSummary();
    const auto& ring = circle->drawing().operations()[0];
    EXPECT_EQ(ring.kind, DrawingKind::linearGradient);
    EXPECT_EQ(ring.path.describe(), "arc 150,140 r130 0>360 ccw");
    EXPECT_EQ(ring.colors, (std::vector<Color>{Color::fromHex("#8459FF"), Color::fromHex("#5781FF")}));
    EXPECT_EQ(ring.angle, 90);
    const auto& disc = circle->drawing().operations()[1];
    EXPECT_EQ(disc.kind, DrawingKind::fill);
    // The disc is 250 wide from 25,15, so its centre is 150,140, the same as the ring's. Its
    // radius of 125 inside the ring's 130 leaves a visible band 5 points wide.
    EXPECT_EQ(disc.path.describe(), "roundedRect 25,15 250x250 r125");
    EXPECT_EQ(disc.color, Color::fromHex("#313131"));
}

TEST_F(LoadingControlsTest, WithoutTheirNibsTheControlsStayEmpty) {
    // The nibs must go before the controls are created, as the missing nib is reported during
    // creation, inside the captured stretch.
    pf::ui::Nib::unregisterAll();
    testing::internal::CaptureStderr();
    auto button = add(AnimationButton::create({0, 0, 100, 30}));
    auto circle = add(LoadingCircle::create({0, 40, 20, 20}));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("nib \"AnimationButton\" is not registered"), std::string::npos) << log;
    // There is no face or spinner to show or hide here, yet the call must go through and the
    // loading state must still be kept.
    button->startLoading();
    drain();
    EXPECT_EQ(button->customButton(), nullptr);
    EXPECT_TRUE(button->isLoading());
    EXPECT_EQ(circle->drawing().size(), 1u) << "the arc needs no nib";
}

} // namespace
