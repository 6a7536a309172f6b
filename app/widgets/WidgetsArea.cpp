// The common widgets' registration.
#include "app/widgets/WidgetsArea.h"

#include <functional>
#include <memory>

#include "app/core/modifiedTextFieldBorderColor.h"
#include "app/widgets/AnimationButton.h"
#include "app/widgets/LoadingCircle.h"
#include "app/widgets/QNSTAnswerButton.h"
#include "app/widgets/VideoCircle.h"
#include "app/widgets/WebKitPage.h"
#include "platform/ui/Image.h"

namespace {

// The bordered field's clear button: the state-coloured button with the delete pictures, no
// border, never selected.
std::shared_ptr<pf::ui::Button> makeClearButton(pf::ui::Rect frame, std::function<void()> clear) {
    auto button = QNSTAnswerButton::create(frame);
    button->setImage(pf::ui::Image::named("delete"));
    button->setAction(std::move(clear));
    button->setButtonType(pf::ui::ButtonType::momentaryPushIn);
    button->setHasBorder(false);
    button->setCanSelected(false);
    auto hover = pf::ui::Image::named("delete_hover");
    button->setNormalImage(pf::ui::Image::named("delete"));
    button->setHoverImage(hover);
    button->setHighlightImage(hover);
    button->setSelectedImage(hover);
    button->setButtonState(QNSTAnswerButtonState::normal);
    return button;
}

} // namespace

void registerWidgetsArea() {
    modifiedTextFieldBorderColor::setClearButtonMaker(makeClearButton);
    AnimationButton::registerNib();
    LoadingCircle::registerNib();
    VideoCircle::registerNib();
    // The service's web pages.
    WebKitPage::registerNib();
}
