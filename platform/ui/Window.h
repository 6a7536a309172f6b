// A window: title, frame, level, style flags, visibility, key and main status, front-to-back
// order, content view and controller, first responder, child windows, sheets and full screen.
// close() posts NSWindowWillCloseNotification and orders the window out; orderOut() only hides
// it. While visible, the application holds the window and the window holds its controller,
// as the screen keeps a shown window alive. Main thread only; made by create().
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Event.h"
#include "platform/ui/Forward.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Responder.h"
#include "platform/ui/WindowDelegate.h"

namespace pf::ui {

class Window : public Responder {
public:
    static std::shared_ptr<Window> create(Rect frame = {0, 0, 480, 320}, unsigned styleMask = styleTitled | styleClosable);
    ~Window() override;

    const std::string& title() const { return m_title; }
    void setTitle(std::string title);
    const std::string& identifier() const { return m_identifier; }
    void setIdentifier(std::string id) { m_identifier = std::move(id); }
    int windowNumber() const { return m_windowNumber; }

    Rect frame() const { return m_frame; }
    void setFrame(Rect frame); // nothing is drawn, so there is no "display" choice
    void setFrameOrigin(Point origin);
    void setContentSize(Size size);
    // Centres the window on its screen, slightly above the middle as the platform does.
    void center();
    std::shared_ptr<Screen> screen() const; // the screen holding the window's centre, else the first
    Size minSize() const { return m_minSize; }
    void setMinSize(Size s) { m_minSize = s; }
    Size maxSize() const { return m_maxSize; }
    void setMaxSize(Size s) { m_maxSize = s; }

    int level() const { return m_level; }
    void setLevel(int level);
    unsigned styleMask() const { return m_styleMask; }
    void setStyleMask(unsigned mask) { m_styleMask = mask; }
    bool isStandardButtonHidden(WindowButton button) const;
    void setStandardButtonHidden(WindowButton button, bool hidden);
    std::optional<Color> backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(std::optional<Color> c) { m_backgroundColor = c; }
    double alphaValue() const { return m_alpha; }
    void setAlphaValue(double a) { m_alpha = a; }
    bool isOpaque() const { return m_opaque; }
    void setOpaque(bool o) { m_opaque = o; }
    bool hasShadow() const { return m_hasShadow; }
    void setHasShadow(bool s) { m_hasShadow = s; }
    bool ignoresMouseEvents() const { return m_ignoresMouse; }
    void setIgnoresMouseEvents(bool i) { m_ignoresMouse = i; }
    bool isMovableByWindowBackground() const { return m_movableByBackground; }
    void setMovableByWindowBackground(bool m) { m_movableByBackground = m; }
    bool titlebarAppearsTransparent() const { return m_transparentTitlebar; }
    void setTitlebarAppearsTransparent(bool t) { m_transparentTitlebar = t; }
    bool isTitleVisible() const { return m_titleVisible; }
    void setTitleVisible(bool v) { m_titleVisible = v; }
    int animationBehavior() const { return m_animationBehavior; } // platform values: 0 default ... 5 alert panel
    void setAnimationBehavior(int b) { m_animationBehavior = b; }
    unsigned collectionBehavior() const { return m_collectionBehavior; }
    void setCollectionBehavior(unsigned c) { m_collectionBehavior = c; }
    const std::string& appearanceName() const { return m_appearance; }
    void setAppearanceName(std::string name) { m_appearance = std::move(name); }

    // Content.
    std::shared_ptr<View> contentView() const { return m_contentView; }
    void setContentView(std::shared_ptr<View> view);
    std::shared_ptr<ViewController> contentViewController() const { return m_contentViewController; }
    void setContentViewController(std::shared_ptr<ViewController> controller);
    std::shared_ptr<WindowController> windowController() const { return m_windowController.lock(); }
    std::shared_ptr<WindowDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<WindowDelegate> delegate) { m_delegate = std::move(delegate); }
    // Where the window's edits are undone: the delegate's windowWillReturnUndoManager when it
    // gives one, else the window's own (made on first use). Asked each time, as the delegate's
    // answer may change.
    std::shared_ptr<UndoManager> undoManager();

