// The running side of the device: IO start and stop (which own the loopback ring), the clock's
// zero time stamps, and the transfer, where writes of the output go into the ring at the output
// sample time and reads of the input take them back at the input sample time. The transfer
// takes no lock, allocates nothing and calls no host function.
#include "KPAudioDevice/KPAudioDevice.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/coreaudio/HostTime.h"

namespace {

constexpr UInt32 kRingSamples = kDevice_RingFrames * kNumber_Of_Channels;

std::mutex gDevice_IOMutex; // guards the time line below
UInt64 gDevice_AnchorHostTime = 0;
UInt64 gDevice_NumberTimeStamps = 0;

// Published by StartIO and StopIO under the state mutex, read by the transfer without a lock.
// The server does no IO after the last client stopped, so the ring is never freed under a read.
std::atomic<Float32*> gRingBuffer{nullptr};
CFAllocatorRef gRingAllocator = nullptr; // retained with the ring; guarded by the state mutex

// A host may unload the module while IO runs: the ring goes with it.
struct ReleaseRingOnUnload {
    ~ReleaseRingOnUnload() {
        if (Float32* ring = gRingBuffer.exchange(nullptr)) CFAllocatorDeallocate(gRingAllocator, ring);
        if (gRingAllocator) CFRelease(gRingAllocator);
        gRingAllocator = nullptr;
    }
} s_releaseRingOnUnload;

OSStatus checkDevice(AudioServerPlugInDriverRef driver, AudioObjectID device) {
    return isDriver(driver) && device == kObjectID_Device ? 0 : kAudioHardwareBadObjectError;
}

// The ring frame of a sample time: its whole part modulo the ring length, negative times in
// two's complement. Times too large to convert (or NaN) map to frame 0 rather than overflow.
UInt32 ringOffset(Float64 sampleTime) {
    if (!(std::fabs(sampleTime) < 9.2e18)) return 0;
    return UInt32(static_cast<SInt64>(sampleTime) & (kDevice_RingFrames - 1));
}

// Copies `frames` frames between `buffer` and the ring from ring frame `offset` on, wrapping at
// the ring's end as often as needed, so a buffer longer than the ring never leaves it.
void transfer(Float32* ring, UInt32 offset, Float32* buffer, UInt32 frames, bool toRing) {
    while (frames > 0) {
        UInt32 chunk = std::min(frames, kDevice_RingFrames - offset);
        Float32* ringPart = ring + std::size_t(offset) * kNumber_Of_Channels;
        std::size_t samples = std::size_t(chunk) * kNumber_Of_Channels;
        if (toRing)
            std::copy_n(buffer, samples, ringPart);
        else
            std::copy_n(ringPart, samples, buffer);
        buffer += samples;
        frames -= chunk;
        offset = 0;
    }
}

static_assert(kDevice_RingFrames % kDevice_RingBlockFrames == 0 && kDevice_RingBlocks % 64 == 0);

// Marks the blocks that a write of `frames` frames from ring frame `offset` touched. Called after
// the samples are in the ring, so a wipe that takes the marks also finds the samples.
void markWritten(UInt32 offset, UInt32 frames) {
    if (frames >= kDevice_RingFrames) {
        for (auto& word : gDevice_RingWrittenBlocks)
            word.store(~UInt64(0), std::memory_order_release);
        return;
    }
    UInt32 first = offset / kDevice_RingBlockFrames;
    UInt32 count = (offset % kDevice_RingBlockFrames + frames + kDevice_RingBlockFrames - 1) /
                   kDevice_RingBlockFrames;
    for (UInt32 i = 0; i < count; ++i) {
        UInt32 block = (first + i) % kDevice_RingBlocks;
        gDevice_RingWrittenBlocks[block / 64].fetch_or(UInt64(1) << (block % 64), std::memory_order_release);
    }
}

// Zeroes every block written since the last wipe: the ring is then silent again, as if wiped
// whole, at the cost of what was written (in a steady cycle, one write's frames).
void wipeWritten(Float32* ring) {
    for (UInt32 word = 0; word < kDevice_RingBlockWords; ++word) {
        UInt64 bits = gDevice_RingWrittenBlocks[word].exchange(0, std::memory_order_acquire);
        while (bits) {
            UInt32 block = word * 64 + UInt32(__builtin_ctzll(bits));
            bits &= bits - 1;
            std::fill_n(ring + std::size_t(block) * kDevice_RingBlockFrames * kNumber_Of_Channels,
                        std::size_t(kDevice_RingBlockFrames) * kNumber_Of_Channels, 0.0f);
        }
    }
}

} // namespace

OSStatus KPAudioDevice_StartIO(AudioServerPlugInDriverRef driver, AudioObjectID device, UInt32) {
    if (OSStatus status = checkDevice(driver, device)) return status;
    std::lock_guard lock(gPlugIn_StateMutex);
    if (gDevice_IOIsRunning == std::numeric_limits<UInt64>::max()) return kAudioHardwareIllegalOperationError;
    if (gDevice_IOIsRunning > 0) {
        ++gDevice_IOIsRunning;
        return 0;
    }
    // The first client: a new zero-filled ring and a new time line. Without memory IO does not
    // start and nothing changes.
    CFAllocatorRef allocator = static_cast<CFAllocatorRef>(CFRetain(CFAllocatorGetDefault()));
    auto* ring = static_cast<Float32*>(CFAllocatorAllocate(allocator, kRingSamples * sizeof(Float32), 0));
    if (!ring) {
        CFRelease(allocator);
        return kAudioHardwareUnspecifiedError;
    }
    std::fill_n(ring, kRingSamples, 0.0f);
    gRingAllocator = allocator;
    gRingBuffer.store(ring, std::memory_order_release);
    gDevice_IOIsRunning = 1;
    std::lock_guard timeLine(gDevice_IOMutex);
    gDevice_NumberTimeStamps = 0;
    gDevice_AnchorHostTime = mach_absolute_time();
    return 0;
}

