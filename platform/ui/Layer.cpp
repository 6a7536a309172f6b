// Layer state, key-path access, implicit animations, drawing and the end of animations on the
// run-loop clock.
#include "platform/ui/Layer.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/AnimationContext.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/Transaction.h"

namespace pf::ui {

namespace {

// Animations longer than a year run for the life of the layer (spinners repeat "for ever").
constexpr double kForeverSeconds = 365.0 * 24 * 3600;

// Null when the variant holds another type, so setValue can test for a kind and fetch it in one
// condition.
template <typename T>
const T* as(const AnimationValue& v) {
    return std::get_if<T>(&v);
}

} // namespace

std::shared_ptr<Layer> Layer::create() { return std::shared_ptr<Layer>(new Layer()); }

// Cancels the pending end timers. Delegates are not told: animations still running go away with
// the layer without an animationDidStop.
Layer::~Layer() {
    for (auto& r : m_running)
        if (r.timer) RunLoop::main().cancel(r.timer);
}

// Like the other animatable setters, stores the new value before calling changed(), so value()
// gives the target at once and only presentationValue() shows the way there. An unset colour
// counts as clear, so going from none to clear starts no animation.
void Layer::setBackgroundColor(std::optional<Color> c) {
    PF_UI_MAIN_THREAD();
    Color old = m_backgroundColor.value_or(Color::clear());
    m_backgroundColor = c;
    changed("backgroundColor", old, c.value_or(Color::clear()));
}

void Layer::setBorderColor(Color c) {
    PF_UI_MAIN_THREAD();
    Color old = m_borderColor;
    m_borderColor = c;
    changed("borderColor", old, c);
}

void Layer::setBorderWidth(double w) {
    PF_UI_MAIN_THREAD();
    double old = m_borderWidth;
    m_borderWidth = w;
    changed("borderWidth", old, w);
}

void Layer::setCornerRadius(double r) {
    PF_UI_MAIN_THREAD();
    double old = m_cornerRadius;
    m_cornerRadius = r;
    changed("cornerRadius", old, r);
}

void Layer::setOpacity(double o) {
    PF_UI_MAIN_THREAD();
    double old = m_opacity;
    m_opacity = o;
    changed("opacity", old, o);
}

void Layer::setShadowOpacity(double o) {
    PF_UI_MAIN_THREAD();
    double old = m_shadowOpacity;
    m_shadowOpacity = o;
    changed("shadowOpacity", old, o);
}

void Layer::setShadowRadius(double r) {
    PF_UI_MAIN_THREAD();
    double old = m_shadowRadius;
    m_shadowRadius = r;
    changed("shadowRadius", old, r);
}

void Layer::setBounds(Rect b) {
    PF_UI_MAIN_THREAD();
    Rect old = m_bounds;
    m_bounds = b;
    changed("bounds", old, b);
}

void Layer::setPosition(Point p) {
    PF_UI_MAIN_THREAD();
    Point old = m_position;
    m_position = p;
    changed("position", old, p);
}

void Layer::setAnchorPoint(Point p) {
    PF_UI_MAIN_THREAD();
    Point old = m_anchorPoint;
    m_anchorPoint = p;
    changed("anchorPoint", old, p);
}

void Layer::setRotationZ(double radians) {
    PF_UI_MAIN_THREAD();
    double old = m_rotationZ;
    m_rotationZ = radians;
    changed("transform.rotation.z", old, radians);
}

void Layer::setTransformScale(double scale) {
    PF_UI_MAIN_THREAD();
    double old = m_scale;
    m_scale = scale;
    changed("transform.scale", old, scale);
}

// These four setters skip changed(), so they take effect without an implicit animation; value()
// and setValue() have no key path for them either.
void Layer::setMasksToBounds(bool m) { PF_UI_MAIN_THREAD(); m_masksToBounds = m; }
void Layer::setHidden(bool h) { PF_UI_MAIN_THREAD(); m_hidden = h; }
void Layer::setShadowColor(std::optional<Color> c) { PF_UI_MAIN_THREAD(); m_shadowColor = c; }
void Layer::setShadowOffset(Size s) { PF_UI_MAIN_THREAD(); m_shadowOffset = s; }

Rect Layer::frame() const {
    Size s = m_bounds.size;
    return {m_position.x - m_anchorPoint.x * s.width, m_position.y - m_anchorPoint.y * s.height, s.width, s.height};
}

// The inverse of frame(). With the anchor at (0.5, 0.5), a frame of (10, 20, 100, 40) gives
// position (60, 40), from which frame() gets back 60 - 50 = 10 and 40 - 20 = 20. Bounds and
// position change separately, so each can start its own implicit animation.
void Layer::setFrame(Rect frame) {
    setBounds({m_bounds.origin, frame.size});
    setPosition({frame.minX() + m_anchorPoint.x * frame.width(), frame.minY() + m_anchorPoint.y * frame.height()});
}

std::optional<AnimationValue> Layer::value(const std::string& keyPath) const {
    const std::string key = canonicalKeyPath(keyPath);
    if (key == "opacity") return m_opacity;
    if (key == "position") return m_position;
    if (key == "anchorPoint") return m_anchorPoint;
    if (key == "bounds") return m_bounds;
    if (key == "bounds.size") return m_bounds.size;
    if (key == "transform.scale") return m_scale;
    if (key == "transform.rotation.z") return m_rotationZ;
    if (key == "backgroundColor") return m_backgroundColor.value_or(Color::clear());
    if (key == "borderColor") return m_borderColor;
    if (key == "borderWidth") return m_borderWidth;
    if (key == "cornerRadius") return m_cornerRadius;
    if (key == "shadowOpacity") return m_shadowOpacity;
    if (key == "shadowRadius") return m_shadowRadius;
    return std::nullopt;
}

// Picks the branch by the kind of the value, then by the key, and returns false when the two do
// not go together. Writes go through the setters, so they can start implicit animations just as a
// direct call does.
bool Layer::setValue(const std::string& keyPath, const AnimationValue& v) {
    const std::string key = canonicalKeyPath(keyPath);
    if (auto d = as<double>(v)) {
        if (key == "opacity") setOpacity(*d);
        else if (key == "transform.scale") setTransformScale(*d);
        else if (key == "transform.rotation.z") setRotationZ(*d);
        else if (key == "borderWidth") setBorderWidth(*d);
        else if (key == "cornerRadius") setCornerRadius(*d);
        else if (key == "shadowOpacity") setShadowOpacity(*d);
        else if (key == "shadowRadius") setShadowRadius(*d);
        else return false;
    } else if (auto p = as<Point>(v)) {
        if (key == "position") setPosition(*p);
        else if (key == "anchorPoint") setAnchorPoint(*p);
        else return false;
    } else if (auto r = as<Rect>(v); r && key == "bounds") {
        setBounds(*r);
    } else if (auto s = as<Size>(v); s && key == "bounds.size") {
        // Keeps the origin. The change is announced by setBounds under "bounds" with whole
        // rectangles.
        setBounds({m_bounds.origin, *s});
    } else if (auto c = as<Color>(v)) {
        if (key == "backgroundColor") setBackgroundColor(*c);
        else if (key == "borderColor") setBorderColor(*c);
        else return false;
    } else {
        return false;
    }
    return true;
}

// Starts from the stored value and passes it through the animations in the order they were added.
// Each receives the result so far, so a later one builds on or overrides an earlier one, and one
// that yields nothing leaves it alone. The clock is read once, so that all are sampled at the same
// instant.
std::optional<AnimationValue> Layer::presentationValue(const std::string& keyPath) const {
    auto shown = value(keyPath);
    double now = currentMediaTime();
    for (auto& r : m_running)
        if (auto v = r.animation->valueAt(keyPath, now - r.start, shown)) shown = v;
    return shown;
}

// Starts the implicit animation for a change already stored. The layer's own action wins over the
// open AnimationContext; with neither, nothing starts. The key paths the setters pass must be
// spelled as canonicalKeyPath returns them, because setAction stores its templates under that
// form.
void Layer::changed(const std::string& keyPath, const AnimationValue& from, const AnimationValue& to) {
    if (from == to || Transaction::disableActions()) return;
    std::shared_ptr<Animation> implicit;
    if (auto it = m_actions.find(keyPath); it != m_actions.end()) {
        // Cloned because the end values and duration are filled in below, and the template must
        // stay unchanged for the next change.
        implicit = it->second->clone();
    } else if (auto* context = AnimationContext::current(); context && context->allowsImplicitAnimation()) {
        implicit = BasicAnimation::withKeyPath(keyPath);
        implicit->duration = context->duration();
    }
    if (!implicit) return;
    if (auto* basic = dynamic_cast<BasicAnimation*>(implicit.get())) {
        basic->keyPath = keyPath;
        // End values the template already has are kept. The start filled in is the old stored
        // value, not what presentationValue() was showing.
        if (!basic->fromValue) basic->fromValue = from;
        if (!basic->toValue) basic->toValue = to;
    }
    // A positive transaction duration overrides both the action's and the context's.
    if (double seconds = Transaction::animationDuration(); seconds > 0) implicit->duration = seconds;
    // Filed under the key path, so a second change of the same property replaces the animation
    // still running for the first.
    addAnimation(*implicit, keyPath);
}

void Layer::setAction(const std::string& key, std::shared_ptr<const Animation> action) {
    PF_UI_MAIN_THREAD();
    if (action) m_actions[canonicalKeyPath(key)] = std::move(action);
    else m_actions.erase(canonicalKeyPath(key));
}

void Layer::setNeedsDisplay() {
    PF_UI_MAIN_THREAD();
    m_needsDisplay = true;
    // One posted turn serves any number of requests made before it runs.
    if (m_displayPosted) return;
    m_displayPosted = true;
    RunLoop::main().post([weak = weakSelf(this)] {
        if (auto self = weak.lock()) {
            // Cleared before drawing, so that a request made while drawing can post another turn.
            // If drawTree has drawn the layer in the meantime, displayIfNeeded finds nothing to
            // do.
            self->m_displayPosted = false;
            self->displayIfNeeded();
        }
    });
}

void Layer::drawInContext(GraphicsContext& context) {
    if (onDraw) onDraw(*this, context);
}

void Layer::display() {
    PF_UI_MAIN_THREAD();
    // Keeps the layer alive should the drawing callback drop its last owner.
    auto self = shared_from_this();
    Drawing drawing;
    GraphicsContext context(drawing);
    GraphicsContext::Scope scope(context);
    // Cleared before drawing, not after, or a setNeedsDisplay() from within the callback would be
    // lost. Until the new recording is moved in at the end, drawing() still returns the previous
    // one.
    m_needsDisplay = false;
    drawInContext(context);
    m_drawing = std::move(drawing);
}

void Layer::displayIfNeeded() {
    if (m_needsDisplay) display();
}

void Layer::drawTree(GraphicsContext& context) {
    auto self = shared_from_this();
    if (!m_needsDisplay) {
        for (auto& op : m_drawing.operations()) context.drawing().append(op);
    } else {
        // Marks where this layer's operations begin in the shared recording, so they can be copied
        // out for later replay. If the recording grows from 12 to 17 operations, entries 12 to 16
        // become m_drawing.
        std::size_t first = context.drawing().size();
        m_needsDisplay = false;
        context.saveGraphicsState(); // a layer's settings do not leak into what is drawn after it
        drawInContext(context);
        context.restoreGraphicsState();
        Drawing own;
        auto& all = context.drawing().operations();
        for (std::size_t i = first; i < all.size(); ++i) own.append(all[i]);
        m_drawing = std::move(own);
    }
    // A copy, because a child's drawing callback may add or remove sublayers during the loop. A
    // hidden child is skipped with its whole subtree; the hidden flag of the layer drawTree is
    // called on is not looked at.
    auto children = m_sublayers;
    for (auto& child : children)
        if (!child->m_hidden) child->drawTree(context);
}

void Layer::addSublayer(std::shared_ptr<Layer> layer) {
    PF_UI_MAIN_THREAD();
    if (!layer || layer.get() == this) return;
    // Leaving the old parent first keeps a layer in one list at a time. Adding it again to the
    // same parent moves it to the end, where it draws last.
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
    // This may release the last reference to the layer, so no member may be touched after it.
    list.erase(std::remove_if(list.begin(), list.end(), [this](auto& l) { return l.get() == this; }), list.end());
}

void Layer::addAnimation(const Animation& animation, std::string key) {
    PF_UI_MAIN_THREAD();
    if (key.empty()) key = "animation-" + std::to_string(m_nextAnimationKey++);
    // An animation replaced here has its delegate told, with finished false, before the new one is
    // listed.
    removeAnimation(key);
    Running r{key, animation.clone()};
    double now = currentMediaTime();
    // A positive beginTime is an absolute media time; otherwise the animation starts now.
    r.start = r.animation->beginTime > 0 ? r.animation->beginTime : now;
    double end = r.start + r.animation->activeDuration();
    if (std::isfinite(end) && end - now <= kForeverSeconds) {
        // In milliseconds: at time 100, a start of 100 and an active duration of 0.25 s end at
        // 100.25, which gives 250. An end already past gives 0.
        auto delay = static_cast<Millis>(std::llround(std::max(0.0, end - now) * 1000));
        // The callback carries the animation's address as well as its key, since the key may by
        // then belong to a successor. The address is only compared, never dereferenced.
        r.timer = RunLoop::main().schedule(delay, [weak = weakSelf(this), key, which = r.animation.get()] {
            if (auto self = weak.lock()) self->ended(key, which);
        });
    }
    m_running.push_back(std::move(r));
}

void Layer::ended(const std::string& key, const Animation* animation) {
    auto self = shared_from_this(); // the delegate may drop the layer's owner
    auto it = std::find_if(m_running.begin(), m_running.end(), [&](auto& r) { return r.key == key && r.animation.get() == animation; });
    if (it == m_running.end()) return;
    // Holds the animation for the delegate call after its entry may have been erased.
    auto kept = it->animation;
    it->timer = 0;
    // With the timer cleared and this set, removing a kept animation later neither cancels a spent
    // timer nor notifies the delegate a second time.
    it->over = true;
    if (kept->removedOnCompletion) m_running.erase(it);
    // Comes last because the delegate may add or remove animations, which would invalidate the
    // iterator.
    notifyStopped(kept, true);
}

void Layer::notifyStopped(const std::shared_ptr<Animation>& animation, bool finished) {
    if (auto delegate = animation->delegate.lock()) delegate->animationDidStop(*animation, finished);
}

void Layer::removeAnimation(const std::string& key) {
    PF_UI_MAIN_THREAD();
    auto it = std::find_if(m_running.begin(), m_running.end(), [&](auto& r) { return r.key == key; });
    if (it == m_running.end()) return;
    // Taken out of the list before the delegate is told, so a delegate that looks up the key no
    // longer finds this animation and may add a new one under it.
    Running gone = std::move(*it);
    m_running.erase(it);
    if (gone.timer) RunLoop::main().cancel(gone.timer);
    if (!gone.over) notifyStopped(gone.animation, false);
}

void Layer::removeAllAnimations() {
    PF_UI_MAIN_THREAD();
    // The list is emptied and all timers are cancelled before the first delegate runs. Animations
    // a delegate adds go into the fresh list and are not swept away by this call.
    auto gone = std::move(m_running);
    m_running.clear();
    for (auto& r : gone)
        if (r.timer) RunLoop::main().cancel(r.timer);
    for (auto& r : gone)
        if (!r.over) notifyStopped(r.animation, false);
}

std::shared_ptr<const Animation> Layer::animation(const std::string& key) const {
    for (auto& r : m_running)
        if (r.key == key) return r.animation;
    return nullptr;
}

std::vector<std::string> Layer::animationKeys() const {
    std::vector<std::string> keys;
    for (auto& r : m_running) keys.push_back(r.key);
    return keys;
}

} // namespace pf::ui
