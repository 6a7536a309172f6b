// VideoHomeViewController: the tool-bar commands. Every command control is bound to
// buttonMethod, which finds the command by the sender's identity, in a fixed order; the
// conference-card and statistics buttons have actions of their own. Also the in-view notice's
// width rule. The share picker, the share control window and the statistics window are reached
// through the registry, the chat window through the meeting-chat seam.
#include "app/video/VideoHomeViewController.h"

#include "app/bridge/ChatServicesSeam.h"
#include "app/bridge/SmallVideoWindowSeam.h"
#include "app/bridge/kpsdk.h"
#include "app/call/ShareWindowsSeam.h"
#include "app/call/WebWindow.h"
#include "app/core/DDlogWrapper.h"
#include "app/core/KPUtils.h"
#include "app/core/LanguageTool.h"
#include "app/core/Seam.h"
#include "app/core/StateHolders.h"
#include "app/core/windowCenter.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/rx/ControlBindings.h"
#include "platform/ui/Alert.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/Window.h"
#include "platform/web/Workspace.h"

namespace {

using VC = VideoHomeViewController;
using Window = windowCenter::Window;
using State = QNSTAnswerButtonState;

// Handed through showNotice to persendMethod by the two notices the tool bar raises itself.
constexpr std::int64_t kNoticeSeconds = 2;
// Height and font size under which getWidthWithText measures the notice's text.
constexpr double kNoticeTextHeight = 20;
constexpr double kNoticeFontSize = 14;
constexpr double kNoticeWideText = 400; // from this text width on, the notice is 500 wide
// Added to texts narrower than kNoticeWideText. The three widths belong together: 400 plus 100 is
// the maximum of 500, so the notice grows without a jump at the limit. Changing one alone breaks
// that.
constexpr double kNoticeMargin = 100;
constexpr double kNoticeMaxWidth = 500;
// System settings address of the macOS screen-recording privacy list, opened by the first button
// of the permission sheet.
constexpr const char* kPrivacyPane =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture";

// Keys come from the "localization" table; the application's name lives in another table and is
// read without this helper.
std::string localized(std::string_view key) {
    return LanguageTool::localizedString(key, "localization");
}

// A missing outlet is skipped, so the commands below can hide views without testing each one
// first.
template <class V> void setHidden(const std::shared_ptr<V>& view, bool hidden) {
    if (view) view->setHidden(hidden);
}

void setState(const std::shared_ptr<QNSTAnswerButton>& button, State state) {
    if (button) button->setButtonState(state);
}

// Title and image change together, and the title is passed as a key, not as finished text.
template <class B> void look(const std::shared_ptr<B>& button, std::string_view titleKey, const char* image) {
    if (!button) return;
    button->setTitle(localized(titleKey));
    button->setImage(pf::ui::Image::named(image));
}

// The window of a registry window, or null (after a log line) while it is absent.
std::shared_ptr<pf::ui::Window> windowOf(Window which, std::string_view caller) {
    // A failed lookup and a successful one that holds null both count as absent. The result can
    // still be null without a log line, when the controller is there but has no window, so callers
    // test it either way.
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
    // Looked up by its own type rather than through windowOf, because the page and the conference
    // id are set on the controller and not on its window.
    auto found = windowCenter::shared().getAs<WebWindow>(which);
    if (!found.ok() || !found.value()) {
        DDlogWrapper::info(std::string(caller) + ": " + (found.ok() ? "no window" : found.error().message));
        return;
    }
    if (auto window = found.value()->window()) window->makeKeyAndOrderFront();
    // The id goes in before the page is loaded, so the load starts with it in place. With a null
    // confId, as for the vote page, an id set earlier is left as it was.
    if (confId) found.value()->setConfID(*confId);
    found.value()->loadWebPage(page);
}

std::shared_ptr<ShareContentWindowSeam> shareControl(std::string_view caller) {
    return seam::controller<ShareContentWindowSeam>(Window::shareContentWindow, caller);
}

// While the user's own share runs, the share control window re-reads its microphone and camera.
void refreshShareControl(std::string_view caller) {
    // Outside a share the registry is not asked at all, so a plain microphone or camera click does
    // not go looking for the share control window.
    if (!BoolClass::getIsShareScreene()) return;
    if (auto control = shareControl(caller)) control->changeLanguage();
}

void localMute(bool muted) {
    if (auto small = seam::controller<SmallVideoWindowSeam>(Window::localWC, "localMute:"))
        small->localMute(muted);
}

// Only the mode and the type limit vary between requests; page and resolution limit go out as 0.
// ui_layoutMode is not changed here, so until an answer arrives a second click starts from the
// same mode and repeats the request.
void sendLayout(std::int32_t mode, std::int32_t maxType) {
    auto request = std::make_shared<KPLayoutRequest>();
    request->page = 0;
    request->mode = mode;
    request->max_type = maxType;
    request->max_resolution = 0;
    kpsdk::shared().kp_setLayout(request);
}

// ---- The commands ----

void toggleMicrophone(VC& view) {
    // Asks for the opposite of the reported state, then reads the state again. If the microphone
    // was on and the request had no effect, the second read still says on and the first branch
    // simply repaints the same look.
    auto& sdk = kpsdk::shared();
    (void)sdk.kp_enableMic(!sdk.kp_micEnabled());
    // The buttons show what the SDK reports now, whatever it made of the request.
    if (sdk.kp_micEnabled()) {
        DDlogWrapper::info("[Info] micEnabled:NO.");
        // The title names what the next click will do, not the present state: a live microphone
        // offers mute.
        look(view.muteBtn(), "video.mute", "share_mic_n");
        localMute(false);
        DDlogWrapper::info("[Info] 10020 user unmute");
    } else {
        DDlogWrapper::info("[Info] micEnabled:YES.");
        look(view.muteBtn(), "video.unmute", "share_mic_s");
        localMute(true);
        DDlogWrapper::info("[Info] 10019 user mute");
    }
    // Comes last, so that the share control window reads the state after the switch.
    refreshShareControl("muteBtn");
}

// Same read, request and second read as toggleMicrophone, but the small-video window is not told
// about the camera.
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
    // The order of the buttons matters: the first one added is the one that answers
    // kAlertFirstButtonReturn below.
    alert->addButton(localized("alert.recording"));
    alert->addButton(localized("alert.cancel"));
    alert->setMessageText(localized("alert.enableRecording"));
    const std::string name = LanguageTool::localizedString("CFBundleDisplayName", "InfoPlist");
    // English needs two pieces of text around the second name: name, piece, name, piece. Every
    // other language puts one piece between the two names and curly quotes around the whole. An
    // unset language takes the second form.
    if (LanguageTool::userLanguage().value_or("") == "en")
        alert->setInformativeText(name + localized("recordingContent1_en") + name +
                                  localized("recordingContent2_en"));
    else
        alert->setInformativeText("\u201C" + name + localized("recordingContent_ch") + name + "\u201C");
    alert->setAlertStyle(pf::ui::AlertStyle::critical);
    // Runs as a sheet on the in-call window, so the answer arrives later in the closure and share
    // has already returned.
    alert->beginSheetModal(view.view()->window(), [](int response) {
        if (response == pf::ui::kAlertFirstButtonReturn) (void)pf::Workspace::shared().openURL(kPrivacyPane);
    });
}

