// The preview's colour stage (offset, then the column-major matrix) and its shader functions.
#include "app/home/PreviewShading.h"

#include <algorithm>
#include <cstring>

#include "platform/gpu/Device.h"

// The offset is added first, then each output row sums three products; the factor for a row and
// column lies at column * 4 + row, so the padding at 3, 7 and 11 is never read. With the default
// matrix, y = 1, u = 0.5, v = 1 becomes (0.937, 0, 0.5): red 0.937 + 0.7 is clamped to 1, green is
// about 0.582, blue 0.937.
std::array<float, 3> previewColor(float y, float u, float v, const std::array<float, 16>& uniform) {
    const float in[3] = {y + uniform[12], u + uniform[13], v + uniform[14]};
    std::array<float, 3> out{};
    for (int row = 0; row < 3; ++row) {
        float sum = 0;
        for (int column = 0; column < 3; ++column) sum += uniform[std::size_t(column * 4 + row)] * in[column];
        out[std::size_t(row)] = std::clamp(sum, 0.0f, 1.0f);
    }
    return out;
}

void registerPreviewShaders() {
    pf::gpu::Library::registerDefaultFunction(
        {"verfunc",
         [](std::uint32_t id, const pf::gpu::Bindings& stage) {
             pf::gpu::VertexOut out;
             const auto& vertices = stage.buffers[0];
             constexpr std::size_t kStride = 4 * sizeof(float);
             // The whole vertex must fit: 96 bytes serve ids 0 to 5, while id 6 would need 112 and
             // gets the default vertex. The id is widened before one is added, so with a 64-bit
             // size_t the largest id does not wrap to 0.
             if (!vertices || (std::size_t(id) + 1) * kStride > vertices->length()) return out;
             float vertex[4];
             // Copying the bytes avoids any demand on the buffer's alignment.
             std::memcpy(vertex, vertices->contents().data() + std::size_t(id) * kStride, kStride);
             out.position = {vertex[0], vertex[1], 0, 1};
             out.texCoord = {vertex[2], vertex[3]};
             return out;
         },
         nullptr});
    pf::gpu::Library::registerDefaultFunction(
        {"fragfunc", nullptr, [](const pf::gpu::VertexOut& in, const pf::gpu::Bindings& stage) {
             const auto& luma = stage.textures[0];
             const auto& chroma = stage.textures[1];
             const auto& matrix = stage.buffers[0];
             std::array<float, 16> uniform{};
             if (!luma || !chroma || !matrix || matrix->length() < sizeof uniform)
                 return std::array<float, 4>{0, 0, 0, 1};
             // A longer buffer is accepted; only its first 64 bytes count.
             std::memcpy(uniform.data(), matrix->contents().data(), sizeof uniform);
             const float y = luma->sample(in.texCoord[0], in.texCoord[1])[0];
             const auto uv = chroma->sample(in.texCoord[0], in.texCoord[1]);
             const auto rgb = previewColor(y, uv[0], uv[1], uniform);
             return std::array<float, 4>{rgb[0], rgb[1], rgb[2], 1}; // the preview is opaque
         }});
}
