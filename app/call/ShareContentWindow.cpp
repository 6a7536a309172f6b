// ShareContentWindow: its nib, the set-up, the state refresh, the engine events, the start of a
// share and its end. The buttons' actions are in ShareContentWindowActions.cpp.
#include "app/call/ShareContentWindow.h"

#include <vector>

#include "app/bridge/RxKpsdkDelegateProxy.h"
#include "app/bridge/kpsdk.h"
#include "app/call/CallTexts.h"
#include "app/core/InCallViewSeam.h"
#include "app/core/StringExtensions.h"
#include "app/core/Notifications.h"
#include "app/core/Parameter.h"
#include "app/core/Seam.h"
#include "app/core/windowCenter.h"
#include "app/widgets/OutletHelpers.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Panel.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"

namespace {

// Used when there is no main screen to take the frame from.
const pf::ui::Rect kDefaultFrame{0, 0, 1440, 900};

using outlet::setHidden;

// Takes a plain pointer, and null is allowed, so callers can pass an outlet's get() without
// testing it first.
void setLook(pf::ui::Button* button, const std::string& title, const char* image) {
    if (!button) return;
    button->setTitle(title);
    button->setImage(pf::ui::Image::named(image));
}

} // namespace

std::shared_ptr<ShareContentWindow> ShareContentWindow::create() {
    return std::shared_ptr<ShareContentWindow>(new ShareContentWindow());
}

void ShareContentWindow::registerNib() {
    pf::ui::Nib::registerNib(kNibName, [](pf::ui::Responder& owner) {
        auto screen = pf::ui::Screen::mainScreen();
        const pf::ui::Rect frame = screen ? screen->frame() : kDefaultFrame;
        auto window = pf::ui::Panel::create(frame, pf::ui::styleNonactivatingPanel);
        window->setIdentifier(kNibName);
        window->setOpaque(false);
        window->setHasShadow(false);
        auto content = window->contentView();
        const double width = frame.width(), height = frame.height();
        // On a frame 900 high the bar's view lies at y 900 - 112 = 788. The mask keeps it as wide
        // as the window and lets the margin below it grow, which holds it to the top edge when the
        // window is resized.
        auto bar = ShareContentTopBar::create(
            {0, height - ShareContentTopBar::kHeight, width, ShareContentTopBar::kHeight});
        bar->setIdentifier("topBar");
        bar->setAutoresizingMask(pf::ui::autoresizeWidth | pf::ui::autoresizeMinYMargin);
        auto audio = DevicesView::create({0, 0, 205, 92});
        audio->setIdentifier("audioDeviceView");
        auto video = CameraDevicesView::create({0, 0, 205, 64});
        video->setIdentifier("videoDeviceView");
        // The controller keeps only weak pointers, so the views must be in the content before this
        // function returns. The pickers are added after the bar and so are drawn over it where
        // they overlap.
        content->addSubview(bar);
        content->addSubview(audio);
        content->addSubview(video);
        if (auto* controller = dynamic_cast<ShareContentWindow*>(&owner)) {
            controller->m_topBar = bar;
            controller->m_audioDeviceView = audio;
            controller->m_videoDeviceView = video;
        }
        return std::vector<std::shared_ptr<pf::ui::Responder>>{window};
    });
}

void ShareContentWindow::windowDidLoad() {
    WindowController::windowDidLoad();
    auto own = window();
    if (!own) return;
    auto& frame = own->contentView()->ensureLayer();
    own->setBackgroundColor(pf::ui::Color::clear());
    frame.setBorderWidth(kFrameWidth);
    frame.setBorderColor(frameColour());
    own->setLevel(kWindowLevel);
    own->setCollectionBehavior(kCollectionBehavior);
    own->setStyleMask(kStyleMask);
    // The shared pointers made here are gone after the list is built; the plain ones stay good
    // because the content view owns the pickers.
    for (pf::ui::View* picker : {static_cast<pf::ui::View*>(audioDeviceView().get()),
                                 static_cast<pf::ui::View*>(videoDeviceView().get())}) {
        if (!picker) continue;
        picker->ensureLayer().setCornerRadius(kPickerCornerRadius);
        picker->setHidden(true);
    }
    m_languageObserver = pf::NotificationCenter::defaultCenter().addObserver(
        kChangeLanguageNotification, nullptr, [weak = pf::weakSelf(this)](const pf::Notification&) {
            if (auto self = weak.lock()) self->changeLanguage();
        });
    // The texts come before the subscriptions: changeLanguage writes the meeting title without a
    // count and would wipe one that a stream had already delivered.
    changeLanguage();
    subscribeToEngine();
    bindButtons();
}

