// InCallToolbar: the commands, found by the sender's identity; the pickers and panels; the leave
// dialogs; and the bars under the pointer with their delayed hide. The share picker, the share
// control window and the statistics window are reached through the registry, the chat window
// through the chat badge.
#include "app/video/InCallToolbar.h"

#include "app/bridge/SmallVideoWindowSeam.h"
#include "app/bridge/kpsdk.h"
#include "app/call/ShareWindowsSeam.h"
#include "app/call/WebWindow.h"
#include "app/core/DDlogWrapper.h"
#include "app/core/KPUtils.h"
#include "app/core/LanguageTool.h"
#include "app/core/Seam.h"
#include "app/core/StateHolders.h"
#include "app/core/StringExtensions.h"
#include "app/core/windowCenter.h"
#include "app/video/VideoHomeViewController.h"
#include "app/widgets/OutletHelpers.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/rx/ControlBindings.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Window.h"
#include "platform/web/Workspace.h"

namespace {

using VC = VideoHomeViewController;
using Window = windowCenter::Window;
using State = QNSTAnswerButtonState;
using outlet::setHidden;
using outlet::setState;

constexpr pf::Millis kToolBarDelayMs = 10'000;
constexpr std::int64_t kNoticeSeconds = 2;
constexpr const char* kPrivacyPane =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture";

template <class B> void look(const std::shared_ptr<B>& button, std::string_view titleKey, const char* image) {
    if (!button) return;
    button->setTitle(localized(titleKey));
    button->setImage(pf::ui::Image::named(image));
}

// The window of a registry window, or null (after a log line) while it is absent.
std::shared_ptr<pf::ui::Window> windowOf(Window which, std::string_view caller) {
    auto found = windowCenter::shared().get(which);
    if (!found.ok() || !found.value()) {
        DDlogWrapper::info(std::string(caller) + ": " +
                           (found.ok() ? "no controller" : found.error().message));
        return nullptr;
    }
    return found.value()->window();
}

void frontWindow(Window which, std::string_view caller) {
    if (auto window = windowOf(which, caller)) window->makeKeyAndOrderFront();
}

// An in-call web page: its window key and front, the conference id when given, then the page.
void openWebPage(Window which, WebTypes page, const std::string* confId, std::string_view caller) {
    auto found = windowCenter::shared().getAs<WebWindow>(which);
    if (!found.ok() || !found.value()) {
        DDlogWrapper::info(std::string(caller) + ": " + (found.ok() ? "no window" : found.error().message));
        return;
    }
    if (auto window = found.value()->window()) window->makeKeyAndOrderFront();
    if (confId) found.value()->setConfID(*confId);
    found.value()->loadWebPage(page);
}

std::shared_ptr<ShareContentWindowSeam> shareControl(std::string_view caller) {
    return seam::controller<ShareContentWindowSeam>(Window::shareContentWindow, caller);
}

// While the user's own share runs, the share control window re-reads its microphone and camera.
void refreshShareControl(std::string_view caller) {
    if (!BoolClass::getIsShareScreene()) return;
    if (auto control = shareControl(caller)) control->changeLanguage();
}

void localMute(bool muted) {
    if (auto small = seam::controller<SmallVideoWindowSeam>(Window::localWC, "localMute:"))
        small->localMute(muted);
}

// ---- The commands ----

void toggleMicrophone(VC& view) {
    auto& sdk = kpsdk::shared();
    (void)sdk.kp_enableMic(!sdk.kp_micEnabled());
    // The buttons show what the SDK reports now, whatever it made of the request.
    if (sdk.kp_micEnabled()) {
        DDlogWrapper::info("[Info] micEnabled:NO.");
        look(view.muteBtn(), "video.mute", "share_mic_n");
        localMute(false);
        DDlogWrapper::info("[Info] 10020 user unmute");
    } else {
        DDlogWrapper::info("[Info] micEnabled:YES.");
        look(view.muteBtn(), "video.unmute", "share_mic_s");
        localMute(true);
        DDlogWrapper::info("[Info] 10019 user mute");
    }
    refreshShareControl("muteBtn");
}

void toggleCamera(VC& view) {
    auto& sdk = kpsdk::shared();
    (void)sdk.kp_enableCamera(!sdk.kp_cameraEnabled());
    if (sdk.kp_cameraEnabled()) {
        look(view.cameraBtn(), "video.stopvideo", "share_camera_n");
        DDlogWrapper::info("[Info] 10022 user turn on camera");
    } else {
        look(view.cameraBtn(), "video.openvideo", "share_camera_s");
        DDlogWrapper::info("[Info] 10021 user turn off camera");
    }
    refreshShareControl("cameraBtn");
}

// Without the screen-recording permission: a sheet whose first button opens the privacy pane.
void askForRecordingPermission(VC& view) {
    auto alert = pf::ui::Alert::create();
    alert->addButton(localized("alert.recording"));
    alert->addButton(localized("alert.cancel"));
    alert->setMessageText(localized("alert.enableRecording"));
    const std::string name = LanguageTool::localizedString("CFBundleDisplayName", "InfoPlist");
    if (LanguageTool::userLanguage().value_or("") == "en")
        alert->setInformativeText(name + localized("recordingContent1_en") + name +
                                  localized("recordingContent2_en"));
    else
        alert->setInformativeText("\u201C" + name + localized("recordingContent_ch") + name + "\u201C");
    alert->setAlertStyle(pf::ui::AlertStyle::critical);
    alert->beginSheetModal(view.view()->window(), [](int response) {
        if (response == pf::ui::kAlertFirstButtonReturn) (void)pf::Workspace::shared().openURL(kPrivacyPane);
    });
}

void share(VC& view) {
    if (!KPUtils::canRecord()) {
        askForRecordingPermission(view);
        return;
    }
    if (BoolClass::getIsShareScreene()) {
        if (auto control = shareControl("shareBtn")) control->stopContentAlert();
        return;
    }
    frontWindow(Window::shareContentManagerWindow, "shareBtn");
    if (auto picker =
            seam::controller<ShareContentManagerSeam>(Window::shareContentManagerWindow, "shareBtn"))
        picker->getscreenCaptures();
}

void raiseHand(VC& view) {
    kpsdk::shared().kp_requestRemoteUnmute(true);
    view.notices().showNotice("alert.handsup.approve", kNoticeSeconds);
    DDlogWrapper::info("[Info] 10025 user Speech Request");
}

void toggleMore(VC& view) {
    setHidden(view.micDevicesView(), true);
    setHidden(view.cameraDevicesView(), true);
    if (auto menu = view.menuViewBg()) menu->setHidden(!menu->isHidden());
}

void switchAudio(VC& view) {
    auto audio = view.audioViewBg();
    if (audio && audio->isHidden())
        view.enterAudioMode();
    else
        view.enterVideoMode();
    if (BoolClass::getIsShareScreene()) {
        // The share flag and button follow the content event that comes next.
        kpsdk::shared().kp_stopContent();
        if (auto window = windowOf(Window::shareContentWindow, "switchAudioBtn")) window->orderOut();
        if (auto control = shareControl("switchAudioBtn")) control->stopTimer();
        if (auto window = windowOf(Window::shareApplicationWindow, "switchAudioBtn")) window->orderOut();
    }
    setState(view.switchAudioBtn(), State::normal);
    setHidden(view.menuViewBg(), true);
}

void openRename(VC& view) {
    setState(view.changeNameBtn(), State::normal);
    auto panel = view.changeNameViewBg();
    if (panel) {
        if (auto field = panel->renameTf()) field->setStringValue(kpsdk::shared().kp_getDisplayName());
        setState(panel->sureBtn(), State::normal);
        panel->setHidden(false);
    }
    setHidden(view.menuViewBg(), true);
}

void showLocal(VC& view) {
    setHidden(view.showLocalBtn(), true);
    view.session().restoreLocal();
    if (auto window = windowOf(Window::localWC, "showLocalBtn")) window->orderFront();
    setHidden(view.menuViewBg(), true);
    if (BoolClass::getIsReceivedContent()) view.tiles().relayout();
}

void openVote(VC& view) {
    setHidden(view.menuViewBg(), true);
    setState(view.voteBtn(), State::normal);
    openWebPage(Window::webVoteWindow, WebTypes::vote, nullptr, "voteBtn");
}

void openConferencePage(VC& view, Window which, WebTypes page, const char* caller) {
    const std::string confId = view.notices().confId();
    openWebPage(which, page, &confId, caller);
}

// A device picker toggled, rebuilt and sized; the other picker and the "more" panel hidden.
template <class Picker>
void togglePicker(VC& view, const std::shared_ptr<Picker>& picker, const std::shared_ptr<pf::ui::View>& other,
                  KPDeviceType kind, const std::shared_ptr<pf::ui::LayoutConstraint>& height,
                  const std::shared_ptr<pf::ui::LayoutConstraint>& width) {
    setHidden(other, true);
    setHidden(view.menuViewBg(), true);
    if (!picker) return;
    picker->setHidden(!picker->isHidden());
    picker->reloadData(kind);
    if (height) height->setConstant(picker->viewHeight());
    if (width) width->setConstant(picker->viewWidth());
    pf::ui::Rect frame = picker->frame();
    picker->setFrame({frame.minX(), frame.minY(), static_cast<double>(picker->viewWidth()),
                      static_cast<double>(picker->viewHeight())});
}

void toggleFullScreen(VC& view) {
    if (auto window = view.view()->window()) window->toggleFullScreen();
}

} // namespace

