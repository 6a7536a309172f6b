// A recording graphics context: the state drawing code runs with (fill and stroke colours, line
// width and cap for the context's own shapes, the clip), saved and restored as a stack, and the
// operations it records into a Drawing. View::display() makes one current around draw(), and
// layers draw through the same context. Nothing is rasterised. Main thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/BezierPath.h"
#include "platform/ui/Color.h"
#include "platform/ui/Drawing.h"
#include "platform/ui/Font.h"
#include "platform/ui/Forward.h"
#include "platform/ui/Geometry.h"

namespace pf::ui {

class GraphicsContext {
public:
    // Records into `drawing`, which must outlive the context.
    explicit GraphicsContext(Drawing& drawing) : m_drawing(drawing) {}
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;

    // The context drawing code draws into now: the innermost Scope's, or null outside a draw.
    static GraphicsContext* current();
    // Makes a context current until the scope ends; the previous one is current again after.
    class Scope {
    public:
        explicit Scope(GraphicsContext& context);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        GraphicsContext* m_previous;
    };

    Drawing& drawing() { return m_drawing; }

    void saveGraphicsState();
    void restoreGraphicsState(); // a restore without a save is ignored

    // Black fill and stroke, width 1 and butt caps until set.
    Color fillColor() const { return m_state.fill; }
    void setFillColor(Color color) { m_state.fill = color; }
    Color strokeColor() const { return m_state.stroke; }
    void setStrokeColor(Color color) { m_state.stroke = color; }
    // Width and cap of strokeRect, strokeRoundedRect and strokeArc; a path keeps its own.
    double lineWidth() const { return m_state.lineWidth; }
    void setLineWidth(double width) { m_state.lineWidth = width; }
    LineCapStyle lineCap() const { return m_state.lineCap; }
    void setLineCap(LineCapStyle cap) { m_state.lineCap = cap; }
    // The bounds of the clip; none until a clip is set.
    std::optional<Rect> clipBounds() const { return m_state.clip; }

    // Paths with the fill colour, or the stroke colour and the path's own width and cap.
    void fill(const BezierPath& path);
    void stroke(const BezierPath& path);
    // Narrows the clip to the path's bounds.
    void clip(const BezierPath& path);

    void fillRect(Rect rect);
    void strokeRect(Rect rect);
    void clipToRect(Rect rect);
    void fillRoundedRect(Rect rect, double radius);
    void strokeRoundedRect(Rect rect, double radius);
    void strokeArc(Point center, double radius, double startAngle, double endAngle,
                   ArcDirection direction = ArcDirection::counterClockwise);

    // Fills `area` with colours from start to end along `angle` degrees (0: left to right,
    // 90: bottom to top). Without locations the colours are spaced evenly.
    void drawLinearGradient(const BezierPath& area, std::vector<Color> colors, double angle,
                            std::vector<double> locations = {});
    // The image's current frame scaled into `destination`, with an opacity of `fraction`.
    void drawImage(const Image& image, Rect destination, double fraction = 1);
    // One line of text from `at`, measured with the font; or laid into `box`.
    void drawText(const std::string& text, Point at, const Font& font, Color color);
    void drawText(const std::string& text, Rect box, const Font& font, Color color);

private:
    struct State {
        Color fill = Color::black();
        Color stroke = Color::black();
        double lineWidth = 1;
        LineCapStyle lineCap = LineCapStyle::butt;
        std::optional<Rect> clip;
    };
    void record(DrawingOperation operation);

    Drawing& m_drawing;
    State m_state;
    std::vector<State> m_saved;
};

} // namespace pf::ui
