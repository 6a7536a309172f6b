// A view controller: its view, made on first use by loadView() (a registered nib of
// `nibName()`, else a plain view), the appearance calls, and presentation as a sheet.
// Subclasses build their views in loadView() or in their nib loader and set up in
// viewDidLoad(). Main thread only; subclasses provide their own create().
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Forward.h"
#include "platform/ui/Responder.h"

namespace pf::ui {

class ViewController : public Responder {
public:
    static std::shared_ptr<ViewController> create(std::string nibName = {});
    ~ViewController() override;

    // The view, loaded on first use.
    std::shared_ptr<View> view();
    bool isViewLoaded() const { return m_view != nullptr; }
    void setView(std::shared_ptr<View> view);
    const std::string& nibName() const { return m_nibName; }
    const std::string& title() const { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }
    std::shared_ptr<Window> window() const; // the view's window, if any

    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear() {}
    virtual void viewDidAppear() {}
    virtual void viewWillDisappear() {}
    virtual void viewDidDisappear() {}
    // After the window's layout pass has run layout() on this controller's view.
    virtual void viewDidLayout() {}

    // Presents `controller` as a sheet of this controller's window; dismiss() ends it.
    void presentAsSheet(const std::shared_ptr<ViewController>& controller);
    void dismiss(const std::shared_ptr<ViewController>& controller);
    void dismiss(); // dismisses this controller from whoever presented it
    std::shared_ptr<ViewController> presentingViewController() const { return m_presenting.lock(); }
    std::vector<std::shared_ptr<ViewController>> presentedViewControllers() const { return m_presented; }

protected:
    explicit ViewController(std::string nibName = {}) : m_nibName(std::move(nibName)) {}

private:
    std::string m_nibName;
    std::string m_title;
    std::shared_ptr<View> m_view;
    std::weak_ptr<ViewController> m_presenting;
    std::vector<std::shared_ptr<ViewController>> m_presented;
    std::vector<std::shared_ptr<Window>> m_sheetWindows; // parallel to m_presented
};

} // namespace pf::ui
