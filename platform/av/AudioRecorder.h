// An audio recorder with a level meter, like the platform's: made for a file URL and settings,
// it records from the simulated microphone (MicrophoneInput) and meters the average and peak
// power of each channel in decibels (0 dB full scale, -160 dB silence). Nothing is written to
// the file; the recorder exists for its meter.
//
// Main thread only.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"

namespace pf::av {

// Setting keys; only the channel count changes what the meter reports.
inline constexpr const char* AVFormatIDKey = "AVFormatIDKey";
inline constexpr const char* AVSampleRateKey = "AVSampleRateKey";
inline constexpr const char* AVNumberOfChannelsKey = "AVNumberOfChannelsKey";
inline constexpr const char* AVEncoderAudioQualityKey = "AVEncoderAudioQualityKey";
inline constexpr const char* AVLinearPCMBitDepthKey = "AVLinearPCMBitDepthKey";

class AudioRecorder : public std::enable_shared_from_this<AudioRecorder> {
public:
    static constexpr float kSilenceDb = -160;

    // Fails when AVNumberOfChannelsKey is there but not a whole number from 1 to 8 (default 1).
    static Result<std::shared_ptr<AudioRecorder>> create(std::filesystem::path url,
                                                         const Dictionary& settings);
    ~AudioRecorder();

    const std::filesystem::path& url() const { return m_url; }
    int channelCount() const { return m_channels; }

    bool prepareToRecord() { return true; }
    bool record(); // starts taking microphone samples
    void stop();
    bool isRecording() const { return m_recording; }

    bool isMeteringEnabled() const { return m_metering; }
    void setMeteringEnabled(bool enabled) { m_metering = enabled; }
    // Takes the levels of the samples received since the last update (none: silence).
    void updateMeters();
    float averagePower(int channel) const; // RMS level, dB; kSilenceDb for an unknown channel
    float peakPower(int channel) const;    // largest sample, dB

    // From MicrophoneInput: frames of `inputChannels` interleaved samples.
    void receive(const std::vector<float>& samples, int inputChannels);

private:
    struct ChannelMeter {
        double sumOfSquares = 0;
        float peak = 0;
        float averageDb = kSilenceDb;
        float peakDb = kSilenceDb;
    };
    AudioRecorder(std::filesystem::path url, int channels);

    std::filesystem::path m_url;
    int m_channels = 1;
    bool m_recording = false;
    bool m_metering = false;
    long m_frames = 0; // received since the last update
    std::vector<ChannelMeter> m_meters;
};

} // namespace pf::av
