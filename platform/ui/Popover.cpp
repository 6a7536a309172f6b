// Popovers and their closing on outside clicks and on Escape.
#include "platform/ui/Popover.h"

#include <algorithm>
#include <vector>

#include "platform/foundation/WeakSelf.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Panel.h"
#include "platform/ui/Window.h"

namespace pf::ui {

namespace {

// Places a popover's panel beside a view and tracks which popovers are shown. Showing one fills
// the panel, computes its frame, attaches it to the view's window as a child and records it in a
// shared list of weak pointers, newest last. Clicks and Escape walk that list and dismiss through
// performClose, which lets the delegate refuse before close detaches and hides the panel.
std::vector<std::weak_ptr<Popover>>& shownPopovers() {
    static std::vector<std::weak_ptr<Popover>> list;
    return list;
}

} // namespace

std::shared_ptr<Popover> Popover::create() { return std::shared_ptr<Popover>(new Popover()); }

Popover::~Popover() {
    if (m_window) m_window->orderOut();
}

void Popover::setContentViewController(std::shared_ptr<ViewController> controller) {
    PF_UI_MAIN_THREAD();
    m_content = std::move(controller);
    if (m_content && m_window) m_window->setContentViewController(m_content);
}

void Popover::show(Rect relativeTo, const std::shared_ptr<View>& view, RectEdge edge) {
    PF_UI_MAIN_THREAD();
    PF_CHECK(view && view->window(), "Popover::show: the positioning view is in no window");
    PF_CHECK(m_content != nullptr, "Popover::show: no content view controller");
    auto parent = view->window();
    if (auto d = m_delegate.lock()) d->popoverWillShow(*this);
    if (!m_window) {
        m_window = Panel::create({0, 0, m_contentSize.width, m_contentSize.height}, styleBorderless);
        m_window->setIdentifier("popover");
        m_window->setLevel(levelPopUpMenu);
    }
    m_window->setContentViewController(m_content);
    m_window->setAppearanceName(m_appearance);
    Rect inWindow = view->frameInWindow();
    // Adds the window's origin, the view's origin in the window and the rect's own origin: 100, 20
    // and 5 give 125.
    Rect anchor{parent->frame().minX() + inWindow.minX() + relativeTo.minX(), parent->frame().minY() + inWindow.minY() + relativeTo.minY(),
                relativeTo.width(), relativeTo.height()};
    Size s = m_contentSize;
    Point origin;
    switch (edge) {
    // Centres the panel on the anchor with its maxY touching the anchor's minY. With a 200 by 120
    // panel, midX 300 and minY 400 give the origin 200, 280.
    case RectEdge::minY: origin = {anchor.midX() - s.width / 2, anchor.minY() - s.height}; break;
    case RectEdge::maxY: origin = {anchor.midX() - s.width / 2, anchor.maxY()}; break;
    case RectEdge::minX: origin = {anchor.minX() - s.width, anchor.midY() - s.height / 2}; break;
    case RectEdge::maxX: origin = {anchor.maxX(), anchor.midY() - s.height / 2}; break;
    }
    m_window->setFrame({origin, s});
    m_positioningView = view;
    parent->addChildWindow(m_window);
    m_window->orderFront();
    // Showing again while shown moves the panel but adds no second entry.
    if (!m_shown) shownPopovers().push_back(weakSelf(this));
    m_shown = true;
}

void Popover::close() {
    PF_UI_MAIN_THREAD();
    if (!m_shown) return;
    auto self = shared_from_this();
    // Cleared before anything else runs, so a nested call to close returns at once.
    m_shown = false;
    if (auto parent = m_window->parentWindow()) parent->removeChildWindow(m_window);
    m_window->orderOut();
    auto& list = shownPopovers();
    // Also sweeps out entries of popovers destroyed while shown, since the destructor leaves the
    // list alone.
    list.erase(std::remove_if(list.begin(), list.end(), [&](auto& w) { return w.expired() || w.lock() == self; }), list.end());
    if (auto d = m_delegate.lock()) d->popoverDidClose(*this);
}

void Popover::performClose() {
    if (auto d = m_delegate.lock(); d && !d->popoverShouldClose(*this)) return;
    close();
}

bool Popover::escapePressed(const Window& window) {
    PF_UI_MAIN_THREAD();
    // A copy, because performClose can erase from the shared list during the walk.
    const auto list = shownPopovers();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        auto popover = it->lock();
        if (!popover || popover->m_behavior == PopoverBehavior::applicationDefined) continue;
        if (popover->m_window.get() != &window && popover->m_window->parentWindow().get() != &window)
            continue;
        popover->performClose();
        // Only the newest match is asked, and the key counts as taken even if its delegate refuses
        // to close.
        return true;
    }
    return false;
}

void Popover::personClicked(const Window* window) {
    auto list = shownPopovers();
    for (auto& weak : list) {
        auto popover = weak.lock();
        if (!popover || popover->m_behavior == PopoverBehavior::applicationDefined) continue;
        // A null window skips this test, so a click outside the application reaches every popover
        // that isn't application-defined.
        if (window && popover->m_window.get() == window) continue;
        popover->performClose();
    }
}

} // namespace pf::ui
