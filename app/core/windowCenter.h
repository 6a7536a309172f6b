// windowCenter: the one owner of the application's shared window controllers. Each controller
// is made on first use by the factory its area registered at start-up (the core does not
// include the areas above it), exactly once, and kept for the whole process: windows are only
// shown and hidden. A window whose area has not registered a factory is absent, and every
// operation on it answers an error naming it. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"
#include "platform/ui/WindowController.h"

// What the update window offers the registry: the check's reply and whether it is newer.
class CheckVersionData {
public:
    virtual ~CheckVersionData() = default;
    virtual void setDataForClass(bool isNewer, const std::optional<pf::Dictionary>& reply) = 0;
};

class windowCenter {
public:
    enum class Window {
        settingWindow, homeWindow, changePasswordWindow, userInfoWindow, needPasswordWindow, headWindow,
        videoHomeWindow, localWC, videoWindow, joinMeetingWindow, webInviteWindow, webGroupWindow,
        webConfControlWindow, webVoteWindow, signalWindow, shareContentWindow, shareApplicationWindow,
        connectingWindow, p2pConnectingWindow, indicationWindow, anonymousJoinWindow,
        shareContentManagerWindow, callendPromptWindow, feedBackWin, checkVersionWin,
    };
    using Controller = std::shared_ptr<pf::ui::WindowController>;
    using Factory = std::function<Controller()>;
    template <class T>
    using Get = pf::Result<std::shared_ptr<T>>;

    static windowCenter& shared();
    static const char* name(Window window);

    // The factory of `window`, registered once by the area that owns it. A second registration
    // is refused once the controller exists (it is never replaced).
    pf::Result<void> registerFactory(Window window, Factory factory);
    // The application's main window controller is set through this (the application delegate).
    void setMainWindowControllerHandler(std::function<void(Controller)> handler);

    // The controller, made on the first call; an error when the window is absent or its factory
    // made nothing.
    pf::Result<Controller> get(Window window);
    // The controller as its own class; an error when it is of another class.
    template <class T>
    Get<T> getAs(Window window) {
        auto controller = get(window);
        if (!controller) return controller.error();
        auto typed = std::dynamic_pointer_cast<T>(controller.value());
        if (!typed) return pf::Error{EINVAL, std::string("window ") + name(window) + " is not of the expected class"};
        return typed;
    }
    // The content view controller of a window as `T` (the home and in-call windows).
    template <class T>
    Get<T> getContentAs(Window window) {
        auto controller = get(window);
        if (!controller) return controller.error();
        controller.value()->window(); // loads the window, which sets the content
        auto typed = std::dynamic_pointer_cast<T>(controller.value()->contentViewController());
        if (!typed) return pf::Error{EINVAL, std::string("window ") + name(window) + " has no content of the expected class"};
        return typed;
    }
    bool isCreated(Window window) const { return m_controllers.count(window) != 0; }

    // Hidden wins over active: ordered out; else made key and ordered front when active, or
    // ordered front. Shown (not hidden), the home window becomes the main window controller.
    pf::Result<void> opHomeWin(bool active, bool isHidden);
    pf::Result<void> opFeedBackWin(bool active, bool isHidden);
    // Brings the update window forward and hands it the reply and whether its "VERSION" is newer
    // than this application's bundle version.
    pf::Result<void> opCheckVersionWin(const std::optional<pf::Dictionary>& reply);

    // Tests only: forgets every factory and controller.
    void resetForTesting();

private:
    pf::Result<void> order(Window window, bool active, bool isHidden);

    std::map<Window, Factory> m_factories;
    std::map<Window, Controller> m_controllers;
    std::function<void(Controller)> m_setMainWindowController;
};
