// windowCenter: lazily made, never released window controllers behind registered factories.
#include "app/core/windowCenter.h"

#include <cerrno>
#include <iterator>
#include <string_view>

#include "app/core/KPUtils.h"
#include "platform/foundation/ResetHooks.h"
#include "platform/ui/Window.h"

// Keeps one table of factories and one of finished controllers, both keyed by window. Areas
// register factories first; get then answers from the controllers, or runs the factory and stores
// what it made. The calls that show a window go through order, which uses get, so showing may also
// create. The home and update windows add a step afterwards: one hands its controller to the
// main-window handler, the other receives the version reply.
windowCenter& windowCenter::shared() {
    static windowCenter* center = new windowCenter(); // lives as long as the process
    static const pf::ResetHook hook(pf::ResetStage::registries, "windowCenter",
                                    [] { center->resetForTesting(); });
    return *center;
}

namespace {

// Each window's name, at the index of its enumerator.
#define WINDOW_CENTER_NAME(name) #name,
constexpr const char* kWindowNames[] = {WINDOW_CENTER_WINDOWS(WINDOW_CENTER_NAME)};
#undef WINDOW_CENTER_NAME
#define WINDOW_CENTER_COUNT(name) +1
// Expands to 0 +1 +1 and so on, one step per listed window, 25 in all, and so checks the array's
// length against the list at compile time.
static_assert(std::size(kWindowNames) == 0 WINDOW_CENTER_WINDOWS(WINDOW_CENTER_COUNT),
              "every window has exactly one name");
#undef WINDOW_CENTER_COUNT
static_assert(std::string_view(kWindowNames[static_cast<std::size_t>(windowCenter::Window::checkVersionWin)]) ==
                  "checkVersionWin",
              "the names follow the enumeration");

} // namespace

const char* windowCenter::name(Window window) {
    return kWindowNames[static_cast<std::size_t>(window)];
}

pf::Result<void> windowCenter::registerFactory(Window window, Factory factory) {
    // Only an existing controller blocks registration; until then a second factory replaces the
    // first. A controller placed by setSettingWindow counts as existing too.
    if (isCreated(window)) return pf::Error{EEXIST, std::string("window ") + name(window) + " already exists"};
    if (!factory) return pf::Error{EINVAL, std::string("no factory for window ") + name(window)};
    m_factories[window] = std::move(factory);
    return {};
}

void windowCenter::setMainWindowControllerHandler(std::function<void(Controller)> handler) {
    m_setMainWindowController = std::move(handler);
}

void windowCenter::setSettingWindow(Controller controller) {
    if (controller)
        m_controllers[Window::settingWindow] = std::move(controller);
    else
        m_controllers.erase(Window::settingWindow);
}

pf::Result<windowCenter::Controller> windowCenter::get(Window window) {
    if (auto made = m_controllers.find(window); made != m_controllers.end()) return made->second;
    auto factory = m_factories.find(window);
    if (factory == m_factories.end())
        return pf::Error{ENOENT, std::string("window ") + name(window) + " is not available in this build"};
    Controller controller = factory->second();
    // Nothing is stored when the factory yields null, so the next call runs it again.
    if (!controller) return pf::Error{EINVAL, std::string("window ") + name(window) + " could not be created"};
    m_controllers.emplace(window, controller);
    return controller;
}

void windowCenter::orderOutIfCreated(Window window) {
    if (!isCreated(window)) return;
    // get cannot run a factory here, as the check above has found the controller.
    if (auto controller = get(window); controller && controller.value())
        if (auto own = controller.value()->window()) own->orderOut();
}

pf::Result<void> windowCenter::order(Window window, bool active, bool isHidden) {
    auto controller = get(window);
    if (!controller) return controller.error();
    if (auto shown = controller.value()->window()) {
        if (isHidden) shown->orderOut();
        else if (active) shown->makeKeyAndOrderFront();
        else shown->orderFront();
    }
    return {};
}

pf::Result<void> windowCenter::opHomeWin(bool active, bool isHidden) {
    if (auto ordered = order(Window::homeWindow, active, isHidden); !ordered) return ordered;
    // The lookup cannot throw: a successful order has stored the controller through get. The
    // handler runs again each time the window is shown.
    if (!isHidden && m_setMainWindowController) m_setMainWindowController(m_controllers.at(Window::homeWindow));
    return {};
}

pf::Result<void> windowCenter::opFeedBackWin(bool active, bool isHidden) {
    return order(Window::feedBackWin, active, isHidden);
}

std::string windowCenter::offeredVersionText(const std::optional<pf::Dictionary>& reply) {
    if (!reply || reply->empty()) return {};
    const pf::Value* version = reply->find("VERSION");
    if (version == nullptr) return {};
    if (const std::string* text = version->asString()) return *text;
    if (version->isInteger()) return std::to_string(*version->asInteger());
    if (auto real = version->asReal()) {
        // to_string writes six decimals, so 2.5 arrives as 2.500000 and is cut to 2.5, while 10.0
        // goes from 10.000000 to "10." and then "10". The decimal point keeps the cut away from
        // the whole number's own zeros.
        std::string text = std::to_string(*real);
        text.erase(text.find_last_not_of('0') + 1);
        if (!text.empty() && text.back() == '.') text.pop_back();
        return text;
    }
    return {};
}

pf::Result<void> windowCenter::opCheckVersionWin(const std::optional<pf::Dictionary>& reply) {
    if (auto ordered = order(Window::checkVersionWin, true, false); !ordered) return ordered;
    const bool isNewer = KPUtils::compareVersion(offeredVersionText(reply), KPUtils::getLocalAppVersion().value_or("")) == 1;
    // The controller's own class must also implement CheckVersionData for this cast to succeed.
    // The window has been ordered front by now, and a failure here does not hide it again.
    auto* receiver = dynamic_cast<CheckVersionData*>(m_controllers.at(Window::checkVersionWin).get());
    if (receiver == nullptr) return pf::Error{EINVAL, "window checkVersionWin cannot show a version"};
    receiver->setDataForClass(isNewer, reply);
    return {};
}

// Drops the registry's references without ordering windows out; factories must be registered again
// before get can make a window.
void windowCenter::resetForTesting() {
    m_factories.clear();
    m_controllers.clear();
    m_setMainWindowController = nullptr;
}
