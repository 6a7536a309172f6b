// InCallShare: the user's own share as the in-call view runs it (a display by its number or one
// application window, its start, its end and the frame around a shared window), the content
// events of the SDK (the own share started or ended, remote content shown or closed), and the
// in-call window's full screen, which keeps the share control window on the shared screen.
// The content events take effect on the main queue after work already queued. It draws into its
// own views and asks its delegate (the in-call view) for the tiles, the notice and the conference
// number. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/widgets/QNSTAnswerButton.h"
#include "platform/kpsdk/Forward.h"
#include "platform/ui/Forward.h"
#include "platform/ui/TextField.h"

// What the share asks of the other parts of the in-call view.
class InCallShareDelegate {
public:
    virtual ~InCallShareDelegate() = default;
    // The conference number, for the share control window.
    virtual std::string confId() const = 0;
    // The in-view notice of `key` for `seconds`.
    virtual void showNotice(std::string_view key, std::int64_t seconds) = 0;
    // The watermark shown and turned again after a change of full screen.
    virtual void showWatermarkAgain() = 0;
    // The content tile shown, named after the sender, or hidden.
    virtual void showContent(const std::string& senderName) = 0;
    virtual void hideContent() = 0;
    // The tiles placed again for the current sites; the nine tile views handed to the engine.
    virtual void relayoutTiles() = 0;
    virtual void handOverTiles() = 0;
    // The layout beside content, or the speaker layout, asked of the engine.
    virtual void requestContentLayout() = 0;
    virtual void requestSpeakerLayout() = 0;
};

class InCallShare : public std::enable_shared_from_this<InCallShare> {
public:
    // The views the share draws into or reads (the window owns them).
    struct Views {
        std::weak_ptr<pf::ui::View> root; // the in-call view's own view: its window is the in-call window
        std::weak_ptr<QNSTAnswerButton> shareBtn;
        std::weak_ptr<QNSTAnswerButton> fullScreenBtn;
        std::weak_ptr<QNSTAnswerButton> meetingBtn; // read: its title goes to the share control window
        std::weak_ptr<pf::ui::View> holdBg;         // read: the waiting participants' badge and count
        std::weak_ptr<pf::ui::TextField> numberTitle;
    };

    static std::shared_ptr<InCallShare> create();
    // The views to draw into and the delegate, once the scene has made the views.
    void connect(Views views, std::weak_ptr<InCallShareDelegate> delegate);

    // Orders out the share control window with its auto-hide timer stopped, then the frame around
    // a shared application window. A share control window never made is not made for this.
    // `caller` names the method in the log line of a registry failure.
    static void hideShareWindows(std::string_view caller);

    // The state between calls at set-up: not sharing, not in full screen, the share button as
    // "Share".
    void setUp();

    // ---- The own share ----
    void shareScreen(std::int32_t displayNumber);
    void shareApplication(std::shared_ptr<KPContentSourceInfo> source);
    // The share is stopped from the share control window: the in-call window comes back.
    void localContentClose();
    // The share stops because the participant moves into another conference.
    void stopForTransfer();
    // Received content is no longer shown: its tile hidden and the tiles placed without it.
    void hideReceivedContent();
    // The share button offers to share again.
    void resetShareButton();

    // ---- The SDK's events ----
    void onContent(std::shared_ptr<KPContentInfo> info);
    void onContentSourceStatusChange(std::shared_ptr<KPContentSourceStatus> status);

    // ---- Full screen ----
    void windowEnterFullScreen();
    void windowExitFullScreen();
    void windowDidEnterFullScreen();
    void windowDidExitFullScreen();
    // The in-call window leaves full screen when it is in it (the call's tear-down).
    void leaveFullScreen();

    // ---- State ----
    // The kind of the own share: true for a whole screen, false for an application window.
    bool isShareContent() const { return m_isShareContent; }
    void setIsShareContent(bool screen) { m_isShareContent = screen; }
    bool isFullScreen() const { return m_isFullScreen; }

private:
    InCallShare() = default;
    std::shared_ptr<InCallShareDelegate> delegate() const { return m_delegate.lock(); }
    std::shared_ptr<pf::ui::Window> inCallWindow() const;
    void applyContent(const KPContentInfo& info);
    void ownShareStarted();
    void remoteContentArrived(const KPContentInfo& info);
    void contentClosed();
    void placeShareControl(const pf::ui::Screen& screen);
    void setShareButton(bool sharing);
    void showNoSharePermission();
    void frontInCallWindow();
    void setFullScreenLook(const char* normal, const char* hover);

    Views m_views;
    std::weak_ptr<InCallShareDelegate> m_delegate; // the in-call view, which owns this part
    bool m_isShareContent = false;
    bool m_isFullScreen = false;
};
