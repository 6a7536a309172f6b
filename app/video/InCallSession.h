// InCallSession: the in-call view's part in a call's life: the call start (setTimer), the
// audio-only and video modes, the microphone and camera state on the buttons, the titles of the
// controls in the UI language, the small-video window's minimising, and the tear-down of a call
// that ended or of a forced re-login, after which the user goes back to the home or the login
// window. The small-video window is reached through its seam, the chat through the chat seam.
// Owned by the in-call view, which outlives it. Main thread only.
#pragma once

#include <memory>

#include "platform/foundation/NotificationCenter.h"
#include "platform/kpsdk/Forward.h"

class VideoHomeViewController;

class InCallSession {
public:
    explicit InCallSession(VideoHomeViewController& view);

    // The state between calls at set-up: the small video not minimised.
    void setUp();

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
    // The user brought it back.
    void restoreLocal() { m_isHideLocal = false; }

    // ---- The end of a call ----
    // Tears the meeting down on the main queue, after work already queued.
    void onCallEnd(std::shared_ptr<KPCallInfo> info);
    // Leaves the meeting and tears it down now; the user goes to the login window, signed out.
    void needReLogin();

    // ---- State ----
    bool isHideLocal() const { return m_isHideLocal; }
    // Written at set-up and at every tear-down; nothing reads them.
    bool isshowLocal() const { return m_isshowLocal; }
    bool isMuteforEnd() const { return m_isMuteforEnd; }

private:
    enum class TearDown { callEnd, reLogin };
    void tearDownCall(TearDown reason);
    void resetInCallControls();
    void titleCommonControls();
    // The camera and microphone buttons as the engine reports; whether the microphone is muted.
    bool showDeviceButtons();

    VideoHomeViewController& m_view;
    bool m_isHideLocal = false;
    bool m_isshowLocal = false;
    bool m_isMuteforEnd = false;
    std::unique_ptr<pf::ObserverToken> m_languageObserver; // "changeLanguage"
};
