// A stack view: arranged subviews in a row or column with spacing. Hidden arranged views take
// no space. There is no layout engine; layout() places the arranged views in order from the
// leading (left, or top) edge when asked, which is enough for code that reads frames.
// Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/View.h"

namespace pf::ui {

enum class Orientation { horizontal, vertical };

class StackView : public View {
public:
    static std::shared_ptr<StackView> create(Rect frame = {}, Orientation orientation = Orientation::horizontal);

    Orientation orientation() const { return m_orientation; }
    void setOrientation(Orientation o) { m_orientation = o; }
    double spacing() const { return m_spacing; }
    void setSpacing(double s) { m_spacing = s; }
    EdgeInsets edgeInsets() const { return m_insets; }
    void setEdgeInsets(EdgeInsets insets) { m_insets = insets; }

    std::vector<std::shared_ptr<View>> arrangedSubviews() const;
    void addArrangedSubview(std::shared_ptr<View> view);
    void insertArrangedSubview(std::shared_ptr<View> view, std::size_t index);
    void removeArrangedSubview(const std::shared_ptr<View>& view); // stays a subview, as on the platform
    void layout();

protected:
    StackView(Rect frame, Orientation orientation) : View(frame), m_orientation(orientation) {}

private:
    Orientation m_orientation;
    double m_spacing = 8;
    EdgeInsets m_insets;
    std::vector<std::weak_ptr<View>> m_arranged;
};

} // namespace pf::ui
