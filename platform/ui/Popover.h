// A popover: a content view controller shown next to a view in a small panel of its own, which
// rides along with the view's window as a child window. Transient and semi-transient popovers
// close when a person clicks outside them (the automation layer reports clicks here) or presses
// Escape in their window; application-defined ones only close when told. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/ui/Forward.h"
#include "platform/ui/Geometry.h"

namespace pf::ui {

enum class PopoverBehavior { applicationDefined, transient, semitransient };
enum class RectEdge { minX, minY, maxX, maxY };

class PopoverDelegate {
public:
    virtual ~PopoverDelegate() = default;
    virtual void popoverWillShow(Popover&) {}
    virtual bool popoverShouldClose(Popover&) { return true; }
    virtual void popoverDidClose(Popover&) {}
};

class Popover : public std::enable_shared_from_this<Popover> {
public:
    static std::shared_ptr<Popover> create();
    ~Popover();

    std::shared_ptr<ViewController> contentViewController() const { return m_content; }
    void setContentViewController(std::shared_ptr<ViewController> controller);
    Size contentSize() const { return m_contentSize; }
    void setContentSize(Size size) { m_contentSize = size; }
    PopoverBehavior behavior() const { return m_behavior; }
    void setBehavior(PopoverBehavior b) { m_behavior = b; }
    bool animates() const { return m_animates; }
    void setAnimates(bool a) { m_animates = a; }
    // The appearance its panel draws in ("NSAppearanceNameAqua"); empty: the one it inherits.
    // Taken by the panel whenever the popover shows.
    const std::string& appearanceName() const { return m_appearance; }
    void setAppearanceName(std::string name) { m_appearance = std::move(name); }
    void setDelegate(std::weak_ptr<PopoverDelegate> d) { m_delegate = std::move(d); }

    // Shows the content next to `rect` (in the view's coordinates) on the preferred edge.
    // The view must be in a window.
    void show(Rect relativeTo, const std::shared_ptr<View>& view, RectEdge preferredEdge);
    void close();        // closes without asking
    void performClose(); // asks the delegate first, as a person's dismissal does
    bool isShown() const { return m_shown; }
    std::shared_ptr<View> positioningView() const { return m_positioningView.lock(); }
    std::shared_ptr<Panel> window() const { return m_window; }

    // A person clicked in `window` (null: outside the application): closes the transient and
    // semi-transient popovers shown in other windows.
    static void personClicked(const Window* window);
    // A person pressed Escape in `window`, the key window: closes the transient or
    // semi-transient popover shown last over it (or in it, its own panel), as a person's
    // dismissal does. Whether there was one to take the key.
    static bool escapePressed(const Window& window);

private:
    Popover() = default;
    std::shared_ptr<ViewController> m_content;
    Size m_contentSize{200, 120};
    PopoverBehavior m_behavior = PopoverBehavior::applicationDefined;
    bool m_animates = true;
    std::string m_appearance;
    bool m_shown = false;
    std::weak_ptr<PopoverDelegate> m_delegate;
    std::weak_ptr<View> m_positioningView;
    std::shared_ptr<Panel> m_window;
};

} // namespace pf::ui
