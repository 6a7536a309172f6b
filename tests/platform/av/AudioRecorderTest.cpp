// The microphone level meter: average (RMS) and peak power in dB of the simulated input, per
// update, with silence where nothing arrives or access is refused.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/av/AudioRecorder.h"
#include "platform/av/CaptureDevice.h"
#include "platform/av/MicrophoneInput.h"
#include "tests/platform/foundation/ProcessStateScope.h"

namespace pf::av {
namespace {

// Pushes known samples into the shared microphone input and checks the levels a recorder derives
// from them. The order matters: a recorder is prepared, set to meter and started, then samples are
// pushed, and updateMeters turns what has arrived into the levels that averagePower and peakPower
// return for a channel. Where there is no level to give, the answer is kSilenceDb. Microphone and
// permissions are shared by the process, so the fixture holds a scope object for them.
class AudioRecorderTest : public ::testing::Test {
protected:
    static std::shared_ptr<AudioRecorder> meteringRecorder(int channels) {
        // Recording to the null device leaves no file to clean up.
        auto recorder = AudioRecorder::create("/dev/null", {{AVNumberOfChannelsKey, channels}});
        EXPECT_TRUE(recorder.ok());
        recorder.value()->prepareToRecord();
        recorder.value()->setMeteringEnabled(true);
        recorder.value()->record();
        return recorder.value();
    }
    static MicrophoneInput& mic() { return MicrophoneInput::shared(); }

    pftest::ProcessStateScope m_processState; // permissions as granted, one microphone channel
};

TEST_F(AudioRecorderTest, MetersAverageAndPeakPowerOfATone) {
    struct Case {
        float amplitude;
        float averageDb; // a sine's RMS is its peak / sqrt(2): 3.01 dB below it
        float peakDb;
    };
    // Levels are 20 * log10(amplitude): 0.1 peaks at -20 dB, and its RMS of 0.0707 gives -23.01
    // dB. The logarithm of 0 is minus infinity, so a silent tone needs the fixed floor instead.
    const Case cases[] = {{1.0f, -3.0103f, 0},
                          {0.1f, -23.0103f, -20},
                          {0.01f, -43.0103f, -40},
                          {0.0f, AudioRecorder::kSilenceDb, AudioRecorder::kSilenceDb}};
    // Two recorder channels on a one-channel microphone: both must show the same level.
    auto recorder = meteringRecorder(2);
    // One recorder serves all cases, from loud to silent, so a peak held over from an earlier
    // update would fail the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amplitude);
        mic().pushTone(c.amplitude, 4800);
        recorder->updateMeters();
        for (int channel : {0, 1}) {
            EXPECT_NEAR(recorder->averagePower(channel), c.averageDb, 0.01);
            EXPECT_NEAR(recorder->peakPower(channel), c.peakDb, 0.01);
        }
        // Channels count from 0, so 2 is one past the last; it reads as silence and is no error.
        EXPECT_EQ(recorder->averagePower(2), AudioRecorder::kSilenceDb);
    }
}

TEST_F(AudioRecorderTest, EachUpdateMetersOnlyWhatArrivedSinceTheLast) {
    auto recorder = meteringRecorder(1);
    EXPECT_EQ(recorder->averagePower(0), AudioRecorder::kSilenceDb); // before any update
    mic().pushTone(1.0f, 480);
    mic().pushTone(0.1f, 480);
    recorder->updateMeters();
    EXPECT_NEAR(recorder->peakPower(0), 0, 0.01); // the loudest of both
    // Nothing was pushed in between, so the levels drop to silence at once and do not decay.
    recorder->updateMeters();
    EXPECT_EQ(recorder->averagePower(0), AudioRecorder::kSilenceDb);
    EXPECT_EQ(recorder->peakPower(0), AudioRecorder::kSilenceDb);
}

TEST_F(AudioRecorderTest, HearsNothingWhenStoppedUnmeteredOrRefusedTheMicrophone) {
    auto stopped = meteringRecorder(1);
    stopped->stop();
    auto unmetered = meteringRecorder(1);
    unmetered->setMeteringEnabled(false);
    // One push is offered to both recorders, after the first was stopped and the second stopped
    // metering.
    mic().pushTone(0.5f, 480);
    stopped->updateMeters();
    unmetered->updateMeters();
    EXPECT_EQ(stopped->averagePower(0), AudioRecorder::kSilenceDb);
    EXPECT_EQ(unmetered->averagePower(0), AudioRecorder::kSilenceDb);

    auto refused = meteringRecorder(1);
    // Access is withdrawn after recording began, so a check made only at the start would not be
    // enough.
    CaptureDevice::setAuthorizationStatus(MediaType::audio, AuthorizationStatus::denied);
    mic().pushTone(0.5f, 480);
    refused->updateMeters();
    EXPECT_EQ(refused->peakPower(0), AudioRecorder::kSilenceDb);
}

TEST_F(AudioRecorderTest, StereoInputMetersEachChannel) {
    mic().setChannelCount(2);
    auto recorder = meteringRecorder(2);
    // Samples alternate between the channels: channel 0 gets 0.5, -0.5, 0.5 and channel 1 gets
    // zeros. The seventh value has no partner.
    mic().push({0.5f, 0.0f, -0.5f, 0.0f, 0.5f, 0.0f, -0.5f}); // the last half frame is dropped
    recorder->updateMeters();
    // Each sample of channel 0 has the magnitude 0.5, so RMS and peak are equal, at about -6.02
    // dB.
    EXPECT_NEAR(recorder->averagePower(0), 20 * std::log10(0.5), 0.01);
    EXPECT_NEAR(recorder->peakPower(0), 20 * std::log10(0.5), 0.01);
    EXPECT_EQ(recorder->peakPower(1), AudioRecorder::kSilenceDb);
}

TEST_F(AudioRecorderTest, RefusesAChannelCountItCannotMeter) {
    // No channel, too many, a text that merely looks like a number, and a fraction.
    const Value bad[] = {Value(0), Value(9), Value("2"), Value(1.5)};
    for (const Value& value : bad) {
        auto recorder = AudioRecorder::create("/dev/null", {{AVNumberOfChannelsKey, value}});
        ASSERT_FALSE(recorder.ok());
        EXPECT_NE(recorder.error().message.find("AVNumberOfChannelsKey"), std::string::npos);
    }
    // A real number is accepted when it is whole.
    auto fromReal = AudioRecorder::create("/dev/null", {{AVNumberOfChannelsKey, 2.0}});
    ASSERT_TRUE(fromReal.ok());
    EXPECT_EQ(fromReal.value()->channelCount(), 2);
}

} // namespace
} // namespace pf::av
