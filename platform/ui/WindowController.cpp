// Window loading and showing.
#include "platform/ui/WindowController.h"

#include "platform/foundation/WeakSelf.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace pf::ui {

// Loads a controller's window when it is first needed and links the two. window() runs
// loadWindow(), which takes a window from the nib or makeWindow() and hands it to setWindow(),
// where the responder chain is joined. Showing the window or setting its content controller may
// load it; closing and reading use only a window that exists.
std::shared_ptr<WindowController> WindowController::create(std::string windowNibName) {
    return std::shared_ptr<WindowController>(new WindowController(std::move(windowNibName)));
}

std::shared_ptr<WindowController> WindowController::create(std::shared_ptr<Window> window) {
    auto c = std::shared_ptr<WindowController>(new WindowController());
    // setWindow() calls shared_from_this(), so it must wait until a shared_ptr owns the
    // controller.
    c->setWindow(std::move(window));
    return c;
}

WindowController::~WindowController() = default;

std::shared_ptr<Window> WindowController::window() {
    PF_UI_MAIN_THREAD();
    if (!m_window && !m_loading) loadWindow();
    return m_window;
}

void WindowController::loadWindow() {
    m_loading = true; // a nib loader or windowDidLoad that asks for the window gets what exists
    windowWillLoad();
    if (!m_nibName.empty() && Nib::isRegistered(m_nibName)) {
        auto objects = Nib::load(m_nibName, *this);
        // The nib load gets this controller and may have set the window already; only otherwise is
        // the first Window among the objects taken.
        if (!m_window && objects.ok())
            for (auto& object : objects.value())
                if (auto w = std::dynamic_pointer_cast<Window>(object)) {
                    setWindow(w);
                    break;
                }
    }
    if (!m_window)
        if (auto made = makeWindow()) setWindow(made);
    m_loading = false;
    // Skipped when nothing gave a window; the next window() call then tries the whole load again.
    if (m_window) windowDidLoad();
}

void WindowController::setWindow(std::shared_ptr<Window> window) {
    PF_UI_MAIN_THREAD();
    if (m_window) m_window->setWindowController(nullptr);
    m_window = std::move(window);
    if (!m_window) return;
    auto self = std::static_pointer_cast<WindowController>(shared_from_this());
    m_window->setWindowController(self);
    // Read before the next line replaces it: the chain becomes window, controller, then whatever
    // followed the window.
    setNextResponder(m_window->nextResponder());
    m_window->setNextResponder(self);
}

std::shared_ptr<ViewController> WindowController::contentViewController() const {
    return m_window ? m_window->contentViewController() : nullptr;
}

void WindowController::setContentViewController(std::shared_ptr<ViewController> controller) {
    if (auto w = window()) w->setContentViewController(std::move(controller));
}

void WindowController::showWindow() {
    if (auto w = window()) w->makeKeyAndOrderFront();
}

void WindowController::close() {
    if (m_window) m_window->close();
}

} // namespace pf::ui
