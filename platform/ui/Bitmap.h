// A bitmap representation: RGBA pixels, 8 bits per component, not premultiplied, rows from the
// top. Pixel coordinates start at the top-left corner. Animated pictures are frames of bitmaps.
#pragma once

#include <cstdint>
#include <vector>

namespace pf::ui {

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba&) const = default;
};

class Bitmap {
public:
    Bitmap() = default;
    Bitmap(int width, int height, Rgba fill = {}); // negative sizes count as 0

    int width() const { return m_width; }
    int height() const { return m_height; }
    bool empty() const { return m_width == 0 || m_height == 0; }
    Rgba pixel(int x, int y) const; // transparent black outside the bitmap
    void setPixel(int x, int y, Rgba color); // ignored outside the bitmap
    std::vector<std::uint8_t>& data() { return m_data; }
    const std::vector<std::uint8_t>& data() const { return m_data; }
    std::size_t bytesPerRow() const { return static_cast<std::size_t>(m_width) * 4; }
    bool operator==(const Bitmap&) const = default;

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint8_t> m_data;
};

// One frame of an animated picture: the whole picture as it shows at that frame, and how long.
struct ImageFrame {
    Bitmap bitmap;
    double duration = 0; // seconds
    bool operator==(const ImageFrame&) const = default;
};

} // namespace pf::ui
