// Controls out of reach: the bars a pointer brings back, and why a control cannot be reached.
#include "platform/ui/AutomationOutOfReach.h"

#include <algorithm>

#include "platform/ui/Application.h"
#include "platform/ui/Automation.h"
#include "platform/ui/AutomationReach.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace pf::ui::automation::outOfReach {

namespace {

// "View "buttomViewBg"", or "a View" for one without an identifier.
std::string viewLabel(const View& view) {
    return view.identifier().empty() ? "a " + view.className()
                                     : view.className() + " " + inQuotes(view.identifier());
}

// Walks the tree depth first, a view before its subviews, so the matches come out in tree order.
// Hidden views are not skipped: hidingBar() and unreachable() have something to explain only when
// hidden matches are kept.
void collect(View& root, const std::string& name, bool byTitle, std::vector<std::shared_ptr<View>>& out) {
    if (byTitle ? root.automationTitle() == name : root.identifier() == name)
        out.push_back(std::static_pointer_cast<View>(root.shared_from_this()));
    for (auto& child : root.subviews())
        collect(*child, name, byTitle, out);
}

std::string windowLabel(const Window& w) {
    return "window " + inQuotes(w.automationTitle());
}

// "move "chatWindow" X,Y" for a window a person can drag aside, else nothing.
std::string moveCommand(const Window& w) {
    if (!(w.styleMask() & styleTitled) && !w.isMovableByWindowBackground()) return {};
    return "move " + inQuotes(w.automationTitle()) + " X,Y";
}

std::vector<std::shared_ptr<Window>> windowsToSearch(const Window* window) {
    // shared_from_this() on a const window would yield a pointer to const, hence the const_cast;
    // the window itself is not changed here.
    if (window) return {std::static_pointer_cast<Window>(const_cast<Window*>(window)->shared_from_this())};
    auto list = windows(); // on screen, front to back
    // Windows not on screen go last, each once, so a match on screen precedes one in a closed
    // window. unreachable() relies on this when it explains the first match.
    for (auto& w : Application::shared().windows())
        if (std::find(list.begin(), list.end(), w) == list.end()) list.push_back(w);
    return list;
}

} // namespace

std::vector<std::shared_ptr<View>> named(const std::string& name, const Window* window) {
    std::vector<std::shared_ptr<View>> out;
    const auto list = windowsToSearch(window);
    // Identifiers are tried in all the windows before any title is looked at. With name "Close", a
    // view whose identifier is "Close" in the rearmost window wins over a button titled "Close" in
    // the front one, and the titled button is then not returned at all.
    for (bool byTitle : {false, true}) {
        for (auto& w : list)
            if (auto content = w->contentView()) collect(*content, name, byTitle, out);
        if (!out.empty()) break;
    }
    return out;
}

std::shared_ptr<View> hidingBar(const View& view) {
    auto w = view.window();
    if (!w || !w->isVisible()) return nullptr;
    std::shared_ptr<View> bar;
    // The climb starts at the view itself, so a hidden bar asked about directly is its own answer.
    for (auto v = std::static_pointer_cast<const View>(view.shared_from_this()); v; v = v->superview()) {
        if (!v->isHidden()) continue;
        // One ordinary hidden view anywhere on the way up ends the search, even after a bar was
        // found: bringing the bar back would still leave the view out of sight.
        if (!v->isAutoHidingBar()) return nullptr;
        // Later finds overwrite earlier ones, so with a hidden bar nested in another hidden bar
        // the outer one is returned.
        bar = std::const_pointer_cast<View>(v);
    }
    return bar;
}

