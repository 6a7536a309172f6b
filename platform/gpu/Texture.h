// pf::gpu textures: pixels in one of the few formats the stand-in knows, in memory a texture may
// share with its owner (a pixel buffer's plane, a drawable). Sampling is nearest-texel with
// coordinates clamped to the edge; channels come back normalised to 0...1. Main thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace pf::gpu {

// The numbers are those the renderer names; the stand-in supports only these.
enum class PixelFormat : unsigned { invalid = 0, r8Unorm = 10, rg8Unorm = 30, bgra8Unorm = 80 };

// Bytes of one pixel; 0 for an unknown format.
std::size_t bytesPerPixel(PixelFormat format);

class Texture {
public:
    // A texture with storage of its own, rows packed, every byte 0.
    static std::shared_ptr<Texture> create(PixelFormat format, std::uint32_t width, std::uint32_t height);
    // A texture over `bytes` (kept alive by `owner`), rows `bytesPerRow` apart. The caller has
    // checked that height rows of width pixels fit.
    static std::shared_ptr<Texture> over(std::shared_ptr<const void> owner, std::uint8_t* bytes,
                                         std::size_t bytesPerRow, PixelFormat format, std::uint32_t width,
                                         std::uint32_t height);

    PixelFormat pixelFormat() const { return m_format; }
    std::uint32_t width() const { return m_width; }
    std::uint32_t height() const { return m_height; }
    std::size_t bytesPerRow() const { return m_bytesPerRow; }

    // The texel nearest to (u, v) in 0...1 (v downwards), as (r, g, b, a): missing channels
    // read 0, a missing alpha 1. BGRA is returned in RGBA order.
    std::array<float, 4> sample(float u, float v) const;
    // The stored bytes of one texel (in the format's order), padded with 0.
    std::array<std::uint8_t, 4> texel(std::uint32_t x, std::uint32_t y) const;
    // Stores (r, g, b, a), clamped to 0...1 and rounded to 8 bits, in the format's order.
    void write(std::uint32_t x, std::uint32_t y, const std::array<float, 4>& rgba);

private:
    Texture() = default;
    std::shared_ptr<const void> m_owner; // keeps the memory alive
    std::uint8_t* m_bytes = nullptr;
    std::size_t m_bytesPerRow = 0;
    PixelFormat m_format = PixelFormat::invalid;
    std::uint32_t m_width = 0;
    std::uint32_t m_height = 0;
};

} // namespace pf::gpu
