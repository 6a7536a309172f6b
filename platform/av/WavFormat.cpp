// RIFF/WAVE header reading: walks the chunks after "RIFF....WAVE" until "fmt " and "data" are
// found. Every size is checked against the file before it is trusted.
#include "platform/av/WavFormat.h"

#include <array>
#include <cstring>
#include <fstream>

namespace pf::av {
namespace {

// The reader checks the 12-byte file header, then steps from chunk to chunk, keeping the format
// fields when it meets them and finishing at the sound data. Numbers are assembled byte by byte,
// least significant first, so the result does not depend on the machine's byte order.
std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// Bytes 0x02 0x01 give 0x0102, which is 258.
std::uint16_t le16(const unsigned char* p) {
    return std::uint16_t(p[0] | p[1] << 8);
}

Error wavError(const std::filesystem::path& file, const std::string& what) {
    return Error{-1, file.string() + ": " + what};
}

} // namespace

Result<WavFormat> WavFormat::read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return wavError(file, std::string("cannot open: ") + std::strerror(errno));
    std::array<unsigned char, 12> riff{};
    if (!in.read(reinterpret_cast<char*>(riff.data()), riff.size()) ||
        std::memcmp(riff.data(), "RIFF", 4) != 0 || std::memcmp(riff.data() + 8, "WAVE", 4) != 0)
        return wavError(file, "not a WAVE file (expected \"RIFF\" and \"WAVE\" at its start)");

    WavFormat format;
    bool haveFormat = false;
    std::array<unsigned char, 8> chunk{};
    while (in.read(reinterpret_cast<char*>(chunk.data()), chunk.size())) {
        // The size counts the chunk's body only, without this 8-byte header.
        std::uint32_t size = le32(chunk.data() + 4);
        if (std::memcmp(chunk.data(), "fmt ", 4) == 0) {
            std::array<unsigned char, 16> fmt{};
            if (size < fmt.size() || !in.read(reinterpret_cast<char*>(fmt.data()), fmt.size()))
                return wavError(file, "the \"fmt \" chunk is shorter than 16 bytes");
            format.channels = le16(fmt.data() + 2);
            format.sampleRate = int(le32(fmt.data() + 4));
            format.byteRate = le32(fmt.data() + 8);
            format.bitsPerSample = le16(fmt.data() + 14);
            haveFormat = true;
            // Skips any extension and the padding byte of an odd size: size 18 skips 2 more bytes,
            // size 17 skips 1 plus 1.
            in.seekg(std::streamoff(size - fmt.size() + (size & 1)), std::ios::cur);
        } else if (std::memcmp(chunk.data(), "data", 4) == 0) {
            // The walk ends at the data chunk, so a format after it would not be seen.
            if (!haveFormat) return wavError(file, "the \"data\" chunk comes before \"fmt \"");
            // A sample rate above the int range has turned negative by now and is refused here
            // too.
            if (format.channels <= 0 || format.sampleRate <= 0 || format.byteRate == 0)
                return wavError(file, "the format has no channels, sample rate or byte rate");
            // A truncated file plays what it holds.
            auto here = in.tellg();
            in.seekg(0, std::ios::end);
            auto available = std::uint64_t(in.tellg() - here);
            // A header claiming 1000 bytes in a file with 600 left gives 600. The minimum never
            // exceeds size, so the cast loses nothing.
            format.dataBytes = std::uint32_t(std::min<std::uint64_t>(size, available));
            return format;
        } else {
            // A body of 5 bytes is followed by one padding byte, so 6 are skipped; without it the
            // next header would be read one byte off.
            in.seekg(std::streamoff(size) + (size & 1), std::ios::cur); // chunks are word-aligned
        }
    }
    // Reached when no full 8-byte chunk header is left to read, also after a size that led past
    // the end of the file.
    return wavError(file, "no \"data\" chunk");
}

} // namespace pf::av
