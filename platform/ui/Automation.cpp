// The automation layer over windows, views and controls.
#include "platform/ui/Automation.h"

#include "platform/ui/AutomationProperties.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <map>
#include <sstream>

#include "platform/foundation/MainBoundWork.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Alert.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/AutomationOutOfReach.h"
#include "platform/ui/AutomationProperties.h"
#include "platform/ui/AutomationReach.h"
#include "platform/ui/Application.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Font.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Menu.h"
#include "platform/ui/OpenPanel.h"
#include "platform/ui/Panel.h"
#include "platform/ui/PopUpButton.h"
#include "platform/ui/Popover.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace pf::ui::automation {

using namespace reach;

namespace {

// The length of the UTF-8 sequence that starts `text` (1 to 4), or 0 when it is none.
std::size_t utf8Length(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = lead < 0x80                    ? 1
                         : lead >= 0xC2 && lead <= 0xDF ? 2
                         : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                        : 0;
    if (length == 0 || length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((byte(i) & 0xC0) != 0x80) return 0;
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8 either.
    if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) >= 0xA0) ||
        (lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) >= 0x90))
        return 0;
    return length;
}

std::string hexEscape(const char* prefix, unsigned value, int digits) {
    static const char* kHex = "0123456789abcdef";
    std::string out = prefix;
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out += kHex[(value >> shift) & 0xF];
    return out;
}

std::string windowName(const Window& w) {
    return inQuotes(w.automationTitle());
}

std::shared_ptr<View> findIn(View& root, const std::string& name, bool byTitle) {
    if (root.isHidden()) return nullptr;
    if (byTitle ? root.automationTitle() == name : root.identifier() == name)
        return std::static_pointer_cast<View>(root.shared_from_this());
    for (auto& child : root.automationChildren())
        if (auto found = findIn(*child, name, byTitle)) return found;
    return nullptr;
}

void collect(View& root, const std::string& name, bool byTitle, std::vector<std::shared_ptr<View>>& out) {
    if (root.isHidden()) return;
    if (byTitle ? root.automationTitle() == name : root.identifier() == name)
        out.push_back(std::static_pointer_cast<View>(root.shared_from_this()));
    for (auto& child : root.automationChildren())
        collect(*child, name, byTitle, out);
}

