// I420 to NV12: the luma stays, the chroma planes are interleaved.
#include "app/home/YUV420PtoNV12.h"

#include <cstring>
#include <limits>

void YUV420PtoNV12(const std::uint8_t* source, std::uint8_t* destination, std::int32_t width,
                   std::int32_t height) {
    // This test comes before the casts, since a negative size would turn into a huge size_t.
    if (width <= 0 || height <= 0) return;
    const std::size_t n = std::size_t(width) * std::size_t(height);
    std::memcpy(destination, source, n);
    if (n < 4) return;
    // For 4 × 2 pixels n is 8 and q is 2: U starts at source + 8, V at source + 10, and
    // destination bytes 8 to 11 become U0 V0 U1 V1.
    const std::size_t q = n / 4;
    const std::uint8_t* u = source + n;
    const std::uint8_t* v = source + n + q;
    std::uint8_t* uv = destination + n;
    for (std::size_t i = 0; i < q; ++i) {
        uv[2 * i] = u[i];
        uv[2 * i + 1] = v[i];
    }
}

std::optional<std::size_t> nv12ByteCount(std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0 || width % 2 != 0 || height % 2 != 0) return std::nullopt;
    const std::size_t w = std::size_t(width);
    const std::size_t h = std::size_t(height);
    constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
    // Dividing tests the product without computing it, so the test itself cannot wrap; h is at
    // least 2 here.
    if (w > kMax / h) return std::nullopt;
    const std::size_t luma = w * h;
    if (luma > kMax - luma / 2) return std::nullopt;
    return luma + luma / 2;
}
