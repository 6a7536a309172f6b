// ProgressHUD: the layout of box, indicator and label, the drawing of mask, box, ring and
// symbols, and what inspection shows. Coordinates are unflipped: y grows upwards.
#include "app/widgets/ProgressHUD.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/BezierPath.h"
#include "platform/ui/GraphicsContext.h"

namespace {

// The information symbol's circle and its letter i, in points within a square of the spinner's
// side: distances from the square's left edge (x) and top edge (down).
constexpr double kInfoCircle = 58;
// The dot is given by its centre: 12.75 down with a diameter of 5 covers 10.25 to 15.25 below the
// square's top edge.
constexpr double kDotX = 30.3, kDotDown = 12.75, kDotDiameter = 5;
constexpr double kStemLeft = 28.28, kStemRight = 32.33, kStemTop = 21.98, kStemBottom = 45;
// The foot's height and flare are measured upwards from the stem's bottom: the widening starts 45
// - 1.6 - 1.4 = 42 down and ends at 43.4, and the flat foot fills the rest to 45.
constexpr double kFootLeft = 24.86, kFootRight = 35.73, kFootHeight = 1.6, kFlare = 1.4;
constexpr double kSerifLeft = 25.9, kSerifDrop = 1.2;
// The check mark's corners, as fractions of the square from its left and bottom edges.
constexpr pf::ui::Point kCheck[] = {{0.05833, 0.48377}, {0.31429, 0.19167}, {0.93333, 0.80833}};

// Halves away from zero, as the layout rounds.
double roundPoint(double value) {
    return std::round(value);
}

// Builds the dot and the stem as two subpaths of one path, so a single fill paints the whole
// letter. The measures run downwards while y grows upwards, so `down` turns each distance into a y
// by taking it from the square's top edge.
pf::ui::BezierPath letterI(pf::ui::Rect square) {
    const double left = square.minX();
    auto down = [&](double distance) { return square.maxY() - distance; };
    pf::ui::BezierPath letter;
    letter.appendOval(
        {left + kDotX - kDotDiameter / 2, down(kDotDown) - kDotDiameter / 2, kDotDiameter, kDotDiameter});
    // The stem with its small serif at the top left and the flared foot.
    letter.moveTo({left + kSerifLeft, down(kStemTop + kSerifDrop)});
    // The top edge slopes: it rises from 23.18 down at the serif's tip to 21.98 at the stem's
    // right side.
    letter.lineTo({left + kStemRight, down(kStemTop)});
    letter.lineTo({left + kStemRight, down(kStemBottom - kFootHeight - kFlare)});
    letter.lineTo({left + kFootRight, down(kStemBottom - kFootHeight)});
    letter.lineTo({left + kFootRight, down(kStemBottom)});
    letter.lineTo({left + kFootLeft, down(kStemBottom)});
    letter.lineTo({left + kFootLeft, down(kStemBottom - kFootHeight)});
    letter.lineTo({left + kStemLeft, down(kStemBottom - kFootHeight - kFlare)});
    // From here the outline steps left to the serif's lower edge, 24.38 down, and closing the path
    // draws the serif's short upright end.
    letter.lineTo({left + kStemLeft, down(kStemTop + 2 * kSerifDrop)});
    letter.lineTo({left + kSerifLeft, down(kStemTop + 2 * kSerifDrop)});
    letter.closePath();
    return letter;
}

// The enumerator's value is the index, so the names must stay in the order of the enumerators,
// with one for each; the style and mask tables below depend on the same match.
const char* modeName(ProgressHUDMode::Case mode) {
    static const char* const names[] = {"custom",  "indeterminate", "determinate", "info",
                                        "success", "error",         "text",        "image"};
    return names[mode];
}

const char* styleName(ProgressHUDStyle::Case style) {
    static const char* const names[] = {"custom", "light", "dark"};
    return names[style];
}

const char* maskName(ProgressHUDMaskType::Case mask) {
    static const char* const names[] = {"custom", "none", "clear", "black"};
    return names[mask];
}

const char* positionName(ProgressHUDPosition position) {
    switch (position) {
    case ProgressHUDPosition::top:
        return "top";
    case ProgressHUDPosition::center:
        return "center";
    case ProgressHUDPosition::bottom:
        return "bottom";
    }
    return "";
}

// True for the modes whose symbol is painted in draw rather than shown by a view. Layout and
// drawing both ask here, so the height reserved and the symbol painted stay in step.
bool drawsSymbol(ProgressHUDMode::Case mode) {
    return mode == ProgressHUDMode::determinate || mode == ProgressHUDMode::info ||
           mode == ProgressHUDMode::success || mode == ProgressHUDMode::error;
}

} // namespace

