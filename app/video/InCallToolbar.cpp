// InCallToolbar: the commands, found by the sender's identity; the pickers and panels; the leave
// dialogs; the buttons the call's mode shows; and the bars under the pointer with their delayed
// hide. The share picker, the share control window and the statistics window are reached through
// the registry, the other parts' commands through the delegate.
#include "app/video/InCallToolbar.h"

#include <functional>
#include <optional>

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
#include "app/widgets/OutletHelpers.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/rx/ControlBindings.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Window.h"
#include "platform/web/Workspace.h"

namespace {

using Views = InCallToolbar::Views;
using Window = windowCenter::Window;
using State = QNSTAnswerButtonState;
using outlet::setHidden;
using outlet::setState;

// The delay before the bars hide, 10'000 ms or ten seconds; scheduleHiddenTool restarts it, so it
// counts from the latest pointer event and not from the moment the bars appeared.
constexpr pf::Millis kToolBarDelayMs = 10'000;
constexpr std::int64_t kNoticeSeconds = 2;
// A macOS URL that opens the system settings at the screen recording entry of the privacy section;
// askForRecordingPermission opens it.
constexpr const char* kPrivacyPane =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture";

// Title and image change together, so a toggle button never shows the text of one state with the
// picture of the other. A template because the outlets have different button types; a button whose
// view is gone is skipped.
template <class B> void look(const std::shared_ptr<B>& button, std::string_view titleKey, const char* image) {
    if (!button) return;
    button->setTitle(localized(titleKey));
    button->setImage(pf::ui::Image::named(image));
}

// The window of a registry window, or null (after a log line) while it is absent.
std::shared_ptr<pf::ui::Window> windowOf(Window which, std::string_view caller) {
    // Two cases end in null here: the lookup fails, and its error message is logged, or it
    // succeeds with an empty pointer, logged as "no controller". The error is read only when the
    // lookup failed.
    auto found = windowCenter::shared().get(which);
    if (!found.ok() || !found.value()) {
        DDlogWrapper::info(std::string(caller) + ": " +
                           (found.ok() ? "no controller" : found.error().message));
        return nullptr;
    }
    // A controller may still answer with a null window, so callers test the result even when
    // nothing was logged.
    return found.value()->window();
}

void frontWindow(Window which, std::string_view caller) {
    if (auto window = windowOf(which, caller)) window->makeKeyAndOrderFront();
}

// An in-call web page: its window key and front, the conference id when given, then the page.
void openWebPage(Window which, WebTypes page, const std::string* confId, std::string_view caller) {
    // The typed lookup gives the WebWindow itself, which windowOf does not, because the conference
    // id and the page must be handed to it.
    auto found = windowCenter::shared().getAs<WebWindow>(which);
    if (!found.ok() || !found.value()) {
        DDlogWrapper::info(std::string(caller) + ": " + (found.ok() ? "no window" : found.error().message));
        return;
    }
    if (auto window = found.value()->window()) window->makeKeyAndOrderFront();
    // The id goes in before loadWebPage, so that it is already set when the page load starts. A
    // null confId, as the vote page passes, leaves the window's id as it was.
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
    // The small video window is told as well, so its mute mark follows the toolbar button; when
    // its controller is absent, nothing happens.
    if (auto small = seam::controller<SmallVideoWindowSeam>(Window::localWC, "localMute:"))
        small->localMute(muted);
}

// ---- The commands ----

void toggleMicrophone(const Views& views) {
    // The new state is asked for as the opposite of what the SDK reports, then read back. The
    // toolbar keeps no flag of its own that could drift from the SDK.
    auto& sdk = kpsdk::shared();
    (void)sdk.kp_enableMic(!sdk.kp_micEnabled());
    // The buttons show what the SDK reports now, whatever it made of the request.
    if (sdk.kp_micEnabled()) {
        DDlogWrapper::info("[Info] micEnabled:NO.");
        look(views.muteBtn.lock(), "video.mute", "share_mic_n");
        localMute(false);
        DDlogWrapper::info("[Info] 10020 user unmute");
    } else {
        DDlogWrapper::info("[Info] micEnabled:YES.");
        look(views.muteBtn.lock(), "video.unmute", "share_mic_s");
        localMute(true);
        DDlogWrapper::info("[Info] 10019 user mute");
    }
    // Runs after the SDK has taken the request, since the share control window reads the state
    // anew.
    refreshShareControl("muteBtn");
}

// Works as toggleMicrophone does: request the opposite, then show what the SDK reports. If the
// camera was off and the request has no effect, the second read is still false and the button
// keeps the "video.openvideo" look.
void toggleCamera(const Views& views) {
    auto& sdk = kpsdk::shared();
    (void)sdk.kp_enableCamera(!sdk.kp_cameraEnabled());
    if (sdk.kp_cameraEnabled()) {
        look(views.cameraBtn.lock(), "video.stopvideo", "share_camera_n");
        DDlogWrapper::info("[Info] 10022 user turn on camera");
    } else {
        look(views.cameraBtn.lock(), "video.openvideo", "share_camera_s");
        DDlogWrapper::info("[Info] 10021 user turn off camera");
    }
    refreshShareControl("cameraBtn");
}

// Without the screen-recording permission: a sheet whose first button opens the privacy pane.
void askForRecordingPermission(const std::shared_ptr<pf::ui::Window>& inCallWindow) {
    auto alert = pf::ui::Alert::create();
    // The order of the two addButton calls matters: the response handler compares with the first
    // button's code, so swapping them would make the cancel button open the settings.
    alert->addButton(localized("alert.recording"));
    alert->addButton(localized("alert.cancel"));
    alert->setMessageText(localized("alert.enableRecording"));
    const std::string name = LanguageTool::localizedString("CFBundleDisplayName", "InfoPlist");
    // With no stored language value_or gives an empty string, which is not "en", so the text of
    // the other branch is used.
    if (LanguageTool::userLanguage().value_or("") == "en")
        alert->setInformativeText(name + localized("recordingContent1_en") + name +
                                  localized("recordingContent2_en"));
    else
        alert->setInformativeText("\u201C" + name + localized("recordingContent_ch") + name + "\u201C");
    alert->setAlertStyle(pf::ui::AlertStyle::critical);
    // The sheet does not block: this call returns at once and the answer comes later to the
    // handler, which captures nothing and so depends on no view still being there.
    alert->beginSheetModal(inCallWindow, [](int response) {
        if (response == pf::ui::kAlertFirstButtonReturn) (void)pf::Workspace::shared().openURL(kPrivacyPane);
    });
}

void share(const std::shared_ptr<pf::ui::Window>& inCallWindow) {
    // The permission is tested before anything else, so without it neither the picker nor the stop
    // alert is reached.
    if (!KPUtils::canRecord()) {
        askForRecordingPermission(inCallWindow);
        return;
    }
    // One button serves both directions: while the user's own share runs, a click brings up the
    // stop alert of the share control window instead of the picker.
    if (BoolClass::getIsShareScreene()) {
        if (auto control = shareControl("shareBtn")) control->stopContentAlert();
        return;
    }
    // The picker window comes to the front first and is then asked for its captures, so each
    // opening asks for them again.
    frontWindow(Window::shareContentManagerWindow, "shareBtn");
    if (auto picker =
            seam::controller<ShareContentManagerSeam>(Window::shareContentManagerWindow, "shareBtn"))
        picker->getscreenCaptures();
}

void raiseHand(InCallToolbarDelegate& others) {
    // Each click sends a request with true; there is no toggle here that takes the hand down. The
    // notice follows without waiting for an answer.
    kpsdk::shared().kp_requestRemoteUnmute(true);
    others.showNotice("alert.handsup.approve", kNoticeSeconds);
    DDlogWrapper::info("[Info] 10025 user Speech Request");
}

void toggleMore(const Views& views) {
    // Both device pickers close whichever way the "more" panel goes, so that it never shows
    // together with one of them. togglePicker keeps the same rule from its side.
    setHidden(views.micDevicesView.lock(), true);
    setHidden(views.cameraDevicesView.lock(), true);
    if (auto menu = views.menuViewBg.lock()) menu->setHidden(!menu->isHidden());
}

void switchAudio(const Views& views, InCallToolbarDelegate& others) {
    // The delegate holds the mode, so the direction is decided by asking it at the moment of the
    // click.
    if (others.isAudioOnly())
        others.enterVideoMode();
    else
        others.enterAudioMode();
    // Switching the mode ends the user's own share in both directions. The SDK is told first, then
    // the two share windows are ordered out and the control window's timer is stopped.
    if (BoolClass::getIsShareScreene()) {
        // The share flag and button follow the content event that comes next.
        kpsdk::shared().kp_stopContent();
        if (auto window = windowOf(Window::shareContentWindow, "switchAudioBtn")) window->orderOut();
        if (auto control = shareControl("switchAudioBtn")) control->stopTimer();
        if (auto window = windowOf(Window::shareApplicationWindow, "switchAudioBtn")) window->orderOut();
    }
    setState(views.switchAudioBtn.lock(), State::normal);
    setHidden(views.menuViewBg.lock(), true);
}

void openRename(const Views& views) {
    setState(views.changeNameBtn.lock(), State::normal);
    if (auto panel = views.changeNameViewBg.lock()) {
        // The field is filled from the SDK at every opening, so a name typed earlier and not
        // confirmed does not come back.
        if (auto field = panel->renameTf()) field->setStringValue(kpsdk::shared().kp_getDisplayName());
        setState(panel->sureBtn(), State::normal);
        panel->setHidden(false);
    }
    setHidden(views.menuViewBg.lock(), true);
}

void showLocal(const Views& views, InCallToolbarDelegate& others) {
    others.showLocalVideo();
    setHidden(views.menuViewBg.lock(), true);
    // With remote content on screen the tiles are placed again, after the local video has been
    // shown, so that the placement sees the new state.
    if (BoolClass::getIsReceivedContent()) others.relayoutTiles();
}

void openVote(const Views& views) {
    setHidden(views.menuViewBg.lock(), true);
    setState(views.voteBtn.lock(), State::normal);
    // The null stands for the conference id: the vote page is opened without setting one, unlike
    // the pages of openConferencePage.
    openWebPage(Window::webVoteWindow, WebTypes::vote, nullptr, "voteBtn");
}

void openConferencePage(InCallToolbarDelegate& others, Window which, WebTypes page, const char* caller) {
    // A local copy gives the id an address that stays valid until openWebPage returns, which takes
    // a pointer so that null can mean "no id".
    const std::string confId = others.confId();
    openWebPage(which, page, &confId, caller);
}

// A device picker toggled, rebuilt and sized; the other picker and the "more" panel hidden.
template <class Picker>
void togglePicker(const Views& views, const std::shared_ptr<Picker>& picker,
                  const std::shared_ptr<pf::ui::View>& other, KPDeviceType kind,
                  const std::shared_ptr<pf::ui::LayoutConstraint>& height,
                  const std::shared_ptr<pf::ui::LayoutConstraint>& width) {
    // These two come before the null test, so the other picker and the "more" panel close even
    // when this picker's view is gone.
    setHidden(other, true);
    setHidden(views.menuViewBg.lock(), true);
    if (!picker) return;
    picker->setHidden(!picker->isHidden());
    // The list is rebuilt on closing as well as on opening. It must come before the sizes are read
    // below, because viewHeight and viewWidth are taken from the rebuilt picker.
    picker->reloadData(kind);
    if (height) height->setConstant(picker->viewHeight());
    if (width) width->setConstant(picker->viewWidth());
    // The origin is kept and only the size replaced. Constraints and frame get the same numbers,
    // so a later layout pass does not undo the frame.
    pf::ui::Rect frame = picker->frame();
    picker->setFrame({frame.minX(), frame.minY(), static_cast<double>(picker->viewWidth()),
                      static_cast<double>(picker->viewHeight())});
}

} // namespace

