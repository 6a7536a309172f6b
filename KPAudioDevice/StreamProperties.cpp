// Properties of the input (4) and output (7) streams: direction, terminal, the active flag and
// the format, which is the same interleaved stereo float format at every rate. Setting a format
// at another rate requests a configuration change from the host.
#include "KPAudioDevice/PropertyTable.h"

#include "KPAudioDevice/Notices.h"

namespace {

// Answers the host's questions about both streams with one set of functions, told apart only by
// object ID. The table lists each property and whether it can be set, dataSize gives the byte
// count, data writes the value and set takes a new one, so a property added to one usually needs a
// matching change in the others. The active flags and the current rate are shared state read and
// written under gPlugIn_StateMutex. Host notices and rate requests go out after that lock is
// released.
const PropertyRow kRows[] = {
    {kAudioObjectPropertyBaseClass, Settable::no},
    {kAudioObjectPropertyClass, Settable::no},
    {kAudioObjectPropertyOwner, Settable::no},
    {kAudioObjectPropertyOwnedObjects, Settable::no},
    {kAudioStreamPropertyIsActive, Settable::yes},
    {kAudioStreamPropertyDirection, Settable::no},
    {kAudioStreamPropertyTerminalType, Settable::no},
    {kAudioStreamPropertyStartingChannel, Settable::no},
    {kAudioStreamPropertyLatency, Settable::no},
    {kAudioStreamPropertyVirtualFormat, Settable::yes},
    {kAudioStreamPropertyPhysicalFormat, Settable::yes},
    {kAudioStreamPropertyAvailableVirtualFormats, Settable::no},
    {kAudioStreamPropertyAvailablePhysicalFormats, Settable::no},
};

// Returns a reference into the shared state, so the lock must last as long as the reference is
// used, not just for this call. An ID other than the input stream's selects the output flag.
bool& activeFlag(AudioObjectID stream) { // caller holds gPlugIn_StateMutex
    return stream == kObjectID_Stream_Input ? gStream_Input_IsActive : gStream_Output_IsActive;
}

UInt32 dataSize(AudioObjectID, const AudioObjectPropertyAddress& address) {
    switch (address.mSelector) {
    case kAudioObjectPropertyOwnedObjects:
        return 0;
    case kAudioStreamPropertyVirtualFormat:
    case kAudioStreamPropertyPhysicalFormat:
        return sizeof(AudioStreamBasicDescription);
    case kAudioStreamPropertyAvailableVirtualFormats:
    case kAudioStreamPropertyAvailablePhysicalFormats:
        return kSampleRateCount * sizeof(AudioStreamRangedDescription);
    default:
        // The remaining rows of the table hold one 4-byte value (class, object ID, flag or
        // number).
        return sizeof(UInt32);
    }
}

OSStatus availableFormats(PropertyWriter& out) {
    AudioStreamRangedDescription formats[kSampleRateCount];
    // A range whose minimum equals its maximum offers exactly one rate, so the host sees a list of
    // fixed rates and no continuous span.
    for (UInt32 i = 0; i < kSampleRateCount; ++i)
        formats[i] = {streamFormat(kSampleRates[i]), {kSampleRates[i], kSampleRates[i]}};
    return out.list(std::span<const AudioStreamRangedDescription>(formats));
}

OSStatus data(AudioObjectID stream, const AudioObjectPropertyAddress& address, const Qualifier&,
              PropertyWriter& out) {
    const bool input = stream == kObjectID_Stream_Input;
    switch (address.mSelector) {
    case kAudioObjectPropertyBaseClass:
        return out.value(kAudioObjectClassID);
    case kAudioObjectPropertyClass:
        return out.value(kAudioStreamClassID);
    case kAudioObjectPropertyOwner:
        return out.value(AudioObjectID(kObjectID_Device));
    case kAudioObjectPropertyOwnedObjects:
        return out.list(std::span<const AudioObjectID>());
    case kAudioStreamPropertyIsActive: {
        std::lock_guard lock(gPlugIn_StateMutex);
        return out.value(UInt32(activeFlag(stream) ? 1 : 0));
    }
    case kAudioStreamPropertyDirection:
        return out.value(UInt32(input ? 1 : 0));
    case kAudioStreamPropertyTerminalType:
        return out.value(input ? kAudioStreamTerminalTypeMicrophone : kAudioStreamTerminalTypeSpeaker);
    case kAudioStreamPropertyStartingChannel:
        return out.value(UInt32(1));
    case kAudioStreamPropertyLatency:
        return out.value(UInt32(0));
    case kAudioStreamPropertyVirtualFormat:
    case kAudioStreamPropertyPhysicalFormat: {
        // The format is built from the rate at the moment of the call, since only the rate is
        // stored.
        std::lock_guard lock(gPlugIn_StateMutex);
        return out.value(streamFormat(gDevice_SampleRate));
    }
    case kAudioStreamPropertyAvailableVirtualFormats:
    case kAudioStreamPropertyAvailablePhysicalFormats:
        return availableFormats(out);
    default:
        return kAudioHardwareUnknownPropertyError;
    }
}

bool sameFormatButRate(const AudioStreamBasicDescription& a, const AudioStreamBasicDescription& b) {
    return a.mFormatID == b.mFormatID && a.mFormatFlags == b.mFormatFlags &&
           a.mBytesPerPacket == b.mBytesPerPacket && a.mFramesPerPacket == b.mFramesPerPacket &&
           a.mBytesPerFrame == b.mBytesPerFrame && a.mChannelsPerFrame == b.mChannelsPerFrame &&
           a.mBitsPerChannel == b.mBitsPerChannel;
}

OSStatus setFormat(UInt32 size, const void* data) {
    AudioStreamBasicDescription format{};
    if (!readSetValue(size, data, format)) return kAudioHardwareBadPropertySizeError;
    // The reference format is built at the caller's own rate, so only the layout can fail here. An
    // unsupported rate with the right layout passes on to the next check and gets a different
    // error.
    if (!sameFormatButRate(format, streamFormat(format.mSampleRate)))
        return kAudioDeviceUnsupportedFormatError;
    if (!isSupportedSampleRate(format.mSampleRate)) return kAudioHardwareIllegalOperationError;
    bool differs = false;
    {
        std::lock_guard lock(gPlugIn_StateMutex);
        differs = format.mSampleRate != gDevice_SampleRate;
    }
    // Success here means accepted, not applied: gDevice_SampleRate is left untouched. With 44100
    // current, a supported 48000 leads to a request, while 44100 again returns 0 without one.
    if (differs) requestRateChangeLater(UInt64(format.mSampleRate));
    return 0;
}

OSStatus setActive(AudioObjectID stream, UInt32 size, const void* data) {
    UInt32 value = 0;
    if (!readSetValue(size, data, value)) return kAudioHardwareBadPropertySizeError;
    bool changed = false;
    {
        std::lock_guard lock(gPlugIn_StateMutex);
        // Old and new value are compared and swapped under one lock, so two callers cannot both
        // report the same change. Any nonzero value counts as active: 5 is stored as true and
        // reads back as 1.
        bool& active = activeFlag(stream);
        changed = active != (value != 0);
        active = value != 0;
    }
    // Sent after the lock is released, because the mutex is not recursive and a listener reading
    // the flag back on this thread would block on it.
    if (changed) notifyNow(stream, {kAudioStreamPropertyIsActive});
    return 0;
}

OSStatus set(AudioObjectID stream, const AudioObjectPropertyAddress& address, UInt32 size, const void* data) {
    switch (address.mSelector) {
    case kAudioStreamPropertyVirtualFormat:
    case kAudioStreamPropertyPhysicalFormat:
        return setFormat(size, data);
    case kAudioStreamPropertyIsActive:
        return setActive(stream, size, data);
    default:
        return kAudioHardwareUnknownPropertyError;
    }
}

} // namespace

const ObjectKind kStreamKind{kRows, dataSize, data, set};
