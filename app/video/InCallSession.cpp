// InCallSession: the call start, the modes, the device state and the titles; then the tear-down,
// in its order, for a call that ended or a forced re-login. The view itself stays for the next
// call.
#include "app/video/InCallSession.h"

#include <string>

#include "app/bridge/ChatServicesSeam.h"
#include "app/bridge/SmallVideoWindowSeam.h"
#include "app/bridge/kpsdk.h"
#include "app/core/DDlogWrapper.h"
#include "app/core/KPUtils.h"
#include "app/core/LanguageTool.h"
#include "app/core/Notifications.h"
#include "app/core/Parameter.h"
#include "app/core/Seam.h"
#include "app/core/StateHolders.h"
#include "app/core/StringExtensions.h"
#include "app/core/toolsFile.h"
#include "app/core/windowCenter.h"
#include "app/video/InCallViews.h"
#include "app/video/VideoHomeViewController.h"
#include "app/widgets/AppKitCategories.h"
#include "app/widgets/OutletHelpers.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/kpsdk/KPCallObjects.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Window.h"

namespace {

using Window = windowCenter::Window;
using outlet::setHidden;

constexpr std::int32_t kVideoActive = 3; // audio and video
constexpr std::int32_t kAudioOnly = 0;
// Posted when the call's windows close; nothing in the application observes it yet.
constexpr const char* kCloseScreenWindowNotification = "CLOSESCREENWINDOW";

template <class B> void titleOf(const std::shared_ptr<B>& button, std::string_view key) {
    if (button) button->setTitle(localized(key));
}

void setText(const std::shared_ptr<pf::ui::TextField>& field, std::string_view key) {
    if (field) field->setStringValue(localized(key));
}

// The small-video window's controller as its seam; null (after a log line) while it is absent.
std::shared_ptr<SmallVideoWindowSeam> smallVideo(const char* caller) {
    return seam::controller<SmallVideoWindowSeam>(Window::localWC, caller);
}

// The small-video window itself, whatever its controller implements; null while it is absent.
std::shared_ptr<pf::ui::Window> smallVideoWindow() {
    auto controller = windowCenter::shared().getLocalWC();
    return controller.ok() && controller.value() ? controller.value()->window() : nullptr;
}

void orderSmallVideo(bool front) {
    auto window = smallVideoWindow();
    if (!window) return;
    if (front)
        window->orderFront();
    else
        window->orderOut();
}

// The call's other windows: statistics, small video, the share control window and the frame of
// a shared application, the in-call web pages and the share picker.
void hideCallWindows() {
    windowCenter::shared().orderOutIfCreated(Window::signalWindow);
    windowCenter::shared().orderOutIfCreated(Window::localWC);
    InCallShare::hideShareWindows("onCallEnd:");
    for (Window web : {Window::webInviteWindow, Window::webGroupWindow, Window::webConfControlWindow,
                       Window::webVoteWindow, Window::shareContentManagerWindow})
        windowCenter::shared().orderOutIfCreated(web);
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
    chat.logout();
    BoolClass::setIsIMLogin(false);
}

} // namespace

InCallSession::InCallSession(VideoHomeViewController& view) : m_view(view) {}

void InCallSession::setUp() {
    m_isshowLocal = true;
    m_isMuteforEnd = m_isHideLocal = false;
}

// ---- Call start ----

