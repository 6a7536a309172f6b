// The about window: the display name and "Version <CFBundleVersion>" of the main bundle.
#include "app/core/AboutWindowController.h"

#include "app/core/InfoDictionary.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

// Builds the about window in code and offers it as a storyboard scene, so that callers find it by
// storyboard name and identifier.
std::shared_ptr<AboutWindowController> AboutWindowController::create() {
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<AboutWindowController>(new AboutWindowController());
}

void AboutWindowController::registerScene() {
    // Whoever registered this identifier first stays, so calling this again changes nothing.
    if (pf::ui::Storyboard::named(kStoryboard).hasController(kIdentifier)) return;
    pf::ui::Storyboard::registerController(kStoryboard, kIdentifier, [] { return create(); });
}

std::shared_ptr<pf::ui::Window> AboutWindowController::makeWindow() {
    auto window = pf::ui::Window::create({0, 0, 320, 160});
    window->setIdentifier(kIdentifier);
    const std::string displayName = InfoDictionary::text("CFBundleDisplayName");
    window->setTitle(displayName);
    // Both labels start at x 20 and are 280 wide, which leaves 20 free on each side of the 320
    // wide window.
    auto name = pf::ui::TextField::label(displayName, {20, 90, 280, 24});
    name->setIdentifier("appName");
    auto version = pf::ui::TextField::label("Version " + InfoDictionary::bundleVersion(), {20, 60, 280, 20});
    version->setIdentifier("version");
    window->contentView()->addSubview(name);
    window->contentView()->addSubview(version);
    return window;
}
