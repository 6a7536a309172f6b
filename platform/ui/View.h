// A view: identifier, frame and bounds, hidden and alpha, tool tip, layer state, subviews,
// tracking areas, constraints, autoresizing and layout, and a `draw` hook. Nothing is drawn: a
// view that needs display has `draw` called on the run-loop turn after it was marked, while its
// window is visible, with a recording graphics context current, so code that sets itself up in
// `draw` runs as it would on screen and what it drew can be read back (drawing()).
// Main thread only. Views are made by create() and owned by their superview.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Drawing.h"
#include "platform/ui/AutomationProperties.h"
#include "platform/ui/Forward.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Responder.h"
#include "platform/ui/TrackingArea.h"

namespace pf::ui {

enum AutoresizingMask : unsigned {
    autoresizeNone = 0,
    autoresizeMinXMargin = 1,
    autoresizeWidth = 2,
    autoresizeMaxXMargin = 4,
    autoresizeMinYMargin = 8,
    autoresizeHeight = 16,
    autoresizeMaxYMargin = 32,
};

class View : public Responder {
public:
    static std::shared_ptr<View> create(Rect frame = {});
    ~View() override;

    const std::string& identifier() const { return m_identifier; }
    void setIdentifier(std::string identifier);

    // Geometry, in the superview's coordinates (frame) and the view's own (bounds).
    Rect frame() const { return m_frame; }
    void setFrame(Rect frame);
    void setFrameOrigin(Point origin);
    void setFrameSize(Size size);
    Rect bounds() const { return {m_boundsOrigin, m_frame.size}; }
    void setBoundsOrigin(Point origin) { m_boundsOrigin = origin; }
    virtual bool isFlipped() const { return false; }
    // The frame in the window's coordinates (origins summed, as for unflipped views).
    Rect frameInWindow() const;
    // Between this view's coordinates and its window's (or its topmost ancestor's), bounds
    // origins taken into account, as hit testing does; flipping is not modelled.
    Point convertPointToWindow(Point point) const;
    Point convertPointFromWindow(Point point) const;
    Rect convertRectToWindow(Rect rect) const;
    // The part of the bounds that no ancestor's bounds cut off, in this view's coordinates;
    // empty when nothing of the view can be seen.
    Rect visibleRect() const;

    // Autoresizing: when a view's size changes, each subview that translates its mask (the
    // default) keeps its fixed margins and size and shares the change among the flexible ones,
    // in proportion to their sizes.
    unsigned autoresizingMask() const { return m_autoresizingMask; }
    void setAutoresizingMask(unsigned mask) { m_autoresizingMask = mask; }
    bool autoresizesSubviews() const { return m_autoresizesSubviews; }
    void setAutoresizesSubviews(bool autoresizes) { m_autoresizesSubviews = autoresizes; }
    virtual void resizeSubviewsWithOldSize(Size oldSize);
    virtual void resizeWithOldSuperviewSize(Size oldSuperviewSize);

    // Layout. A view needs layout when it is made, when its size changes and when marked;
    // its window's next update (the run-loop turn after, while visible) runs layout() on each
    // visible view that needs it, parents before children, each followed by its controller's
    // viewDidLayout(): once per pass however many changes came before.
    bool needsLayout() const { return m_needsLayout; }
    void setNeedsLayout(bool needs = true);
    virtual void layout() {} // no constraint engine: subclasses place their subviews here
    void layoutSubtreeIfNeeded();

    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden);
    bool isHiddenOrHasHiddenAncestor() const;
    double alphaValue() const { return m_alpha; }
    void setAlphaValue(double alpha);
    const std::string& toolTip() const { return m_toolTip; }
    void setToolTip(std::string toolTip);
    // An auto-hiding bar hides itself while the pointer is away and comes back when the pointer
    // moves over its window (an in-call tool bar). Before the automation layer acts on a control
    // that only such a hidden bar keeps out of sight, it moves the pointer over the window, as a
    // person's hand on its way to the control brings the bar back.
    bool isAutoHidingBar() const { return m_autoHidingBar; }
    void setAutoHidingBar(bool autoHiding) { m_autoHidingBar = autoHiding; }
    // Told, as it happens, each time an auto-hiding bar hides: a display that looks at the screen
    // now and then would miss a bar that hid and came back between two looks. Observed while the
    // returned token lives.
    using BarHidObserver = std::function<void(View& bar)>;
    static std::shared_ptr<BarHidObserver> observeAutoHidingBarsHiding(BarHidObserver observer);

    bool wantsLayer() const { return m_layer != nullptr; }
    void setWantsLayer(bool wants);
    std::shared_ptr<Layer> layer() const { return m_layer; }
    Layer& ensureLayer(); // makes the view layer-backed

