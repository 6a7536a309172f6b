// Layer state and the end of its animations on the run-loop clock.
#include "platform/ui/Layer.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/MainThread.h"

namespace pf::ui {

std::shared_ptr<Layer> Layer::create() { return std::shared_ptr<Layer>(new Layer()); }

Layer::~Layer() {
    for (auto& [key, timer] : m_animationTimers) RunLoop::main().cancel(timer);
}

void Layer::setBackgroundColor(std::optional<Color> c) { PF_UI_MAIN_THREAD(); m_backgroundColor = c; }
void Layer::setBorderColor(Color c) { PF_UI_MAIN_THREAD(); m_borderColor = c; }
void Layer::setBorderWidth(double w) { PF_UI_MAIN_THREAD(); m_borderWidth = w; }
void Layer::setCornerRadius(double r) { PF_UI_MAIN_THREAD(); m_cornerRadius = r; }
void Layer::setMasksToBounds(bool m) { PF_UI_MAIN_THREAD(); m_masksToBounds = m; }
void Layer::setOpacity(double o) { PF_UI_MAIN_THREAD(); m_opacity = o; }
void Layer::setHidden(bool h) { PF_UI_MAIN_THREAD(); m_hidden = h; }
void Layer::setShadowColor(std::optional<Color> c) { PF_UI_MAIN_THREAD(); m_shadowColor = c; }
void Layer::setShadowOpacity(double o) { PF_UI_MAIN_THREAD(); m_shadowOpacity = o; }
void Layer::setShadowRadius(double r) { PF_UI_MAIN_THREAD(); m_shadowRadius = r; }
void Layer::setShadowOffset(Size s) { PF_UI_MAIN_THREAD(); m_shadowOffset = s; }
void Layer::setBounds(Rect b) { PF_UI_MAIN_THREAD(); m_bounds = b; }
void Layer::setPosition(Point p) { PF_UI_MAIN_THREAD(); m_position = p; }
void Layer::setAnchorPoint(Point p) { PF_UI_MAIN_THREAD(); m_anchorPoint = p; }
void Layer::setRotationZ(double radians) { PF_UI_MAIN_THREAD(); m_rotationZ = radians; }
void Layer::setNeedsDisplay() { PF_UI_MAIN_THREAD(); m_needsDisplay = true; }

void Layer::addSublayer(std::shared_ptr<Layer> layer) {
    PF_UI_MAIN_THREAD();
    if (!layer || layer.get() == this) return;
    layer->removeFromSuperlayer();
    layer->m_superlayer = weakSelf(this);
    m_sublayers.push_back(std::move(layer));
}

void Layer::removeFromSuperlayer() {
    PF_UI_MAIN_THREAD();
    auto parent = m_superlayer.lock();
    m_superlayer.reset();
    if (!parent) return;
    auto& list = parent->m_sublayers;
    list.erase(std::remove_if(list.begin(), list.end(), [this](auto& l) { return l.get() == this; }), list.end());
}

void Layer::addAnimation(const BasicAnimation& animation, std::string key) {
    PF_UI_MAIN_THREAD();
    if (key.empty()) key = "animation-" + std::to_string(m_nextAnimationKey++);
    removeAnimation(key);
    m_animations[key] = animation;
    scheduleEnd(key, animation);
}

void Layer::scheduleEnd(const std::string& key, const BasicAnimation& a) {
    double repeats = a.repeatCount <= 0 ? 1 : a.repeatCount;
    double totalMs = a.duration * 1000 * repeats * (a.autoreverses ? 2 : 1);
    // Anything longer than a year runs for the life of the layer (spinners repeat "for ever").
    if (!std::isfinite(totalMs) || totalMs > 365.0 * 24 * 3600 * 1000) return;
    auto timer = RunLoop::main().schedule(static_cast<Millis>(std::llround(totalMs)), [weak = weakSelf(this), key] {
        auto self = weak.lock();
        if (!self) return;
        self->m_animationTimers.erase(key);
        auto it = self->m_animations.find(key);
        if (it != self->m_animations.end() && it->second.removedOnCompletion) self->m_animations.erase(it);
    });
    m_animationTimers[key] = timer;
}

void Layer::removeAnimation(const std::string& key) {
    PF_UI_MAIN_THREAD();
    m_animations.erase(key);
    if (auto it = m_animationTimers.find(key); it != m_animationTimers.end()) {
        RunLoop::main().cancel(it->second);
        m_animationTimers.erase(it);
    }
}

void Layer::removeAllAnimations() {
    PF_UI_MAIN_THREAD();
    for (auto& [key, timer] : m_animationTimers) RunLoop::main().cancel(timer);
    m_animationTimers.clear();
    m_animations.clear();
}

const BasicAnimation* Layer::animation(const std::string& key) const {
    auto it = m_animations.find(key);
    return it == m_animations.end() ? nullptr : &it->second;
}

std::vector<std::string> Layer::animationKeys() const {
    std::vector<std::string> keys;
    for (auto& [key, a] : m_animations) keys.push_back(key);
    return keys;
}

} // namespace pf::ui
