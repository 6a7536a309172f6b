// IndicationWindow: its nib, the invitation on screen, the automatic answer, the two answers and
// the decline.
#include "app/call/IndicationWindow.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "app/bridge/ConnectingWindowSeam.h"
#include "app/bridge/kpsdk.h"
#include "app/call/CallTexts.h"
#include "app/core/DDlogWrapper.h"
#include "app/core/KPUtils.h"
#include "app/core/Notifications.h"
#include "app/core/Parameter.h"
#include "app/core/Seam.h"
#include "app/core/windowCenter.h"
#include "app/widgets/DialogParts.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/rx/ControlBindings.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"

namespace {

// The y axis runs upward: the buttons at 40 form the bottom row, the offer line sits at 160, the
// name at 200, and the picture spans 250 to 378 of the 420 points.
const pf::ui::Rect kFrame{0, 0, 360, 420};
// Twice kPictureCornerRadius (64), which is what makes the rounded picture a full circle; change
// the two together.
constexpr double kPictureSize = 128;
constexpr const char* kVideoMutePicture = "bg_videomute.png";
constexpr const char* kDefaultUserPicture = "image_defaultuser.png";

// Video modes of kp_setVideoActive.
constexpr std::int32_t kAudioAndVideo = 3;
constexpr std::int32_t kAudioOnly = 0;

// Orders out the registry's `which` when its area can make it.
void orderOut(windowCenter::Window which) {
    auto controller = windowCenter::shared().get(which);
    // A controller that can't be had means there is nothing to hide, so the caller's answer goes
    // on.
    if (!controller) return;
    if (auto window = controller.value()->window()) window->orderOut();
}

} // namespace

// The constructor is protected, so std::make_shared can't reach it. Shared ownership from the
// start matters: answer() and decline() call shared_from_this().
std::shared_ptr<IndicationWindow> IndicationWindow::create() {
    return std::shared_ptr<IndicationWindow>(new IndicationWindow());
}

void IndicationWindow::registerNib() {
    pf::ui::Nib::registerNib(kNibName, [](pf::ui::Responder& owner) {
        using dialogParts::ButtonRole;
        auto window = pf::ui::Window::create(kFrame, pf::ui::styleTitled | pf::ui::styleClosable);
        window->setIdentifier(kNibName);
        // Centred across the window: (360 - 128) / 2 puts the left edge at 116.
        auto picture = pf::ui::ImageView::create(
            {(kFrame.width() - kPictureSize) / 2, 250, kPictureSize, kPictureSize});
        picture->setIdentifier("headImg");
        picture->setImageNamed(kDefaultUserPicture);
        auto name = dialogParts::label("inviteName", {20, 200, 320, 30});
        name->setAlignment(pf::ui::TextAlignment::center);
        auto offer = dialogParts::label("inviteLb", {20, 160, 320, 30});
        offer->setAlignment(pf::ui::TextAlignment::center);
        auto decline = dialogParts::button("hanUpBtn", {20, 40, 100, 36}, ButtonRole::secondary);
        auto audio = dialogParts::button("audioBtn", {130, 40, 100, 36}, ButtonRole::primary);
        auto video = dialogParts::button("videoBtn", {240, 40, 100, 36}, ButtonRole::primary);
        for (const auto& view : std::vector<std::shared_ptr<pf::ui::View>>{picture, name, offer, decline, audio, video})
            window->contentView()->addSubview(view);
        // Only an IndicationWindow gets its outlets wired; another owner still receives the
        // finished window. The outlets are weak, so once this function returns the views live
        // through the window's view tree and not through the controller.
        if (auto* controller = dynamic_cast<IndicationWindow*>(&owner)) {
            controller->m_headImg = picture;
            controller->m_inviteName = name;
            controller->m_inviteLb = offer;
            controller->m_hanUpBtn = decline;
            controller->m_audioBtn = audio;
            controller->m_videoBtn = video;
        }
        return std::vector<std::shared_ptr<pf::ui::Responder>>{window};
    });
}