// The object must be owned by a shared_ptr: bind and the delayed hide use weak_from_this, and
// buttonMethod calls shared_from_this, which throws for an object without such an owner.
std::shared_ptr<InCallToolbar> InCallToolbar::create() {
    return std::shared_ptr<InCallToolbar>(new InCallToolbar());
}

InCallToolbar::~InCallToolbar() {
    // The delayed hide is filed under this object's address, so it is withdrawn before that
    // address can belong to something else.
    pf::cancelPreviousPerformRequests(this);
}

// Has to come before bind, which takes the buttons from m_views once; views handed over later
// would have no handlers.
void InCallToolbar::connect(Views views, std::weak_ptr<InCallToolbarDelegate> delegate) {
    m_views = std::move(views);
    m_delegate = std::move(delegate);
}

std::shared_ptr<pf::ui::Window> InCallToolbar::inCallWindow() const {
    auto root = m_views.root.lock();
    // Null while the root view is gone or belongs to no window; callers must allow for that.
    return root ? root->window() : nullptr;
}

bool InCallToolbar::isOnHold() const {
    auto others = delegate();
    // Without a delegate the answer is false, so the bars then behave as in a running call.
    return others && others->isOnHold();
}

void InCallToolbar::setUp() {
    // Both leave dialogs are made anew, since which one is needed is decided only when the user
    // leaves.
    m_leaveWindow = GeneralPromptWC::create(PromptCategory::leaveConference, std::string());
    m_leaveWc = LeaveWC::create(LeaveWC::kNibName);
    m_isCanMove = false;
    // Matches bars that start out visible: the first mouseDown flips this to false and hides them.
    m_isShowButtomBg = true;
}

