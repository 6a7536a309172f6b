// ShareContentWindow: the bar's buttons (computer sound, microphone, camera, the pickers, the
// conference-control page, snapshot, pause and resume, stop).
#include "app/call/ShareContentWindow.h"

#include <filesystem>
#include <functional>

#include "app/bridge/SmallVideoWindowSeam.h"
#include "app/bridge/kpsdk.h"
#include "app/call/WebWindow.h"
#include "app/core/DDlogWrapper.h"
#include "app/core/FreeFileName.h"
#include "app/core/InCallViewSeam.h"
#include "app/core/KPUtils.h"
#include "app/core/Parameter.h"
#include "app/core/Seam.h"
#include "app/core/StringExtensions.h"
#include "app/core/windowCenter.h"
#include "app/widgets/ProgressHUD.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/rx/ControlBindings.h"
#include "platform/ui/Image.h"
#include "platform/ui/Window.h"
#include "platform/web/Workspace.h"

namespace {

using Window = windowCenter::Window;

// Binds the top bar's buttons to member functions and carries out each press, mostly by calling
// the engine through kpsdk::shared() and then refreshing what the bar shows. The microphone and
// camera pickers share one path, togglePicker, which keeps at most one of them open and the bar's
// two flags in step with the views. A snapshot goes one of two ways depending on m_isShareContent,
// and either way reports failure through showSaveFailed. The bar, the pickers and the other
// windows are looked up anew at each press and may be absent, so every use is checked first.
void showSaveFailed() {
    ProgressHUD::show(localized("alert.savefailed"), "", ProgressHUDMode::info, ProgressHUDStyle::dark,
                      ProgressHUDMaskType::clear, ProgressHUDPosition::center, true);
}

// A picker's place below its button: the x of the bar plus the button's x, less the offset.
void placePicker(pf::ui::View& picker, double x, double width, double height, const pf::ui::Window& window) {
    // This is the level where the picker's upper edge lies; its own height is taken off once more
    // for y. In a window 800 high, with 100 for the bar less its name tab, a picker 150 high gets
    // y 550 and reaches up to 700.
    const double top =
        window.frame().height() - (ShareContentTopBar::kHeight - ShareContentTopBar::kNameTabHeight);
    picker.setFrame({x, top - height, width, height});
}

} // namespace

// The handlers get only a weak reference, so the subscriptions kept in the window's own
// m_disposeBag do not keep the window alive. The bar must exist by now: without it nothing is
// bound.
void ShareContentWindow::bindButtons() {
    auto bar = topBar();
    if (!bar) return;
    auto weak = pf::weakSelf(this);
    auto& bag = m_disposeBag;
    pf::rx::onTap(bar->shareAudioBtn(), weak, bag, &ShareContentWindow::toggleContentAudio);
    pf::rx::onTap(bar->micBtn(), weak, bag, &ShareContentWindow::toggleMic);
    pf::rx::onTap(bar->micDevicesBtn(), weak, bag,
                  [](ShareContentWindow& self) { self.togglePicker(Picker::audio); });
    pf::rx::onTap(bar->cameraBtn(), weak, bag, &ShareContentWindow::toggleCamera);
    pf::rx::onTap(bar->cameraDevicesBtn(), weak, bag,
                  [](ShareContentWindow& self) { self.togglePicker(Picker::video); });
    pf::rx::onTap(bar->meetingBtn(), weak, bag, &ShareContentWindow::openConferenceControl);
    pf::rx::onTap(bar->saveBtn(), weak, bag, &ShareContentWindow::saveSnapshot);
    pf::rx::onTap(bar->pauseBtn(), weak, bag, &ShareContentWindow::togglePause);
    pf::rx::onTap(bar->stopBtn(), weak, bag, &ShareContentWindow::stopPressed);
}

