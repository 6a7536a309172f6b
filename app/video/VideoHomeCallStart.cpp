// VideoHomeViewController: the call start (setTimer), the audio-only and video modes, the
// microphone and camera state on the buttons (getUserSet), and the titles of the controls in the
// UI language (languageLocalization once while loading, changeLanguage on every change). The
// small-video window is reached through its seam; the chat listener through the chat seam.
#include "app/video/VideoHomeViewController.h"

#include "app/bridge/SmallVideoWindowSeam.h"
#include "app/bridge/kpsdk.h"
#include "app/core/DDlogWrapper.h"
#include "app/core/KPUtils.h"
#include "app/core/LanguageTool.h"
#include "app/core/Notifications.h"
#include "app/core/Parameter.h"
#include "app/core/Seam.h"
#include "app/core/windowCenter.h"
#include "app/core/toolsFile.h"
#include "app/widgets/AppKitCategories.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/kpsdk/KPMediaObjects.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Window.h"

namespace {

using Window = windowCenter::Window;

constexpr pf::Millis kToolBarDelayMs = 10'000;
constexpr std::int32_t kVideoActive = 3; // audio and video
constexpr std::int32_t kAudioOnly = 0;

std::string localized(std::string_view key) {
    return LanguageTool::localizedString(key, "localization");
}

// Ignores a null view, so callers can pass an outlet straight in without checking that it is set.
template <class V> void setHidden(const std::shared_ptr<V>& view, bool hidden) {
    if (view) view->setHidden(hidden);
}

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
    // Null comes back in three cases: the registry's lookup failed, it gave no controller, or the
    // controller has no window.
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

} // namespace

// ---- Call start ----

void VideoHomeViewController::setTimer() {
    // On hold the whole start is skipped: the buttons, the chat listener, the timer's block and
    // the layout stay as they are.
    if (isOnHold) return;
    const bool cameraAllowed = Parameter::getParameterWithBool(Parameter::cameraEnabled);
    // The settings say what is permitted while setHidden takes the opposite, hence the negation: a
    // setting of false hides the button.
    setHidden(switchAudioBtn(), !Parameter::getParameterWithBool(Parameter::switchingToAudioConference));
    setHidden(changeNameBtn(), !Parameter::getParameterWithBool(Parameter::sitenameIsChangeable));
    setHidden(meetingBtn(), !Parameter::getParameterWithBool(Parameter::confManagementWeb));
    setHidden(cameraBtn(), !cameraAllowed);
    setHidden(cameraDevicesBtn(), !cameraAllowed);
    auto& sdk = kpsdk::shared();
    // Hiding the buttons does not switch the device off, so the SDK is told as well. This comes
    // before getUserSet, which reads the camera's state back for the button.
    if (!cameraAllowed) (void)sdk.kp_enableCamera(false);
    DDlogWrapper::info("[Info] 10016 Timer start");
    // The call's tear-down removes this same listener. shared_from_this needs the view to be owned
    // by a shared pointer already.
    if (auto chat = seam::handler<ChatServicesSeam>("setTimer"))
        chat->addListener(std::static_pointer_cast<VideoHomeViewController>(shared_from_this()));
    // Only the first entry decides the encryption mark; with an empty list or a null first entry
    // the mark stays as it was.
    const auto stats = sdk.kp_getStats();
    if (!stats.empty() && stats.front()) setHidden(encryptedImg(), !stats.front()->is_encrypted);
    getUserSet();
    toolsFile::startTimer();
    KPUtils::saveNewLogWhenOldLogTooBig();
    // The block stays until the next call start replaces it; it holds the view weakly, which the
    // registry keeps for the whole process anyway.
    toolsFile::timerBlock = [weak = pf::weakSelf(this)](std::int64_t seconds) {
        auto self = weak.lock();
        if (!self) return;
        if (auto label = self->timerLb())
            label->setStringValue(KPUtils::formaterSecondsToTimer(static_cast<std::int32_t>(seconds)));
        auto badge = self->recordView();
        auto dot = self->recordImg();
        // Flips the dot at each run of the block, so it blinks while the recording badge shows.
        // With the badge hidden the dot keeps its last state.
        if (badge && !badge->isHidden() && dot) dot->setHidden(!dot->isHidden());
    };
    // Runs hiddenTool once, ten seconds after the start; the weak hold makes it do nothing if the
    // view has gone by then.
    pf::performAfterDelay(this, kToolBarDelayMs, [weak = pf::weakSelf(this)] {
        if (auto self = weak.lock()) self->hiddenTool();
    });
    auto request = std::make_shared<KPLayoutRequest>();
    request->page = 0;
    request->mode = 0;
    request->max_type = 502;
    request->max_resolution = 0;
    sdk.kp_setLayout(request);
    if (auto small = smallVideo("setTimer")) small->setLocalName(sdk.kp_getDisplayName());
}

