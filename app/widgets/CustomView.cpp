// CustomView: a tracking area per drawing.
#include "app/widgets/CustomView.h"

#include "app/widgets/HoverColours.h"

std::shared_ptr<CustomView> CustomView::create(pf::ui::Rect frame) {
    return std::shared_ptr<CustomView>(new CustomView(frame));
}

void CustomView::draw(pf::ui::Rect dirtyRect) {
    View::draw(dirtyRect);
    if (m_area) removeTrackingArea(m_area);
    m_area = pf::ui::TrackingArea::create(dirtyRect, hoverColours::kTrackingOptions);
    addTrackingArea(m_area);
}
