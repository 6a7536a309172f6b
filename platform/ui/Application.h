// The application object: every window, the on-screen order, the key and main windows, the
// active state, the main menu, modal alerts, reopening and termination with its reply.
// One instance, Application::shared(). Main thread only.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/ui/Event.h"
#include "platform/ui/Forward.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Responder.h"

namespace pf::ui {

enum class TerminateReply { terminateCancel = 0, terminateNow = 1, terminateLater = 2 };

class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual void applicationDidFinishLaunching() {}
    virtual TerminateReply applicationShouldTerminate() { return TerminateReply::terminateNow; }
    virtual void applicationWillTerminate() {}
    // A click on the Dock icon; return true to let the platform do its usual handling.
    virtual bool applicationShouldHandleReopen(bool /*hasVisibleWindows*/) { return true; }
    virtual void applicationDidBecomeActive() {}
    virtual void applicationDidResignActive() {}
    virtual void openUrls(const std::vector<std::string>& /*urls*/) {}
    // An error the application is asked to present: a delegate that presents it itself answers
    // whether that settled it (the person recovered, so the caller need not go on); nothing
    // lets the application show its own alert.
    virtual std::optional<bool> applicationPresentError(const Error& /*error*/) { return std::nullopt; }
};

class Application : public Responder {
public:
    static Application& shared();

    std::shared_ptr<ApplicationDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<ApplicationDelegate> delegate) { m_delegate = std::move(delegate); }
    // Tells the delegate the launch finished (the program calls it once, after start-up).
    void finishLaunching();

    // Windows. windows(): every live window, in creation order; orderedWindows(): the visible
    // ones, front to back (higher levels first).
    std::vector<std::shared_ptr<Window>> windows() const;
    std::vector<std::shared_ptr<Window>> orderedWindows() const;
    std::shared_ptr<Window> keyWindow() const { return m_keyWindow.lock(); }
    std::shared_ptr<Window> mainWindow() const { return m_mainWindow.lock(); }
    std::shared_ptr<Window> windowWithNumber(int number) const;

    // Where a click or the pointer at a screen point lands: the front-most visible window there
    // that takes it (Window::takesClickAt: a transparent window's empty parts let both through,
    // so the windows under a shared screen's frame are pointed at as they are clicked), or null.
    std::shared_ptr<Window> windowTakingClickAt(Point screenPoint) const;
    // The pointer: its place on screen and the window it is in (windowTakingClickAt there).
    // Moving it tells the window it leaves to exit all its tracking areas and the window it
    // reaches to track it there.
    Point pointerLocation() const { return m_pointer; }
    std::shared_ptr<Window> windowUnderPointer() const { return m_pointerWindow.lock(); }
    void movePointer(Point screenPoint, PointerDrag drag = PointerDrag::no);

    bool isActive() const { return m_active; }
    void activate(); // comes to the front, as with ignoringOtherApps
    void deactivate(); // another application came to the front
    bool isHidden() const { return m_hidden; }
    void hide();
    void unhide();

    std::shared_ptr<Menu> mainMenu() const { return m_mainMenu; }
    void setMainMenu(std::shared_ptr<Menu> menu) { m_mainMenu = std::move(menu); }

    // Sends a named action to `target`, or along the key window's responder chain when target
    // is null. Returns whether a responder handled it.
    bool sendAction(const std::string& action, Responder* target, Responder* sender);

    // Termination: asks the delegate; terminateNow ends at once, terminateLater waits for
    // replyToApplicationShouldTerminate. When terminated, `onTerminate` runs (the program stops
    // its run loop there).
    void terminate();
    void replyToApplicationShouldTerminate(bool shouldTerminate);
    bool isTerminated() const { return m_terminated; }
    bool isTerminationPending() const { return m_terminationPending; }
    std::function<void()> onTerminate;

    // Presents `error` to the person: the delegate may present it itself
    // (ApplicationDelegate::applicationPresentError), else a modal alert shows its message with
    // an "OK" button. True when the presentation settled the error (only a delegate can say so;
    // the alert offers no recovery), so the caller stops what the error interrupted.
    bool presentError(const Error& error);

    // A click on the Dock icon by a person.
    void reopen();
    // Links of the application's URL scheme arriving from outside (the program's command line
    // or the console): handed to the delegate.
    void openUrls(const std::vector<std::string>& urls);

    // Modal alerts. Answers queued by the automation layer are used first, in order; without
    // one, `modalAlertHandler` (the console installs one that asks the person) decides; with
    // neither the alert takes its first button (Return).
    void queueAlertAnswer(int response) { m_alertAnswers.push_back(response); }
    bool takeAlertAnswer(int& response);
    std::size_t queuedAlertAnswers() const { return m_alertAnswers.size(); }
    std::function<int(Alert&)> modalAlertHandler;
    void alertWillRunModal(const std::shared_ptr<Alert>& alert) { m_modalAlerts.push_back(alert); }
    void alertDidEndModal(const Alert& alert);
    std::vector<std::shared_ptr<Alert>> modalAlerts() const { return m_modalAlerts; }

    // The input event being handled (a key a person pressed), if any: handlers read its
    // modifiers, as a chat input reads Shift on Return. Windows set it while they dispatch.
    const std::optional<Event>& currentEvent() const { return m_currentEvent; }
    void setCurrentEvent(std::optional<Event> event) { m_currentEvent = std::move(event); }

    // Tests: closes and forgets every window, answer, menu and handler.
    void reset();

private:
    Application() = default;
    friend class Window;
    int registerWindow(const std::shared_ptr<Window>& window);
    void orderFront(const std::shared_ptr<Window>& window);
    void orderBack(const std::shared_ptr<Window>& window);
    void orderOut(Window& window);
    void makeKey(const std::shared_ptr<Window>& window);
    void makeMain(const std::shared_ptr<Window>& window);
    void finishTermination();
    void pointerEntered(const std::shared_ptr<Window>& window, Point screenPoint);
    void pointerLeft(const Window& window);

    std::weak_ptr<ApplicationDelegate> m_delegate;
    std::vector<std::weak_ptr<Window>> m_windows;
    std::vector<std::shared_ptr<Window>> m_onScreen; // front to back within level order
    std::weak_ptr<Window> m_keyWindow;
    std::weak_ptr<Window> m_mainWindow;
    Point m_pointer;
    std::weak_ptr<Window> m_pointerWindow;
    std::shared_ptr<Menu> m_mainMenu;
    std::deque<int> m_alertAnswers;
    std::vector<std::shared_ptr<Alert>> m_modalAlerts;
    std::optional<Event> m_currentEvent;
    int m_nextWindowNumber = 1;
    bool m_active = true;
    bool m_hidden = false;
    bool m_terminated = false;
    bool m_terminationPending = false;
};

} // namespace pf::ui
