// Where clicks land and what covers what, for the automation layer.
#include "platform/ui/AutomationReach.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Control.h"
#include "platform/ui/Layer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace pf::ui::automation::reach {

namespace {

// The view's visible part in window coordinates; empty when nothing of it shows.
Rect visibleRectInWindow(const View& view) {
    Rect shown = view.visibleRect();
    if (shown.isEmpty()) return {};
    Point a = view.convertPointToWindow({shown.minX(), shown.minY()});
    Point b = view.convertPointToWindow({shown.maxX(), shown.maxY()});
    // Conversion may turn an axis over, so the two corners are put in order again. Corners landing
    // on (10, 50) and (110, 30) give origin (10, 30) and size 100 by 20.
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

// Whether `view` or one of its subviews paints an opaque background over all of `area`
// (window coordinates).
bool paintsOver(const View& view, const Rect& area) {
    // A hidden or translucent view rules out its whole subtree, since its subviews are hidden or
    // faded along with it.
    if (view.isHidden() || view.alphaValue() < 1) return false;
    auto layer = view.layer();
    bool opaque = layer && !layer->isHidden() && layer->opacity() >= 1 && layer->backgroundColor() &&
                  layer->backgroundColor()->alpha >= 1;
    if (opaque) {
        Rect mine = visibleRectInWindow(view);
        // One view has to cover the area alone: two opaque views that each cover half of it do not
        // count as painting over it.
        if (mine.intersection(area) == area) return true;
    }
    for (auto& child : view.subviews())
        if (paintsOver(*child, area)) return true;
    return false;
}

// The gap between two rectangles (0 when they touch or overlap).
double gapBetween(const Rect& a, const Rect& b) {
    // On each axis at most one difference is positive. For x ranges 0 to 10 and 30 to 40, dx is
    // 20; with dy 15 the gap is the diagonal, 25.
    double dx = std::max({0.0, a.minX() - b.maxX(), b.minX() - a.maxX()});
    double dy = std::max({0.0, a.minY() - b.maxY(), b.minY() - a.maxY()});
    return std::hypot(dx, dy);
}

void collectReacting(View& root, std::vector<std::shared_ptr<View>>& out) {
    if (root.isHidden()) return;
    if (reactsToClick(root)) out.push_back(std::static_pointer_cast<View>(root.shared_from_this()));
    for (auto& child : root.automationChildren()) collectReacting(*child, out);
}

} // namespace

std::optional<Point> screenCentre(const View& view) {
    Rect shown = view.visibleRect();
    auto w = view.window();
    if (shown.isEmpty() || !w) return std::nullopt;
    Point inWindow = view.convertPointToWindow({shown.midX(), shown.midY()});
    return Point{w->frame().minX() + inWindow.x, w->frame().minY() + inWindow.y};
}

Reach reachOf(const View& view) {
    auto w = view.window();
    if (!w || !w->isVisible() || view.isHiddenOrHasHiddenAncestor()) return Reach::no;
    auto point = screenCentre(view);
    // A view on a visible window with no visible part is told apart from one that is blocked,
    // because there is no point at which a hit test could decide.
    if (!point) return Reach::unplaced;
    // The window is settled first: the hit test below knows only this window's views and would
    // miss another window lying in front.
    if (Application::shared().windowTakingClickAt(*point) != w || !w->contentView()) return Reach::no;
    auto hit = w->contentView()->hitTest({point->x - w->frame().minX(), point->y - w->frame().minY()});
    // Climbing from the view that was hit makes a container reachable through its contents: a hit
    // on a label inside a button also reaches the button. A hit on an unrelated view laid over it
    // does not.
    for (auto v = hit; v; v = v->superview())
        if (v.get() == &view) return Reach::yes;
    return Reach::no;
}

std::shared_ptr<Window> coveringWindow(const View& view) {
    auto w = view.window();
    auto point = screenCentre(view);
    if (!w || !point) return nullptr;
    auto taker = Application::shared().windowTakingClickAt(*point);
    // Null covers several cases: the view's own window takes the click, no window does, or the
    // view has no point to aim at. It is therefore no proof that the view can be reached.
    return taker == w ? nullptr : taker;
}

std::vector<std::shared_ptr<Window>> windowsCoveringPartOf(const Window& window) {
    std::vector<std::shared_ptr<Window>> covering;
    const Rect frame = window.frame();
    for (auto& w : Application::shared().orderedWindows()) {
        // Stopping here needs orderedWindows() to run front to back; in another order, windows
        // behind would be reported as covering.
        if (w.get() == &window) break; // the rest lie behind it
        const Rect over = w->frame().intersection(frame);
        if (over.isEmpty()) continue;
        // Points across the overlap: a transparent window covers only where it takes clicks.
        constexpr int kSteps = 16;
        bool covers = false;
        // Samples a grid of up to 17 by 17 points and stops at the first one that takes a click.
        for (int i = 0; i <= kSteps && !covers; ++i)
            for (int j = 0; j <= kSteps && !covers; ++j) {
                // The last sample would fall on the far edge, so it is pulled half a point inside.
                // An overlap from x 100 to 260 is sampled at 100, 110 and so on to 250, then
                // 259.5.
                const double x = std::min(over.minX() + over.width() * i / kSteps, over.maxX() - 0.5);
                const double y = std::min(over.minY() + over.height() * j / kSteps, over.maxY() - 0.5);
                covers = w->takesClickAt({x - w->frame().minX(), y - w->frame().minY()});
            }
        if (covers) covering.push_back(w);
    }
    return covering;
}

bool isCovered(const View& view) {
    Rect area = visibleRectInWindow(view);
    if (area.isEmpty()) return false;
    auto node = std::static_pointer_cast<const View>(view.shared_from_this());
    // At each level only the siblings after the current node are checked, as they are painted
    // later. Going on with the parent also finds a page laid over an ancestor, not just over the
    // view itself.
    while (auto parent = node->superview()) {
        const auto& siblings = parent->subviews();
        auto at = std::find(siblings.begin(), siblings.end(), node);
        if (at != siblings.end())
            for (++at; at != siblings.end(); ++at)
                if (paintsOver(**at, area)) return true;
        node = parent;
    }
    return false;
}

int countControls(View& view) {
    int count = 0;
    // Plain "View" containers count 0 but are still searched, so one holding two childless buttons
    // adds 2. A hidden child is left out with all it contains, and the view passed in is not
    // counted.
    for (auto& child : view.automationChildren())
        if (!child->isHidden()) count += (child->className() == "View" ? 0 : 1) + countControls(*child);
    return count;
}

bool reactsToClick(const View& view) {
    // The order of the tests matters: a gesture recognizer makes even a disabled control react,
    // and a text field is decided by its own test, so one that cannot be edited, such as a label,
    // does not react.
    if (!view.gestureRecognizers().empty()) return true;
    if (dynamic_cast<const TableView*>(&view) || dynamic_cast<const CollectionView*>(&view)) return true;
    if (auto* field = dynamic_cast<const TextField*>(&view)) return field->isEditable() && field->isEnabled();
    auto* control = dynamic_cast<const Control*>(&view);
    return control && control->isAutomationEnabled();
}

std::shared_ptr<View> nearestReactingControl(const View& view) {
    auto w = view.window();
    if (!w || !w->contentView()) return nullptr;
    std::vector<std::shared_ptr<View>> controls;
    collectReacting(*w->contentView(), controls);
    const Rect from = view.frameInWindow();
    std::shared_ptr<View> nearest;
    double best = 0;
    for (auto& control : controls) {
        // Controls that are covered or scrolled out of sight are passed over, since advising a
        // click on them would not help.
        if (control.get() == &view || !isReachable(*control)) continue;
        double gap = gapBetween(from, control->frameInWindow());
        // The first candidate is taken whatever its gap, as best holds no real distance yet. After
        // that only a strictly smaller gap wins, so on a tie the earlier control in tree order
        // stays.
        if (!nearest || gap < best) nearest = control, best = gap;
    }
    return nearest;
}

} // namespace pf::ui::automation::reach