void share(VC& view) {
    // Tested before the running share, so without the permission a click leads to the sheet even
    // while a share is up, and stopContentAlert is not reached.
    if (!KPUtils::canRecord()) {
        askForRecordingPermission(view);
        return;
    }
    if (BoolClass::getIsShareScreene()) {
        // A click during a share stops nothing here; the control window's stopContentAlert takes
        // over.
        if (auto control = shareControl("shareBtn")) control->stopContentAlert();
        return;
    }
    // The picker's window comes to the front first and its captures are asked for afterwards. The
    // two lookups are separate, so either can fail without stopping the other.
    frontWindow(Window::shareContentManagerWindow, "shareBtn");
    if (auto picker =
            seam::controller<ShareContentManagerSeam>(Window::shareContentManagerWindow, "shareBtn"))
        picker->getscreenCaptures();
}

// The chat window of the meeting's group, front and refreshed. From the chat button (not the
// unread badge) the button and the "more" panel are reset as well.
void openChat(VC& view, bool fromChatButton) {
    auto chat = seam::handler<ChatServicesSeam>(fromChatButton ? "chatBtn" : "msgCount");
    // Without a chat handler the click changes nothing, and the unread badge stays as it is.
    if (!chat) return;
    // The closure holds the view weakly, so a callback kept by the chat side does not keep the
    // view alive, and one that comes after the view has gone does nothing.
    chat->showChatWindow(StringClass::getGroupID().value_or(""), [weak = pf::weakSelf(&view)] {
        if (auto self = weak.lock()) self->setIsVisible(false);
    });
    // Set after showChatWindow, so the flag ends up true even if the callback has already run
    // during that call.
    view.setIsVisible(true);
    chat->refreshChatWindow();
    if (fromChatButton) setState(view.chatBtn(), State::normal);
    setHidden(view.msgCount(), true);
    if (fromChatButton) setHidden(view.menuViewBg(), true);
    if (auto button = view.chatBtn()) {
        // The colour is part of the attributed title, so the whole title is written again to make
        // it white. Both ways of opening the chat do this.
        pf::ui::TextAttributes white;
        white.foregroundColor = pf::ui::Color::rgb(1, 1, 1, 1);
        button->setAttributedTitle(pf::ui::AttributedString(localized("video.chat"), white));
    }
}

