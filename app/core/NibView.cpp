// NibView: the nib's root view as the only child, pinned to all four edges.
#include "app/core/NibView.h"

#include "app/core/UiExtensions.h"
#include "platform/ui/LayoutConstraint.h"

std::shared_ptr<NibView> NibView::create(pf::ui::Rect frame) {
    std::shared_ptr<NibView> view(new NibView(frame));
    view->loadContent();
    return view;
}

void NibView::loadContent() {
    if (m_view) return; // a nib is loaded once per view
    m_view = loadNib(*this);
    if (!m_view) return;
    m_view->setFrame(bounds());
    addSubview(m_view);
    // "H:|[childView]|" and "V:|[childView]|": the root fills this view both ways.
    using Attribute = pf::ui::LayoutConstraint::Attribute;
    m_view->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto self = std::static_pointer_cast<pf::ui::View>(shared_from_this());
    for (Attribute edge : {Attribute::leading, Attribute::trailing, Attribute::top, Attribute::bottom})
        addConstraint(pf::ui::LayoutConstraint::create(m_view, edge, self, edge, 0));
}

void NibView::draw(pf::ui::Rect dirtyRect) {
    View::draw(dirtyRect);
    ensureSetUp();
}

void NibView::ensureSetUp() {
    if (m_isSetUp) return;
    m_isSetUp = true; // first: a set-up that draws or loads does not start itself again
    setUpAtFirstDraw();
}
