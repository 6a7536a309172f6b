// ProgressHUDLayout: where the status overlay's parts go: the overlay over its host's bounds, the
// box sized to the indicator and the text within the margins, moved up or down by the position,
// and the indicator and the label placed in it. Coordinates are unflipped: y grows upwards. Owned
// by the overlay, which outlives it. Main thread only.
#pragma once

#include "platform/ui/Geometry.h"

class ProgressHUD;

class ProgressHUDLayout {
public:
    explicit ProgressHUDLayout(ProgressHUD& overlay);

    // Places the box, the indicator and the label; runs at the start of every draw.
    void layoutSubviews();
    // How far the box moves down from the centre.
    double verticalOffset() const;
    // The box, as the last layout computed it, and where it stands in the overlay.
    pf::ui::Size size() const { return m_size; }
    pf::ui::Rect box() const;

private:
    ProgressHUD& m_overlay;
    pf::ui::Size m_size;
};
