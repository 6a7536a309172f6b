// Graphics state and the recording of drawing operations.
#include "platform/ui/GraphicsContext.h"

#include "platform/ui/Image.h"
#include "platform/ui/MainThread.h"

namespace pf::ui {

namespace {
// Turns drawing calls into operations appended to the Drawing the context was built on. The shape
// helpers build a BezierPath and pass it to fill(), stroke() or clip(); these, like the gradient,
// image and text calls, fill in a DrawingOperation and hand it to record(). Colours are copied at
// the call, so a later change of state leaves earlier operations alone. The pointer below is
// shared by all contexts: Scope sets it and puts it back, and current() hands it out.
GraphicsContext* s_current = nullptr;
}

GraphicsContext* GraphicsContext::current() {
    return s_current;
}

GraphicsContext::Scope::Scope(GraphicsContext& context) : m_previous(s_current) {
    PF_UI_MAIN_THREAD();
    s_current = &context;
}

GraphicsContext::Scope::~Scope() {
    // Nested scopes must end in the reverse of the order they began, or a stale pointer becomes
    // current.
    s_current = m_previous;
}

void GraphicsContext::saveGraphicsState() {
    m_saved.push_back(m_state);
}

void GraphicsContext::restoreGraphicsState() {
    if (m_saved.empty()) return;
    // The clip comes back with the colours; this is how it widens again, since clip() narrows it.
    // Clip operations recorded meanwhile stay in the drawing.
    m_state = m_saved.back();
    m_saved.pop_back();
}

void GraphicsContext::record(DrawingOperation operation) {
    operation.clip = m_state.clip;
    m_drawing.append(std::move(operation));
}

void GraphicsContext::fill(const BezierPath& path) {
    DrawingOperation op;
    op.kind = DrawingKind::fill;
    op.path = path;
    op.color = m_state.fill;
    record(std::move(op));
}

void GraphicsContext::stroke(const BezierPath& path) {
    DrawingOperation op;
    op.kind = DrawingKind::stroke;
    op.path = path;
    op.color = m_state.stroke;
    record(std::move(op));
}

void GraphicsContext::clip(const BezierPath& path) {
    Rect bounds = path.bounds();
    // Updated before record(), so the clip operation itself already carries the narrowed
    // rectangle, while its path keeps the exact shape.
    m_state.clip = m_state.clip ? m_state.clip->intersection(bounds) : bounds;
    DrawingOperation op;
    op.kind = DrawingKind::clip;
    op.path = path;
    record(std::move(op));
}

void GraphicsContext::fillRect(Rect rect) {
    fill(BezierPath::rect(rect));
}
void GraphicsContext::clipToRect(Rect rect) {
    clip(BezierPath::rect(rect));
}
void GraphicsContext::fillRoundedRect(Rect rect, double radius) {
    fill(BezierPath::roundedRect(rect, radius, radius));
}

void GraphicsContext::strokeRect(Rect rect) {
    auto path = BezierPath::rect(rect);
    // stroke() adds just the colour, so the context's width and cap must be put on the path here.
    path.setLineWidth(m_state.lineWidth);
    path.setLineCapStyle(m_state.lineCap);
    stroke(path);
}

void GraphicsContext::strokeRoundedRect(Rect rect, double radius) {
    auto path = BezierPath::roundedRect(rect, radius, radius);
    path.setLineWidth(m_state.lineWidth);
    path.setLineCapStyle(m_state.lineCap);
    stroke(path);
}

void GraphicsContext::strokeArc(Point center, double radius, double startAngle, double endAngle,
                                ArcDirection direction) {
    BezierPath path;
    path.appendArc(center, radius, startAngle, endAngle, direction);
    path.setLineWidth(m_state.lineWidth);
    path.setLineCapStyle(m_state.lineCap);
    stroke(path);
}

void GraphicsContext::drawLinearGradient(const BezierPath& area, std::vector<Color> colors, double angle,
                                         std::vector<double> locations) {
    // A list of the wrong length is replaced as a whole. Three colours get 0, 0.5 and 1; a single
    // colour gets 0, which avoids dividing by zero.
    if (locations.size() != colors.size()) {
        locations.clear();
        for (std::size_t i = 0; i < colors.size(); ++i)
            locations.push_back(
                colors.size() == 1 ? 0 : static_cast<double>(i) / static_cast<double>(colors.size() - 1));
    }
    DrawingOperation op;
    op.kind = DrawingKind::linearGradient;
    op.path = area;
    op.colors = std::move(colors);
    op.locations = std::move(locations);
    op.angle = angle;
    record(std::move(op));
}

void GraphicsContext::drawImage(const Image& image, Rect destination, double fraction) {
    DrawingOperation op;
    op.kind = DrawingKind::image;
    op.rect = destination;
    // Name, size and frame number are recorded instead of pixels, so a deferred picture is not
    // decoded here.
    op.imageName = image.name();
    op.imageSize = image.size();
    op.imageFrame = image.currentFrame();
    op.fraction = fraction;
    record(std::move(op));
}

void GraphicsContext::drawText(const std::string& text, Point at, const Font& font, Color color) {
    drawText(text, Rect{at, font.sizeOf(text)}, font, color);
}

void GraphicsContext::drawText(const std::string& text, Rect box, const Font& font, Color color) {
    DrawingOperation op;
    op.kind = DrawingKind::text;
    op.rect = box;
    op.text = text;
    op.font = font;
    op.color = color;
    record(std::move(op));
}

} // namespace pf::ui
