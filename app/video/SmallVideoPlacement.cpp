// SmallVideoPlacement: the corners tried, and the in-call controls they are checked against.
#include "app/video/SmallVideoPlacement.h"

#include <array>
#include <limits>
#include <vector>

#include "platform/ui/Control.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace smallVideoPlacement {

namespace {

using pf::ui::Rect;

// A view a person clicks: a control other than a label. A label may be covered.
bool isControl(const pf::ui::View& view) {
    if (auto* field = dynamic_cast<const pf::ui::TextField*>(&view)) return field->isEditable();
    return dynamic_cast<const pf::ui::Control*>(&view) != nullptr;
}

// The screen frames of the controls under `view` that are not hidden themselves. A control
// inside a hidden bar counts: the bars come back on the next pointer move.
void collectControls(const pf::ui::View& view, const pf::ui::Window& window, std::vector<Rect>& out) {
    for (const auto& child : view.subviews()) {
        if (child->isHidden()) continue;
        if (isControl(*child)) {
            const Rect inWindow = child->frameInWindow();
            out.push_back(inWindow.offsetBy(window.frame().minX(), window.frame().minY()));
        }
        collectControls(*child, window, out);
    }
}

} // namespace

Rect frameFor(pf::ui::Size size, Rect visible, const pf::ui::Window* inCall) {
    const Rect inner = visible.insetBy(kScreenMargin, kScreenMargin);
    const double left = inner.minX();
    const double right = inner.maxX() - size.width;
    const double bottom = inner.minY();
    const double top = inner.maxY() - size.height;
    const std::array<Rect, 4> corners = {
        Rect{right, top, size.width, size.height}, Rect{left, top, size.width, size.height},
        Rect{right, bottom, size.width, size.height}, Rect{left, bottom, size.width, size.height}};
    std::vector<Rect> controls;
    if (inCall && inCall->contentView()) collectControls(*inCall->contentView(), *inCall, controls);
    const Rect* best = &corners[0];
    std::size_t fewest = std::numeric_limits<std::size_t>::max();
    for (const Rect& corner : corners) {
        std::size_t covered = 0;
        for (const Rect& control : controls)
            if (!corner.intersection(control).isEmpty()) ++covered;
        if (covered < fewest) {
            fewest = covered;
            best = &corner;
        }
        if (covered == 0) break;
    }
    return *best;
}

} // namespace smallVideoPlacement