void changeLayout(VC& view) {
    // With isMainVenue false the click ends in a notice, and no request goes to the SDK.
    if (!view.isMainVenue) {
        view.showNotice("alert.openmainvenuemodel", kNoticeSeconds);
        return;
    }
    if (BoolClass::getIsReceivedContent()) { // content shown: switched here, not by the SDK
        // With content shown there are two modes only: 2 becomes 1, and anything else, 0 included,
        // becomes 2.
        if (view.ui_layoutMode == 2) {
            view.ui_layoutMode = 1;
            view.isSetRemote = true;
            // The engine gets a bare pointer with a count of 9, so remoteArr must hold at least
            // nine entries.
            if (auto engine = kpsdk::shared().getKPEngine())
                engine->setRemoteVideoWindow(view.remoteArr.data(), 9);
            if (auto button = view.videoLayoutBtn())
                button->setImage(pf::ui::Image::named("icon_toolbar_newlecture"));
        } else {
            view.ui_layoutMode = 2;
            if (auto button = view.videoLayoutBtn())
                button->setImage(pf::ui::Image::named("icon_toolbar_lecture"));
        }
        // The stored site list is laid out again at once, because this path sends no request whose
        // answer would do it.
        view.setLayoutMode(view.siteInfoArr);
        return;
    }
    // The answering layout indication sets ui_layoutMode.
    switch (view.ui_layoutMode) {
    // Without content the clicks go round three modes: 2 asks for 0, 0 asks for 1, and 1 asks for
    // 2. Any other value sends nothing.
    case 2:
        sendLayout(0, 502);
        break;
    case 1:
        sendLayout(2, 502);
        break;
    case 0:
        sendLayout(1, 901);
        setHidden(view.cancelVideo(), true);
        break;
    default:
        break;
    }
}

void raiseHand(VC& view) {
    kpsdk::shared().kp_requestRemoteUnmute(true);
    // Shown straight away, without waiting for an answer to the request.
    view.showNotice("alert.handsup.approve", kNoticeSeconds);
    DDlogWrapper::info("[Info] 10025 user Speech Request");
}

