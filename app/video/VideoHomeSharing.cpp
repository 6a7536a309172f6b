// VideoHomeViewController: the user's own share (a display by its number or one application
// window, and its end), the small-video window's minimising, the leave dialog on quit, and the
// full-screen handlers that keep the full-screen button, the watermark and the share control
// window in step with the in-call window. Main thread only.
#include "app/video/VideoHomeViewController.h"

#include "app/bridge/kpsdk.h"
#include "app/call/ShareWindowsSeam.h"
#include "app/core/DDlogWrapper.h"
#include "app/core/LanguageTool.h"
#include "app/core/Parameter.h"
#include "app/core/Seam.h"
#include "app/core/StateHolders.h"
#include "app/core/windowCenter.h"
#include "app/widgets/GeneralPromptWC.h"
#include "app/widgets/LeaveWC.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace {

using Window = windowCenter::Window;

// A registry window that was ever made, ordered out; one never made is not showing.
void orderOutIfMade(Window which) {
    auto& center = windowCenter::shared();
    if (!center.isCreated(which)) return;
    if (auto controller = center.get(which))
        if (auto window = controller.value()->window()) window->orderOut();
}

void setFullScreenLook(VideoHomeViewController& view, const char* normal, const char* hover) {
    auto button = view.fullScreenBtn();
    if (!button) return;
    button->setImage(pf::ui::Image::named(normal));
    button->setNormalImage(pf::ui::Image::named(normal));
    button->setHoverImage(pf::ui::Image::named(hover));
    button->setHighlightImage(pf::ui::Image::named(hover));
    button->setButtonState(QNSTAnswerButtonState::normal);
}

// The watermark turns with the window's new size.
void showWatermarkAgain(VideoHomeViewController& view) {
    if (!view.isShowWater) return;
    if (auto mark = view.waterMarkLb()) {
        mark->setHidden(false);
        view.rotateByCenter(*mark);
    }
}

} // namespace

void VideoHomeViewController::shareScreen(std::int32_t displayNumber) {
    // Every screen with that number is shared, as the engine is told of each; none matching
    // shares nothing.
    for (const auto& screen : pf::ui::Screen::screens()) {
        if (static_cast<std::int32_t>(screen->displayId()) != displayNumber) continue;
        Parameter::screenID = screen->displayId();
        kpsdk::shared().kp_setLocalContentWindow(&Parameter::screenID, KPContentMode::screen);
        setIsShareContent(true);
        kpsdk::shared().kp_sendContent();
    }
}

void VideoHomeViewController::shareApplication(std::shared_ptr<KPContentSourceInfo> source) {
    setIsShareContent(false);
    kpsdk::shared().kp_setLocalContentSourceInfo(std::move(source));
    kpsdk::shared().kp_sendContent();
}

void VideoHomeViewController::localContentClose() {
    BoolClass::setIsShareScreene(false);
    auto inCallWindow = view()->window();
    if (inCallWindow) inCallWindow->makeKeyAndOrderFront();
    if (auto share = shareBtn()) {
        share->setTitle(LanguageTool::localizedString("video.share", "localization"));
        share->setImage(pf::ui::Image::named("share_content"));
    }
    kpsdk::shared().kp_stopContent();
    if (inCallWindow) inCallWindow->orderFront();
    // The share control window stops its auto-hide timer; one never made has nothing to stop.
    if (windowCenter::shared().isCreated(Window::shareContentWindow)) {
        orderOutIfMade(Window::shareContentWindow);
        if (auto control = seam::controller<ShareContentWindowSeam>(Window::shareContentWindow, "localContentClose"))
            control->stopTimer();
    }
    orderOutIfMade(Window::shareApplicationWindow);
}

void VideoHomeViewController::hiddenLocal() {
    DDlogWrapper::info("[Info] 10033 Receive user minification requests");
    if (auto button = showLocalBtn()) button->setHidden(false);
    isHideLocal = true;
}

void VideoHomeViewController::clickCloseInDockNtf() {
    const std::shared_ptr<pf::ui::WindowController> dialog =
        kpsdk::shared().kp_isConferenceHoster() ? std::shared_ptr<pf::ui::WindowController>(leaveWc)
                                                : std::shared_ptr<pf::ui::WindowController>(leaveWindow);
    if (!dialog) return;
    if (auto window = dialog->window()) window->makeKeyAndOrderFront();
}

void VideoHomeViewController::windowEnterFullScreen() {
    isFullScreen = true;
    setFullScreenLook(*this, "exit_fullScreen_n", "exit_fullScreen_h");
}

void VideoHomeViewController::windowExitFullScreen() {
    isFullScreen = false;
    setFullScreenLook(*this, "fullScreen_n", "fullScreen_h");
}

void VideoHomeViewController::windowDidEnterFullScreen() {
    showWatermarkAgain(*this);
    if (!BoolClass::getIsShareScreene() || !windowCenter::shared().isCreated(Window::shareContentWindow)) return;
    auto control = windowCenter::shared().getShareContentWindow();
    if (!control) return;
    auto window = control.value()->window();
    if (!window) return;
    const auto screens = pf::ui::Screen::screens();
    if (screens.size() == 1) {
        window->setFrame(screens.front()->frame());
        return;
    }
    for (const auto& screen : screens)
        if (screen->displayId() == Parameter::screenID) window->setFrame(screen->frame());
}

void VideoHomeViewController::windowDidExitFullScreen() {
    showWatermarkAgain(*this);
    if (!BoolClass::getIsShareScreene()) return;
    if (auto window = view()->window()) window->orderOut();
}
