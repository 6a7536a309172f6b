// make_ringtone: writes the application's ring tone, "ringtone.wav", at build time: two short
// bursts of a soft two-frequency tone and a pause, 16-bit mono PCM at 16 kHz. The connecting
// windows play it again after every playback, so the pause is part of the ring.
//
// Usage: make_ringtone OUTPUT.wav
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kSampleRate = 16000;
constexpr double kAmplitude = 0.25 * 32767;   // soft: a quarter of full scale
constexpr double kLowHz = 440, kHighHz = 480; // the usual ring-back pair
constexpr double kFadeSeconds = 0.01;         // no clicks at the edges of a burst

// Milliseconds of tone (true) and of silence (false), in order.
struct Piece {
    bool tone;
    int ms;
};
constexpr Piece kPattern[] = {{true, 400}, {false, 200}, {true, 400}, {false, 1500}};

void putLe(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xff);
}

std::vector<std::int16_t> samples() {
    std::vector<std::int16_t> all;
    for (const Piece& piece : kPattern) {
        const auto count = static_cast<std::uint32_t>(kSampleRate * piece.ms / 1000);
        for (std::uint32_t i = 0; i < count; ++i) {
            if (!piece.tone) {
                all.push_back(0);
                continue;
            }
            const double t = static_cast<double>(i) / kSampleRate;
            const double edge = std::min(t, static_cast<double>(count - i) / kSampleRate);
            const double envelope = std::min(1.0, edge / kFadeSeconds);
            const double wave = 0.5 * (std::sin(2 * std::numbers::pi * kLowHz * t) +
                                       std::sin(2 * std::numbers::pi * kHighHz * t));
            all.push_back(static_cast<std::int16_t>(std::lround(kAmplitude * envelope * wave)));
        }
    }
    return all;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.wav\n", argv[0]);
        return 2;
    }
    const std::vector<std::int16_t> pcm = samples();
    const auto dataBytes = static_cast<std::uint32_t>(pcm.size() * sizeof(std::int16_t));
    std::string out = "RIFF";
    putLe(out, 36 + dataBytes, 4);
    out += "WAVEfmt ";
    putLe(out, 16, 4);
    putLe(out, 1, 2); // PCM
    putLe(out, 1, 2); // mono
    putLe(out, kSampleRate, 4);
    putLe(out, kSampleRate * 2, 4); // bytes per second
    putLe(out, 2, 2);               // bytes per frame
    putLe(out, 16, 2);              // bits per sample
    out += "data";
    putLe(out, dataBytes, 4);
    for (std::int16_t sample : pcm)
        putLe(out, static_cast<std::uint16_t>(sample), 2);

    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    file.close();
    if (!file) {
        std::fprintf(stderr, "%s: %s could not be written\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
