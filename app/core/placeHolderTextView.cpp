// placeHolderTextView: the placeholder is laid out anew at every draw of the empty view.
#include "app/core/placeHolderTextView.h"

#include <algorithm>

namespace {

constexpr double kPlaceholderFontSize = 14;

// The area narrowed by (left + right) on each side and (top + bottom) at each end, then moved
// by (left - right, top - bottom): with the default insets, 8 points less on each side.
pf::ui::Rect placeholderRect(pf::ui::Rect area, pf::ui::EdgeInsets insets) {
    const double dx = insets.left + insets.right, dy = insets.top + insets.bottom;
    pf::ui::Rect rect = area.insetBy(dx, dy).offsetBy(insets.left - insets.right, insets.top - insets.bottom);
    rect.size.width = std::max(0.0, rect.size.width);
    rect.size.height = std::max(0.0, rect.size.height);
    return rect;
}

} // namespace

std::shared_ptr<placeHolderTextView> placeHolderTextView::create(pf::ui::Rect frame) {
    return std::shared_ptr<placeHolderTextView>(new placeHolderTextView(frame));
}

bool placeHolderTextView::becomeFirstResponder() {
    setNeedsDisplay();
    return TextView::becomeFirstResponder();
}

void placeHolderTextView::draw(pf::ui::Rect dirtyRect) {
    TextView::draw(dirtyRect);
    m_showingPlaceholder = string().empty();
    if (!m_showingPlaceholder) return;
    m_placeholderAttributedString = AttributedText{m_placeHolderString, m_placeHolderColor,
                                                   pf::ui::Font::systemFont(kPlaceholderFontSize),
                                                   placeholderRect(dirtyRect, m_placeholderInsets)};
}

std::string placeHolderTextView::automationTitle() const {
    if (m_showingPlaceholder && !m_placeHolderString.empty()) return "(" + m_placeHolderString + ")";
    return TextView::automationTitle();
}
