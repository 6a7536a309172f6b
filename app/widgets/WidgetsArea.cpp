// The common widgets' registration.
#include "app/widgets/WidgetsArea.h"

#include <functional>
#include <memory>

#include "app/bridge/PromptWindowSeam.h"
#include "app/core/Seam.h"
#include "app/core/modifiedTextFieldBorderColor.h"
#include "app/core/windowCenter.h"
#include "app/widgets/AnimationButton.h"
#include "app/widgets/ChangeNameView.h"
#include "app/widgets/ConfInfoWidget.h"
#include "app/widgets/CustomChooseView.h"
#include "app/widgets/GeneralCell.h"
#include "app/widgets/GeneralPromptWC.h"
#include "app/widgets/GeneralTableView.h"
#include "app/widgets/HoldView.h"
#include "app/widgets/LanguageTableView.h"
#include "app/widgets/LoadingCircle.h"
#include "app/widgets/NetworkFailedView.h"
#include "app/widgets/NetworkResultView.h"
#include "app/widgets/NetworkStartView.h"
#include "app/widgets/NetworkTestView.h"
#include "app/widgets/ProgressHUDStatusOverlay.h"
#include "app/widgets/QNSTAnswerButton.h"
#include "app/widgets/UserInfoButton.h"
#include "app/widgets/VideoCircle.h"
#include "app/widgets/WebKitPage.h"
#include "app/widgets/macHUD.h"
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
    // The status overlay behind the lower areas' notices, and the toast's nib.
    seam::registerHandler<StatusOverlaySeam>(std::make_shared<ProgressHUDStatusOverlay>());
    macHUD::registerNib();
    // The drop-down lists and their rows.
    GeneralCell::registerNib();
    GeneralTableView::registerNib();
    LanguageTableView::registerNib();

    // The prompts: the registry's call-ended prompt (category 0, no extra text) and the maker
    // of the bridge's new prompts (once the call-ended prompt exists its factory is kept, so a
    // second registration changes nothing); the nibs of the hold banner and the hover controls.
    (void)windowCenter::shared().registerFactory(windowCenter::Window::callendPromptWindow, [] {
        return GeneralPromptWC::create(PromptCategory::callEndByHost, std::string());
    });
    seam::registerHandler<PromptWindowMaker>(std::make_shared<GeneralPromptMaker>());
    HoldView::registerNib();
    UserInfoButton::registerNib();
    CustomChooseView::registerNib();
    // The service's web pages.
    WebKitPage::registerNib();
    // The network test of the settings and its three panels.
    NetworkTestView::registerNib();
    NetworkStartView::registerNib();
    NetworkResultView::registerNib();
    NetworkFailedView::registerNib();
    // The in-call view's conference information card and rename panel.
    ConfInfoWidget::registerNib();
    ChangeNameView::registerNib();
}
