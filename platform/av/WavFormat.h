// The header of a RIFF/WAVE sound file: enough to know how long it plays. The samples are not
// read, since nothing is played here.
#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/foundation/Result.h"

namespace pf::av {

struct WavFormat {
    int channels = 0;
    int sampleRate = 0; // frames per second
    int bitsPerSample = 0;
    std::uint32_t byteRate = 0; // bytes per second of the data chunk
    std::uint32_t dataBytes = 0;

    double durationSeconds() const { return byteRate ? double(dataBytes) / byteRate : 0; }

    // Reads the "fmt " and "data" chunks. Fails, naming the file and what is wrong, when the
    // file cannot be read or is not a WAVE file with a usable format.
    static Result<WavFormat> read(const std::filesystem::path& file);
};

} // namespace pf::av
