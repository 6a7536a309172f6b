// MeetingPasswordSeam: the meeting-password prompt (the controller of
// windowCenter::Window::needPasswordWindow) as the call end fills it when a meeting asks for a
// password: the meeting number and the display name its join button uses again. Callers bring
// its window forward themselves. The prompt implements it; callers find it with
// seam::controller. Main thread only.
#pragma once

#include <string>

class MeetingPasswordSeam {
public:
    static constexpr const char* kSeamName = "meeting-password prompt";
    virtual ~MeetingPasswordSeam() = default;

    // Stores the number and the name; nothing changes on screen.
    virtual void setConfInfo(const std::string& meetingNumber, const std::string& displayName) = 0;
};
