// ProfileWindowSeam: the profile window (the controller of windowCenter::Window::userInfoWindow)
// as the home view calls it when the avatar is clicked: fill it from the stored profile. The
// profile window implements it; the home view finds it with seam::controller. Main thread only.
#pragma once

class ProfileWindowSeam {
public:
    static constexpr const char* kSeamName = "profile window";
    virtual ~ProfileWindowSeam() = default;

    virtual void setUserInfo() = 0;
};
