// CustomView: a tracking area per drawing.
#include "app/widgets/CustomView.h"

#include "app/widgets/HoverStyle.h"

// Draws as the base view does, then renews the tracking area, so the tracked region follows
// dirtyRect rather than the bounds.
std::shared_ptr<CustomView> CustomView::create(pf::ui::Rect frame) {
    return std::shared_ptr<CustomView>(new CustomView(frame));
}

void CustomView::draw(pf::ui::Rect dirtyRect) {
    View::draw(dirtyRect);
    hoverStyle::replaceTrackingArea(*this, m_area, dirtyRect);
}
