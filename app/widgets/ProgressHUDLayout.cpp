// ProgressHUDLayout: the overlay's frame, the box's size and place, and the frames of the
// indicator and the label inside it.
#include "app/widgets/ProgressHUDLayout.h"

#include <algorithm>
#include <cmath>

#include "app/widgets/ProgressHUD.h"

namespace {

// Halves away from zero, as the layout rounds.
double roundPoint(double value) {
    return std::round(value);
}

} // namespace

ProgressHUDLayout::ProgressHUDLayout(ProgressHUD& overlay) : m_overlay(overlay) {}

// Negative means up: y grows upwards, and both callers subtract the result. At an overlay height
// of 500, top gives -100, so the box lands 100 above the centre.
double ProgressHUDLayout::verticalOffset() const {
    const double height = m_overlay.bounds().height();
    switch (m_overlay.position()) {
    case ProgressHUDPosition::top:
        return -height / 5;
    case ProgressHUDPosition::center:
        return 0;
    case ProgressHUDPosition::bottom:
        return height / 5;
    }
    return 0;
}

void ProgressHUDLayout::layoutSubviews() {
    const auto parent = m_overlay.superview();
    // Has to come first, since all measures below read the new bounds. Without a superview the
    // frame is empty.
    m_overlay.setFrame(parent ? parent->bounds() : pf::ui::Rect{});
    const double W = m_overlay.bounds().width(), H = m_overlay.bounds().height();
    const double margin = m_overlay.margin(), padding = m_overlay.padding();
    const auto indicator = m_overlay.indicator();
    const auto label = m_overlay.statusLabel();
    // Widest content allowed. At W 400 and margin 20 it is 320, so the box is at most 360 wide and
    // keeps one margin free on each side.
    const double limit = W - 4 * margin;

    pf::ui::Size indicatorSize = indicator ? indicator->bounds().size : pf::ui::Size{};
    if (ProgressHUDPainter::drawsSymbol(m_overlay.mode().kind()))
        indicatorSize.height = m_overlay.spinnerSize(); // drawn, no view
    const bool hasIndicator = indicatorSize.height > 0;
    double boxHeight = indicatorSize.height + (hasIndicator ? padding : 0);

    pf::ui::Size textSize;
    const std::string& text = label->stringValue();
    if (!text.empty()) {
        const pf::ui::Font& font = label->font();
        textSize = font.sizeOf(text);
        // Text too wide for one line is measured again, wrapped at the limit.
        if (textSize.width > limit) {
            textSize.height = font.boundingSize(text, limit).height;
            textSize.width = limit;
        }
    }
    const bool both = textSize.height > 0 && hasIndicator;
    boxHeight += textSize.height + (both ? padding : 0) + 2 * margin;

    // Climbs from the box's bottom edge. Centred with H 400, margin 20, padding 4, text 18 and
    // indicator 40, boxHeight is 106, y starts at 147 + 20 = 167 and the indicator stands at 193,
    // its top one margin below the box's.
    double y = margin + roundPoint((H - boxHeight) / 2) - verticalOffset();
    if (hasIndicator) y += padding;
    if (both) y += padding + textSize.height;
    const double indicatorWidth = std::min(indicatorSize.width, limit);
    if (indicator)
        indicator->setFrame({roundPoint((W - indicatorWidth) / 2), y, indicatorWidth, indicatorSize.height});

    double labelWidth = textSize.width > 0 ? textSize.width + 10 : 0;
    labelWidth = std::min(labelWidth, limit);
    // Steps back down for the label: 193 becomes 163 in that example. With text alone y stays at
    // the bottom margin.
    if (hasIndicator) y -= 2 * padding;
    if (both) y -= padding + textSize.height;
    label->setFrame({roundPoint((W - labelWidth) / 2), y, labelWidth, textSize.height});

    // In an overlay narrower than four margins the limit is negative; the 0.0 keeps the box at
    // least two margins wide.
    m_size = {std::max({indicatorWidth, 0.0, labelWidth}) + 2 * margin, boxHeight};
}

pf::ui::Rect ProgressHUDLayout::box() const {
    const double W = m_overlay.bounds().width(), H = m_overlay.bounds().height();
    // Rounds before applying the offset, as layoutSubviews() does, so box and contents stay
    // aligned.
    return {roundPoint((W - m_size.width) / 2), roundPoint((H - m_size.height) / 2) - verticalOffset(),
            m_size.width, m_size.height};
}
