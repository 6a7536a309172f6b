// JoinDialogSeam: the join dialog (the controller of windowCenter::Window::joinMeetingWindow)
// as the web-link handling and the sign-in reaction call it: the dialog's mode and the meeting
// number it offers, which the user then confirms. Callers bring its window forward themselves.
// The join dialog implements it; callers find it with seam::controller. Main thread only.
#pragma once

#include <string>

#include "app/core/StateHolders.h"

class JoinDialogSeam {
public:
    static constexpr const char* kSeamName = "join dialog";
    virtual ~JoinDialogSeam() = default;

    // `number` is the meeting number, with "*" and the password when the link carried one.
    virtual void setJoinMeetingMode(joinMeetingTypes type, const std::string& number) = 0;
};