    // Visibility and order.
    bool isVisible() const { return m_visible; }
    bool isKeyWindow() const;
    bool isMainWindow() const;
    virtual bool canBecomeKeyWindow() const;
    virtual bool canBecomeMainWindow() const;
    void orderFront();
    void orderBack();
    void orderOut();
    void makeKeyWindow();
    void makeMainWindow();
    void makeKeyAndOrderFront();
    void orderFrontRegardless() { orderFront(); }
    // Closes: NSWindowWillCloseNotification and the delegate's windowWillClose, then ordered
    // out. Nothing is asked first.
    void close();
    // A person's close: asks the delegate's windowShouldClose first; false keeps it open.
    void performClose();

    bool isMiniaturized() const { return m_miniaturized; }
    void miniaturize();
    void deminiaturize();
    bool isFullScreen() const { return (m_styleMask & styleFullScreen) != 0; }
    void toggleFullScreen();

    // Child windows move and order with their parent: hidden with it and shown again with it. A
    // child ordered out on its own (orderOut, close) leaves its parent, also when the parent had
    // already taken it off screen, so the parent's next showing does not bring it back.
    void addChildWindow(const std::shared_ptr<Window>& child);
    void removeChildWindow(const std::shared_ptr<Window>& child);
    std::vector<std::shared_ptr<Window>> childWindows() const { return m_children; }
    std::shared_ptr<Window> parentWindow() const { return m_parent.lock(); }

    // Sheets: the sheet is shown attached to this window until endSheet. A sheet begun while
    // another is shown waits and appears when that one ends, as on the platform.
    void beginSheet(const std::shared_ptr<Window>& sheet, std::function<void(int)> completion = {});
    void endSheet(const std::shared_ptr<Window>& sheet, int returnCode = 0);
    std::shared_ptr<Window> attachedSheet() const { return m_sheet; }
    std::shared_ptr<Window> sheetParent() const { return m_sheetParent.lock(); }
    bool isSheet() const { return !m_sheetParent.expired(); }

    // Focus. firstResponder() is the field editor while a text field is being edited.
    std::shared_ptr<Responder> firstResponder() const { return m_firstResponder; }
    bool makeFirstResponder(std::shared_ptr<Responder> responder);
    std::shared_ptr<TextView> fieldEditorIfAny() const { return m_fieldEditor; }
    // The text field being edited, if any.
    std::shared_ptr<TextField> editedField() const;

    // Keys as a person presses them: key equivalents first (an attached sheet takes them all;
    // Return reaches the default button, Escape a transient popover shown over the window, else
    // the cancel button), then the first responder:
    // a focused text field takes plain characters as typing. Returns whether something
    // handled the key.
    bool performKeyEquivalent(const Event& event);
    bool pressKey(const std::string& characters, std::uint32_t modifiers = 0);
    bool pressReturn();
    bool pressEscape();

    // Whether a click at `locationInWindow` lands in this window. An opaque window, or one with
    // a background that shows, takes every click; a transparent one (not opaque, clear
    // background) takes a click only where it draws something (a layer background or border, a
    // picture, a recorded drawing) or has a control or gesture there, and lets the rest through
    // to the window below, as the platform's window server does. A window that ignores the mouse
    // takes none.
    bool takesClickAt(Point locationInWindow) const;

    // The pointer. Moving it to a point (window coordinates) tells the owners of the tracking
    // areas there: exits for the areas it left (innermost first), entries for those it came
    // into (outermost first), then moves; each event carries this window. During a drag only
    // areas enabled during drags change. Areas count while active (always, in the key window,
    // in the active application, or for the first responder, as their options say). A window
    // the pointer leaves for another exits all its areas (see Application::movePointer).
    void movePointerTo(Point locationInWindow, PointerDrag drag = PointerDrag::no);
    // To the centre of `view`'s visible part; null moves the pointer out of the window.
    void movePointerTo(const std::shared_ptr<View>& view);
    std::shared_ptr<View> viewUnderPointer() const { return m_pointerView.lock(); }
    std::optional<Point> pointerLocation() const { return m_pointerLocation; } // none: elsewhere

