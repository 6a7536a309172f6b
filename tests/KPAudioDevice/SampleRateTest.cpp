// The device's clock settings: the twelve rates, a rate change through the host's
// configuration-change request, formats following the rate, and the show and hide commands
// written as rates.
#include "tests/KPAudioDevice/PlugInFixture.h"

#include <vector>

namespace kptest {
namespace {

// The order matters: the tests compare the published lists with this array index by index, so 8000
// and 16000 must stay last although the list is then unsorted. 44100 comes first and is also the
// rate the device starts with, which gives the rate-change loop its no-change case.
const Float64 kRates[] = {44100,  48000,  88200,  96000,  176400, 192000,
                          352800, 384000, 705600, 768000, 8000,   16000};

using SampleRate = PlugInTest;

// Returns only the value and drops the status, so a failed read shows up only through the number
// the caller compares.
Float64 nominalRate(PlugInHost& host) {
    return host.propertyValue<Float64>(kDevice, propertyAddress(kAudioDevicePropertyNominalSampleRate)).value;
}

UInt32 hidden(PlugInHost& host) {
    return host.propertyValue<UInt32>(kDevice, propertyAddress(kAudioDevicePropertyIsHidden)).value;
}

TEST_F(SampleRate, PublishesTheTwelveRatesInOrderAsRangesAndFormats) {
    auto ranges = host().propertyList<AudioValueRange>(
        kDevice, propertyAddress(kAudioDevicePropertyAvailableNominalSampleRates));
    ASSERT_EQ(ranges.status, 0);
    // Stops the test here on a wrong count, because the loop further down indexes twelve entries
    // without a bounds check.
    ASSERT_EQ(ranges.value.size(), 12u);
    for (AudioObjectID stream : {kInputStream, kOutputStream}) {
        for (UInt32 selector :
             {kAudioStreamPropertyAvailableVirtualFormats, kAudioStreamPropertyAvailablePhysicalFormats}) {
            SCOPED_TRACE(fourCCName(selector));
            auto formats =
                host().propertyList<AudioStreamRangedDescription>(stream, propertyAddress(selector));
            ASSERT_EQ(formats.status, 0);
            ASSERT_EQ(formats.value.size(), 12u);
            for (std::size_t i = 0; i < 12; ++i) {
                const auto& f = formats.value[i];
                EXPECT_EQ(f.mFormat.mSampleRate, kRates[i]);
                // Minimum and maximum are equal, so each range is a single point: a rate between
                // two entries is not on offer.
                EXPECT_EQ(f.mSampleRateRange.mMinimum, kRates[i]);
                EXPECT_EQ(f.mSampleRateRange.mMaximum, kRates[i]);
                EXPECT_EQ(f.mFormat.mFormatID, kAudioFormatLinearPCM);
                EXPECT_EQ(f.mFormat.mFormatFlags, 9u);
                // The sizes must agree with each other: 2 interleaved channels of 32 bits make 8
                // bytes a frame, and with one frame to a packet the packet is 8 bytes too.
                EXPECT_EQ(f.mFormat.mBytesPerPacket, 8u);
                EXPECT_EQ(f.mFormat.mFramesPerPacket, 1u);
                EXPECT_EQ(f.mFormat.mBytesPerFrame, 8u);
                EXPECT_EQ(f.mFormat.mChannelsPerFrame, 2u);
                EXPECT_EQ(f.mFormat.mBitsPerChannel, 32u);
                EXPECT_EQ(f.mFormat.mReserved, 0u);
            }
        }
    }
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(ranges.value[i].mMinimum, kRates[i]);
        EXPECT_EQ(ranges.value[i].mMaximum, kRates[i]);
    }
    // A smaller buffer gets the first ranges that fit.
    auto three =
        host().propertyData(kDevice, propertyAddress(kAudioDevicePropertyAvailableNominalSampleRates), 50);
    // An AudioValueRange is two Float64 values, 16 bytes, so 50 bytes hold three whole ranges (48)
    // and the last 2 bytes stay unused. A partial range must not be counted.
    EXPECT_EQ(three.value.size(), 48u);
}

// Takes each rate through three stages: the setter accepts it, the queued work turns it into a
// request, and the host's perform call applies it. The passes build on each other, as each starts
// at the rate the one before left behind.
TEST_F(SampleRate, ARateChangesOnlyWhenTheHostCarriesOutTheRequestedChange) {
    for (Float64 rate : kRates) {
        SCOPED_TRACE(rate);
        Float64 before = nominalRate(host());
        ASSERT_EQ(
            host().setPropertyValue(kDevice, propertyAddress(kAudioDevicePropertyNominalSampleRate), rate),
            0);
        EXPECT_TRUE(host().configurationChangeRequests().empty()); // requested later, from the global queue
        EXPECT_EQ(nominalRate(host()), before);
        runQueued();
        auto requests = host().configurationChangeRequests();
        // True only in the first pass, 44100 on a device already at 44100. Setting the current
        // rate succeeds but must request nothing.
        if (rate == before) {
            EXPECT_TRUE(requests.empty());
            continue;
        }
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].device, kDevice);
        // The action number carries the new rate itself, 48000 for 48000 Hz. The supported rates
        // are whole numbers, so the conversion loses nothing.
        EXPECT_EQ(requests[0].action, UInt64(rate));
        EXPECT_EQ(requests[0].info, nullptr);
        EXPECT_EQ(nominalRate(host()), before);
        ASSERT_EQ(host().performRequestedConfigurationChanges(), 0);
        EXPECT_EQ(nominalRate(host()), rate);
        // Reads the virtual format of one stream and the physical format of the other, so both
        // streams and both kinds of format are seen to follow the device's rate.
        auto format = host().propertyValue<AudioStreamBasicDescription>(
            kOutputStream, propertyAddress(kAudioStreamPropertyVirtualFormat));
        EXPECT_EQ(format.value.mSampleRate, rate);
        auto physical = host().propertyValue<AudioStreamBasicDescription>(
            kInputStream, propertyAddress(kAudioStreamPropertyPhysicalFormat));
        EXPECT_EQ(physical.value.mSampleRate, rate);
    }
    EXPECT_TRUE(host().notices().empty());
}