// "name[3]": the fourth view with that identifier (else title); -1 when there is no index.
int splitIndex(const std::string& name, std::string& base) {
    base = name;
    if (name.size() < 4 || name.back() != ']') return -1;
    auto open = name.rfind('[');
    if (open == std::string::npos || open == 0 || open + 2 > name.size() - 1) return -1;
    auto digits = name.substr(open + 1, name.size() - open - 2);
    if (digits.size() > 6 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    base = name.substr(0, open);
    return std::stoi(digits);
}

// The views of one window that `name` names, by identifier, else by title, in tree order.
std::vector<std::shared_ptr<View>> namedIn(const Window& w, const std::string& name) {
    std::vector<std::shared_ptr<View>> all;
    auto content = w.contentView();
    if (!content) return all;
    for (bool byTitle : {false, true}) {
        collect(*content, name, byTitle, all);
        if (!all.empty()) break;
    }
    return all;
}

std::shared_ptr<View> findInWindow(const Window& w, const std::string& name) {
    auto content = w.contentView();
    if (!content) return nullptr;
    // Of several views of one name, the one a person can click: a page covered by another
    // keeps its controls in the tree, out of reach.
    auto named = namedIn(w, name);
    for (Reach wanted : {Reach::yes, Reach::unplaced})
        for (auto& v : named)
            if (reachOf(*v) == wanted) return v;
    if (!named.empty()) return named.front();
    std::string base;
    int index = splitIndex(name, base);
    if (index < 0) return nullptr;
    for (bool byTitle : {false, true}) {
        std::vector<std::shared_ptr<View>> all;
        collect(*content, base, byTitle, all);
        if (!all.empty())
            return index < static_cast<int>(all.size()) ? all[static_cast<std::size_t>(index)] : nullptr;
    }
    return nullptr;
}

// "Button #loginBtn "Sign in"": how a view is named in errors and notes.
std::string viewName(const View& view) {
    std::string text = view.className();
    if (!view.identifier().empty()) text += " #" + view.identifier();
    if (auto title = view.automationTitle(); !title.empty()) text += " " + inQuotes(title);
    return text;
}

// An error when `name` (without an index) names more than one control a person can click in
// the first window that has any: which one is meant cannot be told.
Result<void> checkUnambiguous(const std::string& name, const Window* window) {
    std::string base;
    if (splitIndex(name, base) >= 0) return {};
    std::vector<std::shared_ptr<Window>> list;
    if (window)
        list.push_back(std::static_pointer_cast<Window>(const_cast<Window*>(window)->shared_from_this()));
    else
        list = windows();
    for (auto& w : list) {
        auto named = namedIn(*w, name);
        if (named.empty()) continue;
        std::string reachable;
        int count = 0;
        for (std::size_t i = 0; i < named.size(); ++i)
            if (reachOf(*named[i]) == Reach::yes) {
                reachable += "\n  " + name + "[" + std::to_string(i) + "]: " + viewName(*named[i]);
                ++count;
            }
        if (count < 2) return {};
        return Error{1, inQuotes(name) + " names " + std::to_string(count) + " controls in window " +
                            windowName(*w) + "; say which:" + reachable};
    }
    return {};
}

Result<std::shared_ptr<View>> resolve(const std::string& name, const Window* window) {
    if (window && !window->isVisible())
        return Error{1, "window " + windowName(*window) + " is not on screen"};
    if (auto unique = checkUnambiguous(name, window); !unique) return unique.error();
    if (auto v = find(name, window)) return v;
    if (windows().empty()) return Error{1, "no window is on screen"};
    if (auto v = revealAutoHidden(name, window)) return v;
    return outOfReach::unreachable(name, window);
}

// An error when a click or the pointer aimed at `view` would land in another window in front.
Result<void> checkNotCovered(const View& view) {
    if (auto cover = coveringWindow(view)) return outOfReach::covered(view, *cover);
    return {};
}

// "Button "signIn"": how errors name a view, by identifier, else title.
std::string labelOf(const View& view) {
    return view.className() + " " + inQuotes(view.identifier().empty() ? view.automationTitle() : view.identifier());
}

Result<void> checkUsable(View& view, bool needsEnabled = true) {
    auto w = view.window();
    const std::string what = labelOf(view);
    if (!w || !w->isVisible()) return Error{2, what + " is not in a window on screen"};
    if (view.isHiddenOrHasHiddenAncestor()) return Error{2, what + " is hidden"};
    if (needsEnabled && !view.isAutomationEnabled()) return Error{3, what + " is disabled"};
    return {};
}

// A person's click lands in the window first: it comes to the front and becomes key, except a
// non-activating panel, which takes the click and leaves key and main where they were.
void bringForward(Window& w) {
    Popover::personClicked(&w);
    if ((w.styleMask() & styleNonactivatingPanel) && dynamic_cast<Panel*>(&w)) return;
    if (!w.isKeyWindow() && w.canBecomeKeyWindow()) {
        w.orderFront();
        w.makeKeyWindow();
    }
}

// Whether describeView leaves out a hidden view it starts at (as describe() does), or describes
// it as it would show.
enum class HiddenTop { leaveOut, describe };

void describeView(View& view, int depth, std::ostringstream& out, HiddenTop hiddenTop = HiddenTop::leaveOut) {
    if (view.isHidden() && hiddenTop == HiddenTop::leaveOut) return;
    bool plain = view.className() == "View" && view.identifier().empty();
    bool covered = isCovered(view);
    if (!plain || covered) {
        out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << view.className();
        if (!view.identifier().empty()) out << " #" << view.identifier();
        if (auto title = view.automationTitle(); !title.empty()) out << " " << inQuotes(title);
        auto state = view.automationState();
        if (!state.empty()) out << " " << printable(state);
        // A control whose own state already says so is not called disabled twice.
        bool saysDisabled = state == "disabled" || (state.size() > 9 && state.ends_with(" disabled"));
        if (!view.isAutomationEnabled() && !saysDisabled) out << " disabled";
        if (covered) {
            // What a view painted over it hides cannot be seen or clicked: not listed.
            int hidden = countControls(view);
            out << " covered";
            if (hidden > 0)
                out << " (" << hidden << (hidden == 1 ? " control" : " controls")
                    << " hidden under another view)";
            out << "\n";
            return;
        }
        out << "\n";
    }
    for (auto& child : view.automationChildren())
        describeView(*child, plain ? depth : depth + 1, out);
}

// Like findIn, but hidden views and their subviews count too.
std::shared_ptr<View> findAny(View& root, const std::string& name, bool byTitle) {
    if (byTitle ? root.automationTitle() == name : root.identifier() == name)
        return std::static_pointer_cast<View>(root.shared_from_this());
    for (auto& child : root.subviews())
        if (auto found = findAny(*child, name, byTitle)) return found;
    return nullptr;
}

} // namespace

std::string inQuotes(std::string_view text) {
    // Appended rather than joined with operator+, which g++ 12 misjudges (-Wrestrict) in Release.
    std::string quoted(1, '"');
    quoted += printable(text);
    quoted += '"';
    return quoted;
}

