// ShareWindowsSeam: the share picker and the share control window as the in-call view drives
// them. Their window controllers (windowCenter::Window::shareContentManagerWindow and
// ::shareContentWindow) implement these; callers find them with seam::controller, and while a
// window is absent the call logs one line and does nothing. Main thread only.
#pragma once

#include <string>

// The share picker: what can be shared, reloaded before it is shown.
class ShareContentManagerSeam {
public:
    static constexpr const char* kSeamName = "share picker";
    virtual ~ShareContentManagerSeam() = default;
    // Reloads the screen thumbnails and the list of application windows.
    virtual void getscreenCaptures() = 0;
};

// The share control window shown while the user's own share runs.
class ShareContentWindowSeam {
public:
    static constexpr const char* kSeamName = "share control window";
    virtual ~ShareContentWindowSeam() = default;
    // Re-reads its texts and pictures, among them the microphone and camera states.
    virtual void changeLanguage() = 0;
    // Asks whether to stop sharing; on confirmation the in-call view's localContentClose runs.
    virtual void stopContentAlert() = 0;
    // Stops the control bar's auto-hide timer and hides the control window.
    virtual void stopTimer() = 0;
    // Prepares the window for a share that has just started: the conference id, whether a
    // whole screen (not one application window) is shared, the meeting button's title and the
    // count of participants waiting on hold as text ("0": nobody).
    virtual void setConfID(const std::string& confId, bool isShareContent, const std::string& meetingTitle,
                           const std::string& holdCount) = 0;
};
