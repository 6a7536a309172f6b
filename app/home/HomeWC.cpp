// HomeWC: the window and its content.
#include "app/home/HomeWC.h"

#include "app/home/HomeVC.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"

// Builds the home window around a HomeVC. registerScene hands create to the storyboard, makeWindow
// sizes the window to the view and installs its controller, and windowDidLoad adjusts the finished
// window.
std::shared_ptr<HomeWC> HomeWC::create() {
    return std::shared_ptr<HomeWC>(new HomeWC());
}

void HomeWC::registerScene() {
    pf::ui::Storyboard::registerController(kStoryboard, kIdentifier, [] { return create(); });
}

std::shared_ptr<pf::ui::Window> HomeWC::makeWindow() {
    auto content = HomeVC::create();
    // Asking for view() loads it, so loadView has run and the frame is 960 by 640 here.
    const pf::ui::Rect frame = content->view()->frame();
    auto window = pf::ui::Window::create({0, 0, frame.width(), frame.height()},
                                         pf::ui::styleTitled | pf::ui::styleClosable | pf::ui::styleMiniaturizable);
    window->setIdentifier("homeWindow");
    window->setContentViewController(content);
    return window;
}

void HomeWC::windowDidLoad() {
    WindowController::windowDidLoad();
    if (auto shown = window()) shown->setMovableByWindowBackground(true);
}
