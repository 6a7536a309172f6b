// The preview's colour stage: offset, then the column-major matrix.
#include "app/home/PreviewShading.h"

#include <algorithm>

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