OSStatus KPAudioDevice_StopIO(AudioServerPlugInDriverRef driver, AudioObjectID device, UInt32) {
    if (OSStatus status = checkDevice(driver, device)) return status;
    std::lock_guard lock(gPlugIn_StateMutex);
    if (gDevice_IOIsRunning == 0) return kAudioHardwareIllegalOperationError;
    if (--gDevice_IOIsRunning == 0) {
        Float32* ring = gRingBuffer.exchange(nullptr, std::memory_order_acq_rel);
        CFAllocatorDeallocate(gRingAllocator, ring);
        CFRelease(gRingAllocator);
        gRingAllocator = nullptr;
    }
    return 0;
}

// The time line steps by one zero-time-stamp period (16384 frames) at a time, each a period of
// host time after the previous one, counted from the anchor; at most one step per call.
OSStatus KPAudioDevice_GetZeroTimeStamp(AudioServerPlugInDriverRef driver, AudioObjectID device, UInt32,
                                        Float64* sampleTime, UInt64* hostTime, UInt64* seed) {
    if (OSStatus status = checkDevice(driver, device)) return status;
    if (!sampleTime || !hostTime || !seed) return kAudioHardwareIllegalOperationError;
    std::lock_guard lock(gDevice_IOMutex);
    UInt64 now = mach_absolute_time();
    Float64 period = gDevice_HostTicksPerFrame.load() * kDevice_ZeroTimeStampPeriod;
    UInt64 next = gDevice_AnchorHostTime + UInt64(Float64(gDevice_NumberTimeStamps + 1) * period);
    if (next <= now) ++gDevice_NumberTimeStamps;
    *sampleTime = Float64(gDevice_NumberTimeStamps) * kDevice_ZeroTimeStampPeriod;
    *hostTime = UInt64(Float64(gDevice_AnchorHostTime) + Float64(gDevice_NumberTimeStamps) * period);
    *seed = 1;
    return 0;
}

OSStatus KPAudioDevice_WillDoIOOperation(AudioServerPlugInDriverRef driver, AudioObjectID device, UInt32,
                                         UInt32 operation, Boolean* willDo, Boolean* willDoInPlace) {
    if (OSStatus status = checkDevice(driver, device)) return status;
    if (willDo)
        *willDo = operation == kAudioServerPlugInIOOperationReadInput ||
                  operation == kAudioServerPlugInIOOperationWriteMix;
    if (willDoInPlace) *willDoInPlace = true;
    return 0;
}

OSStatus KPAudioDevice_BeginIOOperation(AudioServerPlugInDriverRef driver, AudioObjectID device, UInt32,
                                        UInt32, UInt32, const AudioServerPlugInIOCycleInfo*) {
    return checkDevice(driver, device);
}

OSStatus KPAudioDevice_EndIOOperation(AudioServerPlugInDriverRef driver, AudioObjectID device, UInt32, UInt32,
                                      UInt32, const AudioServerPlugInIOCycleInfo*) {
    return checkDevice(driver, device);
}

// Both streams share the one ring: writes fill it and reads empty it, whichever stream is named.
// A read is silent while muted or when it runs ahead of what was written; the first silent read
// after a write wipes what was written, so stale sound never comes back later. Without a ring
// (IO not started) reads are silent and writes are dropped. The state lives with the device, in
// atomics, so clients doing IO on several threads at once share it safely.
OSStatus KPAudioDevice_DoIOOperation(AudioServerPlugInDriverRef driver, AudioObjectID device,
                                     AudioObjectID stream, UInt32, UInt32 operation, UInt32 frameCount,
                                     const AudioServerPlugInIOCycleInfo* cycle, void* mainBuffer, void*) {
    if (OSStatus status = checkDevice(driver, device)) return status;
    if (stream != kObjectID_Stream_Input && stream != kObjectID_Stream_Output)
        return kAudioHardwareBadObjectError;
    if (!cycle || !mainBuffer) return 0;
    auto* buffer = static_cast<Float32*>(mainBuffer);
    Float32* ring = gRingBuffer.load(std::memory_order_acquire);

    if (operation == kAudioServerPlugInIOOperationWriteMix) {
        if (!ring) return 0;
        const Float64 outputTime = cycle->mOutputTime.mSampleTime;
        gDevice_LastOutputSampleTime.store(outputTime, std::memory_order_relaxed);
        const UInt32 offset = ringOffset(outputTime);
        transfer(ring, offset, buffer, frameCount, true);
        markWritten(offset, frameCount);
    } else if (operation == kAudioServerPlugInIOOperationReadInput) {
        Float64 inputTime = cycle->mInputTime.mSampleTime;
        bool silent = !ring || gMute_Master_Value.load(std::memory_order_relaxed) ||
                      inputTime > gDevice_LastOutputSampleTime.load(std::memory_order_relaxed) - frameCount;
        if (!silent) {
            transfer(ring, ringOffset(inputTime), buffer, frameCount, false);
            return 0;
        }
        std::fill_n(buffer, std::size_t(frameCount) * kNumber_Of_Channels, 0.0f);
        if (ring) wipeWritten(ring);
    }
    return 0;
}