bool movePointerOver(const View& view) {
    auto w = view.window();
    if (!w || !w->isVisible()) return false;
    auto& application = Application::shared();
    const Rect frame = w->frame();
    const Rect place = view.convertRectToWindow(view.bounds());
    // The view's place is taken from its full bounds, not from its visible part, because a view
    // kept hidden by its bar may have no visible part to aim at. Adding the window's origin turns
    // window coordinates into screen coordinates.
    std::vector<Point> places{{frame.minX() + place.midX(), frame.minY() + place.midY()}};
    // Elsewhere in the window, when a window in front holds the view's own place.
    constexpr int kSteps = 8;
    // Adds 49 points, at 1/8 to 7/8 of the width and height, so the window's edges are left out.
    // For a window 800 wide starting at x 100 the columns are 200, 300 and so on to 800.
    for (int i = 1; i < kSteps; ++i)
        for (int j = 1; j < kSteps; ++j)
            places.push_back(
                {frame.minX() + frame.width() * i / kSteps, frame.minY() + frame.height() * j / kSteps});
    // The view's own place was put in first, so the grid is used only when that point belongs to
    // another window or to none. The pointer moves at most once.
    for (Point p : places)
        if (application.windowTakingClickAt(p) == w) {
            application.movePointer(p);
            return true;
        }
    return false;
}

Error unreachable(const std::string& name, const Window* window) {
    auto views = named(name, window);
    // Code 1 means that no view has the name; code 2, used below, means that one exists but cannot
    // be reached.
    if (views.empty())
        return Error{1, "no control " + inQuotes(name) +
                            (window ? " in window " + inQuotes(window->automationTitle())
                                    : std::string(" in any window"))};
    const View& view = *views.front(); // one in a window on screen, when there is one
    std::string what = view.className() + " " + inQuotes(name);
    auto w = view.window();
    if (!w) return Error{2, what + " is in no window"};
    if (!w->isVisible())
        return Error{2,
                     what + " is in window " + inQuotes(w->automationTitle()) + ", which is not on screen"};
    what += " in window " + inQuotes(w->automationTitle());
    if (view.isHidden()) return Error{2, what + " is hidden"};
    // Finds the nearest hidden ancestor, which is the one the message names; hidden views further
    // out are not mentioned.
    auto holder = view.superview();
    while (holder && !holder->isHidden())
        holder = holder->superview();
    if (!holder) return Error{2, what + " is hidden"};
    // This wording says the pointer has already been over the window, so it fits only after a
    // caller has tried to bring the bar back; nothing here moves the pointer.
    if (holder->isAutoHidingBar())
        return Error{2, what + " is hidden: it lies in " + viewLabel(*holder) +
                            ", an auto-hiding bar that stayed hidden when the pointer moved over the window"};
    return Error{2, what + " is hidden: it lies in " + viewLabel(*holder) + ", which is hidden"};
}

Error covered(const View& view, const Window& cover) {
    const std::string name = view.identifier().empty() ? view.automationTitle() : view.identifier();
    std::string message = view.className() + " " + inQuotes(name) + " is covered by " + windowLabel(cover);
    const std::string& wayOut = cover.automationWayOut();
    if (!wayOut.empty()) message += "; " + wayOut;
    // The joining words depend on whether the owner's hint was added. With a hint the message ends
    // "; hint; or move it aside: move "Chat" X,Y", without one "; move it aside: move "Chat" X,Y".
    // A window that cannot be dragged adds nothing.
    if (auto move = moveCommand(cover); !move.empty())
        message += (wayOut.empty() ? "; move it aside: " : "; or move it aside: ") + move;
    return Error{2, message};
}

std::string coverNote(const Window& window) {
    auto covering = reach::windowsCoveringPartOf(window);
    if (covering.empty()) return {};
    std::string names, moves;
    for (std::size_t i = 0; i < covering.size(); ++i) {
        // Three windows A, B and C read "window "A", window "B" and window "C"": a comma before
        // the middle ones and "and" before the last.
        names += (i == 0 ? "" : i + 1 == covering.size() ? " and " : ", ") + windowLabel(*covering[i]);
        // A window that cannot be dragged is still named as covering, but gets no move command, so
        // this list may be shorter than the names or empty.
        if (auto move = moveCommand(*covering[i]); !move.empty()) moves += (moves.empty() ? "" : ", ") + move;
    }
    const bool one = covering.size() == 1;
    std::string note = windowLabel(window) + " is partly covered by " + names +
                       (one ? ", which stays" : ", which stay") + " in front of it";
    if (!moves.empty()) note += std::string("; move ") + (one ? "it" : "them") + " aside: " + moves;
    return note;
}

} // namespace pf::ui::automation::outOfReach
