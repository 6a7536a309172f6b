// DeviceChooserSeam: the settings view (the content view controller of
// windowCenter::Window::settingWindow) as the in-call device menu opens it on a page: true shows
// the audio page, false the camera page with its preview. Callers bring the settings window
// forward and centre it themselves. The settings view implements it; callers find it with
// seam::content. Main thread only.
#pragma once

class DeviceChooserSeam {
public:
    static constexpr const char* kSeamName = "settings view";
    virtual ~DeviceChooserSeam() = default;

    virtual void chooseButton(bool audio) = 0;
};
