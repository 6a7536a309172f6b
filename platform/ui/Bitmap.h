// A bitmap representation: RGBA pixels, 8 bits per component, not premultiplied, rows from the
// top. Pixel coordinates start at the top-left corner. Animated pictures are frames of bitmaps.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/foundation/Result.h"

namespace pf::ui {

// The most pixels a decoded picture may hold, every frame of an animation counted: 64 Mi pixels,
// 256 MiB of RGBA (8192 x 8192). A few hundred bytes of PNG or JPEG can declare any size up to
// the formats' limits, so decoders check the declared size against this before they allocate.
#ifdef QV_FUZZ_PIXEL_BUDGET
inline constexpr std::uint64_t kMaxDecodedPixels = QV_FUZZ_PIXEL_BUDGET; // the fuzz build keeps its pace
#else
inline constexpr std::uint64_t kMaxDecodedPixels = std::uint64_t{1} << 26;
#endif

// Whether `frames` pictures of `width` x `height` pixels stay within kMaxDecodedPixels. Never
// overflows: any size up to 2^32 on a side and 2^32 frames is answered exactly.
bool fitsPixelBudget(std::uint64_t width, std::uint64_t height, std::uint64_t frames = 1);
// The same as an error for a decoder to return ("PNG: a picture of 9000 x 9000 pixels is over
// the budget of 67108864 pixels"), logged as a warning when the picture does not fit; `format`
// starts the message.
Result<void> checkPixelBudget(std::string_view format, std::uint64_t width, std::uint64_t height,
                              std::uint64_t frames = 1);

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
