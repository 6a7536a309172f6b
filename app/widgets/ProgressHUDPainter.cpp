// ProgressHUDPainter: the drawing of mask, box, ring and symbols. Coordinates are unflipped: y
// grows upwards.
#include "app/widgets/ProgressHUDPainter.h"

#include <algorithm>
#include <cmath>

#include "app/widgets/ProgressHUD.h"
#include "app/widgets/ProgressHUDLayout.h"
#include "platform/ui/BezierPath.h"
#include "platform/ui/GraphicsContext.h"

namespace {

// The information symbol's circle and its letter i, in points within a square of the spinner's
// side: distances from the square's left edge (x) and top edge (down).
constexpr double kInfoCircle = 58;
constexpr double kDotX = 30.3, kDotDown = 12.75, kDotDiameter = 5;
constexpr double kStemLeft = 28.28, kStemRight = 32.33, kStemTop = 21.98, kStemBottom = 45;
// The foot's top edge rises by kFlare from its outer ends to the stem.
constexpr double kFootLeft = 24.86, kFootRight = 35.73, kFootHeight = 1.6, kFlare = 1.4;
constexpr double kSerifLeft = 25.9, kSerifDrop = 1.2;
// The check mark's corners, as fractions of the square from its left and bottom edges.
constexpr pf::ui::Point kCheck[] = {{0.05833, 0.48377}, {0.31429, 0.19167}, {0.93333, 0.80833}};

// Builds the dot and the stem as two subpaths of one path, filled together. The distances are
// fixed points and do not scale with the square's side.
pf::ui::BezierPath letterI(pf::ui::Rect square) {
    const double left = square.minX();
    // Turns a distance from the top edge into an upward y: in a square from 0 to 60, down(45) is
    // 15.
    auto down = [&](double distance) { return square.maxY() - distance; };
    pf::ui::BezierPath letter;
    letter.appendOval(
        {left + kDotX - kDotDiameter / 2, down(kDotDown) - kDotDiameter / 2, kDotDiameter, kDotDiameter});
    // The stem with its small serif at the top left and the flared foot.
    letter.moveTo({left + kSerifLeft, down(kStemTop + kSerifDrop)});
    // From the serif's tip the outline runs along the top, down the right side, round the foot and
    // back up the left side.
    letter.lineTo({left + kStemRight, down(kStemTop)});
    letter.lineTo({left + kStemRight, down(kStemBottom - kFootHeight - kFlare)});
    letter.lineTo({left + kFootRight, down(kStemBottom - kFootHeight)});
    letter.lineTo({left + kFootRight, down(kStemBottom)});
    letter.lineTo({left + kFootLeft, down(kStemBottom)});
    letter.lineTo({left + kFootLeft, down(kStemBottom - kFootHeight)});
    letter.lineTo({left + kStemLeft, down(kStemBottom - kFootHeight - kFlare)});
    letter.lineTo({left + kStemLeft, down(kStemTop + 2 * kSerifDrop)});
    letter.lineTo({left + kSerifLeft, down(kStemTop + 2 * kSerifDrop)});
    letter.closePath();
    return letter;
}

} // namespace

ProgressHUDPainter::ProgressHUDPainter(const ProgressHUD& overlay, const ProgressHUDLayout& layout)
    : m_overlay(overlay), m_layout(layout) {}

// The layout asks this too, to reserve a row of the spinner's height. A mode added here therefore
// needs its own case in drawSymbol(), or the row stays blank. Only the kind counts, not the view.
bool ProgressHUDPainter::drawsSymbol(const ProgressHUDMode& mode) {
    return mode.kind() == ProgressHUDMode::determinate || mode.kind() == ProgressHUDMode::info ||
           mode.kind() == ProgressHUDMode::success || mode.kind() == ProgressHUDMode::error;
}

