// verticallyCenteredTextFieldCell: the drawing rectangle centred on the text's height.
#include "app/core/verticallyCenteredTextFieldCell.h"

pf::ui::Rect verticallyCenteredTextFieldCell::drawingRect(pf::ui::Rect bounds) const {
    pf::ui::Rect rect = TextFieldCell::drawingRect(bounds);
    const double textHeight = cellSize(bounds).height;
    if (rect.height() > textHeight) {
        rect.origin.y += (rect.height() - textHeight) / 2;
        rect.size.height = textHeight;
    }
    return rect;
}
