// VideoCircle: a decorative ring placed from interface files: a gradient ring 5 points wide
// (#8459FF at the bottom to #5781FF at the top, radius 130) around a dark disc 250 points
// across, both centred in the control. A control smaller than 260 points cuts the ring at its
// edges. Main thread only.
#pragma once

#include <memory>

#include "app/core/NibView.h"

class VideoCircle : public NibView {
public:
    static std::shared_ptr<VideoCircle> create(pf::ui::Rect frame = {});
    // Registers the nib "VideoCircle": one plain content view.
    static void registerNib();

    void draw(pf::ui::Rect dirtyRect) override;

protected:
    explicit VideoCircle(pf::ui::Rect frame) : NibView(frame) {}
};
