// NibView: the base of the application's nib-backed views. Made through its class's create(),
// it loads the nib named after its class (loadNib) and lets that nib's root view fill it.
// A missing nib leaves the view empty (loadNib reports it). Main thread only.
#pragma once

#include <memory>

#include "platform/ui/View.h"

class NibView : public pf::ui::View {
public:
    static std::shared_ptr<NibView> create(pf::ui::Rect frame = {});

    // The nib's root view, added as a subview; null when the nib could not be loaded.
    std::shared_ptr<pf::ui::View> view() const { return m_view; }

protected:
    explicit NibView(pf::ui::Rect frame) : View(frame) {}
    // Loads the nib and adds its root. Subclasses call it from their create(), once the object
    // is whole: the nib is chosen by the object's own class, which a constructor cannot see.
    void loadContent();

private:
    std::shared_ptr<pf::ui::View> m_view;
};