void toggleMore(VC& view) {
    // Both device pickers close whether the panel opens or closes. togglePicker hides the panel in
    // return, so a click never leaves two of the three open.
    setHidden(view.micDevicesView(), true);
    setHidden(view.cameraDevicesView(), true);
    if (auto menu = view.menuViewBg()) menu->setHidden(!menu->isHidden());
}

void leave(VC& view) {
    // The host gets leaveWc and everyone else leaveWindow. Nothing is left here yet; the click
    // only brings up the dialog.
    if (kpsdk::shared().kp_isConferenceHoster()) {
        if (!view.leaveWc) return;
        if (auto window = view.leaveWc->window()) window->makeKeyAndOrderFront();
        // Called for its effect each time the dialog comes up; the name reads like a question, but
        // no answer is used.
        view.leaveWc->isNeedHideTerminateBtn();
    } else if (view.leaveWindow) {
        if (auto window = view.leaveWindow->window()) window->makeKeyAndOrderFront();
    }
}

void cancelSelection(VC& view) {
    // Asks for the mode already in force, so the layout keeps its kind and only the selection is
    // given up. The limit is 502 for any mode.
    sendLayout(static_cast<std::int32_t>(view.ui_layoutMode), 502);
    setHidden(view.cancelVideo(), true);
}

void switchAudio(VC& view) {
    auto audio = view.audioViewBg();
    // A hidden audio panel means the call is in video mode. A missing panel counts as audio mode,
    // so the click then goes to video.
    if (audio && audio->isHidden())
        view.enterAudioMode();
    else
        view.enterVideoMode();
    if (BoolClass::getIsShareScreene()) {
        // The share flag and button follow the content event that comes next.
        kpsdk::shared().kp_stopContent();
        // The windows go at once, without waiting for that event, and the auto-hide timer is
        // stopped by a call of its own.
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
        // The field is filled from the SDK at each opening, so an edit given up earlier does not
        // come back.
        if (auto field = panel->renameTf()) field->setStringValue(kpsdk::shared().kp_getDisplayName());
        setState(panel->sureBtn(), State::normal);
        panel->setHidden(false);
    }
    setHidden(view.menuViewBg(), true);
}

void showLocal(VC& view) {
    setHidden(view.showLocalBtn(), true);
    view.isHideLocal = false;
    // Ordered front but not made key, so the keyboard stays with the window that had it.
    if (auto window = windowOf(Window::localWC, "showLocalBtn")) window->orderFront();
    setHidden(view.menuViewBg(), true);
    // isHideLocal is already false here, so the new layout is made with the small video counted as
    // shown.
    if (BoolClass::getIsReceivedContent()) view.setLayoutMode(view.siteInfoArr);
}

void openVote(VC& view) {
    setHidden(view.menuViewBg(), true);
    setState(view.voteBtn(), State::normal);
    openWebPage(Window::webVoteWindow, WebTypes::vote, nullptr, "voteBtn");
}

void turnPage(VC& view, int step) {
    const char* caller = step < 0 ? "leftPageBtn" : "rightBtn";
    // Tested only for being there; its numbers are not read.
    auto fresh = kpsdk::shared().kp_getPageInfo();
    DDlogWrapper::info(std::string(caller) + " kp_getPageInfo");
    // The stored page information decides; before the first page event there is none.
    if (!fresh || !view.pageInfo) return;
    // Pages run from 0 to pagesNumber inclusive. With pagesNumber 2, page 1 can go to 0 or 2, left
    // does nothing on page 0, and right does nothing on page 2.
    const std::int32_t current = view.pageInfo->currentPage;
    if (step < 0 && current != 0) (void)kpsdk::shared().kp_setPage(current - 1);
    if (step > 0 && current != view.pageInfo->pagesNumber) (void)kpsdk::shared().kp_setPage(current + 1);
}

