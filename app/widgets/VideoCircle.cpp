// VideoCircle: a gradient-filled circle, then the dark disc over its middle.
#include "app/widgets/VideoCircle.h"

#include "platform/ui/BezierPath.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Storyboard.h"

namespace {

// Paints a gradient circle and then a smaller dark disc over its centre, so that only the rim of
// the gradient stays visible. The drawing is worked out from the current frame at every pass and
// keeps no state between passes.
constexpr double kRingRadius = 130;
// A diameter, while the ring is given by its radius: the disc reaches 250 / 2 = 125 from the
// centre, which leaves 130 - 125 = 5 points of gradient showing.
constexpr double kDiscDiameter = 250;

} // namespace

std::shared_ptr<VideoCircle> VideoCircle::create(pf::ui::Rect frame) {
    std::shared_ptr<VideoCircle> circle(new VideoCircle(frame));
    circle->loadContent();
    return circle;
}

void VideoCircle::registerNib() {
    pf::ui::Nib::registerNib("VideoCircle", [](pf::ui::Responder& owner) {
        auto* circle = dynamic_cast<pf::ui::View*>(&owner);
        auto content = pf::ui::View::create(circle ? circle->bounds() : pf::ui::Rect{});
        return std::vector<std::shared_ptr<pf::ui::Responder>>{content};
    });
}

void VideoCircle::draw(pf::ui::Rect dirtyRect) {
    NibView::draw(dirtyRect);
    auto* context = pf::ui::GraphicsContext::current();
    if (!context) return;
    const pf::ui::Size size = frame().size;
    pf::ui::BezierPath ring;
    ring.setLineWidth(5);
    ring.appendArc({size.width / 2, size.height / 2}, kRingRadius, 0, 360);
    // Bottom to top; the path is filled only, never stroked.
    context->drawLinearGradient(ring, {pf::ui::Color::fromHex("#8459FF"), pf::ui::Color::fromHex("#5781FF")},
                                90);
    context->setFillColor(pf::ui::Color::fromHex("#313131"));
    const double radius = kDiscDiameter / 2;
    // A corner radius of half the side turns the square into a circle. In a 300 by 300 control the
    // square starts at (300 - 250) / 2 = 25.
    pf::ui::BezierPath::roundedRect(
        {(size.width - kDiscDiameter) / 2, (size.height - kDiscDiameter) / 2, kDiscDiameter, kDiscDiameter},
        radius, radius)
        .fill();
}
