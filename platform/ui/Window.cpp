// Window state, ordering, closing, child windows, sheets and full screen. Focus, keys, the
// pointer and drawing are in WindowInput.cpp.
#include "platform/ui/Panel.h"
#include "platform/ui/Window.h"

#include <algorithm>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/Application.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/UiNotifications.h"
#include "platform/ui/UndoManager.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WindowController.h"

namespace pf::ui {

std::shared_ptr<Window> Window::create(Rect frame, unsigned styleMask) {
    auto w = std::shared_ptr<Window>(new Window(frame, styleMask));
    // Registration is a separate step because it calls shared_from_this(), which works only once a
    // shared_ptr owns the window.
    w->registerWithApplication();
    return w;
}

void Window::registerWithApplication() {
    m_windowNumber = Application::shared().registerWindow(std::static_pointer_cast<Window>(shared_from_this()));
    // The first content view is attached only now: the constructor has no shared_from_this.
    auto content = std::move(m_contentView);
    // The move left m_contentView null, so setContentView() does not take the view for the current
    // one and return early; it goes through the whole attachment.
    setContentView(std::move(content));
}

std::shared_ptr<Panel> Panel::create(Rect frame, unsigned styleMask) {
    auto p = std::shared_ptr<Panel>(new Panel(frame, styleMask));
    // As for a plain window, the panel must be owned by a shared_ptr before it registers.
    p->registerWithApplication();
    return p;
}

Window::Window(Rect frame, unsigned styleMask) : m_frame(frame), m_styleMask(styleMask) {
    m_contentView = View::create({0, 0, frame.width(), frame.height()});
}

Window::~Window() = default;

void Window::setTitle(std::string title) {
    PF_UI_MAIN_THREAD();
    m_title = std::move(title);
}

void Window::setFrame(Rect frame) {
    PF_UI_MAIN_THREAD();
    Rect old = m_frame;
    // Origin changes, content sizing and full screen all come through here, so the limits hold for
    // them too. With a minimum width of 300, a request for 200 gives 300, while the origin is
    // taken as asked. The minimum must not exceed the maximum, or std::clamp is undefined.
    frame.size.width = std::clamp(frame.size.width, m_minSize.width, m_maxSize.width);
    frame.size.height = std::clamp(frame.size.height, m_minSize.height, m_maxSize.height);
    m_frame = frame;
    // Children keep their place relative to the parent.
    double dx = frame.origin.x - old.origin.x, dy = frame.origin.y - old.origin.y;
    // A copy: a child's move may order a child out (it leaves the list) or add one; one that left
    // meanwhile no longer keeps its place relative to this window.
    if (dx != 0 || dy != 0)
        for (auto& child : std::vector(m_children))
            if (child->m_parent.lock().get() == this)
                child->setFrameOrigin({child->m_frame.origin.x + dx, child->m_frame.origin.y + dy});
    if (frame.size != old.size && m_contentView) {
        // A content view that does not translate its mask keeps its size here and is only marked
        // for layout.
        if (m_contentView->translatesAutoresizingMaskIntoConstraints()) m_contentView->setFrameSize(frame.size);
        m_contentView->setNeedsLayout(); // a resized window is laid out again whatever its content's size
    }
    auto d = delegate();
    // The delegate hears of the change after the children and content have followed. The
    // comparison uses the clamped size, so a request that is clamped back to the old size is not
    // reported.
    if (d && frame.size != old.size) d->windowDidResize(*this);
    if (d && frame.origin != old.origin) d->windowDidMove(*this);
}

void Window::setFrameOrigin(Point origin) { setFrame({origin, m_frame.size}); }
// The content size is used as the whole frame size, with nothing added for a title bar.
void Window::setContentSize(Size size) { setFrame({m_frame.origin, size}); }

std::shared_ptr<Screen> Window::screen() const {
    // The window belongs to the screen that holds its centre point. With the centre off every
    // screen the first one is used, and null comes back only when there are no screens.
    auto screens = Screen::screens();
    for (auto& s : screens)
        if (s->frame().contains({m_frame.midX(), m_frame.midY()})) return s;
    return screens.empty() ? nullptr : screens.front();
}

void Window::center() {
    auto s = screen();
    if (!s) return;
    Rect v = s->visibleFrame();
    // Horizontally centred; a third of the free space above, two thirds below.
    double x = v.minX() + (v.width() - m_frame.width()) / 2;
    // With a visible frame 900 high starting at 0 and a window 300 high, 600 is free and y is 400,
    // which leaves 200 above.
    double y = v.minY() + (v.height() - m_frame.height()) * 2 / 3;
    setFrameOrigin({x, y});
}

void Window::setLevel(int level) {
    PF_UI_MAIN_THREAD();
    m_level = level;
    // A hidden window only stores the level.
    if (m_visible) Application::shared().orderFront(std::static_pointer_cast<Window>(shared_from_this()));
}

bool Window::isStandardButtonHidden(WindowButton button) const {
    switch (button) {
    case WindowButton::close: return m_closeButtonHidden;
    case WindowButton::miniaturize: return m_miniaturizeButtonHidden;
    case WindowButton::zoom: return m_zoomButtonHidden;
    }
    return false;
}

void Window::setStandardButtonHidden(WindowButton button, bool hidden) {
    switch (button) {
    case WindowButton::close: m_closeButtonHidden = hidden; break;
    case WindowButton::miniaturize: m_miniaturizeButtonHidden = hidden; break;
    case WindowButton::zoom: m_zoomButtonHidden = hidden; break;
    }
}

void Window::setContentView(std::shared_ptr<View> view) {
    PF_UI_MAIN_THREAD();
    // Setting the current view again leaves its frame, responder link and window attachment
    // untouched.
    if (m_contentView == view) return;
    if (m_contentView) {
        // Called while the old view is still attached; its responder link and window go only
        // afterwards.
        viewWillBecomeUnavailable(*m_contentView);
        m_contentView->setNextResponder({});
        m_contentView->attachToWindow(nullptr);
    }
    m_contentView = std::move(view);
    if (!m_contentView) return;
    m_contentView->removeFromSuperview();
    m_contentView->setFrame({0, 0, m_frame.width(), m_frame.height()});
    auto self = std::static_pointer_cast<Window>(shared_from_this());
    // A content view has no superview to pass events to, so its chain is ended here: view,
    // controller, window, or straight from view to window when it has no controller.
    if (auto controller = m_contentView->viewController()) {
        controller->setNextResponder(self);
        m_contentView->setNextResponder(controller);
    } else {
        m_contentView->setNextResponder(self);
    }
    // Comes last, so that the frame and the responder chain are settled when the view joins the
    // window.
    m_contentView->attachToWindow(self);
}

void Window::setContentViewController(std::shared_ptr<ViewController> controller) {
    PF_UI_MAIN_THREAD();
    m_contentViewController = std::move(controller);
    // Asking for view() loads it if needed. A null controller leaves the present content view in
    // place.
    if (m_contentViewController) setContentView(m_contentViewController->view());
}

bool Window::isKeyWindow() const { return Application::shared().keyWindow().get() == this; }
bool Window::isMainWindow() const { return Application::shared().mainWindow().get() == this; }
// An untitled window can become key only as a sheet, and no sheet can become main, titled or not.
bool Window::canBecomeKeyWindow() const { return (m_styleMask & styleTitled) != 0 || isSheet(); }
bool Window::canBecomeMainWindow() const { return (m_styleMask & styleTitled) != 0 && !isSheet(); }

void Window::appearanceOfContent(bool appearing) {
    auto controller = m_contentViewController;
    if (!controller) return;
    if (appearing) controller->viewWillAppear(); else controller->viewWillDisappear();
}

void Window::orderFront() {
    PF_UI_MAIN_THREAD();
    auto self = std::static_pointer_cast<Window>(shared_from_this());
    // Read before any call below can change it. The appearance calls run only when the window goes
    // from hidden to visible, so ordering a visible window front again does not repeat them.
    bool wasVisible = m_visible;
    if (!wasVisible && m_contentViewController) m_contentViewController->viewWillAppear();
    Application::shared().orderFront(self);
    // A copy: a child's ordering may order a child out (it leaves the list) or add one; one
    // ordered out meanwhile stays out.
    for (auto& child : std::vector(m_children))
        if (child->m_parent.lock().get() == this) child->orderFront();
    // Ordered after the window and its children, so that the sheet ends up in front of them.
    if (m_sheet) m_sheet->orderFront();
    if (!wasVisible) becameVisible();
}

void Window::orderBack() {
    PF_UI_MAIN_THREAD();
    auto self = std::static_pointer_cast<Window>(shared_from_this());
    bool wasVisible = m_visible;
    // The same appearance steps as in orderFront(), but children and the sheet are not ordered
    // along.
    if (!wasVisible && m_contentViewController) m_contentViewController->viewWillAppear();
    Application::shared().orderBack(self);
    if (!wasVisible) becameVisible();
}

void Window::becameVisible() {
    m_visible = true;
    m_miniaturized = false;
    // The window otherwise refers to its controller weakly. This strong reference keeps the
    // controller alive while the window is on screen, and hide() drops it.
    m_controllerWhileVisible = m_windowController.lock();
    if (m_contentViewController) m_contentViewController->viewDidAppear();
    // A window coming on screen is drawn whole.
    std::function<void(View&)> mark = [&](View& v) {
        // The flag is set directly on the whole tree, hidden views included, and one
        // scheduleDisplay() afterwards serves them all.
        v.m_needsDisplay = true;
        for (auto& c : v.subviews()) mark(*c);
    };
    if (m_contentView) mark(*m_contentView);
    scheduleDisplay();
}

void Window::orderOut() {
    PF_UI_MAIN_THREAD();
    // Put away by its owner, a child no longer comes back when its parent does.
    if (auto parent = m_parent.lock())
        parent->removeChildWindow(std::static_pointer_cast<Window>(shared_from_this()));
    // hide() alone leaves the window in its parent's list, which is how children hidden along with
    // a parent return with it.
    hide();
}

void Window::hide() {
    // A window already hidden gets no second round of disappearance calls.
    if (!m_visible) return;
    auto self = shared_from_this(); // dropping the controller may release the last owner
    if (m_contentViewController) m_contentViewController->viewWillDisappear();
    // A copy: a child's disappearance may order another child out, which leaves the list.
    for (auto& child : std::vector(m_children)) child->hide();
    // m_sheet stays set, so the next orderFront() brings the sheet back.
    if (m_sheet) m_sheet->orderOut();
    Application::shared().orderOut(*this);
    m_visible = false;
    movePointerTo(nullptr);
    if (m_contentViewController) m_contentViewController->viewDidDisappear();
    m_controllerWhileVisible.reset();
}

void Window::makeKeyWindow() {
    PF_UI_MAIN_THREAD();
    if (!canBecomeKeyWindow()) return;
    Application::shared().makeKey(std::static_pointer_cast<Window>(shared_from_this()));
}

void Window::makeMainWindow() {
    PF_UI_MAIN_THREAD();
    if (!canBecomeMainWindow()) return;
    Application::shared().makeMain(std::static_pointer_cast<Window>(shared_from_this()));
}

void Window::makeKeyAndOrderFront() {
    // Ordering comes first, so the window is visible before it becomes key and main. A window that
    // may be neither, such as an untitled one that is no sheet, is just brought to the front.
    orderFront();
    makeKeyWindow();
    makeMainWindow();
}

std::shared_ptr<UndoManager> Window::undoManager() {
    PF_UI_MAIN_THREAD();
    // The delegate is asked on every call and its manager wins. The window's own is made the first
    // time the delegate gives none, and is then kept.
    if (auto d = delegate())
        if (auto given = d->windowWillReturnUndoManager(*this)) return given;
    if (!m_undoManager) m_undoManager = UndoManager::create();
    return m_undoManager;
}

void Window::close() {
    PF_UI_MAIN_THREAD();
    // Observers and the delegate may drop the last owner, so the window holds itself until the
    // end.
    auto self = shared_from_this();
    NotificationCenter::defaultCenter().post(kWindowWillCloseNotification, this);
    if (auto d = delegate()) d->windowWillClose(*this);
    // A sheet is closed by its parent, with return code 0: endSheet() orders it out, runs the
    // completion and moves on to the next waiting sheet.
    if (auto parent = m_sheetParent.lock()) {
        parent->endSheet(std::static_pointer_cast<Window>(self), 0);
        return;
    }
    // A field still being edited loses first responder status before the window goes away.
    if (auto editor = m_editedField.lock()) makeFirstResponder(nullptr);
    orderOut();
}

void Window::performClose() {
    PF_UI_MAIN_THREAD();
    if (m_closeButtonHidden || !(m_styleMask & styleClosable)) return; // no close button to press
    // Only this path lets the delegate refuse; close() does not ask.
    if (auto d = delegate(); d && !d->windowShouldClose(*this)) return;
    close();
}

void Window::miniaturize() {
    PF_UI_MAIN_THREAD();
    if (!m_visible || m_miniaturized) return;
    auto self = shared_from_this();
    // The content controller gets no disappearance calls from here; those belong to hide().
    Application::shared().orderOut(*this);
    m_miniaturized = true;
    if (auto d = delegate()) d->windowDidMiniaturize(*this);
}

void Window::deminiaturize() {
    PF_UI_MAIN_THREAD();
    if (!m_miniaturized) return;
    m_miniaturized = false;
    Application::shared().orderFront(std::static_pointer_cast<Window>(shared_from_this()));
}

void Window::toggleFullScreen() {
    PF_UI_MAIN_THREAD();
    auto self = shared_from_this();
    auto& center = NotificationCenter::defaultCenter();
    if (!isFullScreen()) {
        center.post(kWindowWillEnterFullScreenNotification, this);
        if (auto d = delegate()) d->windowWillEnterFullScreen(*this);
        // Saved after the will-enter calls, so a frame changed by an observer or the delegate
        // there is the one restored on exit.
        m_frameBeforeFullScreen = m_frame;
        m_styleMask |= styleFullScreen;
        if (auto s = screen()) setFrame(s->frame());
        // setFrame() marks the content only when the size changes; this covers a window that
        // already filled the screen, or one with no screen.
        if (m_contentView) m_contentView->setNeedsLayout();
        center.post(kWindowDidEnterFullScreenNotification, this);
        if (auto d = delegate()) d->windowDidEnterFullScreen(*this);
    } else {
        center.post(kWindowWillExitFullScreenNotification, this);
        if (auto d = delegate()) d->windowWillExitFullScreen(*this);
        // Cleared before the frame is restored, so a delegate told of the resize already finds the
        // style bit gone.
        m_styleMask &= ~static_cast<unsigned>(styleFullScreen);
        setFrame(m_frameBeforeFullScreen);
        if (m_contentView) m_contentView->setNeedsLayout();
        center.post(kWindowDidExitFullScreenNotification, this);
        if (auto d = delegate()) d->windowDidExitFullScreen(*this);
    }
}

void Window::addChildWindow(const std::shared_ptr<Window>& child) {
    PF_UI_MAIN_THREAD();
    PF_CHECK(child && child.get() != this, "addChildWindow: a window cannot be its own child");
    // A window has one parent at a time. Adding a child again to the same parent removes it first,
    // so the list holds no duplicate.
    if (auto old = child->parentWindow()) old->removeChildWindow(child);
    child->m_parent = std::static_pointer_cast<Window>(shared_from_this());
    m_children.push_back(child);
    // Under a hidden parent the child is not shown now; the parent's orderFront() will bring it.
    if (m_visible) child->orderFront();
}

void Window::removeChildWindow(const std::shared_ptr<Window>& child) {
    PF_UI_MAIN_THREAD();
    m_children.erase(std::remove(m_children.begin(), m_children.end(), child), m_children.end());
    // The link is cleared only if it points here, so passing another window's child does not
    // detach it from its real parent.
    if (child && child->parentWindow().get() == this) child->m_parent.reset();
}

// Shows one sheet at a time, placed against the parent's frame as it is now. For a parent with its
// middle at x 500 and its top at y 700, a sheet 400 by 200 gets the origin 300, 500.
void Window::beginSheet(const std::shared_ptr<Window>& sheet, std::function<void(int)> completion) {
    PF_UI_MAIN_THREAD();
    PF_CHECK(sheet && sheet.get() != this, "beginSheet: a window cannot be its own sheet");
    // A later sheet waits with its completion and is neither placed nor shown until endSheet()
    // reaches it, in order of arrival.
    if (m_sheet) {
        m_waitingSheets.emplace_back(sheet, std::move(completion));
        return;
    }
    m_sheet = sheet;
    m_sheetCompletion = std::move(completion);
    sheet->m_sheetParent = std::static_pointer_cast<Window>(shared_from_this());
    // Sheets hang from the top of the parent, centred.
    sheet->setFrameOrigin({m_frame.midX() - sheet->m_frame.width() / 2, m_frame.maxY() - sheet->m_frame.height()});
    sheet->orderFront();
    sheet->makeKeyWindow();
}

void Window::endSheet(const std::shared_ptr<Window>& sheet, int returnCode) {
    PF_UI_MAIN_THREAD();
    // Anything but the current sheet is ignored, so ending the same sheet twice runs its
    // completion once.
    if (!sheet || m_sheet != sheet) return;
    auto self = shared_from_this();
    // The completion and the sheet links are taken out before any outside code runs, so the
    // completion finds no current sheet and may begin another at once.
    auto completion = std::move(m_sheetCompletion);
    m_sheetCompletion = nullptr;
    m_sheet.reset();
    sheet->m_sheetParent.reset();
    sheet->orderOut();
    // A visible parent asks to be key again before the completion runs.
    if (m_visible) makeKeyWindow();
    if (completion) completion(returnCode);
    // If the completion began a sheet of its own, the queue waits until that one ends.
    if (!m_sheet && !m_waitingSheets.empty()) {
        // Moved into locals first, because the erase destroys the queue's entry.
        auto [next, nextCompletion] = std::move(m_waitingSheets.front());
        m_waitingSheets.erase(m_waitingSheets.begin());
        beginSheet(next, std::move(nextCompletion));
    }
}

} // namespace pf::ui
