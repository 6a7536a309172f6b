// View geometry, hierarchy, responder links, autoresizing and the deferred layout and draw
// passes.
#include "platform/ui/View.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <typeinfo>
#include <utility>

#include "platform/foundation/WeakSelf.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Layer.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace pf::ui {

std::shared_ptr<View> View::create(Rect frame) { return std::shared_ptr<View>(new View(frame)); }

View::View(Rect frame) : m_frame(frame) {}

View::~View() = default;

void View::setIdentifier(std::string identifier) {
    PF_UI_MAIN_THREAD();
    m_identifier = std::move(identifier);
}

// A change of origin alone marks nothing for layout or drawing; only a new size reaches
// frameSizeChanged. m_frame is stored before that call because the children compare the old size
// they are handed with the parent's current bounds.
void View::setFrame(Rect frame) {
    PF_UI_MAIN_THREAD();
    Size old = m_frame.size;
    m_frame = frame;
    if (frame.size != old) frameSizeChanged(old);
}

void View::setFrameOrigin(Point origin) { setFrame({origin, m_frame.size}); }
void View::setFrameSize(Size size) { setFrame({m_frame.origin, size}); }

// The subviews are resized at once, while this view's own layout() waits for the next layout pass,
// so frames set there override what autoresizing gave. Tracking areas are renewed only in a
// window; a view outside one gets them from attachToWindow.
void View::frameSizeChanged(Size oldSize) {
    if (m_autoresizesSubviews) resizeSubviewsWithOldSize(oldSize);
    setNeedsLayout();
    setNeedsDisplay();
    if (window()) updateTrackingAreas();
}

void View::resizeSubviewsWithOldSize(Size oldSize) {
    // A copy, because resizing a child can run overridden code that changes the list of subviews.
    auto children = m_subviews;
    for (auto& child : children)
        if (child->m_translatesMask) child->resizeWithOldSuperviewSize(oldSize);
}

namespace {

// One axis of an autoresizing mask: the fixed parts keep their length, the flexible ones share
// the change in proportion to their lengths (equally when all are 0). Returns the new origin
// and length.
std::pair<double, double> resizeAxis(double origin, double length, double oldSpace, double newSpace, bool flexMin,
                                     bool flexLength, bool flexMax) {
    // The space is cut into leading margin, length and trailing margin. For example, origin 20 and
    // length 60 in a space of 100 give 20, 60, 20. If the space grows to 150 with length and
    // trailing margin flexible, the 50 is split 60 to 20: the length becomes 97.5 and the trailing
    // margin 32.5.
    double parts[3] = {origin, length, oldSpace - origin - length};
    bool flexible[3] = {flexMin, flexLength, flexMax};
    double delta = newSpace - oldSpace, total = 0;
    int count = 0;
    // A negative part, such as the trailing margin of a view that sticks out of its parent, weighs
    // nothing, so it takes no share while another flexible part has length.
    for (int i = 0; i < 3; ++i)
        if (flexible[i]) total += std::max(parts[i], 0.0), ++count;
    // Returning here when nothing is flexible also keeps the equal split below from dividing by
    // zero.
    if (count == 0 || delta == 0) return {origin, length};
    for (int i = 0; i < 3; ++i)
        if (flexible[i]) parts[i] += total > 0 ? delta * std::max(parts[i], 0.0) / total : delta / count;
    // A shrinking space can take more than the length has: a flexible length of 60 between fixed
    // margins, in a space going from 100 to 30, would come to -10 and is held at 0. The trailing
    // margin is not returned, since it follows from the other two.
    return {parts[0], std::max(parts[1], 0.0)};
}

} // namespace

// Must run after the parent has its new size, since that is read from its bounds and only the old
// one is passed in. The two axes are worked out separately.
void View::resizeWithOldSuperviewSize(Size oldSize) {
    auto parent = superview();
    if (!parent || m_autoresizingMask == autoresizeNone) return;
    Size now = parent->bounds().size;
    unsigned m = m_autoresizingMask;
    auto [x, width] = resizeAxis(m_frame.minX(), m_frame.width(), oldSize.width, now.width, m & autoresizeMinXMargin,
                                 m & autoresizeWidth, m & autoresizeMaxXMargin);
    auto [y, height] = resizeAxis(m_frame.minY(), m_frame.height(), oldSize.height, now.height, m & autoresizeMinYMargin,
                                  m & autoresizeHeight, m & autoresizeMaxYMargin);
    // Going through setFrame carries the change down: if this view's size changes, its own
    // subviews are resized in turn.
    setFrame({x, y, width, height});
}

