// VideoHomeViewController: the end of a meeting. The bridge calls onCallEnd while a meeting is
// in progress; the view then takes the whole in-call interface down (its windows, panels,
// badges, tiles and flags), empties the meeting's stored chat and signs out of the chat when
// chat is in use, returns to video mode and hands over to the home window (signed in) or the
// login window (a guest). The view itself stays for the next call. Main thread only.
#include "app/video/VideoHomeViewController.h"

#include <string>

#include "app/bridge/kpsdk.h"
#include "app/call/ShareWindowsSeam.h"
#include "app/core/DDlogWrapper.h"
#include "app/core/Notifications.h"
#include "app/core/Parameter.h"
#include "app/core/Seam.h"
#include "app/core/StateHolders.h"
#include "app/core/StringExtensions.h"
#include "app/core/toolsFile.h"
#include "app/core/windowCenter.h"
#include "hssdk/HSEngineObj.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Window.h"

namespace {

using Window = windowCenter::Window;

// Posted when the call's windows close; nothing in the application observes it yet.
constexpr const char* kCloseScreenWindowNotification = "CLOSESCREENWINDOW";

template <class V> void setHidden(const std::shared_ptr<V>& view, bool hidden) {
    if (view) view->setHidden(hidden);
}

// Orders out a registry window that was ever made; one never made is not showing and is not
// made just to be hidden.
void orderOutIfMade(Window which) {
    auto& center = windowCenter::shared();
    if (!center.isCreated(which)) return;
    auto controller = center.get(which);
    if (!controller) return;
    if (auto window = controller.value()->window()) window->orderOut();
}

// Orders out a window the view owns, when its window was ever loaded.
void orderOutIfLoaded(const std::shared_ptr<pf::ui::WindowController>& controller) {
    if (controller && controller->isWindowLoaded()) controller->window()->orderOut();
}

// The call's other windows: statistics, small video, the share control window and the frame of
// a shared application, the in-call web pages, the share picker and the attendance prompt.
void hideCallWindows(VideoHomeViewController& view) {
    orderOutIfMade(Window::signalWindow);
    orderOutIfMade(Window::localWC);
    // The share control window stops its auto-hide timer and hides itself; one never made has
    // nothing to stop.
    if (windowCenter::shared().isCreated(Window::shareContentWindow)) {
        if (auto control = seam::controller<ShareContentWindowSeam>(Window::shareContentWindow, "onCallEnd:"))
            control->stopTimer();
    }
    orderOutIfMade(Window::shareContentWindow);
    orderOutIfMade(Window::shareApplicationWindow);
    for (Window web : {Window::webInviteWindow, Window::webGroupWindow, Window::webConfControlWindow,
                       Window::webVoteWindow, Window::shareContentManagerWindow})
        orderOutIfMade(web);
    orderOutIfLoaded(view.attendenceCheckAlert);
}

// The panels, badges and flags of the meeting, back to their state between calls.
void resetInCallControls(VideoHomeViewController& view) {
    setHidden(view.inviteBtn(), true);
    setHidden(view.confInfoView(), true);
    setHidden(view.leftPageBtn(), true);
    setHidden(view.rightPageBtn(), true);
    setHidden(view.waterMarkLb(), true);
    setHidden(view.micDevicesView(), true);
    setHidden(view.cameraDevicesView(), true);
    view.isRecivedMute = false;
    setHidden(view.speakerView(), true);
    setHidden(view.liveView(), true);
    setHidden(view.recordView(), true);
    setHidden(view.showLocalBtn(), false);
    view.isShowWater = view.isHideLocal = false;
    if (auto caption = view.messageView()) caption->setHidden(true);
    // A running caption stops; whether captions animate stays as the caption handlers left it.
    if (auto field = view.messageField()) field->ensureLayer().removeAllAnimations();
    setHidden(view.changeNameViewBg(), true);
}

// The meeting's chat ends: both local stores emptied (only their sizes go to the log, never
// their contents), the listeners told, and the chat signed out.
void endMeetingChat(ChatServicesSeam& chat) {
    if (auto counts = chat.purgeLocalStores())
        DDlogWrapper::info("[Info] chat stores emptied: " + std::to_string(counts->messages) + " messages, " +
                           std::to_string(counts->members) + " member mappings");
    else
        DDlogWrapper::info("[Info] chat stores emptied");
    chat.notifyCallEnd();
    chat.getHSEngine().logout();
    BoolClass::setIsIMLogin(false);
}

// Why the meeting is torn down: the call ended, or the sign-in must be made again (the meeting is
// left and the user goes back to the login window, signed out).
enum class TearDown { callEnd, reLogin };

// The tear-down, in its order: chat listener and window, (leaving the meeting,) leave prompt, full
// screen, the call's windows, controls, tiles, chat, video mode, share button, flags, the in-call
// window, timer, and the window the user goes back to.
void tearDownCall(VideoHomeViewController& view, TearDown reason) {
    const char* caller = reason == TearDown::reLogin ? "needReLogin" : "onCallEnd:";
    auto self = std::static_pointer_cast<VideoHomeViewController>(view.shared_from_this());
    auto chat = seam::handler<ChatServicesSeam>(caller);
    if (chat) {
        chat->removeListener(self);
        chat->resetChatWindow();
    }
    if (reason == TearDown::reLogin) kpsdk::shared().kp_leaveConference();
    if (view.leaveWindow && view.leaveWindow->isWindowLoaded()) view.leaveWindow->close();
    auto inCallWindow = view.view()->window();
    if (view.isFullScreen && inCallWindow && inCallWindow->isFullScreen()) inCallWindow->toggleFullScreen();
    hideCallWindows(view);
    pf::NotificationCenter::defaultCenter().post(kCloseScreenWindowNotification);
    resetInCallControls(view);
    for (const auto& tile : view.remoteList)
        tile->view()->setFrame({0, 0, 0, 0});
    if (Parameter::getParameterWithBool(Parameter::chatInConference) && chat) endMeetingChat(*chat);
    view.enterVideoMode();
    setHidden(view.menuViewBg(), true);
    BoolClass::setIsShareScreene(false);
    if (auto share = view.shareBtn()) {
        share->setTitle(localized("video.share"));
        share->setImage(pf::ui::Image::named("share_content"));
    }
    view.isMuteforEnd = false;
    BoolClass::setIsInMeeting(false);
    view.isshowLocal = true;
    view.isJoinHS = view.isOnHold = false;
    setHidden(view.holdView(), true);
    setHidden(view.voteBtn(), true);
    if (view.contentWindow) view.contentWindow->view()->setHidden(true);
    BoolClass::setIsReceivedContent(false);
    if (inCallWindow) inCallWindow->orderOut();
    orderOutIfMade(Window::localWC);
    toolsFile::stopTimer();
    for (const auto& tile : view.remoteList)
        tile->view()->setFrame({0, 0, 0, 0});
    if (reason == TearDown::reLogin) BoolClass::setIsLogin(false);
    if (BoolClass::getIsLogin()) {
        DDlogWrapper::info("[Info] 10037 leave meeting go to home window");
        (void)windowCenter::shared().opHomeWin(true, false);
    } else {
        DDlogWrapper::info("[Info] 10038 leave meeting go to login window");
        pf::NotificationCenter::defaultCenter().post(kShowLoginWindowNotification);
    }
}

} // namespace

void VideoHomeViewController::onCallEnd(std::shared_ptr<KPCallInfo> info) {
    pf::dispatchMain([weak = pf::weakSelf(this), info] {
        if (auto self = weak.lock()) tearDownCall(*self, TearDown::callEnd);
    });
}

void VideoHomeViewController::needReLogin() {
    tearDownCall(*this, TearDown::reLogin);
}
