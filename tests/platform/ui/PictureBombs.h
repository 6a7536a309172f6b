// Small files that declare large pictures, as a hostile server, peer or file would send them: a
// complete PNG of black pixels whose rows compress to almost nothing, a JPEG whose frame header
// declares a size its few bytes do not hold (libjpeg fills the rest), and a GIF whose screen
// alone is large. Header-only; needs zlib and pf_ui.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/ui/ImageCodec.h"

namespace picturebombs {

namespace detail {

inline void putBigEndian(pf::Data& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

inline void putChunk(pf::Data& out, const char* type, const pf::Data& body) {
    putBigEndian(out, static_cast<std::uint32_t>(body.size()));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    const uLong crc = crc32(0, out.data() + typeAt, static_cast<uInt>(out.size() - typeAt));
    putBigEndian(out, static_cast<std::uint32_t>(crc));
}

} // namespace detail

// A valid PNG of `width` x `height` black pixels, one bit each: a few KB for tens of megapixels.
inline pf::Data png(std::uint32_t width, std::uint32_t height) {
    pf::Data out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    pf::Data header;
    detail::putBigEndian(header, width);
    detail::putBigEndian(header, height);
    header.insert(header.end(), {1, 0, 0, 0, 0}); // 1 bit, greyscale, deflate, no filter, no interlace
    detail::putChunk(out, "IHDR", header);
    // Each row: filter byte 0, then the row's bits, all 0.
    const std::vector<Bytef> raw(static_cast<std::size_t>(height) * (1 + (width + 7) / 8), 0);
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    pf::Data compressed(size);
    if (compress2(compressed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) !=
        Z_OK)
        return {};
    compressed.resize(size);
    detail::putChunk(out, "IDAT", compressed);
    detail::putChunk(out, "IEND", {});
    return out;
}

// A JPEG of 8 x 8 pixels whose frame header says `width` x `height`: some hundred bytes that
// libjpeg decodes into a whole picture of the declared size, grey past its data.
inline pf::Data jpeg(std::uint16_t width, std::uint16_t height) {
    auto small = pf::ui::encodeJpeg(pf::ui::Bitmap(8, 8, {200, 40, 40, 255}), 0.5);
    if (!small) return {};
    pf::Data out = small.value();
    for (std::size_t i = 2; i + 9 < out.size(); ++i) {
        if (out[i] != 0xFF || (out[i + 1] != 0xC0 && out[i + 1] != 0xC2)) continue;
        // FF C0, length (2), precision (1), height (2), width (2)
        out[i + 5] = static_cast<std::uint8_t>(height >> 8);
        out[i + 6] = static_cast<std::uint8_t>(height);
        out[i + 7] = static_cast<std::uint8_t>(width >> 8);
        out[i + 8] = static_cast<std::uint8_t>(width);
        return out;
    }
    return {};
}

// A GIF screen of `width` x `height` with one 1 x 1 frame.
inline pf::Data gif(std::uint16_t width, std::uint16_t height) {
    pf::Data out = {'G', 'I', 'F', '8', '9', 'a'};
    out.insert(out.end(), {static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(width >> 8),
                           static_cast<std::uint8_t>(height), static_cast<std::uint8_t>(height >> 8), 0x80, 0,
                           0,                               // a global table of two colours
                           0, 0, 0, 255, 255, 255});        // black, white
    out.insert(out.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, // the frame at (0, 0), 1 x 1
                           2, 2, 0x44, 0x01, 0,             // code size 2: clear, 0, end
                           0x3B});
    return out;
}

} // namespace picturebombs
