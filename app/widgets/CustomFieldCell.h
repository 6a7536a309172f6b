// Two text-field cells that draw and edit their one line of text centred vertically in the
// field rather than at its top: CustomFieldCell (a plain field, its text from x = 5) and
// CustomSecureFieldCell (a password field, 2 points in from each side). The offset is
// floor((frame height - ceil(font height)) x 0.5), the font height being one line of the
// field's font in single precision (0 without a field); a field lower than its font gets a
// negative offset, so the text's frame grows beyond the cell's. Main thread only.
#pragma once

#include "platform/ui/TextField.h"

class CustomFieldCell : public pf::ui::TextFieldCell {
public:
    // The frame the text is drawn and edited in: x replaced by 5 (not moved by it), width - 10,
    // then inset by the offset at the top and at the bottom.
    pf::ui::Rect adjustedFrameToVerticallyCenterText(pf::ui::Rect frame) const;
    // Where the text goes: the platform's drawing rectangle of the adjusted frame.
    pf::ui::Rect drawingRect(pf::ui::Rect bounds) const override;
};

class CustomSecureFieldCell : public pf::ui::TextFieldCell {
public:
    // The frame inset by 2 on the left and right and by the offset at the top and bottom.
    pf::ui::Rect adjustedFrameToVerticallyCenterText(pf::ui::Rect frame) const;
    // The platform's drawing rectangle lowered to the text's height and moved down by half of
    // what it lost; one no taller than the text is returned as it is.
    pf::ui::Rect drawingRectForBounds(pf::ui::Rect bounds) const;
    // Where the text goes: drawingRectForBounds of the adjusted frame.
    pf::ui::Rect drawingRect(pf::ui::Rect bounds) const override;
};
