// The volume and mute controls (one shared gain, one shared mute flag) and the streams' active
// flags: values, conversions and the notices of the control that was set.
#include "tests/KPAudioDevice/PlugInFixture.h"

#include <cmath>
#include <vector>

namespace kptest {
namespace {

using Selectors = std::vector<AudioObjectPropertySelector>;

// Sets a volume, mute or stream flag on one control and reads it back, often on its counterpart,
// to show which state is shared and which is separate. The notices are then compared: one is due
// per real change, on the object that was set. Two different scales are covered: the scalar value
// is linear in decibels over -64 to 0, while the conversion properties follow a square-root curve.
// The helpers read a Float32 property and run a conversion, whose input and output share a buffer.
class Controls : public PlugInTest {
protected:
    Float32 read(AudioObjectID control, AudioObjectPropertySelector selector) {
        auto reply = host().propertyValue<Float32>(control, propertyAddress(selector));
        // EXPECT rather than ASSERT, because gtest's fatal assertions work only in functions
        // returning void. After a failed read the test goes on with whatever value the reply
        // holds.
        EXPECT_EQ(reply.status, 0);
        return reply.value;
    }
    // A conversion property: the input goes in the buffer and the answer comes back in it.
    Float32 convert(AudioObjectPropertySelector selector, Float32 value) {
        // Goes straight to the driver interface, as the host's propertyValue takes no input value.
        // Here size is purely an output; the 4 passed before it is the buffer's capacity, one
        // Float32.
        UInt32 size = 4;
        EXPECT_EQ(host().driverInterface().GetPropertyData(host().driver(), kOutputVolume, 0,
                                                           addressOf(selector), 0, nullptr, 4, &size, &value),
                  0);
        EXPECT_EQ(size, 4u);
        return value;
    }
    const AudioObjectPropertyAddress* addressOf(AudioObjectPropertySelector selector) {
        // The driver takes a pointer, so the address needs storage that outlives this call. The
        // next call overwrites it, so only one such pointer is usable at a time.
        m_address = propertyAddress(selector);
        return &m_address;
    }
    AudioObjectPropertyAddress m_address{};
};

// Sets the output volume and reads both, then sets the input volume to the same level to show that
// "unchanged" is judged on the shared gain and not per control.
TEST_F(Controls, DecibelSetOnOneVolumeIsReadOnBothAndAnnouncedOnTheOneSet) {
    ASSERT_EQ(host().setPropertyValue(kOutputVolume, propertyAddress(kAudioLevelControlPropertyDecibelValue),
                                      -6.0f),
              0);
    EXPECT_NEAR(read(kInputVolume, kAudioLevelControlPropertyDecibelValue), -6.0f, 1e-4);
    EXPECT_NEAR(read(kOutputVolume, kAudioLevelControlPropertyDecibelValue), -6.0f, 1e-4);
    // The scalar is the position within the 64 dB range: (-6 + 64) / 64 = 0.90625.
    EXPECT_NEAR(read(kInputVolume, kAudioLevelControlPropertyScalarValue), 0.90625f, 1e-5);
    auto notices = host().notices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].object, kOutputVolume);
    // One set changes both readings, so a single notice carries both selectors, whichever of the
    // two was written.
    EXPECT_EQ(notices[0].selectors(),
              (Selectors{kAudioLevelControlPropertyScalarValue, kAudioLevelControlPropertyDecibelValue}));

    ASSERT_EQ(
        host().setPropertyValue(kInputVolume, propertyAddress(kAudioLevelControlPropertyDecibelValue), -6.0f),
        0);
    EXPECT_EQ(host().notices().size(), 1u); // same gain: nothing to announce
}

