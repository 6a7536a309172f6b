// VerticalSecureTextField: the centring cell and the focus border.
#include "app/widgets/VerticalSecureTextField.h"

#include "app/core/UiExtensions.h"
#include "app/core/modifiedTextFieldBorderColor.h"
#include "app/widgets/CustomFieldCell.h"
#include "platform/ui/Layer.h"

// A password field that installs its own cell at construction and sets its border on the layer at
// every draw. The border colour is worked out afresh each time, so a change of focus shows at the
// next redraw.
std::shared_ptr<VerticalSecureTextField> VerticalSecureTextField::create(pf::ui::Rect frame) {
    return std::shared_ptr<VerticalSecureTextField>(new VerticalSecureTextField(frame));
}

VerticalSecureTextField::VerticalSecureTextField(pf::ui::Rect frame) : SecureTextField(frame) {
    setCell(std::make_unique<CustomSecureFieldCell>());
}

void VerticalSecureTextField::draw(pf::ui::Rect dirtyRect) {
    // The field's own drawing comes first; the border belongs to the layer and is not painted into
    // the content.
    SecureTextField::draw(dirtyRect);
    pf::ui::Layer& layer = ensureLayer();
    layer.setBorderWidth(1);
    layer.setCornerRadius(2);
    layer.setBorderColor(modifiedTextFieldBorderColor::isEditedInActiveApplication(*this)
                             ? inputStyle::kFocusBorder
                             : inputStyle::kIdleBorder);
}

bool VerticalSecureTextField::performKeyEquivalent(const pf::ui::Event& event) {
    // The shared helper's answer is returned unchanged; the base class is not called from here.
    return performTextFieldKeyEquivalent(*this, event);
}