// Each handler holds the window weakly and does nothing once it is gone. The subscriptions are
// collected in m_disposeBag, a member, so they end with the window.
void ShareContentWindow::subscribeToEngine() {
    auto weak = pf::weakSelf(this);
    auto streams = kpsdk::shared().rx();
    streams.participant()
        .subscribe([weak](std::int32_t count) {
            auto self = weak.lock();
            if (!self) return;
            // A count of 5 puts "(5)" after the localized title and replaces the whole title,
            // including the one given to setConfID.
            if (auto bar = self->topBar())
                if (auto meeting = bar->meetingBtn())
                    meeting->setTitle(localized("video.meetingmanagement") + "(" + std::to_string(count) +
                                      ")");
        })
        .disposed(m_disposeBag);
    streams.participantHold()
        .subscribe([weak](std::int64_t waiting) {
            auto self = weak.lock();
            auto bar = self ? self->topBar() : nullptr;
            if (!bar) return;
            // Only the host admits waiting participants, so only the host is shown them.
            if (waiting != 0 && kpsdk::shared().kp_isConferenceHoster()) {
                // Brings the bar in with a fresh count of 3 so that the new number is seen. No
                // timer is started here: the bar hides again by itself only if startTimer has
                // already made one.
                bar->slide(ShareContentTopBar::kShownOffset);
                bar->countDown = ShareContentTopBar::kCountDownStart;
                bar->needCountDown = true;
                setHidden(bar->holdView(), false);
                if (auto number = bar->holdNumber()) number->setStringValue(std::to_string(waiting));
            } else {
                // Nobody waiting, or a user who is not the host: the badge goes, and the bar and
                // its countdown are left alone.
                setHidden(bar->holdView(), true);
            }
        })
        .disposed(m_disposeBag);
    // The value is not looked at; true and false both hide the two pickers.
    streams.hideDeviceView()
        .subscribe([weak](bool) {
            if (auto self = weak.lock()) {
                setHidden(self->videoDeviceView(), true);
                setHidden(self->audioDeviceView(), true);
            }
        })
        .disposed(m_disposeBag);
    // The event only says that something changed; showMicState reads the state itself from the
    // engine.
    streams.micMutedShow()
        .subscribe([weak](std::int32_t) {
            if (auto self = weak.lock()) self->showMicState();
        })
        .disposed(m_disposeBag);
}

void ShareContentWindow::showMicState() {
    auto bar = topBar();
    auto mic = bar ? bar->micBtn() : nullptr;
    if (!mic) return;
    auto& sdk = kpsdk::shared();
    // Muted by the host counts as off, whatever the microphone itself says.
    const bool off = sdk.kp_remoteMuted() || !sdk.kp_micEnabled();
    // The title names what a click would do and the image shows the present state: with the
    // microphone off, the title is "video.unmute" and the image "share_mic_s".
    setLook(mic.get(), localized(off ? "video.unmute" : "video.mute"), off ? "share_mic_s" : "share_mic_n");
    mic->setButtonState(off ? QNSTAnswerButtonState::selected : QNSTAnswerButtonState::normal);
}

// Draws m_isPaused as it stands, so callers change the flag first and then call this.
void ShareContentWindow::showPauseState() {
    if (auto bar = topBar())
        setLook(bar->pauseBtn().get(), callTexts::text(m_isPaused ? "share.resume" : "share.pause"),
                m_isPaused ? "share_resume" : "share_pause");
}

void ShareContentWindow::changeLanguage() {
    // The result is not used. The call is there to have the window loaded, because topBar() is
    // null before that.
    window();
    auto bar = topBar();
    if (!bar) return;
    auto& sdk = kpsdk::shared();
    const bool sound = Parameter::getParameterWithBool(Parameter::enableContentAudio);
    // These two titles are fixed texts and stay the same in every language. The "_s" image stands
    // for sound being on here, but for the microphone or the camera being off below.
    setLook(bar->shareAudioBtn().get(), sound ? kStopSoundTitle : kShareSoundTitle,
            sound ? "share_audio_s" : "share_audio_n");
    // The same rule as in showMicState; a change to one belongs in the other.
    const bool micOff = sdk.kp_remoteMuted() || !sdk.kp_micEnabled();
    setLook(bar->micBtn().get(), localized(micOff ? "video.unmute" : "video.mute"),
            micOff ? "share_mic_s" : "share_mic_n");
    const bool camera = sdk.kp_cameraEnabled();
    setLook(bar->cameraBtn().get(), localized(camera ? "video.stopvideo" : "video.openvideo"),
            camera ? "share_camera_n" : "share_camera_s");
    // Drops any count from the title until the next participant event or setConfID writes it
    // again.
    if (auto meeting = bar->meetingBtn()) meeting->setTitle(localized("video.meetingmanagement"));
    if (auto save = bar->saveBtn()) save->setTitle(callTexts::text("share.save"));
    if (auto stop = bar->stopBtn()) stop->setTitle(callTexts::text("share.stop"));
    // The engine stays paused across a refresh, so the button keeps offering to resume.
    showPauseState();
    auto audio = audioDeviceView();
    auto video = videoDeviceView();
    if (audio) {
        if (auto heading = audio->chooseMicLb()) heading->setStringValue(localized("video.selectmicrophone"));
        if (auto heading = audio->chooseSpeakerLb())
            heading->setStringValue(localized("video.selectspeaker"));
    }
    if (video)
        if (auto heading = video->chooseCameraLb()) heading->setStringValue(localized("video.selectcamera"));
    if (audio) audio->reloadData(KPDeviceType::microphone);
    if (video) video->reloadData(KPDeviceType::camera);
}

