// MenuStackView: selection, hover and the one tracking area.
#include "app/widgets/MenuStackView.h"

#include "app/widgets/HoverStyle.h"
#include "platform/ui/Layer.h"

// Paints a menu entry's background from one flag, m_isSelect, which setIsSelect and mouseUp
// change. Drawing and clicks paint the flag's look, while the hover handlers paint only when the
// entry is not selected. Each event handler calls the base class first.
std::shared_ptr<MenuStackView> MenuStackView::create(pf::ui::Rect frame, pf::ui::Orientation orientation) {
    return std::shared_ptr<MenuStackView>(new MenuStackView(frame, orientation));
}

void MenuStackView::setIsSelect(bool select) {
    m_isSelect = select;
    setNeedsDisplay();
}

void MenuStackView::showBackground(bool highlighted) {
    ensureLayer().setBackgroundColor(highlighted ? hoverStyle::kHighlight : hoverStyle::kMenuRest);
}

void MenuStackView::draw(pf::ui::Rect dirtyRect) {
    StackView::draw(dirtyRect);
    showBackground(m_isSelect);
}

void MenuStackView::mouseEntered(const pf::ui::Event& event) {
    StackView::mouseEntered(event);
    if (!m_isSelect) showBackground(true);
}

void MenuStackView::mouseExited(const pf::ui::Event& event) {
    StackView::mouseExited(event);
    if (!m_isSelect) showBackground(false);
}

void MenuStackView::mouseUp(const pf::ui::Event& event) {
    StackView::mouseUp(event);
    // A click on a selected entry deselects it. The flag changes before chooseBlock runs, so the
    // owner reads the new state there and can still correct it through setIsSelect.
    m_isSelect = !m_isSelect;
    showBackground(m_isSelect);
    if (auto choose = chooseBlock) choose(); // a copy: the owner may replace it
}

void MenuStackView::updateTrackingAreas() {
    hoverStyle::replaceTrackingArea(*this, m_area, bounds());
}

std::shared_ptr<pf::ui::View> MenuStackView::hitTest(pf::ui::Point point) {
    return hoverStyle::hitWhole(*this, point);
}