// Without a window the flag is only remembered; joining one later schedules a display through
// attachToWindow.
void View::setNeedsLayout(bool needs) {
    PF_UI_MAIN_THREAD();
    m_needsLayout = needs;
    if (needs)
        if (auto w = window()) w->scheduleDisplay();
}

void View::layoutSubtreeIfNeeded() {
    PF_UI_MAIN_THREAD();
    // A hidden view keeps its flag, and so do the views below it, so the layout they missed is
    // still due once the view is shown.
    if (m_hidden) return;
    auto self = shared_from_this(); // layout code may remove the view
    if (m_needsLayout) {
        // Cleared before layout() runs, so that a request made during the layout stays set for a
        // later pass.
        m_needsLayout = false;
        layout();
        if (auto controller = viewController()) controller->viewDidLayout();
    }
    // Copied only after layout(), so subviews it added are included, and children it resized are
    // laid out in this same pass.
    auto children = m_subviews;
    for (auto& child : children) child->layoutSubtreeIfNeeded();
}

Rect View::frameInWindow() const {
    Rect r = m_frame;
    for (auto s = superview(); s; s = s->superview()) r = r.offsetBy(s->m_frame.origin.x, s->m_frame.origin.y);
    return r;
}

// Each step up takes off the view's bounds origin (its scroll offset) and adds its frame origin.
// With bounds origin (0, 40) and frame origin (10, 20), the point (5, 50) becomes (15, 30) in the
// superview.
Point View::convertPointToWindow(Point p) const {
    for (const View* v = this; v; v = v->m_superview.lock().get())
        p = {p.x - v->m_boundsOrigin.x + v->m_frame.origin.x, p.y - v->m_boundsOrigin.y + v->m_frame.origin.y};
    return p;
}

// The way up only shifts points and never scales them, so converting the view's own (0, 0) gives
// the whole offset, and subtracting it reverses the conversion.
Point View::convertPointFromWindow(Point p) const {
    Point origin = convertPointToWindow({0, 0});
    return {p.x - origin.x, p.y - origin.y};
}

Rect View::convertRectToWindow(Rect r) const { return {convertPointToWindow(r.origin), r.size}; }

// Clips the bounds by those of each ancestor in turn, all in window coordinates, and stops once
// nothing is left. The result is in this view's coordinates; whether a view is hidden plays no
// part.
Rect View::visibleRect() const {
    Rect shown = convertRectToWindow(bounds());
    for (auto a = superview(); a && !shown.isEmpty(); a = a->superview()) shown = shown.intersection(a->convertRectToWindow(a->bounds()));
    if (shown.isEmpty()) return {};
    Point origin = convertPointFromWindow(shown.origin);
    return {origin, shown.size};
}

void View::setHidden(bool hidden) {
    PF_UI_MAIN_THREAD();
    if (hidden == m_hidden) return;
    m_hidden = hidden;
    if (hidden) {
        // A hidden view can hold neither focus nor the pointer.
        if (auto w = window()) w->viewWillBecomeUnavailable(*this);
        // m_hidden is already true here, so an observer that asks the bar finds it hidden. The
        // early return above means observers hear of a change, not of a repeated call.
        if (m_autoHidingBar) tellBarHid(*this);
    } else {
        // Display passes skip hidden views, so whatever changed meanwhile has to be drawn now.
        setNeedsDisplay();
    }
}

namespace {
std::vector<std::weak_ptr<View::BarHidObserver>>& barHidObservers() {
    static std::vector<std::weak_ptr<View::BarHidObserver>> observers; // main thread only
    return observers;
}
} // namespace

// The list holds the observer only weakly: the caller must keep the returned token, and dropping
// it ends the observation.
std::shared_ptr<View::BarHidObserver> View::observeAutoHidingBarsHiding(BarHidObserver observer) {
    PF_UI_MAIN_THREAD();
    auto token = std::make_shared<BarHidObserver>(std::move(observer));
    auto& observers = barHidObservers();
    // Dropped tokens are cleared out here, at each new registration, which keeps the list from
    // growing without end.
    std::erase_if(observers, [](const auto& weak) { return weak.expired(); });
    observers.push_back(token);
    return token;
}

