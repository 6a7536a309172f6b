// Texel addressing, nearest sampling and 8-bit stores.
#include "platform/gpu/Texture.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace pf::gpu {

// Turns texel coordinates into byte addresses and converts between stored bytes and float
// channels. The pixel size returned here sets the row length in create and the step along a row in
// texel and write. create allocates memory and hands it to over, which fills in the object; sample
// picks a texel index, reads the bytes through texel and scales them. Sampling and writing each
// switch on the format, so a new format needs a case in both as well as here.
std::size_t bytesPerPixel(PixelFormat format) {
    switch (format) {
    case PixelFormat::r8Unorm:
        return 1;
    case PixelFormat::rg8Unorm:
        return 2;
    case PixelFormat::bgra8Unorm:
        return 4;
    case PixelFormat::invalid:
        break;
    }
    return 0;
}

std::shared_ptr<Texture> Texture::create(PixelFormat format, std::uint32_t width, std::uint32_t height) {
    const std::size_t row = bytesPerPixel(format) * width;
    auto storage = std::make_shared<std::vector<std::uint8_t>>(row * height);
    // The vector is passed as the owner, so the raw pointer to its data stays valid as long as the
    // texture lives.
    return over(storage, storage->data(), row, format, width, height);
}

std::shared_ptr<Texture> Texture::over(std::shared_ptr<const void> owner, std::uint8_t* bytes, std::size_t bytesPerRow,
                                       PixelFormat format, std::uint32_t width, std::uint32_t height) {
    // The constructor is private, which std::make_shared cannot reach, hence the plain new.
    auto made = std::shared_ptr<Texture>(new Texture());
    made->m_owner = std::move(owner);
    made->m_bytes = bytes;
    made->m_bytesPerRow = bytesPerRow;
    made->m_format = format;
    made->m_width = width;
    made->m_height = height;
    return made;
}

std::array<std::uint8_t, 4> Texture::texel(std::uint32_t x, std::uint32_t y) const {
    std::array<std::uint8_t, 4> out{};
    // Coordinates outside the texture read as four zero bytes, not as an error.
    if (x >= m_width || y >= m_height) return out;
    const std::size_t size = bytesPerPixel(m_format);
    // The row step may be longer than the pixels need. For rg8Unorm with rows of 64 bytes, texel
    // (3, 2) starts at 2 * 64 + 3 * 2 = 134.
    const std::uint8_t* at = m_bytes + std::size_t(y) * m_bytesPerRow + std::size_t(x) * size;
    std::copy(at, at + size, out.begin());
    return out;
}

std::array<float, 4> Texture::sample(float u, float v) const {
    // Must come first: with a side of 0, size - 1 below would wrap to a huge index.
    if (m_width == 0 || m_height == 0) return {0, 0, 0, 1};
    auto index = [](float coordinate, std::uint32_t size) {
        const float scaled = std::floor(std::clamp(coordinate, 0.0f, 1.0f) * float(size));
        // A coordinate of 1.0 scales to size itself, one past the end. With size 4, 0.5 gives 2,
        // while 1.0 gives 4 and is held to 3.
        return std::min(std::uint32_t(scaled), size - 1);
    };
    const auto raw = texel(index(u, m_width), index(v, m_height));
    auto unit = [](std::uint8_t byte) { return float(byte) / 255.0f; };
    switch (m_format) {
    case PixelFormat::r8Unorm:
        return {unit(raw[0]), 0, 0, 1};
    case PixelFormat::rg8Unorm:
        return {unit(raw[0]), unit(raw[1]), 0, 1};
    case PixelFormat::bgra8Unorm:
        return {unit(raw[2]), unit(raw[1]), unit(raw[0]), unit(raw[3])};
    case PixelFormat::invalid:
        break;
    }
    return {0, 0, 0, 1};
}

void Texture::write(std::uint32_t x, std::uint32_t y, const std::array<float, 4>& rgba) {
    if (x >= m_width || y >= m_height) return;
    // Rounds to nearest where a plain cast would cut off: 0.5 becomes 127.5 and is stored as 128.
    auto byte = [](float value) { return std::uint8_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); };
    std::uint8_t* at = m_bytes + std::size_t(y) * m_bytesPerRow + std::size_t(x) * bytesPerPixel(m_format);
    switch (m_format) {
    case PixelFormat::r8Unorm:
        at[0] = byte(rgba[0]);
        break;
    case PixelFormat::rg8Unorm:
        at[0] = byte(rgba[0]);
        at[1] = byte(rgba[1]);
        break;
    case PixelFormat::bgra8Unorm:
        at[0] = byte(rgba[2]);
        at[1] = byte(rgba[1]);
        at[2] = byte(rgba[0]);
        at[3] = byte(rgba[3]);
        break;
    case PixelFormat::invalid:
        break;
    }
}

} // namespace pf::gpu
