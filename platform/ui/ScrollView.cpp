// Document view, scroll position and border.
#include "platform/ui/ScrollView.h"

#include <algorithm>

#include "platform/ui/MainThread.h"

namespace pf::ui {

// Shows one document view as a subview and scrolls by moving its own bounds origin, leaving the
// document's frame alone. Each scroll goes through scrollTo(), which tells subclasses through
// didScroll().
std::shared_ptr<ScrollView> ScrollView::create(Rect frame) { return std::shared_ptr<ScrollView>(new ScrollView(frame)); }

void ScrollView::setDocumentView(std::shared_ptr<View> view) {
    PF_UI_MAIN_THREAD();
    if (m_document) m_document->removeFromSuperview();
    m_document = std::move(view);
    m_position = {};
    if (m_document) addSubview(m_document);
}

void ScrollView::scrollTo(Point point) {
    PF_UI_MAIN_THREAD();
    // The position is stored before didScroll(), so an override already reads the new
    // documentVisibleRect(). The point is not clamped to the document.
    m_position = point;
    setBoundsOrigin(point);
    didScroll();
}

void ScrollView::setBorderType(BorderType type) {
    PF_UI_MAIN_THREAD();
    if (type == m_borderType) return;
    m_borderType = type;
    setNeedsDisplay();
}

AutomationProperties ScrollView::automationProperties() const {
    auto p = View::automationProperties();
    // Indexed by the enum's raw value, so the order must match BorderType.
    static const char* const kBorderNames[] = {"none", "line", "bezel", "groove"};
    p.add("border", kBorderNames[static_cast<int>(m_borderType)]);
    return p;
}

void ScrollView::scrollToTop() {
    if (!m_document) return;
    if (m_document->isFlipped()) scrollTo({0, 0});
    else scrollTo({0, std::max(m_document->frame().height(), frame().height())});
}

} // namespace pf::ui
