// ChangePasswordSeam: the change-password window (the controller of
// windowCenter::Window::changePasswordWindow) as the password-expiry alert opens it: its texts in
// the current UI language and its three password fields emptied. Callers bring its window
// forward themselves. The window implements it; callers find it with seam::controller. Main
// thread only.
#pragma once

class ChangePasswordSeam {
public:
    static constexpr const char* kSeamName = "change-password window";
    virtual ~ChangePasswordSeam() = default;

    virtual void changeLanguage() = 0;
    virtual void clearInfo() = 0;
};
