// RippleAnimationView: the rings and their scale and colour animations.
#include "app/widgets/RippleAnimationView.h"

#include <limits>

#include "app/widgets/AppKitCategories.h"

namespace {

using pf::ui::Color;

// Builds the ripple out of layers and animations at draw time. Each draw makes three rings, gives
// each its own group of scale and colour animations with a later start, and hangs them in one
// container on the view's layer. The animation type is tested twice, once for the list of
// animations and once for the ring's static look, so a change to one branch usually needs the
// other. Type and scale are read while drawing, so rings already added keep the values they were
// built with.
const Color kRippleBlue = Color::rgb255(127, 157, 201, 0.5);
const Color kMiddleBlue = Color::rgb255(82, 128, 186, 0.5);
const Color kDeepBlue = Color::rgb255(44, 104, 164, 0.5);
// The same channels as kDeepBlue with alpha 0, so the last step of the fade changes only the
// opacity and not the hue.
const Color kDeepBlueClear = Color::rgb255(44, 104, 164, 0);
// The first key time is 0.3, not 0: the first colour holds for the first tenth of a cycle.
const std::vector<double> kKeyTimes{0.3, 0.6, 0.9, 1};

// Values and key times pair up by index, so every caller must pass exactly four colours, one for
// each entry of kKeyTimes; the third colour, for example, is reached at 0.9 of the cycle.
std::shared_ptr<pf::ui::Animation> colourFade(const char* keyPath, std::vector<Color> colours) {
    auto fade = pf::ui::KeyframeAnimation::withKeyPath(keyPath);
    for (const Color& colour : colours)
        fade->values.emplace_back(colour);
    fade->keyTimes = kKeyTimes;
    return fade;
}

std::shared_ptr<pf::ui::Animation> backgroundColorAnimation() {
    return colourFade("backgroundColor", {kRippleBlue, kMiddleBlue, kDeepBlue, kDeepBlueClear});
}

std::shared_ptr<pf::ui::Animation> borderColorAnimation() {
    return colourFade("borderColor", {kRippleBlue, kMiddleBlue, kDeepBlue, kDeepBlueClear});
}

// The repeated 0.4 holds the rim steady up to key time 0.6; it then falls to 0.1 at 0.9 and to
// nothing at the end.
std::shared_ptr<pf::ui::Animation> blackBorderColorAnimation() {
    const Color black = Color::black();
    return colourFade("borderColor",
                      {black.withAlpha(0.4), black.withAlpha(0.4), black.withAlpha(0.1), black.withAlpha(0)});
}

} // namespace

// The scale is chosen here only, from the type given at construction; setAnimationType leaves it
// as it is.
RippleAnimationView::RippleAnimationView(pf::ui::Rect frame, int animationType)
    : View(frame), m_animationType(animationType), m_multiple(animationType == 0 ? 2.0 : 1.523) {}

std::shared_ptr<RippleAnimationView> RippleAnimationView::create(pf::ui::Rect frame, int animationType) {
    std::shared_ptr<RippleAnimationView> view(new RippleAnimationView(frame, animationType));
    setBackgroundColor(*view, Color::clear());
    return view;
}

void RippleAnimationView::draw(pf::ui::Rect dirtyRect) {
    View::draw(dirtyRect);
    auto container = pf::ui::Layer::create();
    for (int i = 0; i < kRings; ++i) {
        // A fresh set of animations for each ring; the index serves only to delay the start.
        auto group = animationGroupAnimations(animationArray(), i);
        container->addSublayer(pulsingLayer(dirtyRect, *group));
    }
    ensureLayer().addSublayer(container);
}

std::vector<std::shared_ptr<pf::ui::Animation>> RippleAnimationView::animationArray() const {
    if (m_animationType == 0) return {scaleAnimation(), borderColorAnimation(), backgroundColorAnimation()};
    return {scaleAnimation(), blackBorderColorAnimation()};
}

std::shared_ptr<pf::ui::AnimationGroup>
RippleAnimationView::animationGroupAnimations(std::vector<std::shared_ptr<pf::ui::Animation>> animations,
                                              int index) const {
    auto group = pf::ui::AnimationGroup::create();
    // Rings 1 and 2 wait one and two seconds. Backwards fill shows the first animated values
    // meanwhile; without it a ring of a type other than 0 would wait with its own blue rim instead
    // of translucent black.
    group->fillMode = pf::ui::FillMode::backwards;
    // A new ring every cycle / rings seconds: one a second.
    group->beginTime = pf::ui::currentMediaTime() + index * kCycleSeconds / kRings;
    group->duration = kCycleSeconds;
    group->repeatCount = std::numeric_limits<float>::max(); // for ever
    group->animations = std::move(animations);
    group->removedOnCompletion = false;
    return group;
}

std::shared_ptr<pf::ui::Layer> RippleAnimationView::pulsingLayer(pf::ui::Rect rect,
                                                                 const pf::ui::AnimationGroup& group) const {
    auto ring = pf::ui::Layer::create();
    // Only the size of the rectangle counts: the ring sits at the container's origin wherever the
    // rectangle lies.
    ring->setFrame({0, 0, rect.width(), rect.height()});
    if (m_animationType != 0) {
        ring->setBorderWidth(1);
    } else {
        ring->setBackgroundColor(kRippleBlue);
        ring->setBorderWidth(0.5);
    }
    ring->setBorderColor(kRippleBlue);
    // Half the height turns a square into a circle: 80 by 80 gives radius 40.
    ring->setCornerRadius(rect.height() / 2);
    ring->addAnimation(group, kRingAnimationKey);
    return ring;
}

// Starts at the ring's own size; with 1.523 a ring 100 points wide ends 152.3 points wide.
std::shared_ptr<pf::ui::Animation> RippleAnimationView::scaleAnimation() const {
    auto scale = pf::ui::BasicAnimation::withKeyPath("transform.scale");
    scale->fromValue = 1.0;
    scale->toValue = m_multiple;
    return scale;
}
