// The about window's scene of the "Main" storyboard (identifier "AboutWindow"): the
// application's display name and version. The application delegate styles and keeps it.
// Main thread only.
#pragma once

#include <memory>

#include "platform/ui/WindowController.h"

class AboutWindowController : public pf::ui::WindowController {
public:
    static constexpr const char* kStoryboard = "Main";
    static constexpr const char* kIdentifier = "AboutWindow";

    static std::shared_ptr<AboutWindowController> create();
    // Registers the scene with the storyboard registry unless another is registered.
    static void registerScene();

protected:
    std::shared_ptr<pf::ui::Window> makeWindow() override;

private:
    AboutWindowController() = default;
};
