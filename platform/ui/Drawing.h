// What a view or layer drew, as a list of operations: fills and strokes of paths with their
// colours, linear gradients, images, texts with their font and colour, and clips. Nothing is
// rasterised; tests read the operations and the console shows summary(). A value type.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/BezierPath.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"

namespace pf::ui {

enum class DrawingKind { fill, stroke, linearGradient, image, text, clip };

// One operation; the fields its kind does not use keep their defaults.
struct DrawingOperation {
    DrawingKind kind = DrawingKind::fill;
    BezierPath path;               // fill, stroke (with its width and cap), gradient, clip
    Color color;                   // fill and stroke colour; text colour
    std::vector<Color> colors;     // gradient, from start to end
    std::vector<double> locations; // gradient, 0 to 1, one per colour
    double angle = 0;              // gradient direction, degrees (90: bottom to top)
    Rect rect;                     // image: destination; text: where it was drawn, measured
    std::string imageName;         // image: Image::name(), empty for unnamed pictures
    Size imageSize;                // image: its size in points
    int imageFrame = 0;            // image: the frame shown, for pictures of several frames
    double fraction = 1;           // image: opacity it was drawn with
    std::string text;              // text
    Font font = Font::systemFont(13);
    std::optional<Rect> clip; // bounds of the clip in force, none when unclipped
};

class Drawing {
public:
    const std::vector<DrawingOperation>& operations() const { return m_operations; }
    bool empty() const { return m_operations.empty(); }
    std::size_t size() const { return m_operations.size(); }
    void append(DrawingOperation operation) { m_operations.push_back(std::move(operation)); }
    void clear() { m_operations.clear(); }

    // One line per operation, e.g.
    //   fill roundedRect 10,10 80x40 r5 #FF0000
    //   stroke arc 50,50 r9 90>0 ccw width 1 #FFFFFF
    //   text "Hello" at 10,10 System 13 #000000
    // and "(nothing drawn)" for an empty drawing.
    std::string summary() const;

private:
    std::vector<DrawingOperation> m_operations;
};

std::string describe(const DrawingOperation& operation);

} // namespace pf::ui