InCallToolbar::InCallToolbar(VideoHomeViewController& view) : m_view(view) {}

InCallToolbar::~InCallToolbar() {
    pf::cancelPreviousPerformRequests(this);
}

void InCallToolbar::setUp() {
    m_leaveWindow = GeneralPromptWC::create(PromptCategory::leaveConference, std::string());
    m_leaveWc = LeaveWC::create(LeaveWC::kNibName);
    m_isCanMove = false;
    m_isShowButtomBg = true;
}

void InCallToolbar::bind() {
    auto weak = pf::weakSelf(&m_view);
    const std::shared_ptr<pf::ui::Button> commands[] = {
        m_view.muteBtn(),       m_view.cameraBtn(),        m_view.shareBtn(),       m_view.meetingBtn(),
        m_view.chatBtn(),       m_view.msgCount(),         m_view.videoLayoutBtn(), m_view.handBtn(),
        m_view.moreBtn(),       m_view.callendBtn(),       m_view.cancelVideo(),    m_view.switchAudioBtn(),
        m_view.changeNameBtn(), m_view.exitAudioBtn(),     m_view.showLocalBtn(),   m_view.voteBtn(),
        m_view.inviteBtn(),     m_view.leftPageBtn(),      m_view.rightPageBtn(),   m_view.groupBtn(),
        m_view.micDevicesBtn(), m_view.cameraDevicesBtn(), m_view.fullScreenBtn()};
    for (const auto& control : commands) {
        if (!control) continue;
        pf::rx::tap(*control)
            .subscribe([weak, sender = std::weak_ptr<pf::ui::Button>(control)](pf::rx::Unit) {
                auto self = weak.lock();
                auto clicked = sender.lock();
                if (self && clicked) self->toolbar().buttonMethod(clicked.get());
            })
            .disposed(m_bag);
    }
    if (auto card = m_view.confInfoBtn())
        pf::rx::tap(*card)
            .subscribe([weak, sender = std::weak_ptr<pf::ui::Button>(card)](pf::rx::Unit) {
                if (auto self = weak.lock()) self->toolbar().showConfDetailWindowAction(sender.lock().get());
            })
            .disposed(m_bag);
    if (auto signal = m_view.signalBtn())
        pf::rx::tap(*signal)
            .subscribe([weak, sender = std::weak_ptr<pf::ui::Button>(signal)](pf::rx::Unit) {
                if (auto self = weak.lock()) self->toolbar().openSignlWindowAction(sender.lock().get());
            })
            .disposed(m_bag);
}

