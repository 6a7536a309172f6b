// Arranged subviews.
#include "platform/ui/StackView.h"

#include <algorithm>

#include "platform/ui/MainThread.h"

namespace pf::ui {

// Places its arranged views one after another along one axis, moving their origins and leaving
// their sizes alone. The arranged list holds weak references and is separate from the subviews, so
// arrangedSubviews() skips views that are gone or now have another parent. Inserting lays out at
// once; after other changes the caller must call layout().
std::shared_ptr<StackView> StackView::create(Rect frame, Orientation orientation) {
    return std::shared_ptr<StackView>(new StackView(frame, orientation));
}

std::vector<std::shared_ptr<View>> StackView::arrangedSubviews() const {
    std::vector<std::shared_ptr<View>> out;
    for (auto& w : m_arranged)
        if (auto v = w.lock(); v && v->superview().get() == this) out.push_back(v);
    return out;
}

void StackView::addArrangedSubview(std::shared_ptr<View> view) { insertArrangedSubview(std::move(view), m_arranged.size()); }

void StackView::insertArrangedSubview(std::shared_ptr<View> view, std::size_t index) {
    PF_UI_MAIN_THREAD();
    // Taking the view out first prevents a duplicate and lets the same call move it. The index
    // then applies to the shortened list, and is clamped to its end.
    removeArrangedSubview(view);
    if (view->superview().get() != this) addSubview(view);
    m_arranged.insert(m_arranged.begin() + static_cast<std::ptrdiff_t>(std::min(index, m_arranged.size())), view);
    layout();
}

void StackView::removeArrangedSubview(const std::shared_ptr<View>& view) {
    PF_UI_MAIN_THREAD();
    m_arranged.erase(std::remove_if(m_arranged.begin(), m_arranged.end(),
                                    [&](auto& w) { return w.expired() || w.lock() == view; }),
                     m_arranged.end());
}

void StackView::layout() {
    // With y up, a column starts at the top edge and goes down: in a height of 100 with no inset
    // and spacing 8, two views 20 high land at y 80 and 52.
    double pos = m_orientation == Orientation::horizontal ? m_insets.left : frame().height() - m_insets.top;
    for (auto& v : arrangedSubviews()) {
        if (v->isHidden()) continue;
        Rect f = v->frame();
        if (m_orientation == Orientation::horizontal) {
            v->setFrameOrigin({pos, f.minY()});
            pos += f.width() + m_spacing;
        } else {
            pos -= f.height();
            v->setFrameOrigin({f.minX(), pos});
            pos -= m_spacing;
        }
    }
}

} // namespace pf::ui
