// Pixel storage and the decoders' pixel budget.
#include "platform/ui/Bitmap.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <string>

namespace pf::ui {

bool fitsPixelBudget(std::uint64_t width, std::uint64_t height, std::uint64_t frames) {
    // Divisions instead of products: a hostile header's sizes must not wrap around.
    if (width == 0 || height == 0 || frames == 0) return true;
    if (width > kMaxDecodedPixels || height > kMaxDecodedPixels / width) return false;
    // The check above has bounded width * height by the budget, so this product cannot wrap. At
    // the default budget 4096 x 4096 leaves room for 4 frames, and a fifth fails.
    return frames <= kMaxDecodedPixels / (width * height);
}

Result<void> checkPixelBudget(std::string_view format, std::uint64_t width, std::uint64_t height,
                              std::uint64_t frames) {
    if (fitsPixelBudget(width, height, frames)) return {};
    // Five such frames read "GIF: 5 frames of 4096 x 4096 pixels are over the budget of ..." when
    // `format` is "GIF".
    std::string message =
        std::string(format) + ": " +
        (frames > 1 ? std::to_string(frames) + " frames of " : std::string("a picture of ")) +
        std::to_string(width) + " x " + std::to_string(height) + " pixels " + (frames > 1 ? "are" : "is") +
        " over the budget of " + std::to_string(kMaxDecodedPixels) + " pixels";
    spdlog::warn("Image: {}; not decoded", message);
    return Error{2, std::move(message)}; // the decoders' code for a picture too large
}

Bitmap::Bitmap(int width, int height, Rgba fill) : m_width(std::max(width, 0)), m_height(std::max(height, 0)) {
    // The cast makes the whole product size_t; in int, 30000 x 30000 x 4 would overflow.
    m_data.resize(static_cast<std::size_t>(m_width) * m_height * 4);
    for (std::size_t i = 0; i < m_data.size(); i += 4) {
        m_data[i] = fill.r;
        m_data[i + 1] = fill.g;
        m_data[i + 2] = fill.b;
        m_data[i + 3] = fill.a;
    }
}

Rgba Bitmap::pixel(int x, int y) const {
    // Negative coordinates must be rejected before the cast below turns them into huge indexes.
    // The check uses the width and height, not the buffer's size, so code that resizes the vector
    // through data() breaks it.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return {};
    auto i = (static_cast<std::size_t>(y) * m_width + x) * 4;
    return {m_data[i], m_data[i + 1], m_data[i + 2], m_data[i + 3]};
}

void Bitmap::setPixel(int x, int y, Rgba c) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
    auto i = (static_cast<std::size_t>(y) * m_width + x) * 4;
    m_data[i] = c.r;
    m_data[i + 1] = c.g;
    m_data[i + 2] = c.b;
    m_data[i + 3] = c.a;
}

} // namespace pf::ui
