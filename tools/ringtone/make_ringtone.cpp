// make_ringtone: writes the application's sounds at build time, 16-bit mono PCM at 16 kHz:
// the ring tone, "ringtone.wav" (two short bursts of a soft two-frequency tone and a pause; the
// connecting windows play it again after every playback, so the pause is part of the ring), and
// with --speaker the settings' test sound, "speaker.wav" (three rising chime notes and their
// chord, about 1.5 seconds, each note fading out).
//
// Usage: make_ringtone [--speaker] OUTPUT.wav
#include <algorithm>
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

std::vector<std::int16_t> ringSamples() {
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

// A chime: C, E and G one after the other, then together. Each note starts at once (after a
// short fade-in against clicks) and decays, so the sound is clearly heard and soon over.
std::vector<std::int16_t> speakerSamples() {
    struct Note {
        std::vector<double> hz;
        int ms;
    };
    const Note notes[] = {{{523.25}, 250}, {{659.25}, 250}, {{783.99}, 250}, {{523.25, 659.25, 783.99}, 750}};
    std::vector<std::int16_t> all;
    for (const Note& note : notes) {
        const auto count = static_cast<std::uint32_t>(kSampleRate * note.ms / 1000);
        for (std::uint32_t i = 0; i < count; ++i) {
            const double t = static_cast<double>(i) / kSampleRate;
            const double left = static_cast<double>(count - i) / kSampleRate;
            const double envelope = std::min({1.0, t / kFadeSeconds, left / kFadeSeconds}) * std::exp(-3.0 * t);
            double wave = 0;
            for (double hz : note.hz)
                wave += std::sin(2 * std::numbers::pi * hz * t) / static_cast<double>(note.hz.size());
            all.push_back(static_cast<std::int16_t>(std::lround(kAmplitude * envelope * wave)));
        }
    }
    return all;
}

} // namespace

int main(int argc, char** argv) {
    const bool speaker = argc == 3 && std::string(argv[1]) == "--speaker";
    if (argc != 2 && !speaker) {
        std::fprintf(stderr, "usage: %s [--speaker] OUTPUT.wav\n", argv[0]);
        return 2;
    }
    const char* output = argv[argc - 1];
    const std::vector<std::int16_t> pcm = speaker ? speakerSamples() : ringSamples();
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

    std::ofstream file(output, std::ios::binary | std::ios::trunc);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    file.close();
    if (!file) {
        std::fprintf(stderr, "%s: %s could not be written\n", argv[0], output);
        return 1;
    }
    return 0;
}
