// The bordered input fields: border and clear button from the focus state at every draw.
#include "app/core/modifiedTextFieldBorderColor.h"

#include <algorithm>

#include "app/core/UiExtensions.h"
#include "platform/foundation/ResetHooks.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layer.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

namespace {

constexpr double kClearButtonSize = 16;
constexpr double kClearButtonInset = 28;         // from the right edge
constexpr double kClearButtonInsetNeedLeft = 52; // when another control sits at the right edge

modifiedTextFieldBorderColor::ClearButtonMaker& clearButtonMaker() {
    static modifiedTextFieldBorderColor::ClearButtonMaker maker; // main thread only
    static const pf::ResetHook hook(pf::ResetStage::registries, "clear button maker",
                                    [] { maker = nullptr; });
    return maker;
}

// The core's own clear button, for when no area registered a maker.
std::shared_ptr<pf::ui::Button> makePlainClearButton(pf::ui::Rect frame, std::function<void()> clear) {
    auto button = pf::ui::Button::create(frame);
    button->setImage(pf::ui::Image::named("delete"));
    button->setAlternateImage(pf::ui::Image::named("delete_hover")); // hover, highlight, selected
    button->setButtonType(pf::ui::ButtonType::momentaryPushIn);
    button->setBordered(false);
    button->setState(0);
    button->onClick = std::move(clear);
    return button;
}

void applyBorderShape(pf::ui::View& field) {
    pf::ui::Layer& layer = field.ensureLayer();
    layer.setBorderWidth(1);
    layer.setCornerRadius(2);
}

} // namespace

bool modifiedTextFieldBorderColor::isEditedInActiveApplication(const pf::ui::TextField& field) {
    // A window without a focused responder is its own first responder, as on the platform; a
    // field outside any window compares two absent values, which count as equal.
    const pf::ui::Responder* first = nullptr;
    if (auto window = field.window())
        first = window->firstResponder() ? window->firstResponder().get() : window.get();
    return first == field.currentEditor().get() && pf::ui::Application::shared().isActive();
}

void modifiedTextFieldBorderColor::setClearButtonMaker(ClearButtonMaker maker) {
    clearButtonMaker() = std::move(maker);
}

std::shared_ptr<modifiedTextFieldBorderColor> modifiedTextFieldBorderColor::create(pf::ui::Rect frame) {
    return std::shared_ptr<modifiedTextFieldBorderColor>(new modifiedTextFieldBorderColor(frame));
}

void modifiedTextFieldBorderColor::draw(pf::ui::Rect dirtyRect) {
    applyBorderShape(*this);
    makeClearButton();
    if (isEditedInActiveApplication(*this)) {
        layer()->setBorderColor(inputStyle::kFocusBorder);
        m_button->setHidden(stringValue().empty());
    } else {
        layer()->setBorderColor(inputStyle::kIdleBorder);
        m_button->setHidden(true);
    }
    // Set only when it differs: setting the colour marks the field for display, and marked from
    // its own draw the field would be drawn again at every later event, each time replacing the
    // clear button under the pointer.
    if (textColor() != inputStyle::kFieldText) setTextColor(inputStyle::kFieldText);
    TextField::draw(dirtyRect);
}

void modifiedTextFieldBorderColor::makeClearButton() {
    if (m_button) m_button->removeFromSuperview();
    const double inset = m_isNeedLeft ? kClearButtonInsetNeedLeft : kClearButtonInset;
    const pf::ui::Rect bounds = this->bounds();
    const pf::ui::Rect frame{bounds.width() - inset, (bounds.height() - kClearButtonSize) / 2,
                             kClearButtonSize, kClearButtonSize};
    auto clear = [weak = pf::weakSelf(this)] {
        if (auto self = weak.lock()) self->clearButtonAction();
    };
    const ClearButtonMaker& maker = clearButtonMaker();
    m_button = maker ? maker(frame, clear) : makePlainClearButton(frame, clear);
    m_button->setIdentifier("clear");
    addSubview(m_button);
}

void modifiedTextFieldBorderColor::textDidChange() {
    TextField::textDidChange();
    // Decided on the text as typed, before its line feeds go.
    if (m_button) m_button->setHidden(stringValue().empty());
    if (stringValue().find('\n') == std::string::npos) return;
    std::string oneLine = stringValue();
    oneLine.erase(std::remove(oneLine.begin(), oneLine.end(), '\n'), oneLine.end());
    setStringValue(std::move(oneLine));
}

void modifiedTextFieldBorderColor::clearButtonAction() {
    setStringValue("");
}

void modifiedTextFieldBorderColor::setIsDisabled(bool disabled) {
    pf::ui::Layer& layer = ensureLayer();
    if (disabled) {
        layer.setBorderColor(inputStyle::kIdleBorder);
        setTextColor(inputStyle::kDisabledText);
        layer.setBackgroundColor(inputStyle::kDisabledBackground);
        return;
    }
    layer.setBorderColor(isEditedInActiveApplication(*this) ? inputStyle::kFocusBorder
                                                            : inputStyle::kIdleBorder);
    setTextColor(inputStyle::kFieldText);
    layer.setBackgroundColor(inputStyle::kEnabledBackground);
}

bool modifiedTextFieldBorderColor::performKeyEquivalent(const pf::ui::Event& event) {
    return performTextFieldKeyEquivalent(*this, event);
}

std::shared_ptr<modifiedSecureTextFieldBorderColor>
modifiedSecureTextFieldBorderColor::create(pf::ui::Rect frame) {
    return std::shared_ptr<modifiedSecureTextFieldBorderColor>(new modifiedSecureTextFieldBorderColor(frame));
}

void modifiedSecureTextFieldBorderColor::draw(pf::ui::Rect dirtyRect) {
    applyBorderShape(*this);
    layer()->setBorderColor(modifiedTextFieldBorderColor::isEditedInActiveApplication(*this)
                                ? inputStyle::kFocusBorder
                                : inputStyle::kIdleBorder);
    SecureTextField::draw(dirtyRect);
}

bool modifiedSecureTextFieldBorderColor::performKeyEquivalent(const pf::ui::Event& event) {
    return performTextFieldKeyEquivalent(*this, event);
}