void InCallToolbar::bind() {
    // The handlers hold the toolbar weakly. They are registered with its own m_bag, so a strong
    // pointer would make toolbar and handlers keep each other alive.
    auto weak = weak_from_this();
    const Views& v = m_views;
    // A new command button needs an entry here and a route in buttonMethod: without the first its
    // taps are not delivered, without the second they are ignored.
    const std::shared_ptr<pf::ui::Button> commands[] = {
        v.muteBtn.lock(),       v.cameraBtn.lock(),        v.shareBtn.lock(),       v.meetingBtn.lock(),
        v.chatBtn.lock(),       v.msgCount.lock(),         v.videoLayoutBtn.lock(), v.handBtn.lock(),
        v.moreBtn.lock(),       v.callendBtn.lock(),       v.cancelVideo.lock(),    v.switchAudioBtn.lock(),
        v.changeNameBtn.lock(), v.exitAudioBtn.lock(),     v.showLocalBtn.lock(),   v.voteBtn.lock(),
        v.inviteBtn.lock(),     v.leftPageBtn.lock(),      v.rightPageBtn.lock(),   v.groupBtn.lock(),
        v.micDevicesBtn.lock(), v.cameraDevicesBtn.lock(), v.fullScreenBtn.lock()};
    // Each button tells which it is: the handlers share one method, as the buttons share one
    // action.
    for (const auto& control : commands)
        pf::rx::onTap(control, m_bag, [weak, sender = std::weak_ptr<pf::ui::Button>(control)] {
            auto self = weak.lock();
            // The button is held until buttonMethod returns, so the raw pointer passed as its
            // identity stays valid for the comparison.
            auto clicked = sender.lock();
            if (self && clicked) self->buttonMethod(clicked.get());
        });
    // The information card and the signal window have handlers of their own and do not pass
    // through buttonMethod, so they also work without its delegate check. Both ignore the sender
    // argument, so a null one does no harm.
    const auto card = v.confInfoBtn.lock();
    pf::rx::onTap(card, m_bag, [weak, sender = std::weak_ptr<pf::ui::Button>(card)] {
        if (auto self = weak.lock()) self->showConfDetailWindowAction(sender.lock().get());
    });
    const auto signal = v.signalBtn.lock();
    pf::rx::onTap(signal, m_bag, [weak, sender = std::weak_ptr<pf::ui::Button>(signal)] {
        if (auto self = weak.lock()) self->openSignlWindowAction(sender.lock().get());
    });
}