// ---- Modes ----

void VideoHomeViewController::enterAudioMode() {
    // The paging controls are only hidden here; enterVideoMode does not bring them back.
    setHidden(leftPageBtn(), true);
    setHidden(rightPageBtn(), true);
    setHidden(pageNumberView(), true);
    // The mode is stored as a setting, so it lasts beyond this call until a mode is entered again.
    Parameter::saveParameterWithBool(false, Parameter::joinConferenceWithVideo);
    orderSmallVideo(false);
    setHidden(audioViewBg(), false);
    (void)kpsdk::shared().kp_setVideoActive(kAudioOnly);
    setHidden(showLocalBtn(), true);
    // The switch button's title names the way back, since the same button leaves this mode;
    // enterVideoMode sets the other title.
    titleOf(switchAudioBtn(), "video.exitAudioTitle");
    setHidden(cameraBtn(), true);
    setHidden(cameraDevicesBtn(), true);
    setHidden(shareBtn(), true);
    setHidden(videoLayoutBtn(), true);
    setHidden(menuViewBg(), true);
    setHidden(chatBtn(), !isJoinHS);
}

// The call's tear-down also comes through here, so a meeting that ends in audio-only mode still
// leaves joinConferenceWithVideo set to true.
void VideoHomeViewController::enterVideoMode() {
    // Stored before the SDK is asked, so the setting is true even when the SDK refuses video
    // below.
    Parameter::saveParameterWithBool(true, Parameter::joinConferenceWithVideo);
    setHidden(speakerView(), true);
    setHidden(audioViewBg(), true);
    // A refusal leaves the mode half entered: no audio background and no video controls.
    if (kpsdk::shared().kp_setVideoActive(kVideoActive) != 0) return;
    // Shows the window for the moment whatever isHideLocal says; the last line of this method
    // settles whether it stays.
    orderSmallVideo(true);
    if (auto small = smallVideo("enterVideoMode")) small->setLocalVideo();
    const bool cameraAllowed = Parameter::getParameterWithBool(Parameter::cameraEnabled);
    // Undoes the hiding done by enterAudioMode, but only as far as the settings permit; the layout
    // button needs no permission.
    setHidden(cameraBtn(), !cameraAllowed);
    setHidden(cameraDevicesBtn(), !cameraAllowed);
    setHidden(shareBtn(), !Parameter::getParameterWithBool(Parameter::screenShareEnabled));
    setHidden(videoLayoutBtn(), false);
    titleOf(switchAudioBtn(), "video.changeMode");
    setHidden(chatBtn(), !isJoinHS);
    // The button and the small window are opposites: with isHideLocal true the button shows and
    // the window is ordered out, with false the button is hidden and the window comes to the
    // front.
    setHidden(showLocalBtn(), !isHideLocal);
    orderSmallVideo(!isHideLocal);
}

// ---- Device state ----

void VideoHomeViewController::getUserSet() {
    auto& sdk = kpsdk::shared();
    if (auto camera = cameraBtn()) {
        // The image shows the present state and the title the action a click offers: a camera that
        // is on gets "share_camera_n" with "video.stopvideo".
        const bool on = sdk.kp_cameraEnabled();
        camera->setImage(pf::ui::Image::named(on ? "share_camera_n" : "share_camera_s"));
        camera->setTitle(localized(on ? "video.stopvideo" : "video.openvideo"));
    }
    // Muted by the host counts whatever the microphone's own switch says.
    const bool muted = sdk.kp_remoteMuted() || !sdk.kp_micEnabled();
    // With the host's mute on and the microphone enabled, muted is still true, so the button
    // offers "video.unmute" with the "share_mic_s" image.
    if (auto mute = muteBtn()) {
        mute->setTitle(localized(muted ? "video.unmute" : "video.mute"));
        mute->setImage(pf::ui::Image::named(muted ? "share_mic_s" : "share_mic_n"));
    }
    // Passes on the same combined value, so the small window's mark and the button agree.
    if (auto small = smallVideo("getUserSet")) small->localMute(muted);
}

