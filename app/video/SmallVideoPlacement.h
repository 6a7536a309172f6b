// SmallVideoPlacement: where the floating small-video window opens. It takes a corner of the
// screen, a margin in from the edges, that covers no control of the in-call window (a person
// must reach the microphone and camera buttons without first putting it away). Pure geometry
// over the windows' state as it is; moves nothing. Main thread only.
#pragma once

#include "platform/ui/Forward.h"
#include "platform/ui/Geometry.h"

namespace smallVideoPlacement {

inline constexpr double kScreenMargin = 20; // points between the window and the screen's edges

// The frame for a window of `size` on the screen with visible frame `visible`: the first corner,
// of top right, top left, bottom right and bottom left (the bars of the in-call window lie along
// its bottom and top edges), that meets no control of `inCall` (null: no in-call window yet, so
// top right). When every corner covers one, the corner covering the fewest.
pf::ui::Rect frameFor(pf::ui::Size size, pf::ui::Rect visible, const pf::ui::Window* inCall);

} // namespace smallVideoPlacement
