// Driving the headless display as a person would: list the windows on screen, describe one as
// an indented tree of its visible views, find controls by identifier or title, point at them,
// click, drag, type, press Return or Escape, select rows and answer alerts. Every action refuses
// hidden or disabled controls with an error a person can act on, and afterwards runs the work
// that is ready on the main run loop (the application's reaction), so its effects can be read
// at once. Clicks land where a person's would: at a point on screen, in the front-most window
// there that takes the mouse, on the view its hit test gives. A control that only its window's
// auto-hiding bar hides is brought back first by the pointer, as a person's hand brings it back;
// a control that cannot be reached otherwise is refused with the reason (hidden, covered by
// another window, or not on screen). Every text it prints shows control characters escaped
// (printable). Main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/ui/Forward.h"
#include "platform/ui/Geometry.h"

namespace pf::ui::automation {

// `text` as the console may print it: control characters (C0, DEL and C1), the marks and
// overrides of text direction (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069) and
// bytes that are not UTF-8 written as escapes ("\n", "\t", "\r", "\x1b", "\u009b", "\u202e"), a
// backslash doubled. Titles, names and messages come from servers and peers; printed raw, their
// escape sequences would move the cursor, clear the screen or retitle the person's terminal, and
// their direction controls would reorder the line. Other text stays as it is.
std::string printable(std::string_view text);
// printable(text) between double quotes, as the console names windows, controls and texts.
std::string inQuotes(std::string_view text);

// The windows on screen, front to back.
std::vector<std::shared_ptr<Window>> windows();
// By title, identifier or number in windows() (1 is the front one); null when none matches.
std::shared_ptr<Window> findWindow(const std::string& name);
// One line per window: number, title, flags.
std::string listWindows();
// The window's heading line and its visible views, two spaces deeper per level:
//   Button #signIn "Sign In" disabled
// (type, identifier, title or text, state, "disabled"). Plain views without an identifier are
// left out and their children shown in their place. A view that a later one paints over
// entirely (a page under the page shown) is marked "covered", with the count of controls it
// hides, and its subviews are not listed.
std::string describe(const Window& window);
// The window's auto-hiding bars (View::isAutoHidingBar), shown or hidden, in tree order. A bar
// without an identifier is left out: nothing in a description tells its lines apart.
struct AutoHidingBar {
    std::string heading;  // as describe() begins its line: type and identifier ("View #topViewBg")
    std::string asShown;  // while the bar alone is hidden: the lines describe() would give it shown
};
std::vector<AutoHidingBar> autoHidingBars(const Window& window);

// A visible view whose identifier, else title, is `name`: in `window`, or in the windows on
// screen from front to back when window is null. Of several in one window, the first a click
// reaches (not covered by another view or window), else the first. "name[N]" is the Nth such
// view (from 0) in tree order, for controls repeated in list rows. Actions refuse a name without
// an index that names two or more views a click reaches, listing them.
std::shared_ptr<View> find(const std::string& name, const Window* window = nullptr);

// Everything there is to see of a view (View::automationProperties), as stable text: a
// heading line (type and #identifier) and one "name: value" line per property, indented by
// two spaces, and the appearance the view draws in when its window has one (a popover's panel
// has its popover's). `name` as in find(), but hidden views are found too, so a person can see
// why a control does not show; one that only an auto-hiding bar hides is brought back first
// (revealAutoHidden). An error when no view on screen has that name.
Result<std::string> inspect(const std::string& name, const Window* window = nullptr);
std::string inspect(const View& view);

// Actions. `name` as in find(); errors name what was missing, hidden (and what hides it), in a
// window not on screen, covered by another window or disabled. Before any of them gives up on
// a name that only hidden controls carry, revealAutoHidden() is tried.
// A click on a view is a click at the centre of its visible part: a view of its window covering
// that point (an overlay, a toast) takes it instead; another window in front there makes it an
// error naming that window, as it does for hover. A view with no visible part (a frame of size
// 0, as views placed only by constraints have) takes the click directly.
Result<void> click(const std::string& name, const Window* window = nullptr);
Result<void> click(View& view);
// A click at `inView` (the view's own coordinates, from its bottom-left corner): on a part of
// a view that no control takes, such as the background beside a centred button. An error when
// the point lies outside the view's visible part, another window in front takes it, or a view
// that is not inside this one lies over it there.
Result<void> click(const std::string& name, Point inView, const Window* window = nullptr);
Result<void> click(View& view, Point inView);
// A click at a point on screen (global coordinates): the window there comes forward and
// becomes key (a non-activating panel does neither), then the view its hit test finds gets
// the press and release (a text field takes the focus). An error when no window is there.
Result<void> clickAt(Point screenPoint);
Result<void> doubleClick(const std::string& name,
                         const Window* window = nullptr); // table rows: see selectRow
// Moves the pointer to the centre of the view's visible part, through the screen: the owners of
// tracking areas it leaves and enters, in this window or another, are told. An error for a view
// that shows nothing to point at.
Result<void> hover(View& view);
Result<void> hover(const std::string& name, const Window* window = nullptr);
// Focuses the field, selects its text (so the typing replaces it) and types the text character
// by character: one edit per character.
Result<void> type(const std::string& name, const std::string& text, const Window* window = nullptr);
Result<void> type(View& view, const std::string& text);
// Presses the close button in the title bar of window `name` (as findWindow takes it; the key
// window when empty). An error when there is no such window on screen or it shows no close
// button (none in its style, or hidden); its delegate may still keep it open.
Result<void> closeWindow(const std::string& name = {});
// A person's drag of window `name` (as findWindow takes it; the key window when empty) by its
// title bar, or by its background when it moves that way, to put its frame's origin at `origin`
// (screen coordinates): it comes to the front as it is grabbed (a non-activating panel does not
// become key). An error when there is no such window on screen or it has neither.
Result<void> moveWindow(const std::string& name, Point origin);
// After a click on `name` that changed nothing on screen: when nothing at that point reacts to a
// click (a label, a picture, a background), a sentence saying so that names the nearest control
// of that window that would react; empty otherwise.
std::string clickAdvice(const std::string& name, const Window* window = nullptr);
// After a click on `name` (at its centre, else at `inView` in its coordinates): when the click
// landed on an item of a collection view, which only "select" chooses here, a sentence saying
// so with the select command that chooses that item; empty otherwise (a control inside the
// item took the click, or it landed beside the items).
std::string collectionItemAdvice(const std::string& name, std::optional<Point> inView = std::nullopt,
                                 const Window* window = nullptr);
Result<void> pressReturn(); // in the key window
Result<void> pressEscape();
// Any key with modifiers (ModifierFlags), e.g. {"a", modifierCommand}.
Result<void> pressKey(const std::string& characters, std::uint32_t modifiers = 0);
// A key by name, as the console's "key" takes it: "return", "escape", "tab", "space",
// "delete" (backspace), "forwarddelete", "left", "right", "up", "down", "home", "end",
// "pageup", "pagedown" or one character, after any of the modifiers "cmd+", "shift+",
// "ctrl+", "opt+" (also "command+", "control+", "option+", "alt+"): "cmd+w", "shift+return".
Result<void> pressKeyNamed(const std::string& name);
// A person's choice of a row (table), item (collection, first section), entry (pop-up, combo
// box) or segment. Rows count from 0.
Result<void> selectRow(const std::string& name, int row, const Window* window = nullptr);
Result<void> doubleClickRow(const std::string& name, int row, const Window* window = nullptr);
// A menu item of the main menu by titles: {"File", "Close"}.
Result<void> selectMenuItem(const std::vector<std::string>& path);
// Answers the alert shown as a sheet, or the next modal alert when none is shown. `response`
// is 1000, 1001, ... (the first, second ... button).
Result<void> answerNextAlert(int response);

// A person's drag across a view from `from` to `to` (the view's coordinates): its pan gesture
// recognizers see it begin, change and end; a slider without one moves its knob; any other
// view gets the mouse down at `from`, dragged and up at `to`, while the pointer follows.
Result<void> drag(const std::string& name, Point from, Point to, const Window* window = nullptr);
// The same along the view's middle line.
Result<void> drag(const std::string& name, double fromX, double toX, const Window* window = nullptr);
// Where a person's scroll (the wheel, or the scroller) takes a table's rows: `pages` of its
// height back to earlier rows (up) or on to later ones (down), or to its first or last row. A
// table that adds its earlier rows as its first row shows (the chat's) adds them then, and a
// scroll up goes on through them, waiting for them (a minute at most, whatever the live
// console's settling allows) until it has gone its pages back or no earlier rows come. An error
// for a view that is no table.
enum class ScrollMove { up, down, top, bottom };
Result<void> scroll(const std::string& name, ScrollMove move, int pages = 1, const Window* window = nullptr);

// Chooses the paths in the front-most open panel, as a person typing them and clicking Open;
// the panel's objection (missing file, type not allowed) is the error.
Result<void> chooseFiles(const std::vector<std::string>& paths);

// Runs the work that is ready on the main run loop, and the results of the worker reads marked
// as bound for it (MainBoundWork) when it began, waiting for those up to a minute while it runs
// what is posted meanwhile. False when that minute passed with such work still under way.
// `waiting`, when given, is called once, as it begins to wait for such work.
bool settle(const std::function<void()>& waiting = {});

// While it lives, settling waits for such work only until `ms` after the budget began, one time
// shared by every settling meanwhile (a command's own and the console's after it): a person at the
// live console is answered within it, and results that land later are reported as changes. A
// budget made inside another ends no later than the outer one. Main thread.
class SettleBudget {
public:
    explicit SettleBudget(std::int64_t ms);
    ~SettleBudget();
    SettleBudget(const SettleBudget&) = delete;
    SettleBudget& operator=(const SettleBudget&) = delete;

private:
    std::optional<std::chrono::steady_clock::time_point> m_outer;
};

// A control named `name` (as in find(), hidden ones included) that only its window's hidden
// auto-hiding bar keeps out of sight (View::isAutoHidingBar): the pointer moves over that window,
// to the control's place when nothing covers it, as a person's hand on its way there does, and
// the work that follows runs. The control when it shows now; null when no control of that name
// is hidden that way, or the bar stayed hidden (a call on hold keeps its bars away).
std::shared_ptr<View> revealAutoHidden(const std::string& name, const Window* window = nullptr);

} // namespace pf::ui::automation