// ---- Titles ----

void VideoHomeViewController::languageLocalization() {
    // The block holds the view weakly, so observing the language does not keep the view alive.
    m_languageObserver = pf::NotificationCenter::defaultCenter().addObserver(
        kChangeLanguageNotification, nullptr,
        [weak = pf::weakSelf(this)](const pf::Notification& notification) {
            if (auto self = weak.lock()) self->changeLanguage(notification);
        });
    if (auto cancel = cancelVideo()) cancel->ensureLayer().setCornerRadius(4.0);
    // Has to come before the first localized text below, because each one is looked up through
    // LanguageTool.
    LanguageTool::initUserLanguage();
    if (auto cancel = cancelVideo())
        changeCenterButtonattribute(*cancel, localized("video.unselectvideo"), pf::ui::Color::whiteColor());
    titleOf(switchAudioBtn(), "video.changeMode");
    titleOf(changeNameBtn(), "video.changeName");
    titleOf(voteBtn(), "video.vote");
    if (auto cancel = cancelVideo()) setBackgroundColor(*cancel, pf::ui::Color::black(), 0.4f);
    titleOf(callendBtn(), "home.invitation.cancel");
    // The microphone and camera titles set here assume both devices are on; getUserSet replaces
    // them with the real state when a call starts.
    titleOf(muteBtn(), "video.mute");
    titleOf(cameraBtn(), "video.stopvideo");
    titleCommonControls();
    if (auto mic = micDevicesView()) mic->reloadData(static_cast<KPDeviceType>(1));
    if (auto camera = cameraDevicesView()) camera->reloadData(static_cast<KPDeviceType>(2));
    setText(liveLb(), "video.live");
    setText(recordLb(), "video.record");
}

// Reads nothing from the notice: the texts are looked up again through LanguageTool, so the new
// language must be in force before the notice is posted.
void VideoHomeViewController::changeLanguage(const pf::Notification&) {
    titleOf(switchAudioBtn(), "video.changeMode");
    titleOf(changeNameBtn(), "video.changeName");
    titleOf(voteBtn(), "video.vote");
    titleCommonControls();
    setText(liveLb(), "video.live");
    setText(recordLb(), "video.record");
    auto& sdk = kpsdk::shared();
    titleOf(muteBtn(), sdk.kp_micEnabled() ? "video.mute" : "video.unmute");
    // Asks the SDK instead of using the fixed title from loading, so a camera that is off keeps
    // "video.openvideo" in the new language.
    titleOf(cameraBtn(), sdk.kp_cameraEnabled() ? "video.stopvideo" : "video.openvideo");
    titleOf(videoLayoutBtn(), "video.layoutswitch");
}

// The titles both passes set alike: the tool-bar buttons other than the hang-up, microphone and
// camera ones, the audio background's text, the rename panel and the pickers' headings.
void VideoHomeViewController::titleCommonControls() {
    titleOf(handBtn(), "video.handup");
    titleOf(meetingBtn(), "video.meetingmanagement");
    titleOf(chatBtn(), "video.chat");
    titleOf(videoLayoutBtn(), "video.layoutswitch");
    titleOf(inviteBtn(), "video.invite");
    titleOf(groupBtn(), "video.group");
    titleOf(showLocalBtn(), "video.openlocalvideo");
    titleOf(shareBtn(), "video.share");
    titleOf(moreBtn(), "video.more");
    setText(exitAudioTitle(), "video.exitAudioTitle");
    if (auto rename = changeNameViewBg()) {
        // The rename panel's label and field are found by identifier. A missing view or one of
        // another class casts to null and is skipped, so a changed identifier would leave the text
        // untranslated without an error.
        setText(std::dynamic_pointer_cast<pf::ui::TextField>(rename->viewWithIdentifier("renameLb")),
                "video.rename");
        // Only the placeholder changes, so a name already typed into the field stays.
        if (auto field = std::dynamic_pointer_cast<pf::ui::TextField>(rename->viewWithIdentifier("renameTf")))
            field->setPlaceholderString(localized("video.inputNewName"));
    }
    // The headings belong to the picker views, so each picker is checked before its labels are
    // asked for.
    if (auto mic = micDevicesView()) {
        setText(mic->chooseMicLb(), "video.selectmicrophone");
        setText(mic->chooseSpeakerLb(), "video.selectspeaker");
    }
    if (auto camera = cameraDevicesView()) setText(camera->chooseCameraLb(), "video.selectcamera");
}
