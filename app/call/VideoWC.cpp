// VideoWC: the window and its content from the storyboard.
#include "app/call/VideoWC.h"

#include "platform/ui/Storyboard.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace {

// Supplies the in-call window in code: registerScene ties the storyboard scene to create(), and
// makeWindow builds the frame and fills it from a second scene of the same storyboard.
const pf::ui::Rect kFrame{0, 0, 1280, 720};

} // namespace

std::shared_ptr<VideoWC> VideoWC::create() {
    // The constructor is protected, so std::make_shared could not reach it.
    return std::shared_ptr<VideoWC>(new VideoWC());
}

void VideoWC::registerScene() {
    pf::ui::Storyboard::registerController(kStoryboard, kIdentifier, [] { return create(); });
}

std::shared_ptr<pf::ui::Window> VideoWC::makeWindow() {
    auto window = pf::ui::Window::create(kFrame, pf::ui::styleTitled | pf::ui::styleClosable |
                                                     pf::ui::styleMiniaturizable | pf::ui::styleResizable);
    window->setIdentifier("videoHomeWindow");
    auto content =
        pf::ui::Storyboard::named(kStoryboard).instantiate<pf::ui::ViewController>(kContentIdentifier);
    // The fallback keeps a null content from being set as the window's controller.
    window->setContentViewController(content ? content : pf::ui::ViewController::create());
    return window;
}

void VideoWC::windowDidLoad() {
    WindowController::windowDidLoad();
    // window() can be null, so the setting is guarded.
    if (auto shown = window()) shown->setMovableByWindowBackground(true);
}
