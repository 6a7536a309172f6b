// A window controller: owns its window, made on first use (a registered nib of
// `windowNibName()`, else makeWindow()), and its content view controller; showWindow() makes
// the window key and orders it front, close() closes it. windowDidLoad() runs once, after the
// window exists. Main thread only; subclasses provide their own create().
#pragma once

#include <memory>
#include <string>

#include "platform/ui/Forward.h"
#include "platform/ui/Responder.h"

namespace pf::ui {

class WindowController : public Responder {
public:
    static std::shared_ptr<WindowController> create(std::string windowNibName);
    static std::shared_ptr<WindowController> create(std::shared_ptr<Window> window);
    ~WindowController() override;

    // The window, loaded on first use; null only when neither a nib nor makeWindow() gives one.
    std::shared_ptr<Window> window();
    bool isWindowLoaded() const { return m_window != nullptr; }
    void setWindow(std::shared_ptr<Window> window);
    const std::string& windowNibName() const { return m_nibName; }
    std::shared_ptr<ViewController> contentViewController() const;
    void setContentViewController(std::shared_ptr<ViewController> controller);

    void showWindow();
    void close();

    virtual void windowWillLoad() {}
    virtual void windowDidLoad() {}

protected:
    explicit WindowController(std::string windowNibName = {}) : m_nibName(std::move(windowNibName)) {}
    // The window when no nib is registered; the default makes none.
    virtual std::shared_ptr<Window> makeWindow() { return nullptr; }

private:
    void loadWindow();

    std::string m_nibName;
    std::shared_ptr<Window> m_window;
    bool m_loading = false;
};

} // namespace pf::ui