void InCallToolbar::buttonMethod(pf::ui::Responder* sender) {
    if (!sender) return;
    VC& v = m_view;
    struct Route {
        std::shared_ptr<pf::ui::View> outlet;
        void (*command)(VC&);
    };
    // The order of the matches; a sender that is none of these is ignored.
    const Route routes[] = {
        {v.muteBtn(), toggleMicrophone},
        {v.cameraBtn(), toggleCamera},
        {v.shareBtn(), share},
        {v.meetingBtn(),
         [](VC& view) {
             openConferencePage(view, Window::webConfControlWindow, WebTypes::confControl, "meetingBtn");
         }},
        {v.chatBtn(), [](VC& view) { view.chatBadge().openChat(InCallChatBadge::From::chatButton); }},
        {v.msgCount(), [](VC& view) { view.chatBadge().openChat(InCallChatBadge::From::unreadBadge); }},
        {v.videoLayoutBtn(), [](VC& view) { view.tiles().switchLayout(); }},
        {v.handBtn(), raiseHand},
        {v.moreBtn(), toggleMore},
        {v.callendBtn(), [](VC& view) { view.toolbar().leave(); }},
        {v.cancelVideo(), [](VC& view) { view.tiles().cancelSelection(); }},
        {v.switchAudioBtn(), switchAudio},
        {v.changeNameBtn(), openRename},
        {v.exitAudioBtn(), [](VC& view) { view.enterVideoMode(); }},
        {v.showLocalBtn(), showLocal},
        {v.voteBtn(), openVote},
        {v.inviteBtn(),
         [](VC& view) { openConferencePage(view, Window::webInviteWindow, WebTypes::invite, "inviteBtn"); }},
        {v.leftPageBtn(), [](VC& view) { view.tiles().turnPage(-1); }},
        {v.rightPageBtn(), [](VC& view) { view.tiles().turnPage(1); }},
        {v.groupBtn(),
         [](VC& view) {
             openConferencePage(view, Window::webGroupWindow, WebTypes::grouping, "groupBtn");
             setHidden(view.menuViewBg(), true);
         }},
        {v.micDevicesBtn(),
         [](VC& view) {
             togglePicker(view, view.micDevicesView(), view.cameraDevicesView(), kKPAudioPickerKind,
                          view.micConstraint(), view.micWidthConstraint());
         }},
        {v.cameraDevicesBtn(),
         [](VC& view) {
             togglePicker(view, view.cameraDevicesView(), view.micDevicesView(), kKPCameraPickerKind,
                          view.videoConstraint(), view.videoWidthConstraint());
         }},
        {v.fullScreenBtn(), toggleFullScreen},
    };
    // A command may close the window that holds the view: the view stays until it returns.
    auto self = std::static_pointer_cast<VideoHomeViewController>(m_view.shared_from_this());
    for (const Route& route : routes)
        if (route.outlet && static_cast<pf::ui::Responder*>(route.outlet.get()) == sender) {
            route.command(*self);
            return;
        }
}

