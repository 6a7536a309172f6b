// Pictures the simulated engine hands out (internal): a moving colour-bar test pattern as an
// I420 camera frame or as RGBA pixels, and a PNG writer for content screenshots.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kptest {

// I420, no row gaps: width*height luma, then the U and V quarter planes. Even sizes only.
std::vector<std::uint8_t> i420Frame(std::int32_t width, std::int32_t height, std::uint64_t sequence);
// Four bytes per pixel (R, G, B, A), rows top to bottom.
std::vector<std::uint8_t> rgbaPicture(std::int32_t width, std::int32_t height, std::uint32_t seed);
// Writes an RGBA picture as PNG; false with `error` set when the file cannot be written.
bool writePng(const std::string& path, std::int32_t width, std::int32_t height,
              const std::vector<std::uint8_t>& rgba, std::string& error);

} // namespace kptest