TEST_F(SampleRate, UnsupportedRatesAreRefusedBySetterAndByTheChange) {
    // 44100.5 would pass if it were cut to a whole number before the lookup, and -44100 and 1e300
    // do not fit the UInt64 that carries a requested rate.
    for (Float64 rate : {12345.0, 0.0, -44100.0, 44100.5, 1e300}) {
        SCOPED_TRACE(rate);
        EXPECT_EQ(
            host().setPropertyValue(kDevice, propertyAddress(kAudioDevicePropertyNominalSampleRate), rate),
            kAudioHardwareIllegalOperationError);
    }
    // Requests are made only when queued work runs, so without this call the empty list below
    // would prove nothing.
    runQueued();
    EXPECT_TRUE(host().configurationChangeRequests().empty());
    const auto& table = host().driverInterface();
    // 100 and 200 are commands to the rate setter only; as configuration-change actions they are
    // refused like any unsupported rate.
    for (UInt64 action : {UInt64(100), UInt64(200), UInt64(12345), UInt64(0)}) {
        SCOPED_TRACE(action);
        EXPECT_EQ(table.PerformDeviceConfigurationChange(host().driver(), kDevice, action, nullptr),
                  kAudioHardwareBadObjectError);
    }
    // 48000 is a supported rate, so only the wrong object can cause this refusal.
    EXPECT_EQ(table.PerformDeviceConfigurationChange(host().driver(), kBox, 48000, nullptr),
              kAudioHardwareBadObjectError);
    EXPECT_EQ(nominalRate(host()), 44100.0);
}

TEST_F(SampleRate, HideAndShowCommandsSwitchTheHiddenFlagWithANoticeAndNoRateChange) {
    auto* exported = static_cast<SInt32*>(host().symbol("gIsShow"));
    ASSERT_NE(exported, nullptr);
    struct Step {
        Float64 command;
        UInt32 hidden;
        SInt32 exportedFlag;
    };
    // Each command is sent twice: the repeat leaves the flag as it was but must still post a
    // notice.
    const Step steps[] = {{200.0, 1, 0}, {200.0, 1, 0}, {100.0, 0, 1}, {100.0, 0, 1}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.command);
        host().clearNotices();
        ASSERT_EQ(host().setPropertyValue(kDevice, propertyAddress(kAudioDevicePropertyNominalSampleRate),
                                          step.command),
                  0);
        // The flag switches inside the setter call, before the queue runs; only the notice waits.
        EXPECT_EQ(hidden(host()), step.hidden);
        EXPECT_EQ(*exported, step.exportedFlag);
        EXPECT_TRUE(host().notices().empty()); // sent later, from the global queue
        runQueued();
        auto notices = host().notices();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].object, kDevice);
        EXPECT_EQ(notices[0].selectors(), std::vector<UInt32>{kAudioDevicePropertyIsHidden});
        EXPECT_EQ(notices[0].addresses[0].mScope, kGlobal);
        EXPECT_EQ(notices[0].addresses[0].mElement, 0u);
        // The command is never requested as a configuration change, which would be refused.
        EXPECT_TRUE(host().configurationChangeRequests().empty());
        EXPECT_EQ(nominalRate(host()), 44100.0);
    }
    EXPECT_EQ(host().setPropertyValue(kDevice, propertyAddress(kAudioDevicePropertyIsHidden), UInt32(1)),
              kAudioHardwareUnknownPropertyError);
}

