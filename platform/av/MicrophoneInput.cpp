// Fan-out of simulated samples to the recording recorders.
#include "platform/av/MicrophoneInput.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/av/AudioRecorder.h"
#include "platform/av/CaptureDevice.h"
#include "platform/foundation/ResetHooks.h"

namespace pf::av {

MicrophoneInput& MicrophoneInput::shared() {
    static MicrophoneInput input;
    // Recorders detach themselves; the channel count goes back to one.
    static const ResetHook hook(ResetStage::values, "microphone", [] { input.setChannelCount(1); });
    return input;
}

void MicrophoneInput::setChannelCount(int channels) {
    m_channels = std::max(1, channels);
}

void MicrophoneInput::push(const std::vector<float>& interleavedSamples) {
    std::size_t frames = interleavedSamples.size() / std::size_t(m_channels);
    std::vector<float> samples(interleavedSamples.begin(),
                               interleavedSamples.begin() + std::ptrdiff_t(frames * m_channels));
    if (CaptureDevice::authorizationStatus(MediaType::audio) != AuthorizationStatus::authorized)
        std::fill(samples.begin(), samples.end(), 0.0f);
    // A copy: a recorder may stop (and detach) while it receives.
    auto recorders = m_recorders;
    for (const auto& weak : recorders) {
        if (auto recorder = weak.lock()) recorder->receive(samples, m_channels);
    }
}

void MicrophoneInput::pushTone(float amplitude, int frames) {
    std::vector<float> samples;
    samples.reserve(std::size_t(std::max(0, frames)) * std::size_t(m_channels));
    for (int frame = 0; frame < frames; ++frame) {
        // 1 kHz at 48 kHz: 48 frames a period, so whole periods give exact average power.
        float value = amplitude * float(std::sin(2 * std::numbers::pi * frame / 48.0));
        samples.insert(samples.end(), std::size_t(m_channels), value);
    }
    push(samples);
}

void MicrophoneInput::attach(const std::shared_ptr<AudioRecorder>& recorder) {
    detach(recorder.get());
    m_recorders.push_back(recorder);
}

void MicrophoneInput::detach(const AudioRecorder* recorder) {
    std::erase_if(m_recorders, [recorder](const std::weak_ptr<AudioRecorder>& weak) {
        auto locked = weak.lock();
        return !locked || locked.get() == recorder;
    });
}

} // namespace pf::av