void View::tellBarHid(View& bar) {
    // A copy: an observer may start or end observing.
    const auto observers = barHidObservers();
    // The lock skips observers whose token has gone, even during this loop, and keeps the running
    // one alive if it drops its own token.
    for (const auto& weak : observers)
        if (auto observer = weak.lock()) (*observer)(bar);
}

bool View::isHiddenOrHasHiddenAncestor() const {
    for (const View* v = this; v; v = v->m_superview.lock().get())
        if (v->m_hidden) return true;
    return false;
}

void View::setAlphaValue(double alpha) {
    PF_UI_MAIN_THREAD();
    m_alpha = alpha;
    setNeedsDisplay();
}

void View::setToolTip(std::string toolTip) {
    PF_UI_MAIN_THREAD();
    m_toolTip = std::move(toolTip);
}

// Asking again for a layer keeps the existing one with its settings. Turning it off drops the
// view's layer, and a later request starts with a new one.
void View::setWantsLayer(bool wants) {
    PF_UI_MAIN_THREAD();
    if (wants && !m_layer) m_layer = Layer::create();
    if (!wants) m_layer.reset();
}

Layer& View::ensureLayer() {
    setWantsLayer(true);
    return *m_layer;
}

void View::setNeedsDisplay(bool needs) {
    PF_UI_MAIN_THREAD();
    m_needsDisplay = needs;
    if (needs)
        if (auto w = window()) w->scheduleDisplay();
}

void View::draw(Rect) {}

// Records this view's drawing afresh, the layer's tree after draw(), then visits the visible
// subviews. Each view keeps its own recording, so a subview that is not marked is not drawn again
// because its parent was.
void View::display() {
    PF_UI_MAIN_THREAD();
    auto self = shared_from_this(); // a draw may remove the view from its superview
    // Cleared before draw(), so a request made while drawing is kept for another pass.
    m_needsDisplay = false;
    ++m_drawCount;
    Drawing drawing;
    {
        // The context writes into the local drawing, so this block has to end before the drawing
        // is moved into m_drawing. Until then m_drawing still holds the previous recording.
        GraphicsContext context(drawing);
        GraphicsContext::Scope current(context);
        draw(bounds());
        if (m_layer && !m_layer->isHidden()) m_layer->drawTree(context);
    }
    m_drawing = std::move(drawing);
    auto children = m_subviews;
    for (auto& child : children)
        if (!child->m_hidden) child->displayIfNeeded();
}

void View::displayIfNeeded() {
    if (m_hidden) return;
    if (m_needsDisplay) {
        // display() visits the subviews itself, hence the return; the loop below is for a view
        // that is up to date but may have marked views beneath it.
        display();
        return;
    }
    auto children = m_subviews;
    for (auto& child : children) child->displayIfNeeded();
}

void View::addSubview(std::shared_ptr<View> view) { addSubview(std::move(view), Ordering::above, nullptr); }

void View::addSubview(std::shared_ptr<View> view, Ordering ordering, const std::shared_ptr<View>& relativeTo) {
    PF_UI_MAIN_THREAD();
    // A cycle would make every walk up the superviews endless.
    PF_CHECK(view && view.get() != this && !isDescendantOf(*view), "addSubview: a view cannot contain itself");
    if (view->superview().get() == this) {
        // Only the order changes: the view keeps its window, focus and pointer.
        m_subviews.erase(std::remove(m_subviews.begin(), m_subviews.end(), view), m_subviews.end());
        // The sibling is looked up after the view has been taken out, so positions are those of
        // the shortened list: moving A above B in A, B, C leaves B, C and then gives B, A, C.
        m_subviews.insert(insertionPoint(ordering, relativeTo), view);
        return;
    }
    view->viewWillMoveToSuperview(this);
    // A view that had another parent leaves it completely first, so its viewDidMoveToSuperview
    // runs twice in a move: once with no superview and once with the new one.
    view->removeFromSuperview();
    view->m_superview = std::static_pointer_cast<View>(shared_from_this());
    m_subviews.insert(insertionPoint(ordering, relativeTo), view);
    // Needs the new m_superview, and comes before the window is attached so that
    // viewDidMoveToWindow finds the responder chain complete.
    view->linkResponderChain();
    view->attachToWindow(window());
    view->viewDidMoveToSuperview();
}