// Paints back to front: mask, box, symbol. The saved graphics state keeps the colours set here
// from reaching later drawing.
void ProgressHUDPainter::draw(pf::ui::Rect dirtyRect) const {
    auto* context = pf::ui::GraphicsContext::current();
    if (!context) return;
    context->saveGraphicsState();
    const ProgressHUDMaskType& mask = m_overlay.maskType();
    switch (mask.kind()) {
    case ProgressHUDMaskType::black:
        context->setFillColor(pf::ui::Color::black().withAlpha(0.6));
        // Only the part being redrawn is filled; the box below is drawn whole.
        context->fillRect(dirtyRect);
        break;
    case ProgressHUDMaskType::custom:
        context->setFillColor(mask.color());
        context->fillRect(dirtyRect);
        break;
    case ProgressHUDMaskType::none:
    case ProgressHUDMaskType::clear:
        break;
    }
    const pf::ui::Rect box = m_layout.box();
    const double radius = m_overlay.cornerRadius();
    // The overlay's opacity goes on the box alone; the symbol is drawn in the text colour as it
    // stands.
    context->setFillColor(m_overlay.style().boxColor().withAlpha(m_overlay.opacity()));
    context->fill(pf::ui::BezierPath::roundedRect(box, radius, radius));
    if (drawsSymbol(m_overlay.mode())) drawSymbol(box);
    context->restoreGraphicsState();
}

// Called only from draw(), which has already checked that there is a context.
void ProgressHUDPainter::drawSymbol(pf::ui::Rect box) const {
    auto* context = pf::ui::GraphicsContext::current();
    const double side = m_overlay.spinnerSize();
    // Measured from the box's top by the side alone, not by the margin. For a side of 60 the
    // centre is 54 below the top, and the square reaches from 24 to 84 below it.
    const pf::ui::Point centre{box.midX(), box.maxY() - 0.9 * side};
    const pf::ui::Rect square{centre.x - side / 2, centre.y - side / 2, side, side};
    const pf::ui::Color colour = m_overlay.style().textColor();
    context->setFillColor(colour);
    context->setStrokeColor(colour);
    switch (m_overlay.mode().kind()) {
    case ProgressHUDMode::determinate: {
        // Clockwise from 12 o'clock through the fraction done.
        pf::ui::BezierPath ring;
        // Angles run anticlockwise from 3 o'clock, so 90 is the top and subtracting goes
        // clockwise. Progress 0.25 ends at 0 degrees, 3 o'clock; progress 1 ends at -270, a full
        // turn.
        ring.appendArc(centre, side / 2, 90, 90 - 360 * m_overlay.progress(),
                       pf::ui::ArcDirection::clockwise);
        ring.setLineWidth(4);
        ring.setLineCapStyle(pf::ui::LineCapStyle::round);
        context->stroke(ring);
        break;
    }
    case ProgressHUDMode::info:
    case ProgressHUDMode::error: {
        // Rounds to whole points, halves upwards: a side of 60 gives 1, a side of 61 gives 2. The
        // circle keeps its diameter whatever the side is.
        const double inset = std::floor((side - kInfoCircle) / 2 + 0.5);
        auto circle = pf::ui::BezierPath::oval(
            {square.minX() + inset, square.minY() + inset, kInfoCircle, kInfoCircle});
        circle.setLineWidth(2);
        context->stroke(circle);
        context->fill(letterI(square));
        break;
    }
    case ProgressHUDMode::success: {
        pf::ui::BezierPath check;
        for (const pf::ui::Point& corner : kCheck) {
            // The corners scale with the side, unlike the letter: for 60 they lie at about (3.5,
            // 29), (18.9, 11.5) and (56, 48.5) from the square's bottom left.
            const pf::ui::Point point{square.minX() + corner.x * side, square.minY() + corner.y * side};
            if (check.isEmpty())
                check.moveTo(point);
            else
                check.lineTo(point);
        }
        // Stroked as an open line through the three corners, never closed.
        check.setLineWidth(4);
        check.setLineCapStyle(pf::ui::LineCapStyle::round);
        context->stroke(check);
        break;
    }
    default:
        break;
    }
}
