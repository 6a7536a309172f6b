// The camera preview's picture conversion: planar I420 (Y, then U, then V) into two-plane NV12
// (Y, then U and V interleaved), and the size checks that keep hostile frame sizes out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// Copies the width × height luma bytes of `source` to `destination`; when there are at least 4
// pixels, also interleaves the quarter-size U and V planes behind it (U at even offsets, V at
// odd ones). Below 4 pixels only the luma is copied. Both buffers must hold
// nv12ByteCount(width, height) bytes; non-positive sizes copy nothing.
void YUV420PtoNV12(const std::uint8_t* source, std::uint8_t* destination, std::int32_t width,
                   std::int32_t height);

// The bytes of a width × height 4:2:0 picture (luma plus half as much chroma), computed in
// size_t; none for non-positive or odd sizes, or a size that does not fit in memory.
std::optional<std::size_t> nv12ByteCount(std::int32_t width, std::int32_t height);