    // The window's update, on the next run-loop turn while the window is visible: the layout
    // pass over the views marked as needing layout, then the draw pass over those needing
    // display.
    void scheduleDisplay();
    void displayIfNeeded();

    std::string automationTitle() const { return m_title.empty() ? m_identifier : m_title; }
    // How a person gets this window out of the way when it covers a control and offers no
    // close button of its own, as the owner words it with the console command that does it
    // ("a click into the home window closes it: click homeView 10,10"); empty: nothing beyond
    // moving it. The automation layer's "covered by" error names it.
    const std::string& automationWayOut() const { return m_automationWayOut; }
    void setAutomationWayOut(std::string wayOut) { m_automationWayOut = std::move(wayOut); }

protected:
    Window(Rect frame, unsigned styleMask);
    // Every create() calls it once: the application lists the window and numbers it.
    void registerWithApplication();

private:
    friend class Application;
    friend class View;
    friend class WindowController;
    void setWindowController(const std::shared_ptr<WindowController>& controller) { m_windowController = controller; }
    void viewWillBecomeUnavailable(View& view);
    void pointerLeaves(View& view);  // exits for the areas of `view` and its descendants
    void pointerLeft();              // exits for every area: the pointer is elsewhere
    void trackPointer(Point locationInWindow, PointerDrag drag);
    void becameVisible();
    void becameHidden();
    void hide(); // off screen, children and sheet too; the parent link stays
    void appearanceOfContent(bool appearing);

    std::string m_title;
    std::string m_identifier;
    int m_windowNumber = 0;
    Rect m_frame;
    Rect m_frameBeforeFullScreen;
    Size m_minSize;
    Size m_maxSize{1e6, 1e6};
    int m_level = levelNormal;
    unsigned m_styleMask = 0;
    bool m_closeButtonHidden = false;
    bool m_miniaturizeButtonHidden = false;
    bool m_zoomButtonHidden = false;
    std::optional<Color> m_backgroundColor;
    double m_alpha = 1;
    bool m_opaque = true;
    bool m_hasShadow = true;
    bool m_ignoresMouse = false;
    bool m_movableByBackground = false;
    bool m_transparentTitlebar = false;
    bool m_titleVisible = true;
    std::string m_appearance;
    std::string m_automationWayOut;
    int m_animationBehavior = 0;
    unsigned m_collectionBehavior = 0;
    bool m_visible = false;
    bool m_miniaturized = false;
    bool m_displayScheduled = false;
    bool m_displaying = false;
    std::shared_ptr<View> m_contentView;
    std::shared_ptr<ViewController> m_contentViewController;
    std::weak_ptr<WindowController> m_windowController;
    std::shared_ptr<WindowController> m_controllerWhileVisible; // the screen keeps it alive
    std::weak_ptr<WindowDelegate> m_delegate;
    std::shared_ptr<UndoManager> m_undoManager; // the window's own, when its delegate gives none
    std::vector<std::shared_ptr<Window>> m_children;
    std::weak_ptr<Window> m_parent;
    std::shared_ptr<Window> m_sheet;
    std::weak_ptr<Window> m_sheetParent;
    std::function<void(int)> m_sheetCompletion;
    std::vector<std::pair<std::shared_ptr<Window>, std::function<void(int)>>> m_waitingSheets;
    std::shared_ptr<Responder> m_firstResponder;
    std::shared_ptr<TextView> m_fieldEditor;
    std::weak_ptr<TextField> m_editedField;
    std::weak_ptr<View> m_pointerView;
    std::optional<Point> m_pointerLocation;
    struct EnteredArea {
        std::weak_ptr<TrackingArea> area;
        std::weak_ptr<View> view;
    };
    std::vector<EnteredArea> m_enteredAreas; // in the order entered
};

} // namespace pf::ui
