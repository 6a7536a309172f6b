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
#include "platform/ui/ViewController.h"
#include "platform/ui/WindowController.h"

// What the update window offers the registry: the check's reply and whether it is newer.
class CheckVersionData {
public:
    virtual ~CheckVersionData() = default;
    virtual void setDataForClass(bool isNewer, const std::optional<pf::Dictionary>& reply) = 0;
};

// The shared windows, in the order of windowCenter::Window; the enumeration and the names of
// name() are both made from this one list.
#define WINDOW_CENTER_WINDOWS(X)                                                                           \
    X(settingWindow) X(homeWindow) X(changePasswordWindow) X(userInfoWindow) X(needPasswordWindow)        \
    X(headWindow) X(videoHomeWindow) X(localWC) X(videoWindow) X(joinMeetingWindow) X(webInviteWindow)     \
    X(webGroupWindow) X(webConfControlWindow) X(webVoteWindow) X(signalWindow) X(shareContentWindow)      \
    X(shareApplicationWindow) X(connectingWindow) X(p2pConnectingWindow) X(indicationWindow)              \
    X(anonymousJoinWindow) X(shareContentManagerWindow) X(callendPromptWindow) X(feedBackWin)             \
    X(checkVersionWin)

class windowCenter {
public:
#define WINDOW_CENTER_CASE(name) name,
    enum class Window { WINDOW_CENTER_WINDOWS(WINDOW_CENTER_CASE) };
#undef WINDOW_CENTER_CASE
    using Controller = std::shared_ptr<pf::ui::WindowController>;
    using Factory = std::function<Controller()>;
    template <class T>
    using Get = pf::Result<std::shared_ptr<T>>;
    using WC = pf::ui::WindowController; // the default class of the named getters
    using VC = pf::ui::ViewController;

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
    // Orders out `window` when it was ever made; one never made is not showing and is not made
    // just to be hidden.
    void orderOutIfCreated(Window window);

    // The settings window: made on the first read and kept. A controller set here replaces it;
    // a null one empties the place, so the next read makes a new one.
    pf::Result<Controller> settingWindow() { return get(Window::settingWindow); }
    void setSettingWindow(Controller controller);

    // Each window by name, made on the first call: as the generic controller, or as the
    // window's own class when the caller names it (getHomeWC<HomeWC>()). An absent window, or
    // one of another class, is an error.
    template <class T = WC> Get<T> getHomeWC() { return getAs<T>(Window::homeWindow); }
    template <class T = WC> Get<T> getChangePasswordWindow() {
        return getAs<T>(Window::changePasswordWindow);
    }
    template <class T = WC> Get<T> getUserInfoWindow() { return getAs<T>(Window::userInfoWindow); }
    template <class T = WC> Get<T> getNeedPasswordWindow() { return getAs<T>(Window::needPasswordWindow); }
    template <class T = WC> Get<T> getHeadWindow() { return getAs<T>(Window::headWindow); }
    template <class T = WC> Get<T> getVideoHomeWindow() { return getAs<T>(Window::videoHomeWindow); }
    template <class T = WC> Get<T> getLocalWC() { return getAs<T>(Window::localWC); }
    template <class T = WC> Get<T> getVideoWindow() { return getAs<T>(Window::videoWindow); }
    template <class T = WC> Get<T> getJoinMeetingWindow() { return getAs<T>(Window::joinMeetingWindow); }
    template <class T = WC> Get<T> getWebInviteWindow() { return getAs<T>(Window::webInviteWindow); }
    template <class T = WC> Get<T> getWebGroupWindow() { return getAs<T>(Window::webGroupWindow); }
    template <class T = WC> Get<T> getWebConfControlWindow() {
        return getAs<T>(Window::webConfControlWindow);
    }
    template <class T = WC> Get<T> getWebVoteWindow() { return getAs<T>(Window::webVoteWindow); }
    template <class T = WC> Get<T> getSignalWindow() { return getAs<T>(Window::signalWindow); }
    template <class T = WC> Get<T> getShareContentWindow() { return getAs<T>(Window::shareContentWindow); }
    template <class T = WC> Get<T> getShareApplicationWindow() {
        return getAs<T>(Window::shareApplicationWindow);
    }
    template <class T = WC> Get<T> getConnectingWindow() { return getAs<T>(Window::connectingWindow); }
    template <class T = WC> Get<T> getP2pConnectingWindow() { return getAs<T>(Window::p2pConnectingWindow); }
    template <class T = WC> Get<T> getIndicationWindow() { return getAs<T>(Window::indicationWindow); }
    template <class T = WC> Get<T> getAnonymousJoinWindow() { return getAs<T>(Window::anonymousJoinWindow); }
    template <class T = WC> Get<T> getShareContentManagerWindow() {
        return getAs<T>(Window::shareContentManagerWindow);
    }
    template <class T = WC> Get<T> getCallendPromptWindow() { return getAs<T>(Window::callendPromptWindow); }
    template <class T = WC> Get<T> getFeedBackWin() { return getAs<T>(Window::feedBackWin); }
    // The content view controllers of the home and in-call windows (HomeVC,
    // VideoHomeViewController), the window being made first when needed.
    template <class T = VC> Get<T> getHomeVC() { return getContentAs<T>(Window::homeWindow); }
    template <class T = VC> Get<T> getVideoViewWindow() { return getContentAs<T>(Window::videoHomeWindow); }

    // Hidden wins over active: ordered out; else made key and ordered front when active, or
    // ordered front. Shown (not hidden), the home window becomes the main window controller.
    pf::Result<void> opHomeWin(bool active, bool isHidden);
    pf::Result<void> opFeedBackWin(bool active, bool isHidden);
    // Brings the update window forward and hands it the reply and whether its "VERSION" is newer
    // than this application's bundle version.
    pf::Result<void> opCheckVersionWin(const std::optional<pf::Dictionary>& reply);
    // The reply's "VERSION" as text (numbers in decimal); empty when missing or of another kind.
    static std::string offeredVersionText(const std::optional<pf::Dictionary>& reply);

    // Tests only: forgets every factory and controller.
    void resetForTesting();

private:
    pf::Result<void> order(Window window, bool active, bool isHidden);

    std::map<Window, Factory> m_factories;
    std::map<Window, Controller> m_controllers;
    std::function<void(Controller)> m_setMainWindowController;
};
