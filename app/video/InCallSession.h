// InCallSession: the in-call view's part in a call's life: the call start (setTimer), the
// audio-only and video modes, the microphone and camera state on the buttons, the titles of the
// controls in the UI language, and the small-video window minimised and brought back. The
// small-video window is reached through its seam, the chat through the chat seam, the other
// parts through the delegate. The call's tear-down is the in-call view's, which calls this part
// in its turn. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "app/bridge/ChatServicesSeam.h"
#include "app/call/CameraDevicesView.h"
#include "app/call/DevicesView.h"
#include "app/widgets/ChangeNameView.h"
#include "app/widgets/QNSTAnswerButton.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"

// What the session asks of the other parts of the in-call view.
class InCallSessionDelegate {
public:
    virtual ~InCallSessionDelegate() = default;
    virtual bool isOnHold() const = 0;
    // The tool bar's buttons as the settings decide at a call's start, or as the call's mode and
    // the joined chat decide once the mode is set.
    virtual void showCallStartButtons() = 0;
    virtual void showToolbarButtons() = 0;
    // The page buttons hidden (audio only).
    virtual void hidePaging() = 0;
    // The bars hide ten seconds from now, besides a hide pending.
    virtual void hideToolBarsLater() = 0;
    // The first layout of a call asked of the engine.
    virtual void requestSpeakerLayout() = 0;
    // What hears the meeting's chat messages from the call's start.
    virtual std::shared_ptr<ChatMessageListener> chatListener() = 0;
};

class InCallSession : public std::enable_shared_from_this<InCallSession> {
public:
    // The views the session draws into (the window owns them).
    struct Views {
        std::weak_ptr<pf::ui::View> audioViewBg; // shown: audio only
        std::weak_ptr<pf::ui::TextField> exitAudioTitle;
        std::weak_ptr<pf::ui::View> speakerView;
        std::weak_ptr<pf::ui::View> menuViewBg;
        std::weak_ptr<pf::ui::ImageView> encryptedImg; // the lock of an encrypted call
        std::weak_ptr<pf::ui::TextField> timerLb;      // the call's duration
        std::weak_ptr<pf::ui::View> recordView;        // the recording badge, whose dot blinks
        std::weak_ptr<pf::ui::ImageView> recordImg;
        std::weak_ptr<pf::ui::TextField> recordLb, liveLb;
        std::weak_ptr<pf::ui::Button> showLocalBtn;         // brings the minimised small video back
        std::weak_ptr<QNSTAnswerButton> muteBtn, cameraBtn; // the device state, and titles:
        std::weak_ptr<QNSTAnswerButton> switchAudioBtn, changeNameBtn, voteBtn, callendBtn, meetingBtn,
            chatBtn;
        std::weak_ptr<QNSTAnswerButton> videoLayoutBtn, inviteBtn, shareBtn, moreBtn;
        std::weak_ptr<pf::ui::Button> cancelVideo, handBtn, groupBtn;
        std::weak_ptr<ChangeNameView> changeNameViewBg;
        std::weak_ptr<DevicesView> micDevicesView;
        std::weak_ptr<CameraDevicesView> cameraDevicesView;
    };

    static std::shared_ptr<InCallSession> create();
    // The views to draw into and the delegate, once the scene has made the views.
    void connect(Views views, std::weak_ptr<InCallSessionDelegate> delegate);

    // The state between calls at set-up: the small video not minimised.
    void setUp() { m_isHideLocal = false; }

    // ---- Call start and modes ----
    void setTimer();
    void enterAudioMode();
    void enterVideoMode();
    // The microphone and camera buttons, and the small video's mute mark, as the engine reports.
    void getUserSet();

    // ---- Titles ----
    // The controls' titles while loading, and the language-change observer.
    void languageLocalization();
    void changeLanguage(const pf::Notification& notification);

    // ---- The small-video window ----
    // The user minimised it: the button that brings it back shows.
    void hiddenLocal();
    // The user brought it back: the button goes and the window comes to the front (a missing
    // window is logged).
    void showLocal();
    // At a call's end: the button shows and nothing is minimised, so that video mode, which
    // comes next, brings the small video back.
    void forgetMinimised();

    // ---- State ----
    bool isHideLocal() const { return m_isHideLocal; }

private:
    InCallSession() = default;
    std::shared_ptr<InCallSessionDelegate> delegate() const { return m_delegate.lock(); }
    void titleCommonControls();
    // The camera and microphone buttons as the engine reports; whether the microphone is muted.
    bool showDeviceButtons();

    Views m_views;
    std::weak_ptr<InCallSessionDelegate> m_delegate; // the in-call view, which owns this part
    bool m_isHideLocal = false;
    std::unique_ptr<pf::ObserverToken> m_languageObserver; // "changeLanguage"
};