// The distance the box moves down from the centre, which callers subtract from a y. In a view 1000
// high, top gives -200 and so raises the box by 200, and bottom lowers it by 200.
double ProgressHUD::verticalOffset() const {
    const double height = bounds().height();
    switch (m_position) {
    case ProgressHUDPosition::top:
        return -height / 5;
    case ProgressHUDPosition::center:
        return 0;
    case ProgressHUDPosition::bottom:
        return height / 5;
    }
    return 0;
}

void ProgressHUD::layoutSubviews() {
    const auto parent = superview();
    setFrame(parent ? parent->bounds() : pf::ui::Rect{});
    const double W = bounds().width(), H = bounds().height();
    // Two margins go inside the box and one stays free on each side of it: with W 800 and margin
    // 18 the text may be 728 wide and the box 764.
    const double limit = W - 4 * m_margin;

    pf::ui::Size indicatorSize = m_indicator ? m_indicator->bounds().size : pf::ui::Size{};
    if (drawsSymbol(m_mode.kind())) indicatorSize.height = m_spinnerSize; // drawn, no view
    const bool hasIndicator = indicatorSize.height > 0;
    double boxHeight = indicatorSize.height + (hasIndicator ? m_padding : 0);

    pf::ui::Size textSize;
    const std::string& text = m_statusLabel->stringValue();
    if (!text.empty()) {
        const pf::ui::Font& font = m_statusLabel->font();
        textSize = font.sizeOf(text);
        // Text is measured unwrapped first; only when that is too wide is its height taken again,
        // wrapped at the limit.
        if (textSize.width > limit) {
            textSize.height = font.boundingSize(text, limit).height;
            textSize.width = limit;
        }
    }
    const bool both = textSize.height > 0 && hasIndicator;
    boxHeight += textSize.height + (both ? m_padding : 0) + 2 * m_margin;

    // Starts one margin above the box's lower edge. The rounding and offset must match those of
    // the box in draw, or the contents would shift against it. With H 600, centred, a 60-point
    // indicator, 20-point text, margin 18 and padding 4, the box is 124 high and starts at 238, so
    // y is 256; the indicator then lands at 284 and the label at 252.
    double y = m_margin + roundPoint((H - boxHeight) / 2) - verticalOffset();
    if (hasIndicator) y += m_padding;
    if (both) y += m_padding + textSize.height;
    const double indicatorWidth = std::min(indicatorSize.width, limit);
    if (m_indicator)
        m_indicator->setFrame(
            {roundPoint((W - indicatorWidth) / 2), y, indicatorWidth, indicatorSize.height});

    // Ten spare points beside the measured text, given up where the limit is reached: 100 becomes
    // 110, but 725 becomes 728. Empty text keeps a width of 0.
    double labelWidth = textSize.width > 0 ? textSize.width + 10 : 0;
    labelWidth = std::min(labelWidth, limit);
    if (hasIndicator) y -= 2 * m_padding;
    if (both) y -= m_padding + textSize.height;
    m_statusLabel->setFrame({roundPoint((W - labelWidth) / 2), y, labelWidth, textSize.height});

    // draw and automationProperties read this size, so it holds the result of the latest layout.
    m_size = {std::max({indicatorWidth, 0.0, labelWidth}) + 2 * m_margin, boxHeight};
}

