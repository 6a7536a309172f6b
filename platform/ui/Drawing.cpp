// The text form of drawing operations.
#include "platform/ui/Drawing.h"

#include <sstream>

namespace pf::ui {

namespace {

// Turns recorded drawing operations into text. Drawing::summary() walks the list in order and
// calls describe() for each entry, which picks a format by kind and fills it using the small
// helpers here. Details at their usual value, such as a butt cap or a fraction of 1, are left out.
std::string point(double x, double y) {
    return formatNumber(x) + "," + formatNumber(y);
}
std::string rect(Rect r) {
    return point(r.minX(), r.minY()) + " " + formatNumber(r.width()) + "x" + formatNumber(r.height());
}

std::string capName(LineCapStyle cap) {
    switch (cap) {
    case LineCapStyle::butt:
        // The other names bring their own leading space, so a butt cap adds nothing at all to the
        // line.
        return "";
    case LineCapStyle::round:
        return " cap round";
    case LineCapStyle::square:
        return " cap square";
    }
    return "";
}

} // namespace

std::string describe(const DrawingOperation& op) {
    std::string line;
    switch (op.kind) {
    case DrawingKind::fill:
        line = "fill " + op.path.describe() + " " + op.color.hexString();
        break;
    case DrawingKind::stroke:
        line = "stroke " + op.path.describe() + " width " + formatNumber(op.path.lineWidth()) +
               capName(op.path.lineCapStyle()) + " " + op.color.hexString();
        break;
    case DrawingKind::linearGradient: {
        line = "gradient " + op.path.describe();
        for (std::size_t i = 0; i < op.colors.size(); ++i)
            line += (i ? ">" : " ") + op.colors[i].hexString();
        line += " angle " + formatNumber(op.angle);
        break;
    }
    case DrawingKind::image:
        // Real names are quoted, so a picture actually named (unnamed) still reads differently
        // from one without a name.
        line = "image " + (op.imageName.empty() ? std::string("(unnamed)") : "\"" + op.imageName + "\"");
        if (op.imageFrame) line += " frame " + std::to_string(op.imageFrame);
        line += " in " + rect(op.rect);
        if (op.fraction != 1) line += " fraction " + formatNumber(op.fraction);
        break;
    case DrawingKind::text:
        // Only the corner of the measured rectangle is printed, not its size.
        line = "text \"" + op.text + "\" at " + point(op.rect.minX(), op.rect.minY()) + " " + op.font.name() +
               " " + formatNumber(op.font.pointSize()) + " " + op.color.hexString();
        break;
    case DrawingKind::clip:
        line = "clip " + op.path.describe();
        break;
    }
    return line;
}

std::string Drawing::summary() const {
    if (m_operations.empty()) return "(nothing drawn)\n";
    std::ostringstream out;
    for (auto& op : m_operations)
        out << describe(op) << "\n";
    return out.str();
}

} // namespace pf::ui
