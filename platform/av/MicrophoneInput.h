// The simulated microphone: tests and the console feed it samples (floats in -1...1, channels
// interleaved) and every recorder that is recording receives them for its level meter. While
// microphone access is not authorised the recorders receive silence, as on the platform.
//
// Main thread only.
#pragma once

#include <memory>
#include <vector>

namespace pf::av {

class AudioRecorder;

class MicrophoneInput {
public:
    static MicrophoneInput& shared();

    int channelCount() const { return m_channels; }
    void setChannelCount(int channels); // at least 1; default 1

    // Delivers whole frames (a trailing partial frame is dropped).
    void push(const std::vector<float>& interleavedSamples);
    // A sine of `amplitude` (0...1, peak) lasting `frames` frames on every channel.
    void pushTone(float amplitude, int frames);

    // Recorders register while recording.
    void attach(const std::shared_ptr<AudioRecorder>& recorder);
    void detach(const AudioRecorder* recorder);

private:
    MicrophoneInput() = default;

    int m_channels = 1;
    std::vector<std::weak_ptr<AudioRecorder>> m_recorders;
};

} // namespace pf::av
