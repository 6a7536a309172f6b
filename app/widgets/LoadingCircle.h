// LoadingCircle: the spinning indicator shown while a request runs: a three-quarter white ring
// of radius 9 about the control's centre (open in the upper-right quarter), turning once a
// second for as long as the control lives. Its nib's content view is hidden; only the drawn
// arc shows. Main thread only.
#pragma once

#include <memory>

#include "app/core/NibView.h"

class LoadingCircle : public NibView {
public:
    static std::shared_ptr<LoadingCircle> create(pf::ui::Rect frame = {});
    // Registers the nib "LoadingCircle": one plain content view.
    static void registerNib();

    // The key of the one rotation a draw leaves on the layer.
    static constexpr const char* kRotationKey = "rotation";

    // The arc, and the rotation about the centre when none runs yet: however often the control
    // is drawn, one rotation turns it, without a jump.
    void draw(pf::ui::Rect dirtyRect) override;

protected:
    explicit LoadingCircle(pf::ui::Rect frame) : NibView(frame) {}
};
