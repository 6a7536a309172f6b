// InCallShare: the user's own share as the in-call view runs it (a display by its number or one
// application window, its start, its end and the frame around a shared window), the content
// events of the SDK (the own share started or ended, remote content shown or closed), and the
// in-call window's full screen, which keeps the share control window on the shared screen.
// The content events take effect on the main queue after work already queued. Owned by the
// in-call view, which outlives it. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/kpsdk/Forward.h"
#include "platform/ui/Forward.h"

class VideoHomeViewController;

class InCallShare {
public:
    explicit InCallShare(VideoHomeViewController& view);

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
    void applyContent(const KPContentInfo& info);
    void ownShareStarted();
    void remoteContentArrived(const KPContentInfo& info);
    void contentClosed();
    void placeShareControl(const pf::ui::Screen& screen);
    void setShareButton(bool sharing);
    void showNoSharePermission();
    void frontInCallWindow();
    void setFullScreenLook(const char* normal, const char* hover);

    VideoHomeViewController& m_view;
    bool m_isShareContent = false;
    bool m_isFullScreen = false;
};