void InCallToolbar::buttonMethod(pf::ui::Responder* sender) {
    // The delegate is held while a command runs: a command may close the window that holds the
    // in-call view, and the view stays until the command returns.
    auto held = delegate();
    if (!sender || !held) return;
    // Keeps the toolbar, and with it m_views that v refers to, alive if a command drops the last
    // outside owner.
    auto self = shared_from_this();
    const Views& v = m_views;
    InCallToolbarDelegate& others = *held;
    struct Route {
        std::shared_ptr<pf::ui::View> outlet;
        std::function<void()> command;
    };
    // The order of the matches; a sender that is none of these is ignored.
    const Route routes[] = {
        {v.muteBtn.lock(), [&] { toggleMicrophone(v); }},
        {v.cameraBtn.lock(), [&] { toggleCamera(v); }},
        {v.shareBtn.lock(), [&] { share(inCallWindow()); }},
        {v.meetingBtn.lock(),
         [&] {
             openConferencePage(others, Window::webConfControlWindow, WebTypes::confControl, "meetingBtn");
         }},
        {v.chatBtn.lock(), [&] { others.openChat(incall::ChatFrom::chatButton); }},
        {v.msgCount.lock(), [&] { others.openChat(incall::ChatFrom::unreadBadge); }},
        {v.videoLayoutBtn.lock(), [&] { others.switchLayout(); }},
        {v.handBtn.lock(), [&] { raiseHand(others); }},
        {v.moreBtn.lock(), [&] { toggleMore(v); }},
        {v.callendBtn.lock(), [&] { leave(); }},
        {v.cancelVideo.lock(), [&] { others.cancelSelection(); }},
        {v.switchAudioBtn.lock(), [&] { switchAudio(v, others); }},
        {v.changeNameBtn.lock(), [&] { openRename(v); }},
        {v.exitAudioBtn.lock(), [&] { others.enterVideoMode(); }},
        {v.showLocalBtn.lock(), [&] { showLocal(v, others); }},
        {v.voteBtn.lock(), [&] { openVote(v); }},
        {v.inviteBtn.lock(),
         [&] { openConferencePage(others, Window::webInviteWindow, WebTypes::invite, "inviteBtn"); }},
        {v.leftPageBtn.lock(), [&] { others.turnPage(-1); }},
        {v.rightPageBtn.lock(), [&] { others.turnPage(1); }},
        {v.groupBtn.lock(),
         [&] {
             openConferencePage(others, Window::webGroupWindow, WebTypes::grouping, "groupBtn");
             setHidden(v.menuViewBg.lock(), true);
         }},
        {v.micDevicesBtn.lock(),
         [&] {
             togglePicker(v, v.micDevicesView.lock(), v.cameraDevicesView.lock(), kKPAudioPickerKind,
                          v.micConstraint.lock(), v.micWidthConstraint.lock());
         }},
        {v.cameraDevicesBtn.lock(),
         [&] {
             togglePicker(v, v.cameraDevicesView.lock(), v.micDevicesView.lock(), kKPCameraPickerKind,
                          v.videoConstraint.lock(), v.videoWidthConstraint.lock());
         }},
        {v.fullScreenBtn.lock(),
         [&] {
             if (auto window = inCallWindow()) window->toggleFullScreen();
         }},
    };
    // The table is built afresh for each click from the current outlets. Its commands capture
    // locals by reference, which holds because the match runs before this method returns.
    for (const Route& route : routes)
        if (route.outlet && static_cast<pf::ui::Responder*>(route.outlet.get()) == sender) {
            route.command();
            return;
        }
}

