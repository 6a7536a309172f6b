// Level metering over the frames received between two updateMeters() calls.
#include "platform/av/AudioRecorder.h"

#include <algorithm>
#include <cmath>

#include "platform/av/MicrophoneInput.h"

namespace pf::av {
namespace {

// Received samples are summed per channel as squares and a peak, and updateMeters() turns those
// sums into decibel readings and starts a new interval. The power getters return only the readings
// of the last update, so callers must call updateMeters() to see new levels. Samples arrive
// through receive() while the recorder is attached to the shared microphone, which record() and
// stop() control.
float toDb(double amplitude) {
    if (amplitude <= 0) return AudioRecorder::kSilenceDb;
    // Half of full scale gives about -6 dB; amplitudes above 1 are held at 0 dB.
    return float(std::clamp(20 * std::log10(amplitude), double(AudioRecorder::kSilenceDb), 0.0));
}

} // namespace

Result<std::shared_ptr<AudioRecorder>> AudioRecorder::create(std::filesystem::path url,
                                                             const Dictionary& settings) {
    int channels = 1;
    if (const Value* value = settings.find(AVNumberOfChannelsKey)) {
        auto count = value->asInteger();
        // isNumber() is tested first, so the dereferences happen only for numbers. The comparison
        // with asReal() turns away fractions such as 2.5.
        if (!value->isNumber() || *count < 1 || *count > 8 || double(*count) != *value->asReal()) {
            std::string message = std::string("audio recorder settings: \"") + AVNumberOfChannelsKey +
                                  "\" must be a whole number from 1 to 8, got a " + typeName(value->type());
            if (count) message.append(" ").append(std::to_string(*count));
            return Error{-1, std::move(message)};
        }
        channels = int(*count);
    }
    return std::shared_ptr<AudioRecorder>(new AudioRecorder(std::move(url), channels));
}

AudioRecorder::AudioRecorder(std::filesystem::path url, int channels)
    : m_url(std::move(url)), m_channels(channels), m_meters(std::size_t(channels)) {}

AudioRecorder::~AudioRecorder() {
    // The microphone's weak reference has expired by now; detach() removes expired entries as well
    // as the named one.
    MicrophoneInput::shared().detach(this);
}

bool AudioRecorder::record() {
    // shared_from_this() needs a shared_ptr owner, which create() provides.
    if (!m_recording) MicrophoneInput::shared().attach(shared_from_this());
    m_recording = true;
    return true;
}

void AudioRecorder::stop() {
    m_recording = false;
    MicrophoneInput::shared().detach(this);
}

void AudioRecorder::receive(const std::vector<float>& samples, int inputChannels) {
    // Samples that arrive while metering is off are not counted later. The channel test also
    // guards the division below.
    if (!m_recording || !m_metering || inputChannels < 1) return;
    std::size_t frames = samples.size() / std::size_t(inputChannels);
    for (std::size_t frame = 0; frame < frames; ++frame) {
        for (int channel = 0; channel < m_channels; ++channel) {
            // A mono microphone feeds every channel of a stereo recording.
            float sample = samples[frame * inputChannels + std::min(channel, inputChannels - 1)];
            ChannelMeter& meter = m_meters[std::size_t(channel)];
            meter.sumOfSquares += double(sample) * sample;
            meter.peak = std::max(meter.peak, std::fabs(sample));
        }
    }
    // One count serves all the meters, because each frame adds one sample to every recorded
    // channel.
    m_frames += long(frames);
}

void AudioRecorder::updateMeters() {
    for (ChannelMeter& meter : m_meters) {
        // Root mean square: a full-scale sine over 48 frames sums to 24, so sqrt(24 / 48) is about
        // 0.707, or -3 dB.
        meter.averageDb = m_frames ? toDb(std::sqrt(meter.sumOfSquares / double(m_frames))) : kSilenceDb;
        meter.peakDb = m_frames ? toDb(meter.peak) : kSilenceDb;
        // Only the sums are cleared; the decibel readings stay until the next update.
        meter.sumOfSquares = 0;
        meter.peak = 0;
    }
    m_frames = 0;
}

float AudioRecorder::averagePower(int channel) const {
    if (!m_metering || channel < 0 || channel >= m_channels) return kSilenceDb;
    return m_meters[std::size_t(channel)].averageDb;
}

float AudioRecorder::peakPower(int channel) const {
    if (!m_metering || channel < 0 || channel >= m_channels) return kSilenceDb;
    return m_meters[std::size_t(channel)].peakDb;
}

} // namespace pf::av
