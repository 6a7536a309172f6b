// CustomChooseView: the border that follows the pointer.
#include "app/widgets/CustomChooseView.h"

#include "app/widgets/HoverStyle.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Storyboard.h"

// Keeps a border on the box's own layer and recolours it as the pointer comes and goes. create
// loads the nib, whose closure makes that layer; the entry and exit handlers then only change its
// colour. Their events depend on the tracking area that updateTrackingAreas renews over the
// current bounds.
std::shared_ptr<CustomChooseView> CustomChooseView::create(pf::ui::Rect frame) {
    std::shared_ptr<CustomChooseView> box(new CustomChooseView(frame));
    box->loadContent();
    return box;
}

void CustomChooseView::registerNib() {
    pf::ui::Nib::registerNib("CustomChooseView", [](pf::ui::Responder& owner) {
        auto* box = dynamic_cast<CustomChooseView*>(&owner);
        auto content = pf::ui::View::create(box ? box->bounds() : pf::ui::Rect{});
        if (box) {
            // The layer belongs to the box, not to the content, because the hover handlers look up
            // the box's own layer.
            pf::ui::Layer& layer = box->ensureLayer();
            layer.setBorderWidth(1);
            layer.setBorderColor(hoverStyle::kBorderGrey);
        }
        return std::vector<std::shared_ptr<pf::ui::Responder>>{content};
    });
}

void CustomChooseView::mouseEntered(const pf::ui::Event& event) {
    NibView::mouseEntered(event);
    if (auto own = layer()) own->setBorderColor(hoverStyle::kLinkBlue);
}

void CustomChooseView::mouseExited(const pf::ui::Event& event) {
    NibView::mouseExited(event);
    if (auto own = layer()) own->setBorderColor(hoverStyle::kBorderGrey);
}

void CustomChooseView::updateTrackingAreas() {
    hoverStyle::replaceTrackingArea(*this, m_area, bounds());
}