void InCallToolbar::showConfDetailWindowAction(pf::ui::Responder*) {
    if (m_view.notices().isOnHold()) return;
    auto card = m_view.confInfoView();
    if (!card) return;
    card->setHidden(false);
    const pf::ui::Size size = card->setAllInfo();
    if (auto width = m_view.confInfoViewWidth()) width->setConstant(size.width);
    if (auto height = m_view.confInfoViewHeight()) height->setConstant(size.height);
    const pf::ui::Rect frame = card->frame();
    card->setFrame({frame.minX(), frame.minY(), size.width, size.height});
}

void InCallToolbar::openSignlWindowAction(pf::ui::Responder*) {
    frontWindow(Window::signalWindow, "openSignlWindowAction:");
}

// ---- Leaving ----

void InCallToolbar::leave() {
    if (kpsdk::shared().kp_isConferenceHoster()) {
        if (!m_leaveWc) return;
        if (auto window = m_leaveWc->window()) window->makeKeyAndOrderFront();
        m_leaveWc->isNeedHideTerminateBtn();
    } else if (m_leaveWindow) {
        if (auto window = m_leaveWindow->window()) window->makeKeyAndOrderFront();
    }
}

void InCallToolbar::clickCloseInDockNtf() {
    const std::shared_ptr<pf::ui::WindowController> dialog =
        kpsdk::shared().kp_isConferenceHoster() ? std::shared_ptr<pf::ui::WindowController>(m_leaveWc)
                                                : std::shared_ptr<pf::ui::WindowController>(m_leaveWindow);
    if (!dialog) return;
    if (auto window = dialog->window()) window->makeKeyAndOrderFront();
}

