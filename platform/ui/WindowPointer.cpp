// The pointer in a window: which tracking areas it is in, and the entry, exit and move events
// their owners get as it moves.
#include "platform/ui/Window.h"

#include <algorithm>

#include "platform/ui/Application.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/TrackingArea.h"
#include "platform/ui/View.h"

namespace pf::ui {

namespace {

// Whether `view` or a subview shows something or takes a click at `point` (its superview's
// coordinates).
bool showsOrTakesClickAt(const View& view, Point point) {
    // A view fading in (alpha 0 for now) is still there to click, as for the hit test.
    if (view.isHidden() || !view.frame().contains(point)) return false;
    const Rect bounds = view.bounds();
    // Subtracts the frame origin and adds the bounds origin: with the frame at (20, 10) and the
    // bounds at (0, 5), point (25, 12) becomes (5, 7).
    const Point local{point.x - view.frame().minX() + bounds.minX(), point.y - view.frame().minY() + bounds.minY()};
    // Subviews are asked only once the point has passed this view's frame, so what a subview draws
    // outside its superview takes no click.
    for (const auto& child : view.subviews())
        if (showsOrTakesClickAt(*child, local)) return true;
    if (dynamic_cast<const Control*>(&view) || !view.gestureRecognizers().empty()) return true;
    if (auto* image = dynamic_cast<const ImageView*>(&view); image && image->image()) return true;
    if (!view.drawing().operations().empty()) return true;
    if (auto layer = view.layer(); layer && !layer->isHidden() && layer->opacity() > 0) {
        if (layer->backgroundColor() && layer->backgroundColor()->alpha > 0) return true;
        const double border = layer->borderWidth();
        if (border > 0 && layer->borderColor().alpha > 0) {
            // The far edges belong to the border: with bounds from 0 to 100 and a border of 2, x =
            // 1 and x = 98 are on it, x = 2 is inside.
            const bool inside = local.x >= bounds.minX() + border && local.x < bounds.maxX() - border &&
                                local.y >= bounds.minY() + border && local.y < bounds.maxY() - border;
            if (!inside) return true;
        }
    }
    return false;
}

// An area under the pointer and its view, both kept alive while trackPointer() compares lists.
struct AreaHit {
    std::shared_ptr<TrackingArea> area;
    std::shared_ptr<View> view;
};

// The first option found decides, the widest tested first: an area with both trackingActiveAlways
// and trackingActiveInKeyWindow is active in any window.
bool isActive(const TrackingArea& area, const View& view, const Window& window) {
    if (area.has(trackingActiveAlways)) return true;
    auto& app = Application::shared();
    if (area.has(trackingActiveInActiveApp)) return app.isActive();
    if (area.has(trackingActiveInKeyWindow)) return app.isActive() && window.isKeyWindow();
    if (area.has(trackingActiveWhenFirstResponder))
        return app.isActive() && window.isKeyWindow() && window.firstResponder().get() == &view;
    return true; // an area made without an activity option counts as always active
}

// With trackingInVisibleRect the area's own rect is ignored and the visible part is asked for on
// each call, so it follows changes in what is visible.
Rect areaInWindow(const TrackingArea& area, const View& view) {
    return view.convertRectToWindow(area.has(trackingInVisibleRect) ? view.visibleRect() : area.rect());
}

// The active areas holding `point`, in tree order (outer views first).
void collectAreas(View& view, Point point, const Window& window, std::vector<AreaHit>& out) {
    if (view.isHidden()) return;
    auto self = std::static_pointer_cast<View>(view.shared_from_this());
    for (auto& area : view.trackingAreas())
        if (isActive(*area, view, window) && areaInWindow(*area, view).contains(point))
            out.push_back({area, self});
    for (auto& child : view.subviews())
        collectAreas(*child, point, window, out);
}

// In trackPointer(), an area without the drag option is frozen during a drag: no entry, exit or
// move reaches its owner until a call with PointerDrag::no.
bool movesWithDrag(const TrackingArea& area, PointerDrag drag) {
    return drag == PointerDrag::no || area.has(trackingEnabledDuringMouseDrag);
}

} // namespace

void Window::movePointerTo(const std::shared_ptr<View>& view) {
    PF_UI_MAIN_THREAD();
    if (!view) return pointerLeft();
    Rect shown = view->visibleRect();
    Point centre = view->convertPointToWindow({shown.midX(), shown.midY()});
    movePointerTo(centre);
    // Set after tracking, which stores the hit-test result: the view asked for wins even when
    // another one covers its centre.
    m_pointerView = view;
}

void Window::movePointerTo(Point location, PointerDrag drag) {
    PF_UI_MAIN_THREAD();
    auto self = std::static_pointer_cast<Window>(shared_from_this());
    // The application gets the point offset by the frame origin: a frame at (100, 50) and location
    // (10, 20) give (110, 70).
    Application::shared().pointerEntered(self, {m_frame.minX() + location.x, m_frame.minY() + location.y});
    trackPointer(location, drag);
}

// Compares the areas now under the point with m_enteredAreas, updates that list and queues the
// events. With A and B entered and A and C under the point, B gets an exit, C an entry, then A and
// C get moves if they ask for them. Holding self keeps the window alive while owners run.
void Window::trackPointer(Point location, PointerDrag drag) {
    auto self = std::static_pointer_cast<Window>(shared_from_this());
    m_pointerLocation = location;
    m_pointerView = m_contentView ? m_contentView->hitTest(location) : nullptr;
    std::vector<AreaHit> now;
    if (m_contentView) collectAreas(*m_contentView, location, *this, now);
    auto isIn = [&](const std::shared_ptr<TrackingArea>& area) {
        return std::any_of(now.begin(), now.end(), [&](auto& hit) { return hit.area == area; });
    };
    Event event;
    event.locationInWindow = location;
    event.window = self;
    // Exits first, innermost first; areas a drag does not move keep their state.
    std::vector<std::pair<std::shared_ptr<Responder>, Event>> deliveries;
    for (auto it = m_enteredAreas.rbegin(); it != m_enteredAreas.rend();) {
        auto area = it->area.lock();
        bool left = !area || !isIn(area);
        // An area that no longer exists is dropped even during a drag, as it has no owner left to
        // tell.
        if (left && (!area || movesWithDrag(*area, drag))) {
            if (auto owner = area ? area->owner() : nullptr) {
                event.type = EventType::mouseExited;
                deliveries.emplace_back(owner, event);
            }
            // A reverse iterator's base() is one past its element, so next(it).base() is the
            // element itself. Erasing B from A, B, C returns C, and the reverse iterator made from
            // that reads A next.
            it = decltype(it)(m_enteredAreas.erase(std::next(it).base()));
        } else {
            ++it;
        }
    }
    for (auto& hit : now) {
        // Areas without trackingMouseEnteredAndExited do not join m_enteredAreas, so they get no
        // exit either; they can still get moves below.
        if (!movesWithDrag(*hit.area, drag) || !hit.area->has(trackingMouseEnteredAndExited)) continue;
        bool was = std::any_of(m_enteredAreas.begin(), m_enteredAreas.end(),
                               [&](auto& e) { return e.area.lock() == hit.area; });
        if (was) continue;
        m_enteredAreas.push_back({hit.area, hit.view});
        if (auto owner = hit.area->owner()) {
            event.type = EventType::mouseEntered;
            deliveries.emplace_back(owner, event);
        }
    }
    for (auto& hit : now)
        if (hit.area->has(trackingMouseMoved) && movesWithDrag(*hit.area, drag))
            if (auto owner = hit.area->owner()) {
                event.type = EventType::mouseMoved;
                deliveries.emplace_back(owner, event);
            }
    // Owners run only now, so what they change cannot disturb the lists above.
    for (auto& [owner, e] : deliveries) {
        if (e.type == EventType::mouseExited)
            owner->mouseExited(e);
        else if (e.type == EventType::mouseEntered)
            owner->mouseEntered(e);
        else
            owner->mouseMoved(e);
    }
}

void Window::pointerLeaves(View& view) {
    if (auto pointer = m_pointerView.lock(); pointer && pointer->isDescendantOf(view)) m_pointerView.reset();
    auto self = std::static_pointer_cast<Window>(shared_from_this());
    std::vector<std::shared_ptr<Responder>> owners;
    for (auto it = m_enteredAreas.rbegin(); it != m_enteredAreas.rend();) {
        auto holder = it->view.lock();
        // An entry whose view is already gone is removed as well; its owner still gets an exit if
        // the area lives.
        if (holder && !holder->isDescendantOf(view)) {
            ++it;
            continue;
        }
        if (auto area = it->area.lock())
            if (auto owner = area->owner()) owners.push_back(owner);
        it = decltype(it)(m_enteredAreas.erase(std::next(it).base()));
    }
    Event event;
    event.type = EventType::mouseExited;
    event.window = self;
    event.locationInWindow = m_pointerLocation.value_or(Point{});
    for (auto& owner : owners)
        owner->mouseExited(event);
}

void Window::pointerLeft() {
    auto self = std::static_pointer_cast<Window>(shared_from_this());
    Event event;
    event.type = EventType::mouseExited;
    event.window = self;
    // Read before the reset below, so the exits carry the last known location.
    event.locationInWindow = m_pointerLocation.value_or(Point{});
    m_pointerView.reset();
    m_pointerLocation.reset();
    // Owners are called from a local list after the window's own is emptied, so a nested call
    // cannot send the same exit twice.
    auto entered = std::move(m_enteredAreas);
    m_enteredAreas.clear();
    Application::shared().pointerLeft(*this);
    for (auto it = entered.rbegin(); it != entered.rend(); ++it)
        if (auto area = it->area.lock())
            if (auto owner = area->owner()) owner->mouseExited(event);
}

bool Window::takesClickAt(Point locationInWindow) const {
    // The far edges are outside: a window 480 wide takes x = 0 but not x = 480.
    if (m_ignoresMouse || locationInWindow.x < 0 || locationInWindow.y < 0 ||
        locationInWindow.x >= m_frame.width() || locationInWindow.y >= m_frame.height())
        return false;
    // A window with no background colour set takes every click inside it; only a non-opaque one
    // whose colour has no alpha goes on to the content test.
    if (m_opaque || !m_backgroundColor || m_backgroundColor->alpha > 0) return true;
    if (!m_contentView) return false;
    // The content view fills the window: its frame is in window coordinates.
    return showsOrTakesClickAt(*m_contentView, locationInWindow);
}

} // namespace pf::ui
