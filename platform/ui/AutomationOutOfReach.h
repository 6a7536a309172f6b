// Controls and windows a person cannot reach, for the automation layer: the auto-hiding bar that
// alone keeps a control out of sight (the pointer over its window brings it back), the pointer
// moved over that window as a hand on its way to the control moves it, and the reason a named
// control cannot be reached (hidden, inside a hidden view, in a window not on screen, covered by
// another window). Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/ui/Forward.h"

namespace pf::ui::automation::outOfReach {

// The views that `name` names (identifier, else title), hidden ones included: in `window`, or
// in the windows on screen front to back, then in the application's other windows.
std::vector<std::shared_ptr<View>> named(const std::string& name, const Window* window = nullptr);

// The hidden auto-hiding bar (View::isAutoHidingBar) that alone keeps `view` out of sight: the
// view's window is on screen and every hidden view from `view` up is such a bar. Null when the
// view shows, or when anything else hides it.
std::shared_ptr<View> hidingBar(const View& view);

// Moves the pointer over `view`'s window as a hand on its way to the view moves it: to the
// view's place when the window takes the pointer there, else to the first place of the window
// that does (another window covers the view's). False when no place of the window takes it.
bool movePointerOver(const View& view);

// Why `name` names no control a person can reach, for a name that find() does not find: the
// first view of that name is hidden (itself, or inside a hidden view, named), or its window is
// not on screen; else there is no control of that name at all.
Error unreachable(const std::string& name, const Window* window = nullptr);

// The error for a click or the pointer aimed at `view` that `cover`, a window in front, takes:
// it names that window, the way out its owner gave it (Window::automationWayOut) and, when a
// person can drag it, says to move it aside.
Error covered(const View& view, const Window& cover);

// When windows in front of `window` cover part of it (a floating chat window stays above a
// settings window brought forward), a sentence naming them and saying how to move them aside;
// empty otherwise.
std::string coverNote(const Window& window);

} // namespace pf::ui::automation::outOfReach
