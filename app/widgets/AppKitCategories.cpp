// Styling additions to display classes.
#include "app/widgets/AppKitCategories.h"

#include "platform/ui/AttributedString.h"
#include "platform/ui/Layer.h"
#include "platform/ui/TrackingArea.h"

namespace {

// Shifts the wanted byte to the bottom and masks off the rest: 0xFF8000 with shift 8 gives 0x80 =
// 128, and 128 / 255 is about 0.502. The division is done in float before widening to double, so
// results keep single-precision rounding.
double component(std::uint32_t packed, int shift) {
    return static_cast<float>((packed >> shift) & 0xFF) / 255.0f;
}

void changeButtonAttribute(pf::ui::Button& button, const std::string& title, pf::ui::Color color,
                           pf::ui::TextAlignment alignment) {
    // One space first, so the attributed title is one character carrying the button's font;
    // the new text takes that character's attributes.
    button.setTitle(" ");
    pf::ui::AttributedString attributed = button.attributedTitle();
    // The range {0, 1} is valid because the title was just set to one space.
    attributed.replaceCharacters({0, 1}, title);
    pf::ui::TextAttributes colour;
    colour.foregroundColor = color;
    // The length is read after the replacement, so the colour covers the new text; title.size()
    // would count bytes instead. Only the colour is filled in, which leaves the font alone.
    attributed.addAttributes({0, attributed.length()}, colour);
    button.setAttributedTitle(std::move(attributed));
    button.setAlignment(alignment);
}

} // namespace

void setBackgroundColor(pf::ui::View& view, pf::ui::Color color) {
    view.ensureLayer().setBackgroundColor(color);
}

// Only the colour components are divided by 255; alpha is passed on as it is. So 255, 0, 0, 0.5 is
// half-transparent red.
void setBackgroundColorR(pf::ui::View& view, float red, float green, float blue, float alpha) {
    view.ensureLayer().setBackgroundColor(
        pf::ui::Color::rgb(red / 255.0f, green / 255.0f, blue / 255.0f, alpha));
}

void setBackgroundColor(pf::ui::View& view, pf::ui::Color color, float alpha) {
    view.ensureLayer().setBackgroundColor(color.withAlpha(alpha));
}

void setAroundshadow(pf::ui::View& view) {
    pf::ui::Layer& layer = view.ensureLayer();
    layer.setShadowColor(pf::ui::Color::black().withAlpha(0.4));
    layer.setShadowOpacity(1); // the colour carries the transparency
    layer.setShadowRadius(4);
    layer.setShadowOffset({0, -0.5});
}

void setAddshadow(pf::ui::View& view) {
    pf::ui::Layer& layer = view.ensureLayer();
    layer.setShadowColor(pf::ui::Color::rgb(1, 0, 0));
    layer.setShadowOpacity(1);
    layer.setShadowOffset({44, 44});
}

void changeLeftButtonattribute(pf::ui::Button& button, const std::string& title, pf::ui::Color color) {
    changeButtonAttribute(button, title, color, pf::ui::TextAlignment::left);
}

void changeCenterButtonattribute(pf::ui::Button& button, const std::string& title, pf::ui::Color color) {
    changeButtonAttribute(button, title, color, pf::ui::TextAlignment::center);
}

void changeRightButtonattribute(pf::ui::Button& button, const std::string& title, pf::ui::Color color) {
    changeButtonAttribute(button, title, color, pf::ui::TextAlignment::right);
}

// The area takes the bounds as they are at the call, so call it once the button has its size; a
// second call adds another area.
void buttonAddMouseAction(pf::ui::Button& button) {
    button.addTrackingArea(pf::ui::TrackingArea::create(
        button.bounds(), pf::ui::trackingMouseEnteredAndExited | pf::ui::trackingActiveInKeyWindow));
}

pf::ui::Color colorWithRGB(std::uint32_t rgb) {
    // The second argument selects the two-parameter overload, which ignores the top byte:
    // 0x80FF0000 gives the same opaque red as 0xFF0000.
    return colorWithRGB(rgb, 1);
}

pf::ui::Color colorWithRGB(std::uint32_t rgb, double alpha) {
    return pf::ui::Color::rgb(component(rgb, 16), component(rgb, 8), component(rgb, 0), alpha);
}

// The top byte is the alpha: 0x80FF0000 is red at about 0.502. A plain 0xRRGGBB value has a zero
// top byte and comes out fully transparent.
pf::ui::Color colorWithRGBA(std::uint32_t argb) {
    return pf::ui::Color::rgb(component(argb, 16), component(argb, 8), component(argb, 0),
                              component(argb, 24));
}

std::optional<pf::ui::BezierPath> quartzPath(const pf::ui::BezierPath& path) {
    if (path.isEmpty()) return std::nullopt;
    using Kind = pf::ui::PathElement::Kind;
    pf::ui::BezierPath result;
    // Starts as true so that a path holding nothing but moves gets no closing element. A move
    // leaves the flag unchanged.
    bool closed = true; // a line, curve or arc opens the subpath; a close closes it
    for (const pf::ui::PathElement& e : path.elements()) {
        switch (e.kind) {
        case Kind::moveTo:
            result.moveTo(e.point);
            break;
        case Kind::lineTo:
            result.lineTo(e.point), closed = false;
            break;
        case Kind::quadCurveTo:
            result.quadCurveTo(e.point, e.control1), closed = false;
            break;
        case Kind::curveTo:
            result.curveTo(e.point, e.control1, e.control2), closed = false;
            break;
        case Kind::arc:
            result.appendArc(e.point, e.radius, e.startAngle, e.endAngle, e.direction), closed = false;
            break;
        case Kind::closePath:
            result.closePath(), closed = true;
            break;
        }
    }
    // Move, line, line gets one close added, while move, line, close gets none. Only the end of
    // the path is treated: an open subpath followed by another move stays open.
    if (!closed) result.closePath();
    return result;
}