void ProgressHUD::draw(pf::ui::Rect dirtyRect) {
    // Must come first: the box below is built from the bounds and m_size that this sets. It runs
    // even when there is no graphics context to draw in.
    layoutSubviews();
    auto* context = pf::ui::GraphicsContext::current();
    if (!context) return;
    // Saved only after the context check, so each save meets its restore and the colours set here
    // don't leak into later drawing.
    context->saveGraphicsState();
    switch (m_maskType.kind()) {
    case ProgressHUDMaskType::black:
        context->setFillColor(pf::ui::Color::black().withAlpha(0.6));
        context->fillRect(dirtyRect);
        break;
    case ProgressHUDMaskType::custom:
        // The custom colour is used as it is; m_opacity applies to the box alone.
        context->setFillColor(m_maskType.color());
        context->fillRect(dirtyRect);
        break;
    case ProgressHUDMaskType::none:
    case ProgressHUDMaskType::clear:
        break;
    }
    const double W = bounds().width(), H = bounds().height();
    const pf::ui::Rect box{roundPoint((W - m_size.width) / 2),
                           roundPoint((H - m_size.height) / 2) - verticalOffset(), m_size.width,
                           m_size.height};
    context->setFillColor(m_style.boxColor().withAlpha(m_opacity));
    context->fill(pf::ui::BezierPath::roundedRect(box, m_cornerRadius, m_cornerRadius));
    if (drawsSymbol(m_mode.kind())) drawSymbol(box);
    context->restoreGraphicsState();
}

void ProgressHUD::drawSymbol(pf::ui::Rect box) const {
    auto* context = pf::ui::GraphicsContext::current();
    const double side = m_spinnerSize;
    // The symbol hangs from the box's top edge and depends on the spinner's side, not on the
    // margin: with side 60 the centre is 54 below the top and the square begins 24 below it.
    const pf::ui::Point centre{box.midX(), box.maxY() - 0.9 * side};
    const pf::ui::Rect square{centre.x - side / 2, centre.y - side / 2, side, side};
    const pf::ui::Color colour = m_style.textColor();
    context->setFillColor(colour);
    context->setStrokeColor(colour);
    switch (m_mode.kind()) {
    case ProgressHUDMode::determinate: {
        // Clockwise from 12 o'clock through the fraction done.
        pf::ui::BezierPath ring;
        // Angles run anticlockwise from 3 o'clock, so 90 is the top and progress is subtracted:
        // 0.25 ends at 0 degrees, a quarter turn clockwise.
        ring.appendArc(centre, side / 2, 90, 90 - 360 * m_progress, pf::ui::ArcDirection::clockwise);
        ring.setLineWidth(4);
        ring.setLineCapStyle(pf::ui::LineCapStyle::round);
        context->stroke(ring);
        break;
    }
    case ProgressHUDMode::info:
    case ProgressHUDMode::error: {
        // Centres the circle in the square to a whole point, halves rounding up: side 60 gives an
        // inset of 1.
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
            // The fractions scale with the side: at 60 the first corner is about 3.5 from the left
            // and 29 from the bottom.
            const pf::ui::Point point{square.minX() + corner.x * side, square.minY() + corner.y * side};
            // The first corner finds the path empty and starts it; the later ones extend it.
            if (check.isEmpty())
                check.moveTo(point);
            else
                check.lineTo(point);
        }
        check.setLineWidth(4);
        check.setLineCapStyle(pf::ui::LineCapStyle::round);
        context->stroke(check);
        break;
    }
    default:
        break;
    }
}

pf::ui::AutomationProperties ProgressHUD::automationProperties() const {
    auto properties = View::automationProperties();
    properties.add("mode", modeName(m_mode.kind()));
    properties.add("style", styleName(m_style.kind()));
    properties.add("mask", maskName(m_maskType.kind()));
    properties.add("position", positionName(m_position));
    properties.add("dismissible", m_dismissible);
    properties.add("box", m_size);
    // Left out in the other modes, so a reader must expect the property to be absent rather than
    // 0.
    if (m_mode.kind() == ProgressHUDMode::determinate) properties.add("progress", m_progress);
    return properties;
}
