// The vertically centring cells: one offset rule, two frames.
#include "app/widgets/CustomFieldCell.h"

#include <cmath>

namespace {

// Shrinks a cell's frame around its line of text and hands the result to the platform's drawing
// rectangle. Both cells share verticalOffset and differ in their side insets; the secure cell then
// also trims the rectangle to the text's height.
constexpr double kCustomFieldTextX = 5;

// floor((height - ceil(font height)) x 0.5), the font height taken in single precision so
// that a metric such as 18.000000000000004 counts as 18.
double verticalOffset(const pf::ui::TextFieldCell& cell, double frameHeight) {
    const pf::ui::TextField* field = cell.controlView();
    const float fontHeight = field ? static_cast<float>(field->font().lineHeight()) : 0.0f;
    // A frame 30 high with a font height of 14.3 gives floor(7.5) = 7 and an adjusted height of
    // 16. A frame 10 high gives floor(-2.5) = -3, and again 16.
    return std::floor((frameHeight - std::ceil(fontHeight)) * 0.5);
}

} // namespace

pf::ui::Rect CustomFieldCell::adjustedFrameToVerticallyCenterText(pf::ui::Rect frame) const {
    const double offset = verticalOffset(*this, frame.height());
    return {kCustomFieldTextX, frame.minY() + offset, frame.width() - 2 * kCustomFieldTextX,
            frame.height() - 2 * offset};
}

pf::ui::Rect CustomFieldCell::drawingRect(pf::ui::Rect bounds) const {
    return TextFieldCell::drawingRect(adjustedFrameToVerticallyCenterText(bounds));
}

pf::ui::Rect CustomSecureFieldCell::adjustedFrameToVerticallyCenterText(pf::ui::Rect frame) const {
    const double offset = verticalOffset(*this, frame.height());
    return {frame.minX() + 2, frame.minY() + offset, frame.width() - 4, frame.height() - 2 * offset};
}

pf::ui::Rect CustomSecureFieldCell::drawingRectForBounds(pf::ui::Rect bounds) const {
    pf::ui::Rect rect = TextFieldCell::drawingRect(bounds);
    const double textHeight = cellSize(bounds).height;
    // A rectangle 20 high around text 16 high moves down by 2 and becomes 16 high.
    if (rect.height() > textHeight) {
        rect.origin.y += (rect.height() - textHeight) / 2;
        rect.size.height = textHeight;
    }
    return rect;
}

pf::ui::Rect CustomSecureFieldCell::drawingRect(pf::ui::Rect bounds) const {
    return drawingRectForBounds(adjustedFrameToVerticallyCenterText(bounds));
}