void IndicationWindow::windowDidLoad() {
    CallSetupWindow::windowDidLoad();
    auto weak = pf::weakSelf(this);
    // The closure holds a weak pointer, so the registration doesn't keep the controller alive, and
    // a notification that comes after its end does nothing.
    m_languageObserver = pf::NotificationCenter::defaultCenter().addObserver(
        kChangeLanguageNotification, nullptr, [weak](const pf::Notification&) {
            if (auto self = weak.lock()) self->changeLanguage();
        });
    // The notification reports later changes only, so the first texts are written here.
    changeLanguage();
    if (auto picture = headImg()) {
        // The layer has to be requested first, since the next line uses layer() without a check.
        picture->setWantsLayer(true);
        picture->layer()->setCornerRadius(kPictureCornerRadius);
    }
    bindButtons();
}

// Runs from windowDidLoad(), when the outlets are wired. In each answer the first argument goes to
// the engine and the second into the stored joinConferenceWithVideo, so the pair must agree: 3
// with true, 0 with false.
void IndicationWindow::bindButtons() {
    auto weak = pf::weakSelf(this);
    pf::rx::onTap(videoBtn(), weak, m_disposeBag,
                  [](IndicationWindow& self) { self.answer(kAudioAndVideo, true); });
    pf::rx::onTap(audioBtn(), weak, m_disposeBag,
                  [](IndicationWindow& self) { self.answer(kAudioOnly, false); });
    pf::rx::onTap(hanUpBtn(), weak, m_disposeBag, &IndicationWindow::decline);
}

// Each outlet is checked, so a call without a loaded window changes nothing.
void IndicationWindow::changeLanguage() {
    if (auto offer = inviteLb()) offer->setStringValue(callTexts::text("answering"));
    if (auto button = hanUpBtn()) button->setTitle(callTexts::text("decline"));
    if (auto button = audioBtn()) button->setTitle(callTexts::text("answerAudio"));
    if (auto button = videoBtn()) button->setTitle(callTexts::text("answerVideo"));
}

void IndicationWindow::setCallInfo(std::shared_ptr<KPCallInfo> info) {
    if (!info) return;
    // Loading also runs windowDidLoad(), which writes "answering" into the offer line. It must
    // therefore happen before the invitation's own offer is written below, or that offer would be
    // overwritten.
    window(); // the outlets come with the window
    // Stored before anything is shown, because isPointToPoint() and conferenceNumber() read
    // m_callInfo; `info` itself is empty after the move.
    m_callInfo = std::move(info);
    if (auto name = inviteName()) name->setStringValue(m_callInfo->peer.value_or(""));
    // The + binds tighter than the ?:, so the number joins the meeting offer only: meeting 1234
    // shows the "meetingInvite" text followed by 1234, a point-to-point call just the "P2PInvite"
    // text.
    if (auto offer = inviteLb())
        offer->setStringValue(isPointToPoint() ? callTexts::text("P2PInvite") : callTexts::text("meetingInvite") + conferenceNumber());
    if (auto picture = headImg()) picture->setHidden(!isPointToPoint());
    // Only a stored false waits for the user; missing or any other value answers.
    if (Parameter::getParameterWithBool(Parameter::enableAutoAnswer)) autoAnswer();
}

void IndicationWindow::startMusic(bool start) {
    window();
    if (start)
        startRing();
    else
        stopRing();
}

// Takes the same path as answer() with video, except that it sets the video mode and the stored
// choice before joining, and leaves this window and its ring alone.
void IndicationWindow::autoAnswer() {
    // The window and its ring stay until the call's connection or end hides them.
    auto& sdk = kpsdk::shared();
    Parameter::saveParameterWithString(conferenceNumber(), Parameter::joinMeetingNumber);
    handUserPictures();
    orderOut(windowCenter::Window::homeWindow);
    showConnecting();
    (void)sdk.kp_setVideoActive(kAudioAndVideo);
    Parameter::saveParameterWithBool(true, Parameter::joinConferenceWithVideo);
    // A missing password is passed as an empty string.
    sdk.kp_joinConference(conferenceNumber(), sdk.kp_getDisplayName(),
                          m_callInfo ? m_callInfo->password.value_or("") : "", KPSvcCallType::conference);
}