void ShareContentWindow::setConfID(const std::string& confID, bool isShareContent,
                                   const std::string& meetingTitle, const std::string& holdCount) {
    // Asked for before anything else so that the outlets used below are there.
    auto own = window();
    m_isShareContent = isShareContent;
    // The border keeps its width of 3; only its colour tells a whole-screen share, with its blue
    // frame, from the other kind.
    if (own)
        own->contentView()->ensureLayer().setBorderColor(isShareContent ? frameColour()
                                                                        : pf::ui::Color::clear());
    m_confID = confID;
    // Has to come before changeLanguage, which draws the pause button from this flag.
    m_isPaused = false; // a new share starts unpaused
    auto bar = topBar();
    if (bar)
        if (auto name = bar->shareName())
            name->setStringValue(kpsdk::shared().kp_getDisplayName() + callTexts::text("share.sharePeople"));
    // Must run before the meeting title is set below, since it writes the plain title over it.
    changeLanguage();
    if (!bar) return;
    if (auto meeting = bar->meetingBtn()) meeting->setTitle(meetingTitle);
    // The count comes as text, and only exactly "0" hides the badge.
    setHidden(bar->holdView(), holdCount == "0");
    if (auto number = bar->holdNumber()) number->setStringValue(holdCount);
    bar->slide(ShareContentTopBar::kHiddenOffset);
    // Each slide lays the bar out at once, so it ends up shown, whatever offset the last share
    // left.
    bar->slide(ShareContentTopBar::kShownOffset);
    // Sets the count to 3 with counting on; a timer left running from an earlier call is used
    // again.
    bar->startTimer();
}

void ShareContentWindow::stopTimer() {
    // Out first: the pointer then leaves the bar, whose exit would turn counting on again.
    if (auto own = window()) own->orderOut();
    // The timer must go too: once the count is at 0, each tick orders the window to the front and
    // would bring it back after the share has ended.
    if (auto bar = topBar()) bar->stopCountDown();
    m_isPaused = false; // the share is over
    showPauseState();
}

void ShareContentWindow::stopContentAlert() {
    auto own = window();
    if (!own) return;
    auto alert = pf::ui::Alert::create();
    // The order of the buttons matters: the first one added answers with kAlertFirstButtonReturn,
    // which the handler takes as consent. With the two swapped, Cancel would stop the share.
    alert->addButton(localized("alert.sure"));
    alert->addButton(localized("alert.cancel"));
    alert->setMessageText(localized("alert.prompt"));
    alert->setInformativeText(localized("alert.stopshare"));
    alert->setAlertStyle(pf::ui::AlertStyle::critical);
    // Cancel leaves the share running and the bar where it is.
    alert->beginSheetModal(own, [weak = pf::weakSelf(this)](int response) {
        // Any other answer ends here, so nothing has changed by then. The share is stopped only
        // from this handler, not when stopContentAlert returns.
        if (response != pf::ui::kAlertFirstButtonReturn) return;
        if (auto self = weak.lock()) self->confirmedStop();
    });
}

void ShareContentWindow::confirmedStop() {
    // Not used by name, but it keeps this object alive to the end of the function, even if
    // localContentClose leads to the last other owner letting go.
    auto self = shared_from_this();
    // When no in-call view is found this step is skipped, and the window and its timer are still
    // put away below.
    if (auto view = seam::content<InCallViewSeam>(windowCenter::Window::videoHomeWindow, "stopContentAlert"))
        view->localContentClose();
    if (auto own = window()) own->orderOut();
    // As in stopTimer, the window goes out before counting is turned off. Calling stopCountDown
    // again after the timer is gone does no harm.
    if (auto bar = topBar()) bar->stopCountDown();
    m_isPaused = false;
    showPauseState();
}

void ShareContentWindow::mouseDown(const pf::ui::Event& event) {
    WindowController::mouseDown(event);
    // Takes back the almost clear background used while a picker is open, which makes the window
    // catch clicks anywhere.
    if (auto own = window()) own->setBackgroundColor(pf::ui::Color::clear());
    hidePickers();
    // Hides the bar at once, without waiting for the countdown; the count and the timer are not
    // touched, and the pointer entering the tab brings the bar in again.
    if (auto bar = topBar()) bar->slide(ShareContentTopBar::kHiddenOffset);
}
