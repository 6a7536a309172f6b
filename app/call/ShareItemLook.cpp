// The share items' resting look and pointer tracking.
#include "app/call/ShareItemLook.h"

#include "platform/ui/Layer.h"

namespace shareitems {

// Draws a share item's resting border, registers its view for pointer entry and exit, and
// recolours the border as the pointer comes and goes.
void giveBorder(pf::ui::View& view) {
    auto& layer = view.ensureLayer();
    layer.setBorderColor(kBorderGrey);
    layer.setBorderWidth(1);
    layer.setCornerRadius(kCornerRadius);
}

std::shared_ptr<pf::ui::TrackingArea> track(pf::ui::View& view, std::weak_ptr<pf::ui::Responder> owner) {
    auto area = pf::ui::TrackingArea::create(
        view.bounds(), pf::ui::trackingMouseEnteredAndExited | pf::ui::trackingActiveAlways,
        std::move(owner));
    view.addTrackingArea(area);
    return area;
}

void showPointerOver(pf::ui::View* view, bool over) {
    // A null view is ignored, so a caller need not check first. Only the colour changes; width and
    // corners stay as giveBorder set them.
    if (view) view->ensureLayer().setBorderColor(over ? kHighlightBlue : kBorderGrey);
}

} // namespace shareitems