// Stores the number, hands over the pictures, swaps the ring and the home window for the
// connecting window, then joins and sets the video mode.
void IndicationWindow::answer(std::int32_t videoMode, bool withVideo) {
    // Not read again, but it keeps the controller alive to the end of the method, even if one of
    // the calls below drops the last other reference.
    auto self = std::static_pointer_cast<IndicationWindow>(shared_from_this());
    auto& sdk = kpsdk::shared();
    Parameter::saveParameterWithString(conferenceNumber(), Parameter::joinMeetingNumber);
    handUserPictures();
    stopRing();
    orderOut(windowCenter::Window::homeWindow);
    showConnecting();
    sdk.kp_joinConference(conferenceNumber(), sdk.kp_getDisplayName(),
                          m_callInfo ? m_callInfo->password.value_or("") : "", KPSvcCallType::conference);
    (void)sdk.kp_setVideoActive(videoMode);
    Parameter::saveParameterWithBool(withVideo, Parameter::joinConferenceWithVideo);
    KPUtils::stopSound();
    // Hidden last, when the connecting window has already been asked to come forward.
    if (auto own = window()) own->orderOut();
}

// The engine is told first, then the sounds stop and the home window returns. A home window that
// can't be opened is only logged, and this window is hidden all the same.
void IndicationWindow::decline() {
    auto self = std::static_pointer_cast<IndicationWindow>(shared_from_this());
    kpsdk::shared().kp_declineIncommingCall(conferenceNumber());
    KPUtils::stopSound();
    stopRing();
    if (auto shown = windowCenter::shared().opHomeWin(true, false); !shown)
        DDlogWrapper::info("hanUpBtn: no home window: " + shown.error().message);
    if (auto own = window()) own->orderOut();
}

void IndicationWindow::handUserPictures() const {
    std::optional<std::string> userPicture;
    if (auto documents = pf::Paths::documents()) {
        const std::filesystem::path avatar = documents.value() / "header.jpg";
        // The error_code overload doesn't throw; a check that fails counts as no picture, and the
        // bundle's default is used.
        std::error_code ec;
        if (std::filesystem::exists(avatar, ec)) userPicture = avatar.string();
    }
    if (!userPicture) userPicture = KPUtils::bundleFile(kDefaultUserPicture);
    const std::optional<std::string> videoMute = KPUtils::bundleFile(kVideoMutePicture);
    // With both files missing, the log names only the video-off picture, since that one is tested
    // first.
    if (!videoMute || !userPicture) {
        // The engine needs both; without them it keeps its own pictures and the call goes on.
        DDlogWrapper::info(std::string(kNibName) + ": the bundle lacks \"" +
                           (videoMute ? kDefaultUserPicture : kVideoMutePicture) +
                           "\"; the engine keeps its own pictures");
        return;
    }
    (void)kpsdk::shared().kp_setUserImage(*videoMute, *userPicture);
}

// If the connecting window can't be had, the answer carries on without it.
void IndicationWindow::showConnecting() const {
    auto connecting = seam::controller<ConnectingWindowSeam>(windowCenter::Window::connectingWindow, kNibName);
    if (!connecting) return;
    // The window is reached by a cast from the seam to WindowController. Should the cast fail, the
    // ring below still starts.
    if (auto controller = std::dynamic_pointer_cast<pf::ui::WindowController>(connecting))
        if (auto shown = controller->window()) shown->makeKeyAndOrderFront();
    // The answer stored the call's number first: the line and the title read it back.
    connecting->startMusic(true, isPointToPoint() ? std::optional<std::string>(m_callInfo->peer.value_or(""))
                                                  : std::nullopt);
}

// Gives an empty string both without an invitation and for one that carries no number, so callers
// need no null check.
std::string IndicationWindow::conferenceNumber() const {
    return m_callInfo ? m_callInfo->conference_number.value_or("") : std::string();
}

// False without an invitation as well, which is why showConnecting() may read m_callInfo->peer
// unchecked once this returned true.
bool IndicationWindow::isPointToPoint() const {
    return m_callInfo && m_callInfo->svcCallType == KPSvcCallType::pointToPoint;
}
