// The loopback: what is written to the output at an output time comes back from the input at
// the same time, through one ring of 65536 frames; silence when muted or when a read runs
// ahead of the writes; the clock's zero time stamps; IO start and stop with several clients.
#include "tests/KPAudioDevice/PlugInFixture.h"

#include "platform/coreaudio/HostTime.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace kptest {
namespace {

using Samples = std::vector<Float32>; // interleaved left, right

constexpr UInt32 kRingFrames = 65536;
constexpr Float32 kUnwritten = 7.0f; // what a read buffer holds before the plug-in fills it

AudioServerPlugInIOCycleInfo cycleAt(Float64 inputTime, Float64 outputTime) {
    AudioServerPlugInIOCycleInfo cycle{};
    cycle.mInputTime.mSampleTime = inputTime;
    cycle.mOutputTime.mSampleTime = outputTime;
    return cycle;
}

// Frames whose samples name their own position: left = first + i, right = -(first + i).
Samples numbered(UInt32 frames, Float32 first) {
    Samples samples(std::size_t(frames) * 2);
    for (UInt32 i = 0; i < frames; ++i) {
        samples[2 * i] = first + Float32(i);
        samples[2 * i + 1] = -(first + Float32(i));
    }
    return samples;
}

class Loopback : public PlugInTest {
protected:
    OSStatus write(Float64 outputTime, Samples samples, AudioObjectID stream = kOutputStream) {
        return host().doIOOperation(stream, kAudioServerPlugInIOOperationWriteMix, UInt32(samples.size() / 2),
                                    cycleAt(0, outputTime), samples.data());
    }
    Samples read(Float64 inputTime, UInt32 frames, AudioObjectID stream = kInputStream) {
        Samples samples(std::size_t(frames) * 2, kUnwritten);
        EXPECT_EQ(host().doIOOperation(stream, kAudioServerPlugInIOOperationReadInput, frames,
                                       cycleAt(inputTime, 0), samples.data()),
                  0);
        return samples;
    }
    void setMuted(bool muted) {
        ASSERT_EQ(host().setPropertyValue(kOutputMute, propertyAddress(kAudioBooleanControlPropertyValue),
                                          UInt32(muted)),
                  0);
    }
    UInt32 isRunning() {
        return host()
            .propertyValue<UInt32>(kDevice, propertyAddress(kAudioDevicePropertyDeviceIsRunning))
            .value;
    }
    static Samples silence(UInt32 frames) { return Samples(std::size_t(frames) * 2, 0.0f); }
};

class LoopbackAtRate : public Loopback, public ::testing::WithParamInterface<Float64> {};

TEST_P(LoopbackAtRate, SineComesBackBitExactOneCycleLaterAcrossTheWrap) {
    const Float64 rate = GetParam();
    changeRate(rate);
    ASSERT_EQ(
        host().propertyValue<Float64>(kDevice, propertyAddress(kAudioDevicePropertyNominalSampleRate)).value,
        rate);
    ASSERT_EQ(host().startIO(), 0);
    constexpr UInt32 kFrames = 512;
    constexpr int kCycles = 300;                           // more than two trips round the ring
    const Float64 start = 2.0 * kRingFrames - 5 * kFrames; // the sixth write wraps
    auto sine = [rate](Float64 frame) {
        Samples block(kFrames * 2);
        for (UInt32 i = 0; i < kFrames; ++i) {
            Float64 phase = 2 * M_PI * 997.0 * (frame + i) / rate;
            block[2 * i] = Float32(std::sin(phase));
            block[2 * i + 1] = Float32(0.5 * std::cos(phase));
        }
        return block;
    };
    Samples input(kFrames * 2);
    for (int k = 0; k < kCycles; ++k) {
        Float64 outputTime = start + Float64(k) * kFrames;
        Float64 inputTime = outputTime - kFrames;
        std::fill(input.begin(), input.end(), kUnwritten);
        ASSERT_EQ(host().runIOCycle(kFrames, inputTime, outputTime, sine(outputTime).data(), input.data()),
                  0);
        Samples expected = k == 0 ? silence(kFrames) : sine(inputTime); // the first read finds the new ring
        ASSERT_EQ(input, expected) << "cycle " << k << " at input time " << inputTime;
    }
    EXPECT_EQ(host().stopIO(), 0);
}

TEST_P(LoopbackAtRate, ZeroTimeStampsStepOnePeriodAtATimeFromTheAnchor) {
    const Float64 rate = GetParam();
    changeRate(rate);
    const Float64 period = 1e9 / rate * 16384; // host ticks of 16384 frames
    const UInt64 anchor = mach_absolute_time();
    auto hostTimeOf = [&](Float64 count) { return UInt64(Float64(anchor) + count * period); };
    ASSERT_EQ(host().startIO(), 0);

    auto stamp = host().zeroTimeStamp();
    EXPECT_EQ(stamp.status, 0);
    EXPECT_EQ(stamp.sampleTime, 0.0);
    EXPECT_EQ(stamp.hostTime, anchor);
    EXPECT_EQ(stamp.seed, 1u);

    pf::coreaudio::advanceHostClock(UInt64(period) - 1);
    EXPECT_EQ(host().zeroTimeStamp().sampleTime, 0.0);
    pf::coreaudio::advanceHostClock(1);
    stamp = host().zeroTimeStamp();
    EXPECT_EQ(stamp.sampleTime, 16384.0);
    EXPECT_EQ(stamp.hostTime, hostTimeOf(1));

    // Three more periods pass, but each call moves the time line by one period only.
    pf::coreaudio::advanceHostClock(UInt64(3 * period) + 1);
    for (Float64 count : {2.0, 3.0, 4.0, 4.0}) {
        stamp = host().zeroTimeStamp();
        EXPECT_EQ(stamp.sampleTime, count * 16384) << count;
        EXPECT_EQ(stamp.hostTime, hostTimeOf(count)) << count;
        EXPECT_EQ(stamp.seed, 1u);
    }

    // A new first start takes a new anchor and counts from 0 again.
    ASSERT_EQ(host().stopIO(), 0);
    pf::coreaudio::advanceHostClock(12345);
    const UInt64 restart = mach_absolute_time();
    ASSERT_EQ(host().startIO(), 0);
    stamp = host().zeroTimeStamp();
    EXPECT_EQ(stamp.sampleTime, 0.0);
    EXPECT_EQ(stamp.hostTime, restart);
    ASSERT_EQ(host().stopIO(), 0);
}

INSTANTIATE_TEST_SUITE_P(Rates, LoopbackAtRate, ::testing::Values(44100.0, 48000.0),
                         [](const auto& info) { return std::to_string(int(info.param)) + "Hz"; });

TEST_F(Loopback, AWriteSplitAtTheRingsEndReadsBackInOrder) {
    ASSERT_EQ(host().startIO(), 0);
    Samples first = numbered(512, 1000);
    ASSERT_EQ(write(65280, first), 0); // 256 frames at the end, 256 at the start
    ASSERT_EQ(write(65792, numbered(512, 5000)), 0);
    EXPECT_EQ(read(65280, 512), first); // 65280 is not above 65792 - 512
    EXPECT_EQ(read(65280, 256, kOutputStream),
              Samples(first.begin(), first.begin() + 512)); // either stream reads
    EXPECT_EQ(read(65536, 256), Samples(first.begin() + 512, first.end()));
    EXPECT_EQ(host().stopIO(), 0);
}

TEST_F(Loopback, AReadAheadOfTheWritesIsSilentAndWipesTheRing) {
    ASSERT_EQ(host().startIO(), 0);
    EXPECT_EQ(read(0, 512), silence(512));                     // before any write: ahead of output time 0
    ASSERT_EQ(write(1024, numbered(512, 1), kInputStream), 0); // either stream writes
    EXPECT_EQ(read(1024, 512), silence(512)); // 1024 > 1024 - 512: ahead, and the ring is wiped
    ASSERT_EQ(write(2048, numbered(512, 9000)), 0);
    EXPECT_EQ(read(1024, 512), silence(512)); // not ahead now, but the first write was wiped
    ASSERT_EQ(write(2560, numbered(512, 20000)), 0);
    EXPECT_EQ(read(2048, 512), numbered(512, 9000));
}

TEST_F(Loopback, ASilentReadWipesEveryWriteSinceTheLastWipeWhereverItLay) {
    ASSERT_EQ(host().startIO(), 0);
    struct Case {
        Float64 outputTime;
        UInt32 frames;
    };
    // Apart from each other, across the ring's end, and one sample frame off a block boundary.
    const Case writes[] = {{65500, 100}, {1000, 300}, {30001, 1}, {40000, 4096}};
    for (const Case& c : writes)
        ASSERT_EQ(write(c.outputTime, numbered(c.frames, 1 + c.outputTime)), 0);
    EXPECT_EQ(read(50000, 512), silence(512)); // ahead of the last write: wipes
    ASSERT_EQ(write(1.0e6, numbered(1, 5)), 0); // the reads below are no longer ahead
    for (const Case& c : writes) {
        SCOPED_TRACE(c.outputTime);
        EXPECT_EQ(read(c.outputTime, c.frames), silence(c.frames));
    }
}

TEST_F(Loopback, MutedReadsAreSilentWhileWritesStillFillTheRing) {
    ASSERT_EQ(host().startIO(), 0);
    ASSERT_EQ(write(512, numbered(512, 1)), 0);
    setMuted(true);
    EXPECT_EQ(read(0, 512), silence(512)); // muted, though not ahead; wipes what was written
    ASSERT_EQ(write(1024, numbered(512, 2000)), 0);
    EXPECT_EQ(read(512, 512), silence(512)); // wipes again after the new write
    ASSERT_EQ(write(1536, numbered(512, 4000)), 0);
    setMuted(false);
    EXPECT_EQ(read(1024, 512), silence(512)); // wiped while muted
    ASSERT_EQ(write(2048, numbered(512, 6000)), 0);
    EXPECT_EQ(read(1536, 512), numbered(512, 4000));         // written since the last wipe
    EXPECT_EQ(read(2048, 512, kOutputStream), silence(512)); // ahead again
}

TEST_F(Loopback, VolumeNeverChangesTheSamples) {
    ASSERT_EQ(host().setPropertyValue(kOutputVolume, propertyAddress(kAudioLevelControlPropertyDecibelValue),
                                      -20.0f),
              0);
    ASSERT_EQ(host().startIO(), 0);
    Samples sound = numbered(256, 0.25f);
    ASSERT_EQ(write(4096, sound), 0);
    ASSERT_EQ(write(4352, numbered(256, 1)), 0);
    EXPECT_EQ(read(4096, 256), sound);
}

TEST_F(Loopback, ABufferLongerThanTheRingWrapsInsideIt) {
    ASSERT_EQ(host().startIO(), 0);
    // Written from ring frame 65436: 100 frames to the end, then more than a whole ring again.
    constexpr UInt32 kFrames = kRingFrames + 1000;
    const Float64 outputTime = 3.0 * kRingFrames - 100;
    ASSERT_EQ(write(outputTime, numbered(kFrames, 0)), 0);
    // Ring frame p holds the last write frame i with (65436 + i) mod 65536 == p.
    auto ringValue = [](UInt32 p) {
        UInt32 first = (p + 100) % kRingFrames;
        return Float32(first + kRingFrames < kFrames ? first + kRingFrames : first);
    };
    Samples got = read(outputTime - kFrames, kFrames); // from ring frame 64436 on
    ASSERT_EQ(got.size(), std::size_t(kFrames) * 2);
    for (UInt32 j = 0; j < kFrames; ++j) {
        Float32 expected = ringValue((kRingFrames - 1100 + j) % kRingFrames);
        ASSERT_EQ(got[2 * j], expected) << "frame " << j;
        ASSERT_EQ(got[2 * j + 1], -expected) << "frame " << j;
    }
}

TEST_F(Loopback, NegativeSampleTimesMapOntoTheRingEnd) {
    ASSERT_EQ(host().startIO(), 0);
    Samples sound = numbered(128, 42);
    ASSERT_EQ(write(-128, sound), 0); // ring frames 65408 to 65535
    ASSERT_EQ(write(0, numbered(128, 1)), 0);
    EXPECT_EQ(read(-128, 128), sound);
    EXPECT_EQ(read(-128.0 - kRingFrames, 64),
              Samples(sound.begin(), sound.begin() + 128)); // same ring frames
}

struct CountingAllocator {
    static void* allocate(CFIndex size, CFOptionFlags, void* info) {
        auto* self = static_cast<CountingAllocator*>(info);
        ++self->allocations;
        return self->fail ? nullptr : std::malloc(std::size_t(size));
    }
    static void deallocate(void* pointer, void* info) {
        ++static_cast<CountingAllocator*>(info)->deallocations;
        std::free(pointer);
    }
    CountingAllocator() {
        CFAllocatorContext context{0, this, allocate, deallocate};
        allocator = CFAllocatorCreate(nullptr, &context);
        CFAllocatorSetDefault(allocator);
    }
    ~CountingAllocator() {
        CFAllocatorSetDefault(nullptr);
        CFRelease(allocator);
    }
    CFAllocatorRef allocator = nullptr;
    bool fail = false;
    int allocations = 0;
    int deallocations = 0;
};

TEST_F(Loopback, ClientsShareOneRingAndTheLastStopReleasesIt) {
    CountingAllocator memory;
    EXPECT_EQ(isRunning(), 0u);
    ASSERT_EQ(host().startIO(1), 0);
    const UInt64 anchor = host().zeroTimeStamp().hostTime;
    pf::coreaudio::advanceHostClock(1000);
    ASSERT_EQ(host().startIO(2), 0);
    EXPECT_EQ(host().zeroTimeStamp().hostTime, anchor); // the second start keeps the anchor
    EXPECT_EQ(isRunning(), 1u);
    EXPECT_EQ(memory.allocations, 1);

    ASSERT_EQ(write(0, numbered(64, 3)), 0);
    ASSERT_EQ(host().stopIO(1), 0);
    EXPECT_EQ(memory.deallocations, 0);
    ASSERT_EQ(write(64, numbered(64, 500)), 0);
    EXPECT_EQ(read(0, 64), numbered(64, 3)); // the ring survived the first stop
    EXPECT_EQ(isRunning(), 1u);

    ASSERT_EQ(host().stopIO(2), 0);
    EXPECT_EQ(memory.deallocations, 1);
    EXPECT_EQ(isRunning(), 0u);
    EXPECT_EQ(host().stopIO(2), kAudioHardwareIllegalOperationError);

    // Without a ring, reads are silent and writes go nowhere.
    ASSERT_EQ(write(128, numbered(64, 7)), 0);
    EXPECT_EQ(read(0, 64), silence(64));
    ASSERT_EQ(host().startIO(), 0);
    EXPECT_EQ(read(0, 64), silence(64)); // a new ring starts zero-filled
    ASSERT_EQ(host().stopIO(), 0);
    EXPECT_EQ(memory.allocations, 2);
    EXPECT_EQ(memory.deallocations, 2);
}

TEST_F(Loopback, StartFailsCleanlyWhenTheRingCannotBeAllocated) {
    CountingAllocator memory;
    memory.fail = true;
    EXPECT_EQ(host().startIO(), kAudioHardwareUnspecifiedError);
    EXPECT_EQ(isRunning(), 0u);
    EXPECT_EQ(host().stopIO(), kAudioHardwareIllegalOperationError); // nothing was started
    ASSERT_EQ(write(0, numbered(512, 1)), 0);
    EXPECT_EQ(read(-512, 512), silence(512));

    memory.fail = false;
    ASSERT_EQ(host().startIO(), 0);
    EXPECT_EQ(isRunning(), 1u);
    ASSERT_EQ(host().stopIO(), 0);
}

TEST_F(Loopback, WillDoOnlyReadAndWriteAlwaysInPlace) {
    struct Case {
        UInt32 operation;
        bool willDo;
    };
    const Case cases[] = {{kAudioServerPlugInIOOperationReadInput, true},
                          {kAudioServerPlugInIOOperationWriteMix, true},
                          {kAudioServerPlugInIOOperationThread, false},
                          {kAudioServerPlugInIOOperationCycle, false},
                          {kAudioServerPlugInIOOperationMixOutput, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(fourCCName(c.operation));
        auto reply = host().willDoIOOperation(c.operation);
        EXPECT_EQ(reply.status, 0);
        EXPECT_EQ(reply.willDo, c.willDo);
        EXPECT_TRUE(reply.inPlace);
    }
    const auto& table = host().driverInterface();
    EXPECT_EQ(table.WillDoIOOperation(host().driver(), kDevice, 0, kAudioServerPlugInIOOperationReadInput,
                                      nullptr, nullptr),
              0);
}

TEST_F(Loopback, OtherOperationsLeaveTheBufferAloneAndWrongObjectsAreRefused) {
    ASSERT_EQ(host().startIO(), 0);
    Samples buffer = numbered(16, 1);
    AudioServerPlugInIOCycleInfo cycle = cycleAt(0, 0);
    EXPECT_EQ(
        host().doIOOperation(kInputStream, kAudioServerPlugInIOOperationMixOutput, 16, cycle, buffer.data()),
        0);
    EXPECT_EQ(buffer, numbered(16, 1));
    for (AudioObjectID stream : {kPlugIn, kDevice, kInputVolume, kOutputMute, AudioObjectID(10)}) {
        SCOPED_TRACE(stream);
        EXPECT_EQ(
            host().doIOOperation(stream, kAudioServerPlugInIOOperationReadInput, 16, cycle, buffer.data()),
            kAudioHardwareBadObjectError);
    }
    EXPECT_EQ(buffer, numbered(16, 1));
    EXPECT_EQ(host().doIOOperation(kInputStream, kAudioServerPlugInIOOperationReadInput, 16, cycle,
                                   buffer.data(), kBox),
              kAudioHardwareBadObjectError);
    EXPECT_EQ(host().startIO(0, kBox), kAudioHardwareBadObjectError);
    EXPECT_EQ(host().stopIO(0, kInputStream), kAudioHardwareBadObjectError);
    EXPECT_EQ(host().zeroTimeStamp(0, kPlugIn).status, kAudioHardwareBadObjectError);
    EXPECT_EQ(host().willDoIOOperation(kAudioServerPlugInIOOperationReadInput, kBox).status,
              kAudioHardwareBadObjectError);
    EXPECT_EQ(host().stopIO(), 0);
}

} // namespace
} // namespace kptest