std::string printable(std::string_view text) {
    // The code point of a two- or three-byte sequence when it marks or overrides the direction
    // of text (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069), else 0: printed, a
    // remote name holding one could reorder the rest of the console line.
    const auto directionControl = [](std::string_view sequence) -> unsigned {
        const auto byte = [&](std::size_t i) {
            return static_cast<unsigned>(static_cast<unsigned char>(sequence[i]));
        };
        unsigned point = 0;
        if (sequence.size() == 2) point = (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
        if (sequence.size() == 3) point = (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
        const bool control = point == 0x061C || point == 0x200E || point == 0x200F ||
                             (point >= 0x202A && point <= 0x202E) || (point >= 0x2066 && point <= 0x2069);
        return control ? point : 0;
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t length = utf8Length(text.substr(i));
        if (length == 0) {
            out += hexEscape("\\x", c, 2); // a byte that is not UTF-8
            i += 1;
        } else if (c == '\\') {
            out += "\\\\";
            i += 1;
        } else if (c == '\n' || c == '\r' || c == '\t') {
            out += c == '\n' ? "\\n" : c == '\r' ? "\\r" : "\\t";
            i += 1;
        } else if (c < 0x20 || c == 0x7F) {
            out += hexEscape("\\x", c, 2);
            i += 1;
        } else if (c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            out += hexEscape("\\u", static_cast<unsigned char>(text[i + 1]), 4); // C1: U+0080 to U+009F
            i += 2;
        } else if (const unsigned point = directionControl(text.substr(i, length)); point != 0) {
            out += hexEscape("\\u", point, 4);
            i += length;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

namespace {

// The end of the innermost SettleBudget's time, when one lives. Main thread.
std::optional<std::chrono::steady_clock::time_point>& budgetEnd() {
    static std::optional<std::chrono::steady_clock::time_point> end;
    return end;
}

} // namespace

SettleBudget::SettleBudget(std::int64_t ms) : m_outer(budgetEnd()) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    budgetEnd() = m_outer ? std::min(*m_outer, end) : end;
}

SettleBudget::~SettleBudget() { budgetEnd() = m_outer; }

bool settle(const std::function<void()>& waiting) {
    // Reads on workers whose results the display applies next: those under way (or asked for)
    // when the settling began, and their results. Reads begun meanwhile are not waited for:
    // work that keeps coming (a read for each of a member's renames) would hold the display, and
    // the person at the console, for as long as it comes.
    const std::uint64_t began = nextMainBoundWork();
    RunLoop::main().runUntilIdle();
    bool settled = waitForMainBoundWork(0, began);
    if (!settled) {
        if (waiting) waiting();
        // The main thread goes on running what is posted while it waits: some of that work is
        // what ends a mark (a read asked for while another ran starts only when the earlier one's
        // rows are applied here), so blocking it would wait out the ceiling.
        std::int64_t ceilingMs = 60'000;
        if (const auto& end = budgetEnd()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(*end - std::chrono::steady_clock::now());
            ceilingMs = std::clamp<std::int64_t>(left.count(), 0, ceilingMs);
        }
        settled = RunLoop::main().runUntil([began] { return waitForMainBoundWork(0, began); }, ceilingMs);
    }
    // A worker posts its result before it drops its mark: one that did both after the last run
    // and before the last look has its result waiting.
    RunLoop::main().runUntilIdle();
    return settled;
}

std::shared_ptr<View> revealAutoHidden(const std::string& name, const Window* window) {
    PF_UI_MAIN_THREAD();
    for (auto& view : outOfReach::named(name, window)) {
        if (!outOfReach::hidingBar(*view)) continue;
        if (!outOfReach::movePointerOver(*view)) return nullptr;
        settle();
        return view->isHiddenOrHasHiddenAncestor() ? nullptr : view;
    }
    return nullptr;
}

std::vector<std::shared_ptr<Window>> windows() {
    return Application::shared().orderedWindows();
}

std::shared_ptr<Window> findWindow(const std::string& name) {
    auto list = windows();
    for (auto& w : list)
        if (w->title() == name || w->identifier() == name) return w;
    bool number =
        !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (number && name.size() < 6) {
        auto index = static_cast<std::size_t>(std::stoi(name));
        if (index >= 1 && index <= list.size()) return list[index - 1];
    }
    return nullptr;
}

std::string listWindows() {
    std::ostringstream out;
    auto list = windows();
    if (list.empty()) out << "(no window on screen)\n";
    int n = 1;
    for (auto& w : list) {
        out << n++ << ". " << windowName(*w);
        if (w->isKeyWindow()) out << " key";
        if (w->isMainWindow()) out << " main";
        if (w->isSheet()) out << " sheet";
        out << "\n";
    }
    return out.str();
}

std::string describe(const Window& window) {
    std::ostringstream out;
    out << "Window " << windowName(window);
    if (window.isKeyWindow()) out << " key";
    if (window.isMainWindow()) out << " main";
    if (window.isSheet()) out << " sheet";
    if (!window.isVisible()) out << " hidden";
    out << "\n";
    if (auto content = window.contentView())
        for (auto& child : content->automationChildren())
            describeView(*child, 1, out);
    return out.str();
}

std::vector<AutoHidingBar> autoHidingBars(const Window& window) {
    std::vector<AutoHidingBar> bars;
    // `depth` and `shown` follow describe(): a plain view adds no level, a hidden one hides all below.
    const std::function<void(View&, int, bool)> visit = [&](View& view, int depth, bool shown) {
        if (view.isAutoHidingBar() && !view.identifier().empty()) {
            AutoHidingBar bar{view.className() + " #" + view.identifier(), {}};
            if (shown && view.isHidden()) {
                std::ostringstream out;
                describeView(view, depth, out, HiddenTop::describe);
                bar.asShown = out.str();
            }
            bars.push_back(std::move(bar));
        }
        const bool plain = view.className() == "View" && view.identifier().empty();
        for (auto& child : view.automationChildren())
            visit(*child, plain ? depth : depth + 1, shown && !view.isHidden());
    };
    if (auto content = window.contentView())
        for (auto& child : content->automationChildren())
            visit(*child, 1, true);
    return bars;
}

std::shared_ptr<View> find(const std::string& name, const Window* window) {
    PF_UI_MAIN_THREAD();
    if (window) return findInWindow(*window, name);
    for (auto& w : windows())
        if (auto v = findInWindow(*w, name)) return v;
    return nullptr;
}

namespace {

std::string describePoint(Point p) {
    return "(" + std::to_string(static_cast<long long>(p.x)) + ", " +
           std::to_string(static_cast<long long>(p.y)) + ")";
}

// A press and release on `target` at `location` (window coordinates) of `w`; a text field or
// text view takes the focus instead, as a click into it does.
void pressAndRelease(Window& w, const std::shared_ptr<View>& target, Point location) {
    if (dynamic_cast<TextField*>(target.get()) || dynamic_cast<TextView*>(target.get())) {
        w.makeFirstResponder(target);
        return;
    }
    Event down;
    down.locationInWindow = location;
    down.window = std::static_pointer_cast<Window>(w.shared_from_this());
    target->mouseDown(down);
    Event up = down;
    up.type = EventType::mouseUp;
    target->mouseUp(up);
}

} // namespace

std::string inspect(const View& view) {
    std::string heading = view.className();
    if (!view.identifier().empty()) heading += " #" + printable(view.identifier());
    AutomationProperties properties = view.automationProperties();
    // A view draws in its window's appearance (a popover's panel takes the popover's).
    if (auto w = view.window(); w && !w->appearanceName().empty())
        properties.add("appearance", w->appearanceName());
    std::string lines;
    for (const auto& [name, value] : properties.entries())
        lines += "  " + name + ": " + printable(value) + "\n";
    return heading + "\n" + lines;
}

Result<std::string> inspect(const std::string& name, const Window* window) {
    PF_UI_MAIN_THREAD();
    auto view = find(name, window);
    if (!view) view = revealAutoHidden(name, window);
    std::vector<std::shared_ptr<Window>> list;
    if (window)
        list.push_back(std::static_pointer_cast<Window>(const_cast<Window*>(window)->shared_from_this()));
    else
        list = windows();
    for (bool byTitle : {false, true})
        for (auto& w : list)
            if (!view && w->contentView()) view = findAny(*w->contentView(), name, byTitle);
    if (!view) return resolve(name, window).error();
    return inspect(*view);
}

Result<void> hover(View& view) {
    PF_UI_MAIN_THREAD();
    if (auto ok = checkUsable(view, false); !ok) return ok;
    if (auto ok = checkNotCovered(view); !ok) return ok;
    auto point = screenCentre(view);
    if (!point)
        return Error{2, labelOf(view) + " shows nothing to point at (its frame is " +
                            std::to_string(static_cast<long long>(view.frame().width())) + " x " +
                            std::to_string(static_cast<long long>(view.frame().height())) + ")"};
    Application::shared().movePointer(*point);
    settle();
    return {};
}

Result<void> hover(const std::string& name, const Window* window) {
    auto view = resolve(name, window);
    if (!view) return view.error();
    return hover(*view.value());
}

Result<void> clickAt(Point screenPoint) {
    PF_UI_MAIN_THREAD();
    auto w = Application::shared().windowTakingClickAt(screenPoint);
    if (!w) return Error{2, "no window on screen takes a click at " + describePoint(screenPoint)};
    bringForward(*w);
    Application::shared().movePointer(screenPoint);
    Point location{screenPoint.x - w->frame().minX(), screenPoint.y - w->frame().minY()};
    auto content = w->contentView();
    if (auto hit = content ? content->hitTest(location) : nullptr) pressAndRelease(*w, hit, location);
    settle();
    return {};
}

Result<void> click(View& view) {
    PF_UI_MAIN_THREAD();
    if (auto ok = checkUsable(view); !ok) return ok;
    if (auto ok = checkNotCovered(view); !ok) return ok;
    if (auto point = screenCentre(view)) return clickAt(*point);
    // Nothing of the view shows (no layout engine sized it): it takes the click itself.
    auto keep = std::static_pointer_cast<View>(view.shared_from_this());
    auto w = view.window();
    bringForward(*w);
    w->movePointerTo(keep);
    Rect r = view.frameInWindow();
    pressAndRelease(*w, keep, {r.midX(), r.midY()});
    settle();
    return {};
}

Result<void> click(const std::string& name, const Window* window) {
    auto view = resolve(name, window);
    if (!view) return view.error();
    return click(*view.value());
}

Result<void> click(View& view, Point inView) {
    PF_UI_MAIN_THREAD();
    if (auto ok = checkUsable(view); !ok) return ok;
    const auto text = [](Point p) {
        return AutomationProperties::number(p.x) + "," + AutomationProperties::number(p.y);
    };
    const Rect shown = view.visibleRect();
    // Only the shown part can be clicked: a point outside it would land on another view.
    if (shown.isEmpty() || inView.x < shown.minX() || inView.x >= shown.maxX() || inView.y < shown.minY() ||
        inView.y >= shown.maxY())
        return Error{2, "point " + text(inView) + " is outside what shows of " + labelOf(view) + " (" +
                            text({shown.minX(), shown.minY()}) + " to " + text({shown.maxX(), shown.maxY()}) +
                            ")"};
    auto w = view.window();
    const Point inWindow = view.convertPointToWindow(inView);
    const Point onScreen{w->frame().minX() + inWindow.x, w->frame().minY() + inWindow.y};
    if (auto taker = Application::shared().windowTakingClickAt(onScreen); taker != w) {
        if (taker) return outOfReach::covered(view, *taker);
        return Error{2, "no window on screen takes a click at " + describePoint(onScreen)};
    }
    auto hit = w->contentView() ? w->contentView()->hitTest(inWindow) : nullptr;
    bool inside = false;
    for (auto v = hit; v && !inside; v = v->superview())
        inside = v.get() == &view;
    if (!inside)
        return Error{2, "point " + text(inView) + " of " + labelOf(view) + " is taken by " +
                            (hit ? labelOf(*hit) : std::string("nothing")) + ", which lies over it"};
    return clickAt(onScreen);
}

Result<void> click(const std::string& name, Point inView, const Window* window) {
    auto view = resolve(name, window);
    if (!view) return view.error();
    return click(*view.value(), inView);
}

Result<void> doubleClick(const std::string& name, const Window* window) {
    auto first = click(name, window);
    if (!first) return first;
    return click(name, window);
}

Result<void> type(View& view, const std::string& text) {
    PF_UI_MAIN_THREAD();
    if (auto ok = checkUsable(view); !ok) return ok;
    auto keep = std::static_pointer_cast<View>(view.shared_from_this());
    auto w = view.window();
    bringForward(*w);
    bool typed = false;
    if (auto field = std::dynamic_pointer_cast<TextField>(keep)) {
        if (!field->isEditable())
            return Error{3, "text field " + inQuotes(field->identifier()) + " is not editable"};
        if (!field->isEditing()) w->makeFirstResponder(field);
        field->selectAll(); // the typed text replaces the field's text
        // Typing nothing over the selection is a person's Delete: the field empties.
        typed = text.empty() ? field->deleteBackward() : field->typeText(text);
    } else if (auto textView = std::dynamic_pointer_cast<TextView>(keep)) {
        w->makeFirstResponder(textView);
        if (text.empty()) {
            textView->setSelectedRange({0, utf16Length(textView->string())});
            typed = textView->string().empty() || textView->deleteBackward();
        } else {
            typed = textView->typeText(text);
        }
    } else {
        return Error{4, view.className() + " " + inQuotes(view.identifier()) + " does not take text"};
    }
    settle();
    if (!typed) return Error{3, inQuotes(view.identifier()) + " did not accept the typing"};
    return {};
}

Result<void> type(const std::string& name, const std::string& text, const Window* window) {
    auto view = resolve(name, window);
    if (!view) return view.error();
    return type(*view.value(), text);
}

Result<void> moveWindow(const std::string& name, Point origin) {
    PF_UI_MAIN_THREAD();
    auto w = name.empty() ? Application::shared().keyWindow() : findWindow(name);
    if (!w)
        return Error{1, name.empty() ? std::string("no key window to move")
                                     : "unknown window " + inQuotes(name)};
    bool titleBar = (w->styleMask() & styleTitled) != 0;
    if (!titleBar && !w->isMovableByWindowBackground())
        return Error{3, "window " + windowName(*w) +
                            " has no title bar to drag and does not move by its background"};
    bringForward(*w);
    w->setFrameOrigin(origin);
    settle();
    return {};
}

namespace {

// The view a click on `view` lands on (at its centre, else at `inView` in its coordinates): what
// the window shows there, or `view` itself when nothing of it shows. Null when `view` is in no
// window.
std::shared_ptr<View> landingOf(View& view, std::optional<Point> inView) {
    auto w = view.window();
    if (!w || !w->contentView()) return nullptr;
    std::optional<Point> point = screenCentre(view);
    if (inView) {
        const Point inWindow = view.convertPointToWindow(*inView);
        point = Point{w->frame().minX() + inWindow.x, w->frame().minY() + inWindow.y};
    }
    if (point && Application::shared().windowTakingClickAt(*point) == w)
        if (auto hit = w->contentView()->hitTest({point->x - w->frame().minX(), point->y - w->frame().minY()}))
            return hit;
    return std::static_pointer_cast<View>(view.shared_from_this());
}

} // namespace

std::string collectionItemAdvice(const std::string& name, std::optional<Point> inView, const Window* window) {
    PF_UI_MAIN_THREAD();
    auto view = find(name, window);
    auto landed = view ? landingOf(*view, inView) : nullptr;
    for (auto v = landed; v; v = v->superview()) {
        auto collection = std::dynamic_pointer_cast<CollectionView>(v->superview());
        if (!collection) {
            if (reactsToClick(*v)) return {}; // a control took the click (one inside an item too)
            continue;
        }
        for (const IndexPath& path : collection->visibleIndexPaths()) {
            auto item = collection->item(path);
            if (!item || !item->isViewLoaded() || item->view() != v) continue;
            const std::string collectionName =
                collection->identifier().empty() ? std::string("ID") : collection->identifier();
            const std::string row = path.section == 0 ? std::to_string(path.item) : std::string("ROW");
            return "a click does not choose an item of " + viewName(*collection) + "; select " +
                   collectionName + " " + row + " chooses this one";
        }
        return {}; // the collection's own background, between its items
    }
    return {};
}

std::string clickAdvice(const std::string& name, const Window* window) {
    PF_UI_MAIN_THREAD();
    auto view = find(name, window);
    // The view the click landed on, and everything it lies in.
    auto landed = view ? landingOf(*view, std::nullopt) : nullptr;
    if (!landed) return {};
    for (auto v = landed; v; v = v->superview())
        if (reactsToClick(*v)) return {};
    auto nearest = nearestReactingControl(*view);
    std::string advice = "nothing at " + viewName(*view) + " reacts to a click";
    if (nearest) advice += "; the nearest control that does: " + viewName(*nearest);
    return advice;
}

Result<void> pressReturn() {
    auto key = Application::shared().keyWindow();
    if (!key) return Error{5, "no key window to take Return"};
    key->pressReturn();
    settle();
    return {};
}

Result<void> closeWindow(const std::string& name) {
    auto w = name.empty() ? Application::shared().keyWindow() : findWindow(name);
    if (!w)
        return Error{1, name.empty() ? std::string("no key window to close")
                                     : "unknown window " + inQuotes(name)};
    if (!(w->styleMask() & styleClosable) || w->isStandardButtonHidden(WindowButton::close))
        return Error{3, "window " + windowName(*w) + " has no close button"};
    w->performClose();
    settle();
    return {};
}

Result<void> pressEscape() {
    auto key = Application::shared().keyWindow();
    if (!key) return Error{5, "no key window to take Escape"};
    key->pressEscape();
    settle();
    return {};
}

Result<void> pressKey(const std::string& characters, std::uint32_t modifiers) {
    auto key = Application::shared().keyWindow();
    if (!key) return Error{5, "no key window to take the key"};
    if (!key->pressKey(characters, modifiers))
        return Error{5, "nothing in window " + windowName(*key) + " took the key"};
    settle();
    return {};
}

Result<void> pressKeyNamed(const std::string& name) {
    static const std::map<std::string, std::uint32_t> modifierNames = {
        {"cmd", modifierCommand},   {"command", modifierCommand}, {"shift", modifierShift},
        {"ctrl", modifierControl},  {"control", modifierControl}, {"opt", modifierOption},
        {"option", modifierOption}, {"alt", modifierOption}};
    static const std::map<std::string, std::string> keyNames = {
        {"return", kReturnKey},  {"enter", kReturnKey},     {"escape", kEscapeKey},
        {"esc", kEscapeKey},     {"tab", kTabKey},          {"space", " "},
        {"delete", kDeleteKey},  {"backspace", kDeleteKey}, {"forwarddelete", kDeleteForwardKey},
        {"left", kLeftArrowKey}, {"right", kRightArrowKey}, {"up", kUpArrowKey},
        {"down", kDownArrowKey}, {"home", kHomeKey},        {"end", kEndKey},
        {"pageup", kPageUpKey},  {"pagedown", kPageDownKey}};
    std::uint32_t modifiers = 0;
    std::string key = name;
    for (auto plus = key.find('+'); plus != std::string::npos && plus + 1 < key.size();
         plus = key.find('+')) {
        auto found = modifierNames.find(key.substr(0, plus));
        if (found == modifierNames.end())
            return Error{5, "unknown modifier \"" + key.substr(0, plus) + "\" in key \"" + name +
                                "\"; use cmd, shift, ctrl or opt"};
        modifiers |= found->second;
        key.erase(0, plus + 1);
    }
    std::string characters;
    if (auto found = keyNames.find(key); found != keyNames.end())
        characters = found->second;
    else if (characterCount(key) == 1)
        characters = key;
    else
        return Error{5, "unknown key \"" + key +
                            "\"; use return, escape, tab, space, delete, left, right, up, down, home, end, "
                            "pageup, pagedown or one character"};
    if (modifiers == 0 && characters == kReturnKey) return pressReturn();
    if (modifiers == 0 && characters == kEscapeKey) return pressEscape();
    return pressKey(characters, modifiers);
}

namespace {

Result<void> chooseRow(const std::string& name, int row, const Window* window, bool twice) {
    auto found = resolve(name, window);
    if (!found) return found.error();
    auto view = found.value();
    if (auto ok = checkUsable(*view); !ok) return ok;
    bringForward(*view->window());
    bool done = false;
    if (auto table = std::dynamic_pointer_cast<TableView>(view)) {
        if (row < 0 || row >= table->numberOfRows())
            return Error{6, "table " + inQuotes(name) + " has " + std::to_string(table->numberOfRows()) +
                                " rows; no row " + std::to_string(row)};
        table->scrollRowToVisible(row);
        done = twice ? table->doubleClickRow(row) : table->clickRow(row);
    } else if (auto collection = std::dynamic_pointer_cast<CollectionView>(view)) {
        done = twice ? collection->doubleClickItem({0, row}) : collection->clickItem({0, row});
    } else if (auto popUp = std::dynamic_pointer_cast<PopUpButton>(view)) {
        done = popUp->choose(row);
    } else if (auto combo = std::dynamic_pointer_cast<ComboBox>(view)) {
        done = combo->choose(row);
    } else if (auto segments = std::dynamic_pointer_cast<SegmentedControl>(view)) {
        done = segments->clickSegment(row);
    } else {
        return Error{4, view->className() + " " + inQuotes(name) + " has no rows to select"};
    }
    if (!done) return Error{6, inQuotes(name) + " refused row " + std::to_string(row)};
    settle();
    return {};
}

} // namespace

Result<void> selectRow(const std::string& name, int row, const Window* window) {
    return chooseRow(name, row, window, false);
}
Result<void> doubleClickRow(const std::string& name, int row, const Window* window) {
    return chooseRow(name, row, window, true);
}

Result<void> selectMenuItem(const std::vector<std::string>& path) {
    auto menu = Application::shared().mainMenu();
    if (!menu) return Error{7, "the application has no main menu"};
    auto item = menu->itemAtPath(path);
    std::string joined;
    for (auto& p : path)
        joined += (joined.empty() ? "" : " > ") + p;
    if (!item) return Error{7, "no menu item " + inQuotes(joined)};
    if (!item->select()) return Error{3, "menu item " + inQuotes(joined) + " is disabled"};
    settle();
    return {};
}

namespace {

// A press at `from`, a drag to `to` and a release there (view coordinates), with the pointer
// following through the screen when the view shows.
void pressDragRelease(View& view, Point from, Point to) {
    auto w = view.window();
    auto keep = std::static_pointer_cast<View>(view.shared_from_this());
    Point a = view.convertPointToWindow(from), b = view.convertPointToWindow(to);
    auto screen = [&](Point p) { return Point{w->frame().minX() + p.x, w->frame().minY() + p.y}; };
    bool shows = !view.visibleRect().isEmpty();
    if (shows) Application::shared().movePointer(screen(a));
    Event e;
    e.window = w;
    e.locationInWindow = a;
    keep->mouseDown(e);
    if (shows) Application::shared().movePointer(screen(b), PointerDrag::yes);
    e.type = EventType::mouseDragged;
    e.locationInWindow = b;
    keep->mouseDragged(e);
    e.type = EventType::mouseUp;
    keep->mouseUp(e);
    if (shows) Application::shared().movePointer(screen(b)); // areas a drag held back catch up
}

} // namespace

Result<void> drag(const std::string& name, Point from, Point to, const Window* window) {
    auto found = resolve(name, window);
    if (!found) return found.error();
    auto view = found.value();
    if (auto ok = checkUsable(*view); !ok) return ok;
    bringForward(*view->window());
    bool delivered = false;
    for (auto& recognizer : view->gestureRecognizers()) {
        if (recognizer->kind() != GestureRecognizer::Kind::pan || !recognizer->isEnabled()) continue;
        recognizer->deliver(GestureState::began, from);
        recognizer->deliver(GestureState::changed, to);
        recognizer->deliver(GestureState::ended, to);
        delivered = true;
    }
    if (!delivered) {
        if (auto slider = std::dynamic_pointer_cast<Slider>(view))
            slider->drag(from, to);
        else
            pressDragRelease(*view, from, to);
    }
    settle();
    return {};
}

namespace {

// `distance` points back through a table's rows. At its first row, a table that adds earlier rows
// then (the chat's, read on a worker) places them above, keeping what was in view, and the scroll
// goes on through them: those rows are the scroll's own result, so it waits for them (a minute at
// most) beyond the live console's settling time. It stops at a first row above which nothing came.
void scrollBack(TableView& table, double distance) {
    constexpr std::int64_t kRowsCeilingMs = 60'000;
    constexpr double kLeftOverPoints = 0.5; // less is the end of the way
    for (double left = distance;;) {
        const double from = table.scrollOffset();
        table.scrollTo(from - left);
        left -= from - table.scrollOffset();
        if (left < kLeftOverPoints) return;
        // The reads asked for so far, the first row's included.
        const std::uint64_t asked = nextMainBoundWork();
        RunLoop::main().runUntilIdle();
        (void)RunLoop::main().runUntil([asked] { return waitForMainBoundWork(0, asked); }, kRowsCeilingMs);
        RunLoop::main().runUntilIdle();        // a result posted just before its mark went
        if (table.scrollOffset() <= 0) return; // nothing came above the first row
    }
}

} // namespace

Result<void> scroll(const std::string& name, ScrollMove move, int pages, const Window* window) {
    auto found = resolve(name, window);
    if (!found) return found.error();
    auto view = found.value();
    if (auto ok = checkUsable(*view); !ok) return ok;
    auto table = std::dynamic_pointer_cast<TableView>(view);
    if (!table) return Error{4, view->className() + " " + inQuotes(name) + " has no rows to scroll"};
    bringForward(*view->window());
    const double page = table->frame().height() * std::max(pages, 0);
    const double end = table->numberOfRows() > 0 ? table->rectOfRow(table->numberOfRows() - 1).maxY() : 0;
    switch (move) {
    case ScrollMove::up:
        scrollBack(*table, page);
        break;
    case ScrollMove::down:
        table->scrollTo(table->scrollOffset() + page);
        break;
    case ScrollMove::top:
        table->scrollTo(0);
        break;
    case ScrollMove::bottom:
        table->scrollTo(end);
        break; // held at the last row's end
    }
    settle();
    return {};
}

Result<void> drag(const std::string& name, double fromX, double toX, const Window* window) {
    auto found = resolve(name, window);
    if (!found) return found.error();
    double y = found.value()->bounds().height() / 2;
    return drag(name, {fromX, y}, {toX, y}, window);
}

Result<void> chooseFiles(const std::vector<std::string>& paths) {
    auto panels = OpenPanel::shownPanels();
    if (panels.empty()) return Error{9, "no open panel is shown"};
    std::vector<std::filesystem::path> chosen(paths.begin(), paths.end());
    auto problem = panels.back()->choose(chosen);
    settle();
    if (!problem.empty()) return Error{9, problem};
    return {};
}

Result<void> answerNextAlert(int response) {
    PF_UI_MAIN_THREAD();
    if (response < kAlertFirstButtonReturn)
        return Error{8, "alert answers are 1000, 1001, ...; got " + std::to_string(response)};
    for (auto& alert : Application::shared().modalAlerts())
        if (alert->isShownAsSheet()) {
            auto count = static_cast<int>(alert->buttons().size());
            if (response >= kAlertFirstButtonReturn + count)
                return Error{8, "the alert " + inQuotes(alert->messageText()) + " has " +
                                    std::to_string(count) + " buttons"};
            alert->answer(response);
            settle();
            return {};
        }
    Application::shared().queueAlertAnswer(response);
    return {};
}

} // namespace pf::ui::automation
