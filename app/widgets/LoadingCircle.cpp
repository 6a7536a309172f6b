// LoadingCircle: the arc is drawn at every draw; the rotation is added once, under one key.
#include "app/widgets/LoadingCircle.h"

#include <limits>
#include <numbers>

#include "platform/ui/Animation.h"
#include "platform/ui/BezierPath.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Storyboard.h"

namespace {

constexpr double kRadius = 9;
const pf::ui::Color kContentBackground = pf::ui::Color::rgb255(190, 40, 19);

// One turn a second, in effect for ever (the largest finite single-precision count).
std::shared_ptr<pf::ui::BasicAnimation> makeRotation() {
    auto rotation = pf::ui::BasicAnimation::withKeyPath("transform.rotation.z");
    rotation->fromValue = 0.0;
    rotation->toValue = 2 * std::numbers::pi;
    rotation->duration = 1;
    rotation->repeatCount = std::numeric_limits<float>::max();
    rotation->autoreverses = false;
    rotation->fillMode = pf::ui::FillMode::forwards;
    rotation->removedOnCompletion = false;
    rotation->speed = 1;
    return rotation;
}

} // namespace

std::shared_ptr<LoadingCircle> LoadingCircle::create(pf::ui::Rect frame) {
    std::shared_ptr<LoadingCircle> circle(new LoadingCircle(frame));
    circle->loadContent();
    return circle;
}

void LoadingCircle::registerNib() {
    pf::ui::Nib::registerNib("LoadingCircle", [](pf::ui::Responder& owner) {
        auto* circle = dynamic_cast<pf::ui::View*>(&owner);
        auto content = pf::ui::View::create(circle ? circle->bounds() : pf::ui::Rect{});
        return std::vector<std::shared_ptr<pf::ui::Responder>>{content};
    });
}

void LoadingCircle::draw(pf::ui::Rect dirtyRect) {
    NibView::draw(dirtyRect);
    if (auto content = view()) {
        content->ensureLayer().setBackgroundColor(kContentBackground);
        content->setHidden(true);
    }
    const pf::ui::Size size = frame().size;
    pf::ui::BezierPath arc;
    arc.setLineWidth(1);
    arc.appendArc({size.width / 2, size.height / 2}, kRadius, 90, 0, pf::ui::ArcDirection::counterClockwise);
    if (auto* context = pf::ui::GraphicsContext::current())
        context->setStrokeColor(pf::ui::Color::whiteColor());
    arc.stroke();

    // Turning about the centre: the anchor in the middle, the position at the frame's centre.
    pf::ui::Layer& layer = ensureLayer();
    layer.setAnchorPoint({0.5, 0.5});
    layer.setPosition({frame().minX() + size.width / 2, frame().minY() + size.height / 2});
    if (!layer.animation(kRotationKey)) layer.addAnimation(*makeRotation(), kRotationKey);
}
