// WaterMarkText: a text field invisible to hit testing.
#include "app/core/WaterMarkText.h"

#include "app/core/UiExtensions.h"

// Creates the field with new because make_shared cannot reach the protected constructor; key
// equivalents go to the helper shared by the text fields.
std::shared_ptr<WaterMarkText> WaterMarkText::create(pf::ui::Rect frame) {
    return std::shared_ptr<WaterMarkText>(new WaterMarkText(frame));
}

std::shared_ptr<pf::ui::View> WaterMarkText::hitTest(pf::ui::Point) {
    return nullptr;
}

bool WaterMarkText::performKeyEquivalent(const pf::ui::Event& event) {
    return performTextFieldKeyEquivalent(*this, event);
}