// A device picker toggled, rebuilt and sized; the other picker and the "more" panel hidden.
template <class Picker>
void togglePicker(VC& view, const std::shared_ptr<Picker>& picker, const std::shared_ptr<pf::ui::View>& other,
                  KPDeviceType type, const std::shared_ptr<pf::ui::LayoutConstraint>& height,
                  const std::shared_ptr<pf::ui::LayoutConstraint>& width) {
    setHidden(other, true);
    setHidden(view.menuViewBg(), true);
    if (!picker) return;
    picker->setHidden(!picker->isHidden());
    // The list is rebuilt before the sizes are read, so height and width belong to the new list.
    // This also happens when the click has just hidden the picker.
    picker->reloadData(type);
    if (height) height->setConstant(picker->viewHeight());
    if (width) width->setConstant(picker->viewWidth());
    // The constraints serve the coming layout passes and the frame gives the size now; the origin
    // stays.
    pf::ui::Rect frame = picker->frame();
    picker->setFrame({frame.minX(), frame.minY(), static_cast<double>(picker->viewWidth()),
                      static_cast<double>(picker->viewHeight())});
}

void toggleFullScreen(VC& view) {
    // The button's look is left alone; it changes with the full-screen notifications.
    if (auto window = view.view()->window()) window->toggleFullScreen();
}

} // namespace

void VideoHomeViewController::bindToolbar() {
    // The subscriptions hold the controller and the button weakly, since a strong hold from a
    // button's own subscription would keep both alive for good. They end with m_toolbarBag.
    auto weak = pf::weakSelf(this);
    // Keep this list in step with the table in buttonMethod: a control missing here never gets
    // there, and one missing there is ignored when clicked.
    const std::shared_ptr<pf::ui::Button> commands[] = {
        muteBtn(),       cameraBtn(),        shareBtn(),      meetingBtn(),   chatBtn(),
        msgCount(),      videoLayoutBtn(),   handBtn(),       moreBtn(),      callendBtn(),
        cancelVideo(),   switchAudioBtn(),   changeNameBtn(), exitAudioBtn(), showLocalBtn(),
        voteBtn(),       inviteBtn(),        leftPageBtn(),   rightPageBtn(), groupBtn(),
        micDevicesBtn(), cameraDevicesBtn(), fullScreenBtn()};
    for (const auto& control : commands) {
        if (!control) continue;
        pf::rx::tap(*control)
            .subscribe([weak, sender = std::weak_ptr<pf::ui::Button>(control)](pf::rx::Unit) {
                auto self = weak.lock();
                auto clicked = sender.lock();
                if (self && clicked) self->buttonMethod(clicked.get());
            })
            .disposed(m_toolbarBag);
    }
    if (auto card = confInfoBtn())
        pf::rx::tap(*card)
            .subscribe([weak, sender = std::weak_ptr<pf::ui::Button>(card)](pf::rx::Unit) {
                // The sender may be null by now; the action does not look at it.
                if (auto self = weak.lock()) self->showConfDetailWindowAction(sender.lock().get());
            })
            .disposed(m_toolbarBag);
    if (auto signal = signalBtn())
        pf::rx::tap(*signal)
            .subscribe([weak, sender = std::weak_ptr<pf::ui::Button>(signal)](pf::rx::Unit) {
                if (auto self = weak.lock()) self->openSignlWindowAction(sender.lock().get());
            })
            .disposed(m_toolbarBag);
}