void InCallSession::setTimer() {
    if (m_view.notices().isOnHold()) return;
    const bool cameraAllowed = Parameter::getParameterWithBool(Parameter::cameraEnabled);
    setHidden(m_view.switchAudioBtn(),
              !Parameter::getParameterWithBool(Parameter::switchingToAudioConference));
    setHidden(m_view.changeNameBtn(), !Parameter::getParameterWithBool(Parameter::sitenameIsChangeable));
    setHidden(m_view.meetingBtn(), !Parameter::getParameterWithBool(Parameter::confManagementWeb));
    setHidden(m_view.cameraBtn(), !cameraAllowed);
    setHidden(m_view.cameraDevicesBtn(), !cameraAllowed);
    auto& sdk = kpsdk::shared();
    if (!cameraAllowed) (void)sdk.kp_enableCamera(false);
    DDlogWrapper::info("[Info] 10016 Timer start");
    if (auto chat = seam::handler<ChatServicesSeam>("setTimer"))
        chat->addListener(std::static_pointer_cast<VideoHomeViewController>(m_view.shared_from_this()));
    const auto stats = sdk.kp_getStats();
    if (!stats.empty() && stats.front()) setHidden(m_view.encryptedImg(), !stats.front()->is_encrypted);
    getUserSet();
    toolsFile::startTimer();
    KPUtils::saveNewLogWhenOldLogTooBig();
    // The block stays until the next call start replaces it; it holds the view weakly, which the
    // registry keeps for the whole process anyway.
    toolsFile::timerBlock = [weak = pf::weakSelf(&m_view)](std::int64_t seconds) {
        auto self = weak.lock();
        if (!self) return;
        if (auto label = self->timerLb())
            label->setStringValue(KPUtils::formaterSecondsToTimer(static_cast<std::int32_t>(seconds)));
        auto badge = self->recordView();
        auto dot = self->recordImg();
        if (badge && !badge->isHidden() && dot) dot->setHidden(!dot->isHidden());
    };
    m_view.toolbar().hideToolBarsLater();
    m_view.tiles().requestSpeakerLayout(); // the first layout request
    if (auto small = smallVideo("setTimer")) small->setLocalName(sdk.kp_getDisplayName());
}

// ---- Modes ----

void InCallSession::enterAudioMode() {
    m_view.tiles().hidePaging();
    Parameter::saveParameterWithBool(false, Parameter::joinConferenceWithVideo);
    orderSmallVideo(false);
    setHidden(m_view.audioViewBg(), false);
    (void)kpsdk::shared().kp_setVideoActive(kAudioOnly);
    setHidden(m_view.showLocalBtn(), true);
    titleOf(m_view.switchAudioBtn(), "video.exitAudioTitle");
    setHidden(m_view.cameraBtn(), true);
    setHidden(m_view.cameraDevicesBtn(), true);
    setHidden(m_view.shareBtn(), true);
    setHidden(m_view.videoLayoutBtn(), true);
    setHidden(m_view.menuViewBg(), true);
    setHidden(m_view.chatBtn(), !m_view.chatBadge().isJoinHS());
}

void InCallSession::enterVideoMode() {
    Parameter::saveParameterWithBool(true, Parameter::joinConferenceWithVideo);
    setHidden(m_view.speakerView(), true);
    setHidden(m_view.audioViewBg(), true);
    // A refusal leaves the mode half entered: no audio background and no video controls.
    if (kpsdk::shared().kp_setVideoActive(kVideoActive) != 0) return;
    orderSmallVideo(true);
    if (auto small = smallVideo("enterVideoMode")) small->setLocalVideo();
    const bool cameraAllowed = Parameter::getParameterWithBool(Parameter::cameraEnabled);
    setHidden(m_view.cameraBtn(), !cameraAllowed);
    setHidden(m_view.cameraDevicesBtn(), !cameraAllowed);
    setHidden(m_view.shareBtn(), !Parameter::getParameterWithBool(Parameter::screenShareEnabled));
    setHidden(m_view.videoLayoutBtn(), false);
    titleOf(m_view.switchAudioBtn(), "video.changeMode");
    setHidden(m_view.chatBtn(), !m_view.chatBadge().isJoinHS());
    setHidden(m_view.showLocalBtn(), !m_isHideLocal);
    orderSmallVideo(!m_isHideLocal);
}

void InCallSession::hiddenLocal() {
    DDlogWrapper::info("[Info] 10033 Receive user minification requests");
    setHidden(m_view.showLocalBtn(), false);
    m_isHideLocal = true;
}

// ---- Device state ----

void InCallSession::getUserSet() {
    const bool muted = showDeviceButtons();
    if (auto small = smallVideo("getUserSet")) small->localMute(muted);
}