void InCallToolbar::showConfDetailWindowAction(pf::ui::Responder*) {
    // On hold the card stays closed and its contents are not refreshed.
    if (isOnHold()) return;
    auto card = m_views.confInfoView.lock();
    if (!card) return;
    card->setHidden(false);
    // setAllInfo fills the card and returns the size it needs. That size goes to both constraints
    // and to the frame, so card and layout agree; the origin is unchanged.
    const pf::ui::Size size = card->setAllInfo();
    if (auto width = m_views.confInfoViewWidth.lock()) width->setConstant(size.width);
    if (auto height = m_views.confInfoViewHeight.lock()) height->setConstant(size.height);
    const pf::ui::Rect frame = card->frame();
    card->setFrame({frame.minX(), frame.minY(), size.width, size.height});
}

void InCallToolbar::openSignlWindowAction(pf::ui::Responder*) {
    frontWindow(Window::signalWindow, "openSignlWindowAction:");
}

// ---- Leaving ----

void InCallToolbar::leave() {
    // The role is asked at the click, so a user who became host during the call gets the host's
    // dialog, m_leaveWc, and others get m_leaveWindow.
    if (kpsdk::shared().kp_isConferenceHoster()) {
        if (!m_leaveWc) return;
        if (auto window = m_leaveWc->window()) window->makeKeyAndOrderFront();
        m_leaveWc->isNeedHideTerminateBtn();
    } else if (m_leaveWindow) {
        if (auto window = m_leaveWindow->window()) window->makeKeyAndOrderFront();
    }
}