void ShareContentWindow::toggleContentAudio() {
    // A missing or non-Boolean setting reads as on, so the first press turns the sound off.
    const bool share = !Parameter::getParameterWithBool(Parameter::enableContentAudio);
    // Engine, setting and button all get the same value. The next press inverts the saved setting,
    // not an engine state, so the saving is what makes presses alternate.
    kpsdk::shared().kp_enableContentAudio(share);
    Parameter::saveParameterWithBool(share, Parameter::enableContentAudio);
    if (auto bar = topBar())
        if (auto button = bar->shareAudioBtn()) {
            // The title names what the next press does: while the sound is shared it offers to
            // stop it.
            button->setTitle(share ? kStopSoundTitle : kShareSoundTitle);
            button->setImage(pf::ui::Image::named(share ? "share_audio_s" : "share_audio_n"));
        }
}

void ShareContentWindow::toggleMic() {
    auto& sdk = kpsdk::shared();
    (void)sdk.kp_enableMic(!sdk.kp_micEnabled());
    // The result of the engine call is dropped on purpose; from here on the state is read back
    // from the engine, so a refused switch does not show as done.
    showMicState();
    // Muted from the remote side counts as off even with the microphone enabled: kp_remoteMuted()
    // true and kp_micEnabled() true still give off = true.
    const bool off = sdk.kp_remoteMuted() || !sdk.kp_micEnabled();
    if (auto small = seam::controller<SmallVideoWindowSeam>(Window::localWC, "micBtn")) small->localMute(off);
    changeLanguage();
}

void ShareContentWindow::toggleCamera() {
    auto& sdk = kpsdk::shared();
    (void)sdk.kp_enableCamera(!sdk.kp_cameraEnabled());
    // Runs after the engine call because it re-reads the camera state for the bar's texts and
    // pictures; the in-call view is told last.
    changeLanguage();
    if (auto view = seam::content<InCallViewSeam>(Window::videoHomeWindow, "cameraBtn")) view->getUserSet();
}

void ShareContentWindow::openConferenceControl() {
    auto found = windowCenter::shared().getAs<WebWindow>(Window::webConfControlWindow);
    // Two cases end here: a failed lookup, logged with its own message, and a lookup that succeeds
    // with a null pointer, logged as "no window". The error may be read only in the first.
    if (!found.ok() || !found.value()) {
        DDlogWrapper::info(std::string("meetingBtn: ") + (found.ok() ? "no window" : found.error().message));
        return;
    }
    if (auto page = found.value()->window()) page->makeKeyAndOrderFront();
    // The id is handed over before the load starts, so the page never begins loading with the id
    // of an earlier conference.
    found.value()->setConfID(m_confID);
    found.value()->loadWebPage(WebTypes::confControl);
}

void ShareContentWindow::togglePause() {
    // The window keeps the pause state itself: a refresh in between must not lose it.
    m_isPaused = !m_isPaused;
    // The flag is already flipped here, so the bar shows the new state before the engine is told.
    // From a running share, the first press sets true and pauses, the second sets false and
    // resumes.
    showPauseState();
    if (m_isPaused)
        kpsdk::shared().kp_pauseContent();
    else
        kpsdk::shared().kp_resumeContent();
}

// Clears the bar and the pickers out of the way and then asks; the press alone does not end the
// share, as that waits for the answer to stopContentAlert.
void ShareContentWindow::stopPressed() {
    auto bar = topBar();
    if (bar) bar->slide(ShareContentTopBar::kHiddenOffset);
    hidePickers();
    stopContentAlert();
}

// Each view is checked by itself, so a missing picker does not keep the other one open. The flags
// are cleared with the views because togglePicker sets them from the views' visibility.
void ShareContentWindow::hidePickers() {
    if (auto video = videoDeviceView()) video->setHidden(true);
    if (auto audio = audioDeviceView()) audio->setHidden(true);
    if (auto bar = topBar()) {
        bar->isShowAudiosView = false;
        bar->isShowCamerasView = false;
    }
}