TEST_F(SampleRate, OnTheRealClockNoticesAndRequestsArriveFromTheGlobalQueue) {
    // From here the queue runs by itself, so the test waits for it to go idle instead of calling
    // runQueued. The two writes below must yield one notice and one request, neither command
    // taking the other's path.
    pf::coreaudio::useRealHostClock();
    ASSERT_EQ(host().setPropertyValue(kDevice, propertyAddress(kAudioDevicePropertyNominalSampleRate), 200.0),
              0);
    ASSERT_EQ(
        host().setPropertyValue(kDevice, propertyAddress(kAudioDevicePropertyNominalSampleRate), 48000.0), 0);
    pf::coreaudio::waitForGlobalQueueIdle();
    auto notices = host().notices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].selectors(), std::vector<UInt32>{kAudioDevicePropertyIsHidden});
    auto requests = host().configurationChangeRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].action, 48000u);
}

TEST_F(SampleRate, AnyValueOtherThanOneInTheExportedFlagHidesTheDevice) {
    auto* exported = static_cast<SInt32*>(host().symbol("gIsShow"));
    ASSERT_NE(exported, nullptr);
    // Writes the driver's variable directly, with no setter call, so the property has to be worked
    // out from it at each read.
    for (SInt32 value : {2, -1, 0}) {
        *exported = value;
        EXPECT_EQ(hidden(host()), 1u) << value;
    }
    *exported = 1;
    EXPECT_EQ(hidden(host()), 0u);
}

TEST_F(SampleRate, StreamFormatWithAnotherRateRequestsTheChangeAndOtherFormatsAreRefused) {
    AudioStreamBasicDescription format =
        host()
            .propertyValue<AudioStreamBasicDescription>(kOutputStream,
                                                        propertyAddress(kAudioStreamPropertyVirtualFormat))
            .value;
    EXPECT_EQ(format.mSampleRate, 44100.0);
    struct Case {
        const char* name;
        void (*change)(AudioStreamBasicDescription&);
        OSStatus status;
    };
    // Each case alters one field, so the status belongs to that field. A wrong layout and a wrong
    // rate give different errors, and 100, a command when written as the device's rate, is just an
    // unsupported rate in a stream format.
    const Case refused[] = {
        {"one channel", [](AudioStreamBasicDescription& f) { f.mChannelsPerFrame = 1; },
         kAudioDeviceUnsupportedFormatError},
        {"16 bits", [](AudioStreamBasicDescription& f) { f.mBitsPerChannel = 16; },
         kAudioDeviceUnsupportedFormatError},
        {"integer", [](AudioStreamBasicDescription& f) { f.mFormatFlags = 8; },
         kAudioDeviceUnsupportedFormatError},
        {"not PCM", [](AudioStreamBasicDescription& f) { f.mFormatID = fourCC("aac "); },
         kAudioDeviceUnsupportedFormatError},
        {"12345 Hz", [](AudioStreamBasicDescription& f) { f.mSampleRate = 12345; },
         kAudioHardwareIllegalOperationError},
        {"100 Hz", [](AudioStreamBasicDescription& f) { f.mSampleRate = 100; },
         kAudioHardwareIllegalOperationError},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        AudioStreamBasicDescription changed = format;
        c.change(changed);
        EXPECT_EQ(host().setPropertyValue(kInputStream, propertyAddress(kAudioStreamPropertyVirtualFormat),
                                          changed),
                  c.status);
    }
    runQueued();
    EXPECT_TRUE(host().configurationChangeRequests().empty());

    // The unchanged format is accepted and requests nothing, so the single request found below
    // comes from the 96000 write alone.
    EXPECT_EQ(
        host().setPropertyValue(kOutputStream, propertyAddress(kAudioStreamPropertyPhysicalFormat), format),
        0);
    format.mSampleRate = 96000;
    EXPECT_EQ(
        host().setPropertyValue(kOutputStream, propertyAddress(kAudioStreamPropertyPhysicalFormat), format),
        0);
    runQueued();
    auto requests = host().configurationChangeRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].action, 96000u);
    ASSERT_EQ(host().performRequestedConfigurationChanges(), 0);
    EXPECT_EQ(nominalRate(host()), 96000.0);
    EXPECT_TRUE(host().notices().empty());
}

} // namespace
} // namespace kptest