void InCallToolbar::clickCloseInDockNtf() {
    // The same choice by role as in leave. The casts give both branches one type, which the
    // conditional expression needs.
    const std::shared_ptr<pf::ui::WindowController> dialog =
        kpsdk::shared().kp_isConferenceHoster() ? std::shared_ptr<pf::ui::WindowController>(m_leaveWc)
                                                : std::shared_ptr<pf::ui::WindowController>(m_leaveWindow);
    if (!dialog) return;
    if (auto window = dialog->window()) window->makeKeyAndOrderFront();
}

void InCallToolbar::leaveWithoutAsking() {
    // Both dialogs are put away whatever the current role, as the role may have changed since one
    // was opened. isWindowLoaded is tested first so that a dialog never shown is not loaded just
    // to be hidden.
    if (m_leaveWc && m_leaveWc->isWindowLoaded())
        if (auto window = m_leaveWc->window()) window->orderOut();
    closeLeavePrompt();
    kpsdk::shared().kp_leaveConference();
}

void InCallToolbar::closeLeavePrompt() {
    if (m_leaveWindow && m_leaveWindow->isWindowLoaded()) m_leaveWindow->close();
}

// The rename panel and the "more" panel are not touched here; closeRenamePanel and closeMenu take
// them down separately.
void InCallToolbar::closePanels() {
    setHidden(m_views.confInfoView.lock(), true);
    setHidden(m_views.micDevicesView.lock(), true);
    setHidden(m_views.cameraDevicesView.lock(), true);
}

void InCallToolbar::closeRenamePanel() {
    setHidden(m_views.changeNameViewBg.lock(), true);
}

void InCallToolbar::closeMenu() {
    setHidden(m_views.menuViewBg.lock(), true);
}

// ---- The buttons ----

void InCallToolbar::showButtons(const ToolbarState& state, ToolbarScope scope) {
    // toolbarButtons makes the decision from state and scope; this method just carries it out on
    // the views.
    const ToolbarButtons shown = toolbarButtons(state, scope);
    auto apply = [](const std::optional<bool>& show, auto... buttons) {
        // An empty optional means "no opinion" and leaves the buttons as they are; a value is
        // inverted into the hidden flag for each button listed. For example, camera == false hides
        // cameraBtn and cameraDevicesBtn together.
        if (show) (setHidden(buttons.lock(), !*show), ...);
    };
    apply(shown.audioSwitch, m_views.switchAudioBtn);
    apply(shown.rename, m_views.changeNameBtn);
    apply(shown.management, m_views.meetingBtn);
    apply(shown.camera, m_views.cameraBtn, m_views.cameraDevicesBtn);
    apply(shown.share, m_views.shareBtn);
    apply(shown.layout, m_views.videoLayoutBtn);
    apply(shown.chat, m_views.chatBtn);
}

// ---- The bars ----

