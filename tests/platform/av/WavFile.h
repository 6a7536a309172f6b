// Writes small WAVE files for the player tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace pf::av::test {

inline void putLe(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(char((value >> (8 * i)) & 0xff));
}

// 16-bit mono PCM at 8000 Hz (16000 bytes a second) holding `dataBytes` of silence, with an
// extra chunk before "data" as real files often have.
inline std::string wavBytes(std::uint32_t dataBytes) {
    std::string out = "RIFF";
    putLe(out, 4 + 24 + 12 + 8 + dataBytes, 4);
    out += "WAVEfmt ";
    putLe(out, 16, 4);
    putLe(out, 1, 2);     // PCM
    putLe(out, 1, 2);     // channels
    putLe(out, 8000, 4);  // sample rate
    putLe(out, 16000, 4); // byte rate
    putLe(out, 2, 2);     // block align
    putLe(out, 16, 2);    // bits
    out += "LIST";
    putLe(out, 3, 4);
    out += std::string("abc\0", 4); // odd size, padded
    out += "data";
    putLe(out, dataBytes, 4);
    out += std::string(dataBytes, '\0');
    return out;
}

inline void writeFile(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

} // namespace pf::av::test
