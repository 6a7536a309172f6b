// ShareContentWindow: the transparent control window laid over the display the user shares. It
// carries the auto-hiding bar ShareContentTopBar along its top edge and the two device pickers
// below it, and turns the bar's buttons into engine calls: computer sound, microphone, camera,
// pause and resume, a snapshot into Downloads, the conference-control page, and stopping the
// share after a confirmation. While a whole screen is shared its content view draws a blue frame
// around the display. It follows the participant count, the waiting participants, the pickers'
// hide notice and the microphone notice. windowCenter makes it once from the nib
// "ShareContentWindow"; the in-call view drives it through ShareContentWindowSeam. Main thread
// only.
#pragma once

#include <memory>
#include <string>

#include "app/call/CameraDevicesView.h"
#include "app/call/DevicesView.h"
#include "app/call/ShareContentTopBar.h"
#include "app/call/ShareWindowsSeam.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/rx/DisposeBag.h"
#include "platform/ui/Color.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/WindowController.h"

class ShareContentWindow : public pf::ui::WindowController, public ShareContentWindowSeam {
public:
    static constexpr const char* kNibName = "ShareContentWindow";
    static constexpr int kWindowLevel = 24;              // the main menu's level
    static constexpr unsigned kCollectionBehavior = 257; // all Spaces, full-screen auxiliary
    static constexpr unsigned kStyleMask = 128;          // a non-activating panel, no title bar
    static constexpr double kFrameWidth = 3.0;
    static constexpr double kPickerCornerRadius = 4.0;
    static constexpr double kPickerOffset = 104; // from the device button's position
    // Almost clear: the window then takes a click anywhere, which closes an open picker.
    static constexpr double kOpenPickerAlpha = 0.01;
    // Two snapshots never share a name; past this many in one second something is wrong.
    static constexpr int kMaxSameSecondSnapshots = 1000;
    // The two fixed titles of the share-sound button.
    static constexpr const char* kStopSoundTitle = "停止声音";
    static constexpr const char* kShareSoundTitle = "共享声音";

    static pf::ui::Color frameColour() { return pf::ui::Color::rgb(67.0 / 255, 129.0 / 255, 1.0); }

    static std::shared_ptr<ShareContentWindow> create();
    // Registers the nib: a non-activating panel whose content holds the bar "topBar" and the
    // pickers "audioDeviceView" and "videoDeviceView".
    static void registerNib();

    // ShareContentWindowSeam.
    void setConfID(const std::string& confID, bool isShareContent, const std::string& meetingTitle,
                   const std::string& holdCount) override;
    void stopTimer() override;
    void stopContentAlert() override;
    // Re-reads every title and image of the bar and the pickers from the language and the
    // engine; the pause button shows the share's pause state.
    void changeLanguage() override;

    // A click that no control took (the window, the bar's background): pickers closed, bar out.
    void mouseDown(const pf::ui::Event& event) override;

    // Outlets; null before the window is loaded.
    std::shared_ptr<ShareContentTopBar> topBar() const { return m_topBar.lock(); }
    std::shared_ptr<DevicesView> audioDeviceView() const { return m_audioDeviceView.lock(); }
    std::shared_ptr<CameraDevicesView> videoDeviceView() const { return m_videoDeviceView.lock(); }
    std::shared_ptr<pf::ui::LayoutConstraint> audioDeviceConstraint() const {
        return m_audioDeviceConstraint;
    }
    std::shared_ptr<pf::ui::LayoutConstraint> audioHeightConstraint() const {
        return m_audioHeightConstraint;
    }
    std::shared_ptr<pf::ui::LayoutConstraint> audioWidthConstraint() const { return m_audioWidthConstraint; }
    std::shared_ptr<pf::ui::LayoutConstraint> videoDeviceConstraint() const {
        return m_videoDeviceConstraint;
    }
    std::shared_ptr<pf::ui::LayoutConstraint> videoHeightConstraint() const {
        return m_videoHeightConstraint;
    }
    std::shared_ptr<pf::ui::LayoutConstraint> videoWidthConstraint() const { return m_videoWidthConstraint; }

    bool isShareContent() const { return m_isShareContent; }
    const std::string& confID() const { return m_confID; }
    // The share is paused by this window (the pause button shows "share.resume").
    bool isPaused() const { return m_isPaused; }

    // The frame, level, behaviour and style; the pickers hidden; the texts; the subscriptions.
    void windowDidLoad() override;

protected:
    ShareContentWindow() : WindowController(kNibName) {}

private:
    enum class Picker { audio, video };

    void subscribeToEngine();
    void bindButtons();
    void showMicState();
    void showPauseState();
    void toggleContentAudio();
    void toggleMic();
    void toggleCamera();
    void openConferenceControl();
    void togglePause();
    void stopPressed();
    void togglePicker(Picker which);
    void hidePickers();
    void setPickerBackground();
    void saveSnapshot();
    void saveApplicationSnapshot();
    void confirmedStop();

    std::weak_ptr<ShareContentTopBar> m_topBar; // the nib's content owns the views
    std::weak_ptr<DevicesView> m_audioDeviceView;
    std::weak_ptr<CameraDevicesView> m_videoDeviceView;
    std::shared_ptr<pf::ui::LayoutConstraint> m_audioDeviceConstraint = pf::ui::LayoutConstraint::create(0);
    std::shared_ptr<pf::ui::LayoutConstraint> m_audioHeightConstraint = pf::ui::LayoutConstraint::create(0);
    std::shared_ptr<pf::ui::LayoutConstraint> m_audioWidthConstraint = pf::ui::LayoutConstraint::create(0);
    std::shared_ptr<pf::ui::LayoutConstraint> m_videoDeviceConstraint = pf::ui::LayoutConstraint::create(0);
    std::shared_ptr<pf::ui::LayoutConstraint> m_videoHeightConstraint = pf::ui::LayoutConstraint::create(0);
    std::shared_ptr<pf::ui::LayoutConstraint> m_videoWidthConstraint = pf::ui::LayoutConstraint::create(0);
    bool m_isShareContent = false;
    std::string m_confID;
    bool m_isPaused = false;
    std::unique_ptr<pf::ObserverToken> m_languageObserver;
    pf::rx::DisposeBag m_disposeBag;
};
