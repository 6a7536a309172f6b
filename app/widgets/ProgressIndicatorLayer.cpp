// ProgressIndicatorLayer: fins, their fading action, the step timer and the fins' drawing.
#include "app/widgets/ProgressIndicatorLayer.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/BezierPath.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Transaction.h"

namespace {

// One turn in twelve clockwise steps; slightly less than 2 pi, as the spinner has always used.
constexpr double kTurn = -6.282185;
// A fin's size and anchor relative to the smaller side m of the bounds: 0.095 m wide, 0.3 m
// long, anchored below its own bottom edge so that it stands off the centre.
constexpr double kFinWidth = 0.095;
constexpr double kFinLength = 0.3;
constexpr pf::ui::Point kFinAnchor{0.5, -0.63};

// Changes made inside run without their implicit animations.
template <class F> void withoutActions(F&& changes) {
    pf::ui::Transaction::begin();
    pf::ui::Transaction::setDisableActions(true);
    changes();
    pf::ui::Transaction::commit();
}

// Where a point of the fin's bounds lies in its superlayer: about the anchor, rotated, moved to
// the position.
pf::ui::Point inSuperlayer(const pf::ui::Layer& fin, pf::ui::Point point) {
    const pf::ui::Rect b = fin.bounds();
    const double ax = b.minX() + fin.anchorPoint().x * b.width();
    const double ay = b.minY() + fin.anchorPoint().y * b.height();
    const double angle = fin.rotationZ();
    const double dx = point.x - ax, dy = point.y - ay;
    return {fin.position().x + dx * std::cos(angle) - dy * std::sin(angle),
            fin.position().y + dx * std::sin(angle) + dy * std::cos(angle)};
}

} // namespace

std::shared_ptr<ProgressIndicatorLayer> ProgressIndicatorLayer::create(double size, pf::ui::Color color) {
    std::shared_ptr<ProgressIndicatorLayer> layer(new ProgressIndicatorLayer(color));
    // Centred on the origin: the fins' anchor point (size/2, size/2) is then the centre of a
    // host view of that side whose layer holds the spinner at its origin.
    layer->Layer::setBounds({-size / 2, -size / 2, size, size});
    layer->createFinLayers();
    return layer;
}

ProgressIndicatorLayer::~ProgressIndicatorLayer() {
    if (m_animationTimer) m_animationTimer->invalidate();
}

void ProgressIndicatorLayer::placeFin(pf::ui::Layer& fin) const {
    const double m = std::min(bounds().width(), bounds().height());
    fin.setBounds({0, 0, kFinWidth * m, kFinLength * m});
    fin.setAnchorPoint(kFinAnchor);
    fin.setPosition({bounds().width() / 2, bounds().height() / 2});
    fin.setCornerRadius(kFinWidth * m / 2);
}

void ProgressIndicatorLayer::createFinLayers() {
    for (auto& fin : m_finLayers)
        fin->removeFromSuperlayer();
    m_finLayers.clear();
    auto fade = pf::ui::BasicAnimation::withKeyPath("opacity");
    fade->duration = kFadeSeconds;
    for (int i = 0; i < m_numFins; ++i) {
        auto fin = pf::ui::Layer::create();
        withoutActions([&] {
            placeFin(*fin);
            fin->setRotationZ(kTurn / m_numFins * i);
            fin->setBackgroundColor(m_color);
            fin->setOpacity(m_fadeDownOpacity);
        });
        fin->setAction("opacity", fade); // every later opacity change fades
        addSublayer(fin);
        m_finLayers.push_back(std::move(fin));
    }
}

void ProgressIndicatorLayer::setBounds(pf::ui::Rect bounds) {
    Layer::setBounds(bounds);
    withoutActions([&] {
        for (auto& fin : m_finLayers)
            placeFin(*fin);
    });
}

void ProgressIndicatorLayer::setupAnimTimer() {
    if (m_animationTimer) m_animationTimer->invalidate();
    auto weak = pf::weakSelf(this);
    m_animationTimer = pf::Timer::scheduled(kStepMs, pf::Repeats::yes, [weak](pf::Timer&) {
        if (auto self = weak.lock()) self->advancePosition();
    });
    // The first step is due at once: on the next run-loop turn, unless stopped before.
    std::weak_ptr<pf::Timer> timer = m_animationTimer;
    pf::dispatchMain([weak, timer] {
        auto self = weak.lock();
        auto running = timer.lock();
        if (self && running && running->isValid() && self->m_animationTimer == running)
            self->advancePosition();
    });
}

void ProgressIndicatorLayer::stopAnimating() {
    m_isRunning = false;
    if (m_animationTimer) m_animationTimer->invalidate();
    m_animationTimer.reset();
    setNeedsDisplay();
}

void ProgressIndicatorLayer::advancePosition() {
    if (m_finLayers.empty()) return;
    m_fposition = (m_fposition + 1) % m_numFins;
    auto& fin = *m_finLayers[static_cast<std::size_t>(m_fposition)];
    withoutActions([&] { fin.setOpacity(1); });
    fin.setOpacity(m_fadeDownOpacity); // fades over 0.7 s through the fin's action
    setNeedsDisplay();
}

void ProgressIndicatorLayer::drawInContext(pf::ui::GraphicsContext& context) {
    Layer::drawInContext(context);
    for (const auto& fin : m_finLayers) {
        auto shown = fin->presentationValue("opacity");
        const double opacity = shown ? std::get<double>(*shown) : fin->opacity();
        if (opacity <= 0) continue;
        const pf::ui::Rect b = fin->bounds();
        pf::ui::BezierPath outline;
        outline.moveTo(inSuperlayer(*fin, {b.minX(), b.minY()}));
        outline.lineTo(inSuperlayer(*fin, {b.maxX(), b.minY()}));
        outline.lineTo(inSuperlayer(*fin, {b.maxX(), b.maxY()}));
        outline.lineTo(inSuperlayer(*fin, {b.minX(), b.maxY()}));
        outline.closePath();
        context.setFillColor(m_color.withAlpha(m_color.alpha * opacity));
        context.fill(outline);
    }
}
