// What a person can reach and see on the headless display, for the automation layer and the
// console: where a click on a view lands, whether a view drawn later paints over it, whether a
// view reacts to a click, and the nearest control that does. Answers from the views' state as it
// is; nothing is changed. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/Forward.h"
#include "platform/ui/Geometry.h"

namespace pf::ui::automation::reach {

// The centre of the view's visible part on screen; none when nothing of it shows.
std::optional<Point> screenCentre(const View& view);

// Whether a click on the view reaches it: at the centre of its visible part no window in front
// and no view over it takes the click first (yes), or something else does (no). A view with no
// visible part (nothing laid it out) takes clicks directly, wherever it is (unplaced).
enum class Reach { yes, unplaced, no };
Reach reachOf(const View& view);
inline bool isReachable(const View& view) { return reachOf(view) != Reach::no; }

// The other window that takes a click at the centre of the view's visible part (it lies in
// front there); null when the view's own window takes it, nothing of the view shows, or no
// window takes it.
std::shared_ptr<Window> coveringWindow(const View& view);
// The windows in front of `window` that take clicks over part of it (a floating chat window over
// a settings window), front to back; a transparent window's empty parts cover nothing.
std::vector<std::shared_ptr<Window>> windowsCoveringPartOf(const Window& window);

// Whether a view drawn after this one (a later sibling of it or of an ancestor) paints an opaque
// background over all of its visible part, as a page pushed over another does. A view that
// shows nothing is never covered.
bool isCovered(const View& view);
// The views under `view` that describe() would list, for the count of what a cover hides.
int countControls(View& view);

// Whether a click on `view` does something: an enabled control other than a non-editable text
// field (a label), a list, or a view with a gesture recognizer.
bool reactsToClick(const View& view);
// Of the controls in `view`'s window that react to a click and that a click reaches, the one
// whose frame is nearest to `view`'s; null when there is none.
std::shared_ptr<View> nearestReactingControl(const View& view);

} // namespace pf::ui::automation::reach
