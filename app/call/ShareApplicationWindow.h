// ShareApplicationWindow: the transparent window whose only visible content is a 3-point blue
// frame, laid by the in-call view around an application window the user shares. The nib
// "ShareApplicationWindow" makes a borderless floating window that lets the pointer through,
// so the shared window underneath stays usable. windowCenter makes it once. Main thread only.
#pragma once

#include <memory>

#include "platform/ui/Color.h"
#include "platform/ui/WindowController.h"

class ShareApplicationWindow : public pf::ui::WindowController {
public:
    static constexpr const char* kNibName = "ShareApplicationWindow";
    static constexpr double kFrameWidth = 3.0;
    // The share frame's blue (67, 129, 255).
    static pf::ui::Color frameColour() { return pf::ui::Color::rgb(67.0 / 255, 129.0 / 255, 1.0); }

    static std::shared_ptr<ShareApplicationWindow> create();
    static void registerNib();

    // Clear background; the content view's layer draws the frame.
    void windowDidLoad() override;

protected:
    ShareApplicationWindow() : WindowController(kNibName) {}
};