// Title and picture of the camera and microphone buttons from one reading of the engine, so the
// two always say the same. Muted by the host counts whatever the microphone's own switch says.
bool InCallSession::showDeviceButtons() {
    auto& sdk = kpsdk::shared();
    if (auto camera = m_view.cameraBtn()) {
        const bool on = sdk.kp_cameraEnabled();
        camera->setImage(pf::ui::Image::named(on ? "share_camera_n" : "share_camera_s"));
        camera->setTitle(localized(on ? "video.stopvideo" : "video.openvideo"));
    }
    const bool muted = sdk.kp_remoteMuted() || !sdk.kp_micEnabled();
    if (auto mute = m_view.muteBtn()) {
        mute->setTitle(localized(muted ? "video.unmute" : "video.mute"));
        mute->setImage(pf::ui::Image::named(muted ? "share_mic_s" : "share_mic_n"));
    }
    return muted;
}

// ---- Titles ----

void InCallSession::languageLocalization() {
    m_languageObserver = pf::NotificationCenter::defaultCenter().addObserver(
        kChangeLanguageNotification, nullptr,
        [weak = pf::weakSelf(&m_view)](const pf::Notification& notification) {
            if (auto self = weak.lock()) self->session().changeLanguage(notification);
        });
    auto cancel = m_view.cancelVideo();
    if (cancel) cancel->ensureLayer().setCornerRadius(4.0);
    LanguageTool::initUserLanguage();
    if (cancel)
        changeCenterButtonattribute(*cancel, localized("video.unselectvideo"), pf::ui::Color::whiteColor());
    titleOf(m_view.switchAudioBtn(), "video.changeMode");
    titleOf(m_view.changeNameBtn(), "video.changeName");
    titleOf(m_view.voteBtn(), "video.vote");
    if (cancel) setBackgroundColor(*cancel, pf::ui::Color::black(), 0.4f);
    titleOf(m_view.callendBtn(), "home.invitation.cancel");
    titleOf(m_view.muteBtn(), "video.mute");
    titleOf(m_view.cameraBtn(), "video.stopvideo");
    titleCommonControls();
    if (auto mic = m_view.micDevicesView()) mic->reloadData(kKPAudioPickerKind);
    if (auto camera = m_view.cameraDevicesView()) camera->reloadData(kKPCameraPickerKind);
    setText(m_view.liveLb(), "video.live");
    setText(m_view.recordLb(), "video.record");
}

void InCallSession::changeLanguage(const pf::Notification&) {
    titleOf(m_view.switchAudioBtn(), "video.changeMode");
    titleOf(m_view.changeNameBtn(), "video.changeName");
    titleOf(m_view.voteBtn(), "video.vote");
    titleCommonControls();
    setText(m_view.liveLb(), "video.live");
    setText(m_view.recordLb(), "video.record");
    // The engine's state, not a title alone: a title that disagreed with the picture would
    // tell a muted person they can be heard.
    (void)showDeviceButtons();
    titleOf(m_view.videoLayoutBtn(), "video.layoutswitch");
}

// The titles both passes set alike: the tool-bar buttons other than the hang-up, microphone and
// camera ones, the audio background's text, the rename panel and the pickers' headings.
void InCallSession::titleCommonControls() {
    titleOf(m_view.handBtn(), "video.handup");
    titleOf(m_view.meetingBtn(), "video.meetingmanagement");
    titleOf(m_view.chatBtn(), "video.chat");
    titleOf(m_view.videoLayoutBtn(), "video.layoutswitch");
    titleOf(m_view.inviteBtn(), "video.invite");
    titleOf(m_view.groupBtn(), "video.group");
    titleOf(m_view.showLocalBtn(), "video.openlocalvideo");
    titleOf(m_view.shareBtn(), "video.share");
    titleOf(m_view.moreBtn(), "video.more");
    setText(m_view.exitAudioTitle(), "video.exitAudioTitle");
    if (auto rename = m_view.changeNameViewBg()) {
        setText(std::dynamic_pointer_cast<pf::ui::TextField>(rename->viewWithIdentifier("renameLb")),
                "video.rename");
        if (auto field = std::dynamic_pointer_cast<pf::ui::TextField>(rename->viewWithIdentifier("renameTf")))
            field->setPlaceholderString(localized("video.inputNewName"));
    }
    if (auto mic = m_view.micDevicesView()) {
        setText(mic->chooseMicLb(), "video.selectmicrophone");
        setText(mic->chooseSpeakerLb(), "video.selectspeaker");
    }
    if (auto camera = m_view.cameraDevicesView()) setText(camera->chooseCameraLb(), "video.selectcamera");
}

