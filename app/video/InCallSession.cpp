// InCallSession: the call start, the modes, the device state, the titles and the small video's
// minimising.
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
#include "app/video/ToolbarButtons.h"
#include "app/widgets/AppKitCategories.h"
#include "app/widgets/OutletHelpers.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/kpsdk/KPCallObjects.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Window.h"

namespace {

using Window = windowCenter::Window;
using outlet::setHidden;

constexpr std::int32_t kVideoActive = 3; // audio and video
constexpr std::int32_t kAudioOnly = 0;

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

} // namespace

std::shared_ptr<InCallSession> InCallSession::create() {
    return std::shared_ptr<InCallSession>(new InCallSession());
}

void InCallSession::connect(Views views, std::weak_ptr<InCallSessionDelegate> delegate) {
    m_views = std::move(views);
    m_delegate = std::move(delegate);
}

// ---- Call start ----

void InCallSession::setTimer() {
    auto others = delegate();
    if (!others || others->isOnHold()) return;
    others->showCallStartButtons();
    auto& sdk = kpsdk::shared();
    if (!CallPermissions::fromSettings().camera) (void)sdk.kp_enableCamera(false);
    DDlogWrapper::info("[Info] 10016 Timer start");
    if (auto chat = seam::handler<ChatServicesSeam>("setTimer")) chat->addListener(others->chatListener());
    const auto stats = sdk.kp_getStats();
    if (!stats.empty() && stats.front()) setHidden(m_views.encryptedImg.lock(), !stats.front()->is_encrypted);
    getUserSet();
    toolsFile::startTimer();
    KPUtils::saveNewLogWhenOldLogTooBig();
    // The block stays until the next call start replaces it; it holds this part weakly, which the
    // in-call view keeps for the whole process anyway.
    toolsFile::timerBlock = [weak = weak_from_this()](std::int64_t seconds) {
        auto self = weak.lock();
        if (!self) return;
        if (auto label = self->m_views.timerLb.lock())
            label->setStringValue(KPUtils::formaterSecondsToTimer(static_cast<std::int32_t>(seconds)));
        auto badge = self->m_views.recordView.lock();
        auto dot = self->m_views.recordImg.lock();
        if (badge && !badge->isHidden() && dot) dot->setHidden(!dot->isHidden());
    };
    others->hideToolBarsLater();
    others->requestSpeakerLayout(); // the first layout request
    if (auto small = smallVideo("setTimer")) small->setLocalName(sdk.kp_getDisplayName());
}

// ---- Modes ----

void InCallSession::enterAudioMode() {
    auto others = delegate();
    if (others) others->hidePaging();
    Parameter::saveParameterWithBool(false, Parameter::joinConferenceWithVideo);
    orderSmallVideo(false);
    setHidden(m_views.audioViewBg.lock(), false);
    (void)kpsdk::shared().kp_setVideoActive(kAudioOnly);
    setHidden(m_views.showLocalBtn.lock(), true);
    titleOf(m_views.switchAudioBtn.lock(), "video.exitAudioTitle");
    if (others) others->showToolbarButtons();
    setHidden(m_views.menuViewBg.lock(), true);
}

void InCallSession::enterVideoMode() {
    Parameter::saveParameterWithBool(true, Parameter::joinConferenceWithVideo);
    setHidden(m_views.speakerView.lock(), true);
    setHidden(m_views.audioViewBg.lock(), true);
    // A refusal leaves the mode half entered: no audio background and no video controls.
    if (kpsdk::shared().kp_setVideoActive(kVideoActive) != 0) return;
    orderSmallVideo(true);
    if (auto small = smallVideo("enterVideoMode")) small->setLocalVideo();
    if (auto others = delegate()) others->showToolbarButtons();
    titleOf(m_views.switchAudioBtn.lock(), "video.changeMode");
    setHidden(m_views.showLocalBtn.lock(), !m_isHideLocal);
    orderSmallVideo(!m_isHideLocal);
}

void InCallSession::hiddenLocal() {
    DDlogWrapper::info("[Info] 10033 Receive user minification requests");
    setHidden(m_views.showLocalBtn.lock(), false);
    m_isHideLocal = true;
}

void InCallSession::showLocal() {
    setHidden(m_views.showLocalBtn.lock(), true);
    m_isHideLocal = false;
    auto controller = windowCenter::shared().get(Window::localWC);
    if (!controller.ok() || !controller.value()) {
        DDlogWrapper::info(std::string("showLocalBtn: ") +
                           (controller.ok() ? "no controller" : controller.error().message));
        return;
    }
    if (auto window = controller.value()->window()) window->orderFront();
}

void InCallSession::forgetMinimised() {
    setHidden(m_views.showLocalBtn.lock(), false);
    m_isHideLocal = false;
}

// ---- Device state ----

void InCallSession::getUserSet() {
    const bool muted = showDeviceButtons();
    if (auto small = smallVideo("getUserSet")) small->localMute(muted);
}

