// HomeWindowSeam: the home view (the content view controller of the home window,
// windowCenter::Window::homeWindow) as the web-link handling and the sign-in reaction call it:
// signing the user out, which shows the login window. The home view implements it; callers find
// it with seam::content. Main thread only.
#pragma once

class HomeWindowSeam {
public:
    static constexpr const char* kSeamName = "home view";
    virtual ~HomeWindowSeam() = default;

    virtual void logOut() = 0;
};