void ShareContentWindow::togglePicker(Picker which) {
    auto own = window();
    auto bar = topBar();
    auto audio = audioDeviceView();
    auto video = videoDeviceView();
    // All four parts are needed further down, so this check comes before any change; otherwise a
    // picker could be left half switched.
    if (!own || !bar || !audio || !video) return;
    const bool isAudio = which == Picker::audio;
    // The pickers exclude each other.
    pf::ui::View& picker = isAudio ? static_cast<pf::ui::View&>(*audio) : static_cast<pf::ui::View&>(*video);
    pf::ui::View& other = isAudio ? static_cast<pf::ui::View&>(*video) : static_cast<pf::ui::View&>(*audio);
    other.setHidden(true);
    (isAudio ? bar->isShowCamerasView : bar->isShowAudiosView) = false;
    // Pressing the open picker's button closes it; pressing the other one swaps them. With the
    // camera picker open, a press for audio has just hidden it and cleared isShowCamerasView, and
    // now shows the audio picker, after which isShowAudiosView becomes true.
    picker.setHidden(!picker.isHidden());
    (isAudio ? bar->isShowAudiosView : bar->isShowCamerasView) = !picker.isHidden();
    // The reload comes before viewHeight and viewWidth are read, so the size used below belongs to
    // the current device list.
    if (isAudio)
        audio->reloadData(KPDeviceType::microphone);
    else
        video->reloadData(KPDeviceType::camera);
    // The picker lines up with the microphone or camera button itself, not with the devices button
    // that was pressed.
    auto button = isAudio ? bar->micBtn() : bar->cameraBtn();
    auto background = bar->viewBg();
    // The button's frame is relative to the bar's background, so both left edges are added. A
    // background at 200 and a button at 60 give 260, less kPickerOffset. A missing part counts as
    // 0.
    const double x =
        (background ? background->frame().minX() : 0) + (button ? button->frame().minX() : 0) - kPickerOffset;
    const int height = isAudio ? audio->viewHeight() : video->viewHeight();
    const int width = isAudio ? audio->viewWidth() : video->viewWidth();
    (isAudio ? m_audioDeviceConstraint : m_videoDeviceConstraint)->setConstant(x);
    (isAudio ? m_audioHeightConstraint : m_videoHeightConstraint)->setConstant(height);
    (isAudio ? m_audioWidthConstraint : m_videoWidthConstraint)->setConstant(width);
    // The constraints above carry x, height and width; the frame repeats them and adds the
    // vertical place, which none of the three constraints holds.
    placePicker(picker, x, width, height, *own);
    // Has to follow the change of visibility, since the colour is chosen from which pickers are
    // hidden at this moment.
    setPickerBackground();
    own->orderOut();
    own->makeKeyAndOrderFront();
}

void ShareContentWindow::setPickerBackground() {
    auto own = window();
    if (!own) return;
    auto audio = audioDeviceView();
    auto video = videoDeviceView();
    // A missing picker counts as hidden, so the window turns clear unless a picker really is
    // showing.
    const bool bothHidden = (!audio || audio->isHidden()) && (!video || video->isHidden());
    own->setBackgroundColor(bothHidden ? pf::ui::Color::clear() : pf::ui::Color::white(1, kOpenPickerAlpha));
}

void ShareContentWindow::saveSnapshot() {
    // A whole-screen share is saved by KPUtils; the share of a single application window goes
    // through the engine instead.
    if (m_isShareContent) {
        if (!KPUtils::saveShareContentImg()) showSaveFailed();
        return;
    }
    saveApplicationSnapshot();
}

void ShareContentWindow::saveApplicationSnapshot() {
    // Checked before the engine is asked, so a snapshot never lands outside a Downloads folder.
    auto downloads = pf::Paths::downloads();
    if (!downloads) {
        DDlogWrapper::info("saveBtn: " + downloads.error().message);
        showSaveFailed();
        return;
    }
    // The engine replaces an existing file, so the name is made free first.
    auto file =
        FreeFileName::pick(downloads.value() / (KPUtils::getCurrentTimes() + "-ApplicationCapture.png"),
                           kMaxSameSecondSnapshots);
    // Names are built from the current time, so captures with the same time text compete for one
    // name; kMaxSameSecondSnapshots limits the search, and a failed search ends here before the
    // engine writes anything.
    if (!file) {
        DDlogWrapper::info("saveBtn: " + file.error().message);
        showSaveFailed();
        return;
    }
    // The engine answers 0 for success. Any other value shows the alert and returns, so openFile
    // below is reached only for a capture reported as written.
    if (kpsdk::shared().kp_saveContentScreenShot(file.value().string()) != 0) {
        showSaveFailed();
        return;
    }
    pf::Workspace::shared().openFile(file.value());
}
