// ProgressHUDPainter: the status overlay's drawing: the mask over the whole overlay, the rounded
// box in the style's colour at the overlay's opacity, and above the text the progress ring or a
// symbol (the information symbol, the check mark); spinner, image and custom views draw
// themselves. Owned by the overlay, which outlives it. Main thread only.
#pragma once

#include "app/widgets/ProgressHUDTypes.h"
#include "platform/ui/Geometry.h"

class ProgressHUD;
class ProgressHUDLayout;

class ProgressHUDPainter {
public:
    ProgressHUDPainter(const ProgressHUD& overlay, const ProgressHUDLayout& layout);

    // Draws into the current graphics context; nothing without one. The layout has run.
    void draw(pf::ui::Rect dirtyRect) const;
    // The modes whose picture is drawn here (the ring, the symbols) rather than a view.
    static bool drawsSymbol(const ProgressHUDMode& mode);

private:
    void drawSymbol(pf::ui::Rect box) const;

    const ProgressHUD& m_overlay;
    const ProgressHUDLayout& m_layout;
};
