// View loading and sheet presentation.
#include "platform/ui/ViewController.h"

#include <algorithm>

#include "platform/foundation/WeakSelf.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/View.h"
#include "platform/ui/Panel.h"
#include "platform/ui/Window.h"

namespace pf::ui {

std::shared_ptr<ViewController> ViewController::create(std::string nibName) {
    // The constructor is protected, out of reach for make_shared, so the object is made with new
    // inside a member.
    return std::shared_ptr<ViewController>(new ViewController(std::move(nibName)));
}

ViewController::~ViewController() = default;

std::shared_ptr<View> ViewController::view() {
    PF_UI_MAIN_THREAD();
    // loadView() may leave m_view null, as it does for an empty nib name; a plain 480 by 320 view
    // then fills in, so viewDidLoad() runs with a view in place and may itself call view() without
    // loading again.
    if (!m_view) {
        loadView();
        if (!m_view) setView(View::create({0, 0, 480, 320}));
        viewDidLoad();
    }
    return m_view;
}

void ViewController::loadView() {
    if (m_nibName.empty()) return;
    auto objects = Nib::load(m_nibName, *this);
    PF_CHECK(objects.ok(), objects.ok() ? "" : objects.error().message.c_str()); // a fault of the build
    // The nib is loaded with this controller as its argument, so setView() may already have run by
    // now; that choice stands. Otherwise the first object that is a View is taken.
    if (!m_view)
        for (auto& object : objects.value())
            if (auto v = std::dynamic_pointer_cast<View>(object)) {
                setView(v);
                break;
            }
}

void ViewController::setView(std::shared_ptr<View> view) {
    PF_UI_MAIN_THREAD();
    // The old view must stop naming this controller before the new one takes its place.
    if (m_view) m_view->m_viewController.reset();
    m_view = std::move(view);
    if (!m_view) return;
    m_view->m_viewController = weakSelf(this);
    m_view->linkResponderChain();
}

std::shared_ptr<Window> ViewController::window() const { return m_view ? m_view->window() : nullptr; }

void ViewController::presentAsSheet(const std::shared_ptr<ViewController>& controller) {
    PF_UI_MAIN_THREAD();
    auto parent = window();
    PF_CHECK(parent != nullptr, "presentAsSheet: the presenting view is in no window");
    auto content = controller->view();
    auto sheet = Panel::create({0, 0, content->frame().width(), content->frame().height()}, styleTitled);
    sheet->setContentViewController(controller);
    controller->m_presenting = weakSelf(this);
    m_presented.push_back(controller);
    // Pushed in step with m_presented: dismiss() finds a sheet by its controller's index.
    m_sheetWindows.push_back(sheet);
    parent->beginSheet(sheet);
}

void ViewController::dismiss(const std::shared_ptr<ViewController>& controller) {
    PF_UI_MAIN_THREAD();
    auto it = std::find(m_presented.begin(), m_presented.end(), controller);
    if (it == m_presented.end()) return;
    auto index = static_cast<std::size_t>(it - m_presented.begin());
    auto sheet = m_sheetWindows[index];
    // The lists may hold the last owner, so this copy keeps the controller alive past the erase.
    auto keep = controller;
    m_presented.erase(it);
    m_sheetWindows.erase(m_sheetWindows.begin() + static_cast<std::ptrdiff_t>(index));
    controller->m_presenting.reset();
    if (auto parent = sheet->sheetParent()) parent->endSheet(sheet);
    else sheet->orderOut();
}

void ViewController::dismiss() {
    // Does nothing when this controller was not presented or its presenter is gone.
    if (auto presenter = presentingViewController())
        presenter->dismiss(std::static_pointer_cast<ViewController>(shared_from_this()));
}

} // namespace pf::ui