// Title and picture of the camera and microphone buttons from one reading of the engine, so the
// two always say the same, and the camera button's selected look with them. Muted by the host
// counts whatever the microphone's own switch says.
bool InCallSession::showDeviceButtons() {
    auto& sdk = kpsdk::shared();
    if (auto camera = m_views.cameraBtn.lock()) {
        const bool on = sdk.kp_cameraEnabled();
        camera->setImage(pf::ui::Image::named(on ? "share_camera_n" : "share_camera_s"));
        camera->setTitle(localized(on ? "video.stopvideo" : "video.openvideo"));
        outlet::setSelected(camera, on);
    }
    const bool muted = sdk.kp_remoteMuted() || !sdk.kp_micEnabled();
    if (auto mute = m_views.muteBtn.lock()) {
        mute->setTitle(localized(muted ? "video.unmute" : "video.mute"));
        mute->setImage(pf::ui::Image::named(muted ? "share_mic_s" : "share_mic_n"));
    }
    return muted;
}

// ---- Titles ----

void InCallSession::languageLocalization() {
    m_languageObserver = pf::NotificationCenter::defaultCenter().addObserver(
        kChangeLanguageNotification, nullptr,
        [weak = weak_from_this()](const pf::Notification& notification) {
            if (auto self = weak.lock()) self->changeLanguage(notification);
        });
    const Views& v = m_views;
    auto cancel = v.cancelVideo.lock();
    if (cancel) cancel->ensureLayer().setCornerRadius(4.0);
    LanguageTool::initUserLanguage();
    if (cancel)
        changeCenterButtonattribute(*cancel, localized("video.unselectvideo"), pf::ui::Color::whiteColor());
    titleOf(v.switchAudioBtn.lock(), "video.changeMode");
    titleOf(v.changeNameBtn.lock(), "video.changeName");
    titleOf(v.voteBtn.lock(), "video.vote");
    if (cancel) setBackgroundColor(*cancel, pf::ui::Color::black(), 0.4f);
    titleOf(v.callendBtn.lock(), "home.invitation.cancel");
    titleOf(v.muteBtn.lock(), "video.mute");
    titleOf(v.cameraBtn.lock(), "video.stopvideo");
    titleCommonControls();
    if (auto mic = v.micDevicesView.lock()) mic->reloadData(kKPAudioPickerKind);
    if (auto camera = v.cameraDevicesView.lock()) camera->reloadData(kKPCameraPickerKind);
    setText(v.liveLb.lock(), "video.live");
    setText(v.recordLb.lock(), "video.record");
}

void InCallSession::changeLanguage(const pf::Notification&) {
    const Views& v = m_views;
    titleOf(v.switchAudioBtn.lock(), "video.changeMode");
    titleOf(v.changeNameBtn.lock(), "video.changeName");
    titleOf(v.voteBtn.lock(), "video.vote");
    titleCommonControls();
    setText(v.liveLb.lock(), "video.live");
    setText(v.recordLb.lock(), "video.record");
    // The engine's state, not a title alone: a title that disagreed with the picture would
    // tell a muted person they can be heard.
    (void)showDeviceButtons();
    titleOf(v.videoLayoutBtn.lock(), "video.layoutswitch");
}

// The titles both passes set alike: the tool-bar buttons other than the hang-up, microphone and
// camera ones, the audio background's text, the rename panel and the pickers' headings.
void InCallSession::titleCommonControls() {
    const Views& v = m_views;
    titleOf(v.handBtn.lock(), "video.handup");
    titleOf(v.meetingBtn.lock(), "video.meetingmanagement");
    titleOf(v.chatBtn.lock(), "video.chat");
    titleOf(v.videoLayoutBtn.lock(), "video.layoutswitch");
    titleOf(v.inviteBtn.lock(), "video.invite");
    titleOf(v.groupBtn.lock(), "video.group");
    titleOf(v.showLocalBtn.lock(), "video.openlocalvideo");
    titleOf(v.shareBtn.lock(), "video.share");
    titleOf(v.moreBtn.lock(), "video.more");
    setText(v.exitAudioTitle.lock(), "video.exitAudioTitle");
    if (auto rename = v.changeNameViewBg.lock()) {
        setText(std::dynamic_pointer_cast<pf::ui::TextField>(rename->viewWithIdentifier("renameLb")),
                "video.rename");
        if (auto field = std::dynamic_pointer_cast<pf::ui::TextField>(rename->viewWithIdentifier("renameTf")))
            field->setPlaceholderString(localized("video.inputNewName"));
    }
    if (auto mic = v.micDevicesView.lock()) {
        setText(mic->chooseMicLb(), "video.selectmicrophone");
        setText(mic->chooseSpeakerLb(), "video.selectspeaker");
    }
    if (auto camera = v.cameraDevicesView.lock()) setText(camera->chooseCameraLb(), "video.selectcamera");
}