// The list runs from bottom to top. The iterator is good only until m_subviews next changes, so
// callers use it at once.
std::vector<std::shared_ptr<View>>::iterator View::insertionPoint(Ordering ordering, const std::shared_ptr<View>& relativeTo) {
    // Without a sibling (or with one that is not a subview): on top, or at the bottom.
    auto sibling = relativeTo ? std::find(m_subviews.begin(), m_subviews.end(), relativeTo) : m_subviews.end();
    if (sibling == m_subviews.end()) return ordering == Ordering::above ? m_subviews.end() : m_subviews.begin();
    return ordering == Ordering::above ? sibling + 1 : sibling;
}

void View::removeFromSuperview() {
    PF_UI_MAIN_THREAD();
    auto parent = superview();
    if (!parent) return;
    // The parent's list may hold the last reference, so this one keeps the view alive to the end
    // of the method.
    auto self = std::static_pointer_cast<View>(shared_from_this());
    // Told first, while the view still has its window and superview.
    if (auto w = window()) w->viewWillBecomeUnavailable(*this);
    auto& list = parent->m_subviews;
    list.erase(std::remove(list.begin(), list.end(), self), list.end());
    m_superview.reset();
    linkResponderChain();
    attachToWindow(nullptr);
    viewDidMoveToSuperview();
}

// The chain runs from the view to its controller, if it has one, and then to the superview. It
// must be linked again whenever m_superview changes.
void View::linkResponderChain() {
    std::weak_ptr<Responder> up = m_superview;
    if (auto controller = viewController()) {
        controller->setNextResponder(up);
        setNextResponder(controller);
    } else {
        setNextResponder(up);
    }
}

// Subviews are attached before this view's own hook runs, so viewDidMoveToWindow is called from
// the deepest views upwards. A null window detaches the subtree and skips the tracking and display
// work.
void View::attachToWindow(const std::shared_ptr<Window>& window) {
    if (m_window.lock() == window) return;
    m_window = window;
    for (auto& child : m_subviews) child->attachToWindow(window);
    if (window) {
        updateTrackingAreas();
        setNeedsDisplay();
    }
    viewDidMoveToWindow();
}

// A view counts as its own descendant.
bool View::isDescendantOf(const View& ancestor) const {
    for (const View* v = this; v; v = v->m_superview.lock().get())
        if (v == &ancestor) return true;
    return false;
}

std::shared_ptr<View> View::viewWithIdentifier(const std::string& identifier) {
    if (m_identifier == identifier) return std::static_pointer_cast<View>(shared_from_this());
    for (auto& child : m_subviews)
        if (auto found = child->viewWithIdentifier(identifier)) return found;
    return nullptr;
}

void View::viewWillMoveToSuperview(View*) {}
void View::viewDidMoveToSuperview() {}
void View::viewDidMoveToWindow() {}

// The base class handles no key itself: it offers the event to the subviews from bottom to top and
// stops at the first that takes it. A hidden view shuts out its whole subtree.
bool View::performKeyEquivalent(const Event& event) {
    if (m_hidden) return false;
    auto children = m_subviews;
    for (auto& child : children)
        if (child->performKeyEquivalent(event)) return true;
    return false;
}

// The point is in the superview's coordinates. Subviews are asked from the top down, and this view
// answers when none of them does. A part of a subview outside this view's frame cannot be hit.
std::shared_ptr<View> View::hitTest(Point point) {
    if (m_hidden || !m_frame.contains(point)) return nullptr;
    // The reverse of one step of convertPointToWindow: with frame origin (10, 20) and bounds
    // origin (0, 40), (15, 30) becomes (5, 50).
    Point local{point.x - m_frame.origin.x + m_boundsOrigin.x, point.y - m_frame.origin.y + m_boundsOrigin.y};
    for (auto it = m_subviews.rbegin(); it != m_subviews.rend(); ++it)
        if (auto hit = (*it)->hitTest(local)) return hit;
    return std::static_pointer_cast<View>(shared_from_this());
}

