// The camera preview's drawing data: the six vertices of the quad that covers the view, the
// YUV to RGB uniform, the colour stage as a plain function, and the two shader functions
// ("verfunc", "fragfunc") that the application's default GPU library holds.
#pragma once

#include <array>

// Six vertices of (x, y, u, v), two triangles over the whole clip space; v grows downwards so
// the picture's first row is drawn at the top. 96 bytes.
inline constexpr std::array<float, 24> kPreviewVertices{
    -1, 1, 0, 0, 1, 1, 1, 0, -1, -1, 0, 1, 1, 1, 1, 0, -1, -1, 0, 1, 1, -1, 1, 1,
};

// Three columns of a 3 x 3 matrix (each padded to four floats), then the offset added to
// (Y, U, V) before the matrix: video-range luma, centred chroma. 64 bytes.
inline constexpr std::array<float, 16> kPreviewConvertMatrix{
    1.0f, 1.0f,   1.0f,    0.0f, //
    0.0f, -0.343f, 1.765f, 0.0f, //
    1.4f, -0.711f, 0.0f,   0.0f, //
    -(16.0f / 255.0f), -0.5f, -0.5f, 0.0f,
};

// The colour of one pixel from normalised luma and chroma (0...1) under `uniform` (laid out as
// kPreviewConvertMatrix): red, green and blue clamped to 0...1, as an 8-bit target keeps them.
std::array<float, 3> previewColor(float y, float u, float v,
                                  const std::array<float, 16>& uniform = kPreviewConvertMatrix);

// Puts "verfunc" and "fragfunc" into the default GPU library, as the application's compiled
// library would bring them. "verfunc" reads vertex `id` (x, y, u, v) of buffer 0 and outputs
// (x, y, 0, 1) and (u, v); "fragfunc" samples luma from texture 0 and chroma (U, V) from
// texture 1 and colours them with previewColor under the uniform of buffer 0. Missing inputs
// give a vertex at the origin and an opaque black pixel.
void registerPreviewShaders();