// Values outside the range are clamped and not refused: -80 dB reads back as -64 and 3 dB as 0.
// Inside it the scale is linear: -20 dB gives (-20 + 64) / 64 = 0.6875, and scalar 0.5 gives 0.5 *
// 64 - 64 = -32 dB.
TEST_F(Controls, DecibelAndScalarValuesMapOntoTheGain) {
    struct Case {
        const char* name;
        AudioObjectPropertySelector selector;
        Float32 value;
        Float32 decibels; // read back
        Float32 scalar;   // read back
    };
    const Case cases[] = {
        {"-80 dB is silent", kAudioLevelControlPropertyDecibelValue, -80.0f, -64.0f, 0.0f},
        {"-64 dB is silent", kAudioLevelControlPropertyDecibelValue, -64.0f, -64.0f, 0.0f},
        {"+3 dB is full", kAudioLevelControlPropertyDecibelValue, 3.0f, 0.0f, 1.0f},
        {"-20 dB", kAudioLevelControlPropertyDecibelValue, -20.0f, -20.0f, 0.6875f},
        {"scalar 0 is silent", kAudioLevelControlPropertyScalarValue, 0.0f, -64.0f, 0.0f},
        {"scalar 0.5 is -32 dB", kAudioLevelControlPropertyScalarValue, 0.5f, -32.0f, 0.5f},
        {"scalar 1.5 is full", kAudioLevelControlPropertyScalarValue, 1.5f, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written through the input volume and read through the output one, so each case also
        // checks that the gain is shared.
        ASSERT_EQ(host().setPropertyValue(kInputVolume, propertyAddress(c.selector), c.value), 0);
        EXPECT_NEAR(read(kOutputVolume, kAudioLevelControlPropertyDecibelValue), c.decibels, 1e-4);
        EXPECT_NEAR(read(kOutputVolume, kAudioLevelControlPropertyScalarValue), c.scalar, 1e-5);
    }
}

// The scalar is squared before it is spread over the 64 dB: 0.5 gives 0.25 * 64 - 64 = -48 dB.
// Backwards, -48 dB is 16 / 64 = 0.25 of the range, whose root is 0.5. The same scalar 0.5 set as
// the volume's value means -32 dB, so the two scales must not be mixed. Inputs are clamped first:
// 2 counts as 1, and -100 dB as -64.
TEST_F(Controls, ConversionPropertiesUseTheSquareRootCurve) {
    struct Case {
        AudioObjectPropertySelector selector;
        Float32 in;
        Float32 out;
    };
    const Case cases[] = {{kAudioLevelControlPropertyConvertScalarToDecibels, 0.5f, -48.0f},
                          {kAudioLevelControlPropertyConvertScalarToDecibels, 0.0f, -64.0f},
                          {kAudioLevelControlPropertyConvertScalarToDecibels, 2.0f, 0.0f},
                          {kAudioLevelControlPropertyConvertScalarToDecibels, -1.0f, -64.0f},
                          {kAudioLevelControlPropertyConvertDecibelsToScalar, -48.0f, 0.5f},
                          {kAudioLevelControlPropertyConvertDecibelsToScalar, -100.0f, 0.0f},
                          {kAudioLevelControlPropertyConvertDecibelsToScalar, 6.0f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(fourCCName(c.selector) + " of " + std::to_string(c.in));
        EXPECT_NEAR(convert(c.selector, c.in), c.out, 1e-6);
    }
    // Three bytes cannot hold a Float32, so the driver must refuse the buffer.
    EXPECT_EQ(host()
                  .propertyData(kOutputVolume,
                                propertyAddress(kAudioLevelControlPropertyConvertDecibelsToScalar), 3)
                  .status,
              kAudioHardwareBadPropertySizeError);
    // The gain starts full, and 1.0 still reads back after conversions with other inputs, so none
    // of them was taken as a set.
    EXPECT_EQ(read(kOutputVolume, kAudioLevelControlPropertyScalarValue), 1.0f); // conversions change nothing
}

// The flag is normalized: 5 set on the input mute reads as 1 on the output mute. Setting 1 there
// is then no change, and 0 clears the flag for both.
TEST_F(Controls, MuteIsSharedAndAnnouncedOnTheControlSet) {
    ASSERT_EQ(
        host().setPropertyValue(kInputMute, propertyAddress(kAudioBooleanControlPropertyValue), UInt32(5)),
        0);
    EXPECT_EQ(
        host().propertyValue<UInt32>(kOutputMute, propertyAddress(kAudioBooleanControlPropertyValue)).value,
        1u);
    ASSERT_EQ(
        host().setPropertyValue(kOutputMute, propertyAddress(kAudioBooleanControlPropertyValue), UInt32(1)),
        0);
    ASSERT_EQ(
        host().setPropertyValue(kOutputMute, propertyAddress(kAudioBooleanControlPropertyValue), UInt32(0)),
        0);
    EXPECT_EQ(
        host().propertyValue<UInt32>(kInputMute, propertyAddress(kAudioBooleanControlPropertyValue)).value,
        0u);
    auto notices = host().notices();
    ASSERT_EQ(notices.size(), 2u); // the second set changed nothing
    EXPECT_EQ(notices[0].object, kInputMute);
    EXPECT_EQ(notices[1].object, kOutputMute);
    EXPECT_EQ(notices[1].selectors(), Selectors{kAudioBooleanControlPropertyValue});
}

// Unlike gain and mute, each stream has its own flag: clearing the output stream's leaves the
// input stream's at its starting 1. The repeated set of 0 checks that only a change is announced.
TEST_F(Controls, StreamActiveFlagsAreSeparateAndAnnouncedOnChange) {
    ASSERT_EQ(
        host().setPropertyValue(kOutputStream, propertyAddress(kAudioStreamPropertyIsActive), UInt32(0)), 0);
    ASSERT_EQ(
        host().setPropertyValue(kOutputStream, propertyAddress(kAudioStreamPropertyIsActive), UInt32(0)), 0);
    EXPECT_EQ(
        host().propertyValue<UInt32>(kOutputStream, propertyAddress(kAudioStreamPropertyIsActive)).value, 0u);
    EXPECT_EQ(host().propertyValue<UInt32>(kInputStream, propertyAddress(kAudioStreamPropertyIsActive)).value,
              1u);
    auto notices = host().notices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].object, kOutputStream);
    EXPECT_EQ(notices[0].selectors(), Selectors{kAudioStreamPropertyIsActive});
}

} // namespace
} // namespace kptest