void InCallToolbar::closeLeavePrompt() {
    if (m_leaveWindow && m_leaveWindow->isWindowLoaded()) m_leaveWindow->close();
}

// ---- The bars ----

void InCallToolbar::showToolBars() {
    setHidden(m_view.buttomViewBg(), false);
    setHidden(m_view.topViewBg(), false);
}

void InCallToolbar::scheduleHiddenTool() {
    pf::cancelPreviousPerformRequests(this);
    hideToolBarsLater();
}

void InCallToolbar::hideToolBarsLater() {
    pf::performAfterDelay(this, kToolBarDelayMs, [weak = pf::weakSelf(&m_view)] {
        if (auto self = weak.lock()) self->toolbar().hiddenTool();
    });
}

void InCallToolbar::hiddenTool() {
    auto shown = [](const auto& view) { return view && !view->isHidden(); };
    if (m_isCanMove || shown(m_view.cameraDevicesView()) || shown(m_view.micDevicesView())) return;
    m_isShowButtomBg = false;
    setHidden(m_view.buttomViewBg(), true);
    setHidden(m_view.topViewBg(), true);
    setHidden(m_view.menuViewBg(), true);
    pf::cancelPreviousPerformRequests(this);
    m_view.chatBadge().closePreview();
}

void InCallToolbar::revealForNews() {
    auto bottom = m_view.buttomViewBg();
    if (!bottom || !bottom->isHidden()) return;
    if (!m_view.notices().isOnHold()) showToolBars();
    scheduleHiddenTool();
}

void InCallToolbar::mouseEntered(const pf::ui::Event& event) {
    if (event.window.lock() == m_view.view()->window()) {
        if (!m_view.notices().isOnHold()) showToolBars();
        scheduleHiddenTool();
    } else {
        m_isCanMove = true;
    }
}

// A move within the in-call window shows the bars as an entry does; a move reported from
// another window (the floating small video over this one) changes nothing.
void InCallToolbar::mouseMoved(const pf::ui::Event& event) {
    if (event.window.lock() != m_view.view()->window()) return;
    if (!m_view.notices().isOnHold()) showToolBars();
    scheduleHiddenTool();
}

void InCallToolbar::mouseExited(const pf::ui::Event&) {
    m_isCanMove = false;
}

void InCallToolbar::mouseDown(const pf::ui::Event&) {
    if (m_isCanMove) return;
    setHidden(m_view.confInfoView(), true);
    m_isShowButtomBg = !m_isShowButtomBg;
    setHidden(m_view.cameraDevicesView(), true);
    setHidden(m_view.micDevicesView(), true);
    if (m_isShowButtomBg) {
        if (!m_view.notices().isOnHold()) showToolBars();
        scheduleHiddenTool();
    } else {
        pf::cancelPreviousPerformRequests(this);
        setHidden(m_view.buttomViewBg(), true);
        setHidden(m_view.topViewBg(), true);
        setHidden(m_view.menuViewBg(), true);
        if (auto listener = kpsdk::shared().delegate()) listener->ui_hideDeviceView(true);
    }
    m_view.tiles().pointAtLecturer();
}
