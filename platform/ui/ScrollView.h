// A scroll view: a document view seen through the scroll view's bounds, the scroll position and
// the border drawn around it. scrollToTop() shows the document's top: (0, 0) for a flipped
// document, else the larger of the document's and the scroll view's heights. Main thread only.
#pragma once

#include <memory>

#include "platform/ui/View.h"

namespace pf::ui {

// The border around a scroll view, with the platform's raw values.
enum class BorderType { noBorder = 0, lineBorder = 1, bezelBorder = 2, grooveBorder = 3 };

class ScrollView : public View {
public:
    static std::shared_ptr<ScrollView> create(Rect frame = {});

    std::shared_ptr<View> documentView() const { return m_document; }
    void setDocumentView(std::shared_ptr<View> view);
    Point scrollPosition() const { return m_position; }
    void scrollTo(Point point); // the visible rectangle's origin in document coordinates
    void scrollToTop();
    Rect documentVisibleRect() const { return {m_position, frame().size}; }
    bool hasVerticalScroller() const { return m_verticalScroller; }
    void setHasVerticalScroller(bool v) { m_verticalScroller = v; }
    bool hasHorizontalScroller() const { return m_horizontalScroller; }
    void setHasHorizontalScroller(bool h) { m_horizontalScroller = h; }
    bool drawsBackground() const { return m_drawsBackground; }
    void setDrawsBackground(bool d) { m_drawsBackground = d; }
    // A scroll view placed in a layout comes with the sunken bezel; lists that should sit flat
    // in their panel set noBorder.
    BorderType borderType() const { return m_borderType; }
    void setBorderType(BorderType type);

    AutomationProperties automationProperties() const override;

protected:
    explicit ScrollView(Rect frame) : View(frame) {}
    // Told after every scroll, so lists can make the rows that came into view.
    virtual void didScroll() {}

private:
    std::shared_ptr<View> m_document;
    Point m_position;
    bool m_verticalScroller = true;
    bool m_horizontalScroller = false;
    bool m_drawsBackground = true;
    BorderType m_borderType = BorderType::bezelBorder;
};

} // namespace pf::ui
