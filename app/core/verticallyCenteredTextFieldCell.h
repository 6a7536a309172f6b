// verticallyCenteredTextFieldCell: a text field cell that centres its one line of text
// vertically in a field taller than the text. Main thread only.
#pragma once

#include "platform/ui/TextField.h"

class verticallyCenteredTextFieldCell : public pf::ui::TextFieldCell {
public:
    // The platform's rectangle, lowered to the text's height and moved down by half of what
    // it lost; a rectangle no taller than the text is left as it is.
    pf::ui::Rect drawingRect(pf::ui::Rect bounds) const override;
};