void InCallToolbar::showToolBars() {
    setHidden(m_views.buttomViewBg.lock(), false);
    setHidden(m_views.topViewBg.lock(), false);
}

void InCallToolbar::scheduleHiddenTool() {
    // Cancelling first keeps a single hide pending. With moves at 0 s and 7 s the hide comes at 17
    // s; without the cancel the first timer would hide the bars at 10 s.
    pf::cancelPreviousPerformRequests(this);
    hideToolBarsLater();
}

// Adds a timer without withdrawing an earlier one; scheduleHiddenTool is the call that restarts
// the wait. The weak pointer lets a timer that outlives the toolbar end quietly.
void InCallToolbar::hideToolBarsLater() {
    pf::performAfterDelay(this, kToolBarDelayMs, [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->hiddenTool();
    });
}

void InCallToolbar::hiddenTool() {
    auto shown = [](const auto& view) { return view && !view->isHidden(); };
    // The bars stay while the pointer is over another window reported to this one, or while a
    // device picker is open. No new timer starts here, so the next attempt waits for an event that
    // schedules one.
    if (m_isCanMove || shown(m_views.cameraDevicesView.lock()) || shown(m_views.micDevicesView.lock()))
        return;
    // Records the hidden state for mouseDown, so that the next click flips it to true and brings
    // the bars back.
    m_isShowButtomBg = false;
    setHidden(m_views.buttomViewBg.lock(), true);
    setHidden(m_views.topViewBg.lock(), true);
    setHidden(m_views.menuViewBg.lock(), true);
    pf::cancelPreviousPerformRequests(this);
    if (auto others = delegate()) others->closePreview();
}

void InCallToolbar::revealForNews() {
    auto bottom = m_views.buttomViewBg.lock();
    // Bars already showing keep their running timer, so a stream of news does not hold them on
    // screen.
    if (!bottom || !bottom->isHidden()) return;
    if (!isOnHold()) showToolBars();
    scheduleHiddenTool();
}

void InCallToolbar::mouseEntered(const pf::ui::Event& event) {
    if (event.window.lock() == inCallWindow()) {
        // On hold the bars are not revealed, but the timer still restarts, and when it fires it
        // also closes the "more" panel and the preview.
        if (!isOnHold()) showToolBars();
        scheduleHiddenTool();
    } else {
        // An entry reported from another window sets the flag that blocks hiddenTool and mouseDown
        // until mouseExited clears it.
        m_isCanMove = true;
    }
}

// A move within the in-call window shows the bars as an entry does; a move reported from
// another window (the floating small video over this one) changes nothing.
void InCallToolbar::mouseMoved(const pf::ui::Event& event) {
    if (event.window.lock() != inCallWindow()) return;
    if (!isOnHold()) showToolBars();
    scheduleHiddenTool();
}

void InCallToolbar::mouseExited(const pf::ui::Event&) {
    m_isCanMove = false;
}

void InCallToolbar::mouseDown(const pf::ui::Event&) {
    if (m_isCanMove) return;
    setHidden(m_views.confInfoView.lock(), true);
    // A click toggles the bars: true becomes false and hides them, false becomes true and shows
    // them with a fresh timer. The information card and both pickers close either way.
    m_isShowButtomBg = !m_isShowButtomBg;
    setHidden(m_views.cameraDevicesView.lock(), true);
    setHidden(m_views.micDevicesView.lock(), true);
    if (m_isShowButtomBg) {
        if (!isOnHold()) showToolBars();
        scheduleHiddenTool();
    } else {
        // With the bars going down now, the pending hide has no work left and is withdrawn.
        pf::cancelPreviousPerformRequests(this);
        setHidden(m_views.buttomViewBg.lock(), true);
        setHidden(m_views.topViewBg.lock(), true);
        setHidden(m_views.menuViewBg.lock(), true);
        if (auto listener = kpsdk::shared().delegate()) listener->ui_hideDeviceView(true);
    }
    // Reached after both branches, so a click points at the lecturer whether it showed or hid the
    // bars.
    if (auto others = delegate()) others->pointAtLecturer();
}