// ---- The end of a call ----

void InCallSession::onCallEnd(std::shared_ptr<KPCallInfo>) {
    incall::later(m_view,
                  [](VideoHomeViewController& view) { view.session().tearDownCall(TearDown::callEnd); });
}

void InCallSession::needReLogin() {
    tearDownCall(TearDown::reLogin);
}

// The panels, badges and flags of the meeting, back to their state between calls.
void InCallSession::resetInCallControls() {
    m_view.notices().hideMeetingNotices();
    setHidden(m_view.confInfoView(), true);
    m_view.tiles().hideCallControls();
    setHidden(m_view.micDevicesView(), true);
    setHidden(m_view.cameraDevicesView(), true);
    setHidden(m_view.showLocalBtn(), false);
    m_isHideLocal = false; // video mode, which comes next, then brings the small video back
    // A running caption stops; whether captions animate stays as the caption handlers left it.
    m_view.caption().hideStrip();
    setHidden(m_view.changeNameViewBg(), true);
}

// The tear-down, in its order: chat listener and window, (leaving the meeting,) leave prompt, full
// screen, the call's windows, controls, tiles (their places, names, marks and the engine's videos),
// chat, video mode, share button, flags, the in-call window, timer, and the window the user goes
// back to.
void InCallSession::tearDownCall(TearDown reason) {
    const char* caller = reason == TearDown::reLogin ? "needReLogin" : "onCallEnd:";
    auto self = std::static_pointer_cast<VideoHomeViewController>(m_view.shared_from_this());
    auto chat = seam::handler<ChatServicesSeam>(caller);
    if (chat) {
        chat->removeListener(self);
        chat->resetChatWindow();
    }
    if (reason == TearDown::reLogin) kpsdk::shared().kp_leaveConference();
    m_view.toolbar().closeLeavePrompt();
    m_view.share().leaveFullScreen();
    hideCallWindows();
    m_view.notices().hideAttendancePrompt();
    pf::NotificationCenter::defaultCenter().post(kCloseScreenWindowNotification);
    resetInCallControls();
    m_view.tiles().clearTileFrames();
    m_view.tiles().forgetCall();
    if (Parameter::getParameterWithBool(Parameter::chatInConference) && chat) endMeetingChat(*chat);
    m_view.enterVideoMode();
    setHidden(m_view.menuViewBg(), true);
    BoolClass::setIsShareScreene(false);
    m_view.share().resetShareButton();
    m_isMuteforEnd = false;
    BoolClass::setIsInMeeting(false);
    m_isshowLocal = true;
    m_view.chatBadge().chatEnded();
    m_view.notices().resetForCallEnd();
    m_view.tiles().hideContent();
    BoolClass::setIsReceivedContent(false);
    if (auto inCallWindow = m_view.view()->window()) inCallWindow->orderOut();
    windowCenter::shared().orderOutIfCreated(Window::localWC);
    toolsFile::stopTimer();
    m_view.tiles().clearTileFrames();
    if (reason == TearDown::reLogin) BoolClass::setIsLogin(false);
    if (BoolClass::getIsLogin()) {
        DDlogWrapper::info("[Info] 10037 leave meeting go to home window");
        (void)windowCenter::shared().opHomeWin(true, false);
    } else {
        DDlogWrapper::info("[Info] 10038 leave meeting go to login window");
        pf::NotificationCenter::defaultCenter().post(kShowLoginWindowNotification);
    }
}
