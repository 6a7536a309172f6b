// The window list, on-screen order, key and main windows, activation and termination.
#include "platform/ui/Application.h"

#include <algorithm>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ResetHooks.h"
#include "platform/ui/Alert.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Transaction.h"
#include "platform/ui/UiNotifications.h"
#include "platform/ui/Window.h"

namespace pf::ui {

// Keeps two window lists: weak references in creation order, and owning references to the windows
// on screen, front to back. Clicks, pointer moves and the hand-over of the key and main roles walk
// the second list from the front. Changes of role or activation store the new state before posting
// notifications, so listeners that ask back see it. The delegate is held weakly and may be gone at
// any call. Termination asks it first, then ends directly or waits for its reply.
Application& Application::shared() {
    static Application* application = new Application(); // lives as long as the process
    static const ResetHook hook(ResetStage::registries, "application", [] { application->reset(); });
    return *application;
}

void Application::finishLaunching() {
    PF_UI_MAIN_THREAD();
    if (auto d = delegate()) d->applicationDidFinishLaunching();
}

int Application::registerWindow(const std::shared_ptr<Window>& window) {
    PF_UI_MAIN_THREAD();
    // Entries of destroyed windows are dropped only when another window registers; until then
    // windows() skips them.
    m_windows.erase(std::remove_if(m_windows.begin(), m_windows.end(), [](auto& w) { return w.expired(); }),
                    m_windows.end());
    m_windows.push_back(window);
    // Numbers start at 1 and are not reused; reset() does not restart them either.
    return m_nextWindowNumber++;
}

std::vector<std::shared_ptr<Window>> Application::windows() const {
    std::vector<std::shared_ptr<Window>> out;
    for (auto& w : m_windows)
        if (auto window = w.lock()) out.push_back(window);
    return out;
}

std::vector<std::shared_ptr<Window>> Application::orderedWindows() const { return m_onScreen; }

std::shared_ptr<Window> Application::windowWithNumber(int number) const {
    for (auto& w : windows())
        if (w->windowNumber() == number) return w;
    return nullptr;
}

std::shared_ptr<Window> Application::windowTakingClickAt(Point p) const {
    // The window is asked in its own coordinates: with a frame starting at (100, 50), screen point
    // (130, 80) becomes (30, 30).
    for (auto& w : m_onScreen)
        if (w->frame().contains(p) && w->takesClickAt({p.x - w->frame().minX(), p.y - w->frame().minY()})) return w;
    return nullptr;
}

void Application::movePointer(Point p, PointerDrag drag) {
    PF_UI_MAIN_THREAD();
    // One rule for the pointer and clicks: a button under a transparent window's empty middle
    // sees the pointer enter, as it must before it takes a click.
    if (auto w = windowTakingClickAt(p))
        return w->movePointerTo({p.x - w->frame().minX(), p.y - w->frame().minY()}, drag);
    // Reached only when no window takes the point. Otherwise the place is stored by
    // pointerEntered, not here.
    m_pointer = p;
    if (auto old = m_pointerWindow.lock()) old->pointerLeft();
}

void Application::pointerEntered(const std::shared_ptr<Window>& window, Point p) {
    m_pointer = p;
    auto old = m_pointerWindow.lock();
    m_pointerWindow = window;
    // Told after m_pointerWindow has changed, so if the old window reports back through
    // pointerLeft below, the comparison there fails and the new window stays recorded.
    if (old && old != window) old->pointerLeft();
}

void Application::pointerLeft(const Window& window) {
    if (m_pointerWindow.lock().get() == &window) m_pointerWindow.reset();
}

void Application::orderFront(const std::shared_ptr<Window>& window) {
    // Taking the window out first keeps it in the list once, however often it is ordered.
    m_onScreen.erase(std::remove(m_onScreen.begin(), m_onScreen.end(), window), m_onScreen.end());
    // In front of every window of its level or lower.
    auto at = std::find_if(m_onScreen.begin(), m_onScreen.end(), [&](auto& w) { return w->level() <= window->level(); });
    m_onScreen.insert(at, window);
}

void Application::orderBack(const std::shared_ptr<Window>& window) {
    m_onScreen.erase(std::remove(m_onScreen.begin(), m_onScreen.end(), window), m_onScreen.end());
    // The strict comparison puts it behind its equals: with levels 3, 0, 0 on screen, another
    // level 0 window goes last, where orderFront would insert it second.
    auto at = std::find_if(m_onScreen.begin(), m_onScreen.end(), [&](auto& w) { return w->level() < window->level(); });
    m_onScreen.insert(at, window);
}

void Application::orderOut(Window& window) {
    // m_onScreen may hold the last reference, so this one keeps the window alive through the
    // notifications below.
    auto keep = std::static_pointer_cast<Window>(window.shared_from_this());
    m_onScreen.erase(std::remove(m_onScreen.begin(), m_onScreen.end(), keep), m_onScreen.end());
    // The next window in order takes over the key and main roles it held.
    if (keyWindow() == keep) {
        // Cleared before the search, so makeKey finds no old key window and does not announce the
        // resignation a second time. The window has already left m_onScreen and cannot be picked
        // again.
        m_keyWindow.reset();
        NotificationCenter::defaultCenter().post(kWindowDidResignKeyNotification, &window);
        if (auto d = window.delegate()) d->windowDidResignKey(window);
        for (auto& w : m_onScreen)
            if (w->canBecomeKeyWindow()) {
                makeKey(w);
                break;
            }
    }
    if (mainWindow() == keep) {
        m_mainWindow.reset();
        for (auto& w : m_onScreen)
            if (w->canBecomeMainWindow()) {
                makeMain(w);
                break;
            }
    }
}

void Application::makeKey(const std::shared_ptr<Window>& window) {
    auto old = keyWindow();
    // Making the key window key again posts nothing.
    if (old == window) return;
    m_keyWindow = window;
    if (old) {
        // The old window's resignation is announced before the new one's arrival, though
        // keyWindow() already answers the new one.
        NotificationCenter::defaultCenter().post(kWindowDidResignKeyNotification, old.get());
        if (auto d = old->delegate()) d->windowDidResignKey(*old);
    }
    NotificationCenter::defaultCenter().post(kWindowDidBecomeKeyNotification, window.get());
    if (auto d = window->delegate()) d->windowDidBecomeKey(*window);
}

void Application::makeMain(const std::shared_ptr<Window>& window) {
    if (mainWindow() == window) return;
    m_mainWindow = window;
    NotificationCenter::defaultCenter().post(kWindowDidBecomeMainNotification, window.get());
}

void Application::activate() {
    PF_UI_MAIN_THREAD();
    // Before the early return, so that an application already active is unhidden too.
    m_hidden = false;
    if (m_active) return;
    m_active = true;
    NotificationCenter::defaultCenter().post(kApplicationDidBecomeActiveNotification, this);
    if (auto d = delegate()) d->applicationDidBecomeActive();
}

void Application::deactivate() {
    PF_UI_MAIN_THREAD();
    if (!m_active) return;
    m_active = false;
    NotificationCenter::defaultCenter().post(kApplicationDidResignActiveNotification, this);
    if (auto d = delegate()) d->applicationDidResignActive();
}

void Application::hide() {
    // Set first, so listeners to the resignation already see isHidden() as true.
    m_hidden = true;
    deactivate();
}

void Application::unhide() { m_hidden = false; }

bool Application::sendAction(const std::string& action, Responder* target, Responder* sender) {
    PF_UI_MAIN_THREAD();
    // An explicit target gets the only try; the key window and the application are not asked if it
    // declines.
    if (target) return target->tryToPerform(action, sender);
    auto key = keyWindow();
    if (!key) return tryToPerform(action, sender);
    // Without a first responder the search starts at the key window itself. The application comes
    // last.
    auto start = key->firstResponder() ? key->firstResponder() : std::static_pointer_cast<Responder>(key);
    return start->tryToPerform(action, sender) || tryToPerform(action, sender);
}

void Application::terminate() {
    PF_UI_MAIN_THREAD();
    // A repeated call does not ask the delegate again while a reply is awaited or once terminated.
    if (m_terminated || m_terminationPending) return;
    auto reply = delegate() ? delegate()->applicationShouldTerminate() : TerminateReply::terminateNow;
    switch (reply) {
    case TerminateReply::terminateNow: finishTermination(); break;
    case TerminateReply::terminateLater: m_terminationPending = true; break;
    case TerminateReply::terminateCancel: break;
    }
}

void Application::replyToApplicationShouldTerminate(bool shouldTerminate) {
    PF_UI_MAIN_THREAD();
    if (!m_terminationPending) return;
    // Cleared for either answer, so after a refusal terminate() can ask anew; a late second reply
    // is ignored.
    m_terminationPending = false;
    if (shouldTerminate) finishTermination();
}

void Application::finishTermination() {
    if (auto d = delegate()) d->applicationWillTerminate();
    // Set between the two calls: the delegate still sees isTerminated() as false, onTerminate sees
    // it as true.
    m_terminated = true;
    if (onTerminate) onTerminate();
}

bool Application::presentError(const Error& error) {
    PF_UI_MAIN_THREAD();
    // A delegate that answers false has still presented the error, so no alert follows; only an
    // empty answer leads to the alert.
    if (auto d = delegate())
        if (auto settled = d->applicationPresentError(error)) return *settled;
    auto alert = Alert::create();
    alert->setMessageText(error.message);
    alert->addButton("OK");
    (void)alert->runModal(); // one button: whatever the answer, nothing was recovered
    return false;
}

void Application::reopen() {
    PF_UI_MAIN_THREAD();
    // Taken before activate(), whose listeners may change the windows. Only windows at the normal
    // level count, so a lone window at another level leaves this false.
    bool hasVisible = std::any_of(m_onScreen.begin(), m_onScreen.end(), [](auto& w) { return w->level() == levelNormal; });
    activate();
    auto d = delegate();
    if (d && !d->applicationShouldHandleReopen(hasVisible)) return;
    // The usual handling: bring back a window the person minimised.
    if (!hasVisible)
        for (auto& w : windows())
            if (w->isMiniaturized()) {
                w->deminiaturize();
                // Only the first minimised window in creation order comes back.
                break;
            }
}

void Application::openUrls(const std::vector<std::string>& urls) {
    PF_UI_MAIN_THREAD();
    if (urls.empty()) return;
    if (auto d = delegate()) d->openUrls(urls);
}

bool Application::takeAlertAnswer(int& response) {
    // With no answer queued, `response` is left untouched.
    if (m_alertAnswers.empty()) return false;
    response = m_alertAnswers.front();
    m_alertAnswers.pop_front();
    return true;
}

void Application::alertDidEndModal(const Alert& alert) {
    m_modalAlerts.erase(std::remove_if(m_modalAlerts.begin(), m_modalAlerts.end(), [&](auto& a) { return a.get() == &alert; }),
                        m_modalAlerts.end());
}

void Application::reset() {
    PF_UI_MAIN_THREAD();
    // A copy, since ordering windows out changes m_onScreen during the loop.
    auto onScreen = m_onScreen;
    for (auto& w : onScreen) w->orderOut();
    m_onScreen.clear();
    // The roles are cleared after the loop because ordering a window out can pass them to one
    // still on screen.
    m_keyWindow.reset();
    m_mainWindow.reset();
    m_pointerWindow.reset();
    m_pointer = {};
    m_mainMenu.reset();
    m_alertAnswers.clear();
    m_modalAlerts.clear();
    m_delegate.reset();
    modalAlertHandler = nullptr;
    onTerminate = nullptr;
    m_active = true;
    m_hidden = false;
    m_terminated = false;
    m_terminationPending = false;
    Transaction::reset();
}

} // namespace pf::ui
