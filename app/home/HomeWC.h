// HomeWC: the home window, the main window of a signed-in user. windowCenter makes it once
// (homeWindow) from the storyboard "Main", scene "HomeWC", and keeps it; it is shown and hidden,
// never destroyed. Its content view controller is the home view HomeVC. Main thread only.
#pragma once

#include <memory>

#include "platform/ui/WindowController.h"

class HomeWC : public pf::ui::WindowController {
public:
    static constexpr const char* kStoryboard = "Main";
    static constexpr const char* kIdentifier = "HomeWC";

    static std::shared_ptr<HomeWC> create();
    // Registers the scene "HomeWC" of the storyboard "Main".
    static void registerScene();

    // The window moves when dragged by its background.
    void windowDidLoad() override;

protected:
    HomeWC() = default;
    // The window "homeWindow" with the home view as its content.
    std::shared_ptr<pf::ui::Window> makeWindow() override;
};
