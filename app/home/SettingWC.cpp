// SettingWC: the settings window and its content.
#include "app/home/SettingWC.h"

#include "app/core/Notifications.h"
#include "app/home/HomeTexts.h"
#include "app/home/NetWorkVC.h"
#include "app/home/RoutineVC.h"
#include "app/home/SettingVC.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"

namespace {

// Registers the scenes of the settings window and of two pages, builds the window around a
// SettingVC and keeps its title in the chosen language. Registration has to come before the
// content's view is loaded, because SettingVC looks its pages up at that moment and does not look
// again. The title is read from the texts when the window loads and again at each language
// notification.
std::string windowTitle() {
    return homeTexts::text("settingWindowTitle");
}

} // namespace

std::shared_ptr<SettingWC> SettingWC::create() {
    return std::shared_ptr<SettingWC>(new SettingWC());
}

void SettingWC::registerScenes() {
    // Factories are registered rather than objects, so no controller is built until a scene is
    // instantiated.
    pf::ui::Storyboard::registerController(kStoryboard, kIdentifier, [] { return create(); });
    pf::ui::Storyboard::registerController(kStoryboard, RoutineVC::kIdentifier,
                                           [] { return RoutineVC::create(); });
    pf::ui::Storyboard::registerController(kStoryboard, NetWorkVC::kIdentifier,
                                           [] { return NetWorkVC::create(); });
}

std::shared_ptr<pf::ui::Window> SettingWC::makeWindow() {
    auto content = SettingVC::create();
    // Asking for the view loads it, which builds the menu and hosts the pages here; its 760 by 520
    // frame then sizes the window.
    const pf::ui::Rect frame = content->view()->frame();
    auto window =
        pf::ui::Window::create({0, 0, frame.width(), frame.height()},
                               pf::ui::styleTitled | pf::ui::styleClosable | pf::ui::styleMiniaturizable);
    window->setIdentifier("settingWindow");
    window->setContentViewController(content);
    return window;
}

void SettingWC::windowDidLoad() {
    WindowController::windowDidLoad();
    if (auto shown = window()) shown->setTitle(windowTitle());
    m_languageObserver = pf::NotificationCenter::defaultCenter().addObserver(
        kChangeLanguageNotification, nullptr, [weak = pf::weakSelf(this)](const pf::Notification&) {
            // The weak reference turns a notification into a no-op once the controller is gone.
            auto self = weak.lock();
            if (!self) return;
            if (auto shown = self->window()) shown->setTitle(windowTitle());
        });
}
