// NibView: the base of the application's nib-backed views. Made through its class's create(),
// it loads the nib named after its class (loadNib) and lets that nib's root view fill it.
// A missing nib leaves the view empty (loadNib reports it). Each view sets itself up once, at
// its first drawing (setUpAtFirstDraw): every instance, so a second page of a kind binds its
// controls as the first did. Main thread only.
#pragma once

#include <memory>

#include "platform/ui/View.h"

class NibView : public pf::ui::View {
public:
    static std::shared_ptr<NibView> create(pf::ui::Rect frame = {});

    // The nib's root view, added as a subview; null when the nib could not be loaded.
    std::shared_ptr<pf::ui::View> view() const { return m_view; }

    // Draws as a view does; the first drawing of this view then runs its set-up.
    void draw(pf::ui::Rect dirtyRect) override;
    // Whether this view's set-up has run.
    bool isSetUp() const { return m_isSetUp; }

protected:
    explicit NibView(pf::ui::Rect frame) : View(frame) {}
    // Loads the nib and adds its root. Subclasses call it from their create(), once the object
    // is whole: the nib is chosen by the object's own class, which a constructor cannot see.
    void loadContent();
    // The view's one-time set-up (bindings, subscriptions, looks the nib leaves out): runs once
    // per instance, at its first drawing or at an earlier ensureSetUp(). Nothing by default.
    virtual void setUpAtFirstDraw() {}
    // Runs the set-up now unless it has run: for a view used before it is first drawn.
    void ensureSetUp();

private:
    std::shared_ptr<pf::ui::View> m_view;
    bool m_isSetUp = false;
};