// The table is built anew from the outlets at each click and searched from the top, so the first
// match runs and the rest are not tried.
void VideoHomeViewController::buttonMethod(pf::ui::Responder* sender) {
    if (!sender) return;
    struct Route {
        std::shared_ptr<pf::ui::View> outlet;
        void (*command)(VC&);
    };
    // The order of the matches; a sender that is none of these is ignored.
    const Route routes[] = {
        {muteBtn(), toggleMicrophone},
        {cameraBtn(), toggleCamera},
        {shareBtn(), share},
        {meetingBtn(),
         [](VC& view) {
             // Lambdas in this table must not capture, because they are stored as plain function
             // pointers. What they need comes from the view they are given.
             openWebPage(Window::webConfControlWindow, WebTypes::confControl, &view.confId, "meetingBtn");
         }},
        {chatBtn(), [](VC& view) { openChat(view, true); }},
        {msgCount(), [](VC& view) { openChat(view, false); }},
        {videoLayoutBtn(), changeLayout},
        {handBtn(), raiseHand},
        {moreBtn(), toggleMore},
        {callendBtn(), leave},
        {cancelVideo(), cancelSelection},
        {switchAudioBtn(), switchAudio},
        {changeNameBtn(), openRename},
        {exitAudioBtn(), [](VC& view) { view.enterVideoMode(); }},
        {showLocalBtn(), showLocal},
        {voteBtn(), openVote},
        {inviteBtn(),
         [](VC& view) { openWebPage(Window::webInviteWindow, WebTypes::invite, &view.confId, "inviteBtn"); }},
        {leftPageBtn(), [](VC& view) { turnPage(view, -1); }},
        {rightPageBtn(), [](VC& view) { turnPage(view, 1); }},
        {groupBtn(),
         [](VC& view) {
             openWebPage(Window::webGroupWindow, WebTypes::grouping, &view.confId, "groupBtn");
             setHidden(view.menuViewBg(), true);
         }},
        {micDevicesBtn(),
         [](VC& view) {
             // Device type 1 goes with the microphone picker and 2 with the camera picker; each
             // call names the other picker as the one to hide.
             togglePicker(view, view.micDevicesView(), view.cameraDevicesView(), static_cast<KPDeviceType>(1),
                          view.micConstraint(), view.micWidthConstraint());
         }},
        {cameraDevicesBtn(),
         [](VC& view) {
             togglePicker(view, view.cameraDevicesView(), view.micDevicesView(), static_cast<KPDeviceType>(2),
                          view.videoConstraint(), view.videoWidthConstraint());
         }},
        {fullScreenBtn(), toggleFullScreen},
    };
    // Keeps the controller alive until the command returns. The controller must be owned by a
    // shared_ptr, or shared_from_this throws.
    auto self = std::static_pointer_cast<VideoHomeViewController>(shared_from_this());
    for (const Route& route : routes)
        if (route.outlet && static_cast<pf::ui::Responder*>(route.outlet.get()) == sender) {
            route.command(*self);
            return;
        }
}

void VideoHomeViewController::showConfDetailWindowAction(pf::ui::Responder*) {
    // The card is not opened while the call is on hold.
    if (isOnHold) return;
    auto card = confInfoView();
    if (!card) return;
    card->setHidden(false);
    // setAllInfo both fills the card and returns the size it needs, so it has to run before the
    // constraints and the frame are set.
    const pf::ui::Size size = card->setAllInfo();
    if (auto width = confInfoViewWidth()) width->setConstant(size.width);
    if (auto height = confInfoViewHeight()) height->setConstant(size.height);
    const pf::ui::Rect frame = card->frame();
    card->setFrame({frame.minX(), frame.minY(), size.width, size.height});
}

void VideoHomeViewController::openSignlWindowAction(pf::ui::Responder*) {
    frontWindow(Window::signalWindow, "openSignlWindowAction:");
}

void VideoHomeViewController::getAlertViewWidth(const std::string& text) {
    // A text 250 wide gives a notice of 350; one of 400 or 900 gives 500.
    const double width = getWidthWithText(text, kNoticeTextHeight, kNoticeFontSize);
    if (auto constraint = alertViewConstraint())
        constraint->setConstant(width < kNoticeWideText ? width + kNoticeMargin : kNoticeMaxWidth);
}

void VideoHomeViewController::showNotice(std::string_view key, std::int64_t seconds) {
    setHidden(hud(), false);
    if (auto title = hudTitle()) {
        title->setStringValue(localized(key));
        // Measured from the text now in the title, so the translated words count and not the key.
        getAlertViewWidth(title->stringValue());
    }
    persendMethod(seconds);
}