void View::addTrackingArea(std::shared_ptr<TrackingArea> area) {
    PF_UI_MAIN_THREAD();
    if (!area) return;
    // Goes by the flag and not by an empty owner, so an area whose named owner has gone is not
    // taken over by the view.
    if (!area->m_ownerNamed) area->m_owner = weak_from_this();
    m_trackingAreas.push_back(std::move(area));
}

void View::removeTrackingArea(const std::shared_ptr<TrackingArea>& area) {
    PF_UI_MAIN_THREAD();
    m_trackingAreas.erase(std::remove(m_trackingAreas.begin(), m_trackingAreas.end(), area), m_trackingAreas.end());
}

// A hook for subclasses, called when the view joins a window and whenever its size changes in one.
// It can run many times, so an override should remove its old areas before adding new ones.
void View::updateTrackingAreas() {}

void View::addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer) {
    PF_UI_MAIN_THREAD();
    if (!recognizer) return;
    recognizer->m_view = std::static_pointer_cast<View>(shared_from_this());
    m_gestures.push_back(std::move(recognizer));
}

void View::removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    PF_UI_MAIN_THREAD();
    m_gestures.erase(std::remove(m_gestures.begin(), m_gestures.end(), recognizer), m_gestures.end());
    if (recognizer) recognizer->m_view.reset();
}

void View::addConstraint(std::shared_ptr<LayoutConstraint> constraint) {
    PF_UI_MAIN_THREAD();
    if (constraint) m_constraints.push_back(std::move(constraint));
}

void View::removeConstraint(const std::shared_ptr<LayoutConstraint>& constraint) {
    PF_UI_MAIN_THREAD();
    m_constraints.erase(std::remove(m_constraints.begin(), m_constraints.end(), constraint), m_constraints.end());
}

// Frame, hidden and alpha are listed for each view; most other entries appear only when they
// differ from the plain case, so a missing entry means the default.
AutomationProperties View::automationProperties() const {
    AutomationProperties p;
    p.add("frame", m_frame);
    p.add("hidden", m_hidden);
    p.add("alpha", m_alpha);
    if (!m_toolTip.empty()) p.add("tool tip", m_toolTip);
    if (m_autoHidingBar) p.add("auto-hiding bar", true);
    if (auto state = automationState(); !state.empty()) p.add("state", state);
    if (!isAutomationEnabled()) p.add("enabled", false);
    if (m_layer) {
        const Layer& l = *m_layer;
        p.add("layer background", l.backgroundColor());
        if (l.borderWidth() > 0) p.add("layer border", AutomationProperties::number(l.borderWidth()) + " " + l.borderColor().hexString());
        if (l.cornerRadius() > 0) p.add("layer corner radius", l.cornerRadius());
        if (l.masksToBounds()) p.add("layer masks to bounds", true);
        if (l.opacity() != 1) p.add("layer opacity", l.opacity());
        if (l.isHidden()) p.add("layer hidden", true);
        if (l.shadowOpacity() > 0)
            p.add("layer shadow", l.shadowColor().value_or(Color::black()).hexString() + " opacity " +
                                      AutomationProperties::number(l.shadowOpacity()) + " radius " +
                                      AutomationProperties::number(l.shadowRadius()) + " offset " +
                                      AutomationProperties::number(l.shadowOffset().width) + " " +
                                      AutomationProperties::number(l.shadowOffset().height));
    }
    // One line per property: the drawing's operations are joined with "; ".
    if (!m_drawing.operations().empty()) {
        // Trailing newlines go first so that the text does not end in a separator: two lines "a"
        // and "b", each ended by a newline, become "a; b".
        std::string text = drawingSummary();
        while (!text.empty() && text.back() == '\n') text.pop_back();
        for (auto at = text.find('\n'); at != std::string::npos; at = text.find('\n', at))
            text.replace(at, 1, "; ");
        p.add("drawing", text);
    }
    return p;
}

// Gives the name of the object's actual class, so subclasses need no override. If demangling
// fails, the raw type name is used.
std::string View::className() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    // __cxa_demangle allocates its result with malloc, so it is released with free, after the text
    // has been copied into name. On failure the pointer is null, which free accepts.
    std::free(demangled);
    // The prefix is 8 characters long: "pf::ui::TextView" becomes "TextView", while classes of
    // other namespaces keep their full name.
    if (name.rfind("pf::ui::", 0) == 0) name.erase(0, 8);
    return name;
}

} // namespace pf::ui