    // Drawing. draw() runs from display(); the default draws nothing.
    bool needsDisplay() const { return m_needsDisplay; }
    void setNeedsDisplay(bool needs = true);
    void display();                 // draws now, then every visible subview needing display
    void displayIfNeeded();         // draws this view and its subviews that need display
    int drawCount() const { return m_drawCount; }
    virtual void draw(Rect dirtyRect);
    // What the last draw recorded: the view's own operations, then its layer tree's (layers
    // that need display draw then through the same context; the others add what they drew
    // last). drawingSummary() is its text form.
    const Drawing& drawing() const { return m_drawing; }
    std::string drawingSummary() const { return m_drawing.summary(); }

    // Hierarchy.
    const std::vector<std::shared_ptr<View>>& subviews() const { return m_subviews; }
    std::shared_ptr<View> superview() const { return m_superview.lock(); }
    std::shared_ptr<Window> window() const { return m_window.lock(); }
    enum class Ordering { above, below };
    void addSubview(std::shared_ptr<View> view);
    void addSubview(std::shared_ptr<View> view, Ordering ordering, const std::shared_ptr<View>& relativeTo);
    void removeFromSuperview();
    bool isDescendantOf(const View& ancestor) const; // true for the view itself
    // This view or the first descendant (depth first, in subview order) with the identifier.
    std::shared_ptr<View> viewWithIdentifier(const std::string& identifier);
    virtual void viewWillMoveToSuperview(View* newSuperview);
    virtual void viewDidMoveToSuperview();
    virtual void viewDidMoveToWindow();

    // A key pressed with a key equivalent's chance first (Return, Escape, Command-letter):
    // true when this view or a visible subview handled it. Default: asks the subviews in order.
    virtual bool performKeyEquivalent(const Event& event);

    // Hit testing: the deepest visible view under `point` (superview coordinates), or null.
    virtual std::shared_ptr<View> hitTest(Point point);

    // Tracking areas. updateTrackingAreas() runs when the view's size changes in a window and
    // when it moves into one.
    const std::vector<std::shared_ptr<TrackingArea>>& trackingAreas() const { return m_trackingAreas; }
    void addTrackingArea(std::shared_ptr<TrackingArea> area);
    void removeTrackingArea(const std::shared_ptr<TrackingArea>& area);
    virtual void updateTrackingAreas();

    // Gesture recognizers: the view holds them; they refer back weakly.
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return m_gestures; }
    void addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer);
    void removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);

    // Constraints held by this view (no layout engine).
    const std::vector<std::shared_ptr<LayoutConstraint>>& constraints() const { return m_constraints; }
    void addConstraint(std::shared_ptr<LayoutConstraint> constraint);
    void removeConstraint(const std::shared_ptr<LayoutConstraint>& constraint);
    bool translatesAutoresizingMaskIntoConstraints() const { return m_translatesMask; }
    void setTranslatesAutoresizingMaskIntoConstraints(bool t) { m_translatesMask = t; }

    // What the automation layer shows of the view: its type name (the class name without the
    // pf::ui namespace, so application subclasses show their own), a title or text, a state
    // word, whether it takes clicks, and the children to describe.
    virtual std::string className() const;
    virtual std::string automationTitle() const { return {}; }
    virtual std::string automationState() const { return {}; }
    virtual bool isAutomationEnabled() const { return true; }
    virtual std::vector<std::shared_ptr<View>> automationChildren() const { return m_subviews; }
    // Everything inspection shows of the view (automation::inspect): frame, visibility, alpha,
    // tool tip, state, layer styling and drawing. Subclasses call their base and add their
    // own values (title, colours, images per state, control state).
    virtual AutomationProperties automationProperties() const;
    // The view controller whose view this is (set by ViewController), placed in the responder
    // chain between the view and its superview.
    std::shared_ptr<ViewController> viewController() const { return m_viewController.lock(); }

protected:
    explicit View(Rect frame);

private:
    friend class Window;
    friend class ViewController;
    void attachToWindow(const std::shared_ptr<Window>& window);
    std::vector<std::shared_ptr<View>>::iterator insertionPoint(Ordering ordering, const std::shared_ptr<View>& relativeTo);
    void linkResponderChain();
    static void tellBarHid(View& bar);
    void frameSizeChanged(Size oldSize);

    std::string m_identifier;
    Rect m_frame;
    Point m_boundsOrigin;
    unsigned m_autoresizingMask = autoresizeNone;
    bool m_autoresizesSubviews = true;
    bool m_needsLayout = true;
    bool m_hidden = false;
    double m_alpha = 1;
    bool m_autoHidingBar = false;
    std::string m_toolTip;
    std::shared_ptr<Layer> m_layer;
    bool m_needsDisplay = true;
    int m_drawCount = 0;
    Drawing m_drawing;
    std::vector<std::shared_ptr<View>> m_subviews;
    std::weak_ptr<View> m_superview;
    std::weak_ptr<Window> m_window;
    std::weak_ptr<ViewController> m_viewController;
    std::vector<std::shared_ptr<TrackingArea>> m_trackingAreas;
    std::vector<std::shared_ptr<LayoutConstraint>> m_constraints;
    std::vector<std::shared_ptr<GestureRecognizer>> m_gestures;
    bool m_translatesMask = true;
};

} // namespace pf::ui
