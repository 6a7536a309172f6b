// Properties of the device: identity, its streams and controls per scope, the clock (nominal
// rate, the twelve available rates, zero-time-stamp period), channel layout, icon and the hidden
// flag. Only the nominal rate can be set: a rate is requested from the host as a configuration
// change, and the show and hide commands (100 and 200) switch the hidden flag instead.
#include "KPAudioDevice/PropertyTable.h"

#include "KPAudioDevice/Notices.h"

namespace {

// Each row has a case in data(). One whose value is not four bytes wide also needs a case in
// dataSize(), which otherwise answers the size of a UInt32.
const PropertyRow kRows[] = {
    {kAudioObjectPropertyBaseClass, Settable::no},
    {kAudioObjectPropertyClass, Settable::no},
    {kAudioObjectPropertyOwner, Settable::no},
    {kAudioObjectPropertyName, Settable::no},
    {kAudioObjectPropertyManufacturer, Settable::no},
    {kAudioObjectPropertyOwnedObjects, Settable::no},
    {kAudioDevicePropertyDeviceUID, Settable::no},
    {kAudioDevicePropertyModelUID, Settable::no},
    {kAudioDevicePropertyTransportType, Settable::no},
    {kAudioDevicePropertyRelatedDevices, Settable::no},
    {kAudioDevicePropertyClockDomain, Settable::no},
    {kAudioDevicePropertyDeviceIsAlive, Settable::no},
    {kAudioDevicePropertyDeviceIsRunning, Settable::no},
    {kAudioDevicePropertyDeviceCanBeDefaultDevice, Settable::no, Scopes::inputOutput},
    {kAudioDevicePropertyDeviceCanBeDefaultSystemDevice, Settable::no, Scopes::inputOutput},
    {kAudioDevicePropertyLatency, Settable::no, Scopes::inputOutput},
    {kAudioDevicePropertyStreams, Settable::no},
    {kAudioObjectPropertyControlList, Settable::no},
    {kAudioDevicePropertySafetyOffset, Settable::no, Scopes::inputOutput},
    {kAudioDevicePropertyNominalSampleRate, Settable::yes},
    {kAudioDevicePropertyAvailableNominalSampleRates, Settable::no},
    {kAudioDevicePropertyIcon, Settable::no},
    {kAudioDevicePropertyPreferredChannelsForStereo, Settable::no, Scopes::inputOutput},
    {kAudioDevicePropertyPreferredChannelLayout, Settable::no, Scopes::inputOutput},
    {kAudioDevicePropertyZeroTimeStampPeriod, Settable::no},
    {kAudioDevicePropertyIsHidden, Settable::yes}, // but a set answers 'who?'
};

// The order matters: ownedObjects() takes the first three entries as the input side and the last
// three as the output side, so a new object must keep the halves together and those counts in
// step.
constexpr AudioObjectID kOwnedObjects[] = {kObjectID_Stream_Input,         kObjectID_Volume_Input_Master,
                                           kObjectID_Mute_Input_Master,    kObjectID_Stream_Output,
                                           kObjectID_Volume_Output_Master, kObjectID_Mute_Output_Master};
// Reported whole for each scope, unlike the owned objects and the streams, which are filtered.
constexpr AudioObjectID kControls[] = {kObjectID_Volume_Input_Master, kObjectID_Mute_Input_Master,
                                       kObjectID_Volume_Output_Master, kObjectID_Mute_Output_Master};

// The owned objects of a scope: all six, the input three, the output three, none elsewhere.
std::span<const AudioObjectID> ownedObjects(AudioObjectPropertyScope scope) {
    std::span<const AudioObjectID> all(kOwnedObjects);
    if (scope == kAudioObjectPropertyScopeGlobal) return all;
    if (scope == kAudioObjectPropertyScopeInput) return all.first(3);
    if (scope == kAudioObjectPropertyScopeOutput) return all.last(3);
    return {};
}

// Input comes first and output last, as the slices rely on. Both dataSize() and data() call this,
// so the byte count and the list agree: 8 bytes for the global scope, 4 for input or output, none
// elsewhere.
std::span<const AudioObjectID> streams(AudioObjectPropertyScope scope) {
    static constexpr AudioObjectID kStreams[] = {kObjectID_Stream_Input, kObjectID_Stream_Output};
    std::span<const AudioObjectID> all(kStreams);
    if (scope == kAudioObjectPropertyScopeGlobal) return all;
    if (scope == kAudioObjectPropertyScopeInput) return all.first(1);
    if (scope == kAudioObjectPropertyScopeOutput) return all.last(1);
    return {};
}

// Takes the state mutex itself, so it must not be called with that lock held. The rate changes
// when KPAudioDevice_PerformDeviceConfigurationChange stores a new one.
Float64 sampleRate() {
    std::lock_guard lock(gPlugIn_StateMutex);
    return gDevice_SampleRate;
}

UInt32 dataSize(AudioObjectID, const AudioObjectPropertyAddress& address) {
    const AudioObjectPropertyScope scope = address.mScope;
    switch (address.mSelector) {
    case kAudioObjectPropertyName:
    case kAudioObjectPropertyManufacturer:
    case kAudioDevicePropertyDeviceUID:
    case kAudioDevicePropertyModelUID:
    case kAudioDevicePropertyIcon:
        return sizeof(CFStringRef);
    // Sized for eight and four entries though six and three are written.
    case kAudioObjectPropertyOwnedObjects:
        return scope == kAudioObjectPropertyScopeGlobal ? 32 : ownedObjects(scope).empty() ? 0 : 16;
    case kAudioDevicePropertyStreams:
        return UInt32(streams(scope).size() * sizeof(AudioObjectID));
    case kAudioObjectPropertyControlList:
        return 6 * sizeof(AudioObjectID); // four are written
    case kAudioDevicePropertyNominalSampleRate:
        return sizeof(Float64);
    case kAudioDevicePropertyAvailableNominalSampleRates:
        // Twelve ranges of two Float64 values each, 12 x 16 = 192 bytes.
        return kSampleRateCount * sizeof(AudioValueRange);
    case kAudioDevicePropertyPreferredChannelsForStereo:
        return 2 * sizeof(UInt32);
    case kAudioDevicePropertyPreferredChannelLayout:
        // The same size function that channelLayout() uses for its buffer, so the two cannot drift
        // apart.
        return audioChannelLayoutSize(kNumber_Of_Channels);
    // Also covers the related devices, a list holding one 4-byte ID.
    default:
        return sizeof(UInt32);
    }
}

// Builds a text whose %i is the channel count: the model format gives "KPAudioDevice2ch_ModelUID".
// The size is tested first because the string is a new reference meant for the caller, and
// refusing after creating it would leak it.
OSStatus newText(PropertyWriter& out, const char* format) {
    if (!out.fits(sizeof(CFStringRef))) return kAudioHardwareBadPropertySizeError;
    return out.value(
        CFStringCreateWithFormat(nullptr, nullptr, CFStringMakeConstant(format), kNumber_Of_Channels));
}

OSStatus icon(PropertyWriter& out) {
    if (!out.fits(sizeof(CFURLRef))) return kAudioHardwareBadPropertySizeError;
    // A Get call, so the bundle is not owned here and must not be released. It is null when no
    // bundle with this identifier is known to the process.
    CFBundleRef bundle = CFBundleGetBundleWithIdentifier(CFStringMakeConstant(kBundleIdentifier));
    if (!bundle) return kAudioHardwareUnspecifiedError;
    // A Copy call, so the URL is owned and passes to the caller with the answer. It is null when
    // the icon file is not among the bundle's resources.
    CFURLRef url = CFBundleCopyResourceURL(bundle, CFSTR("KPAudioDevice.icns"), nullptr, nullptr);
    if (!url) return kAudioHardwareUnspecifiedError;
    return out.value(url);
}

// Each rate is published as a range whose minimum equals its maximum, such as 48000 to 48000,
// which offers separate rates instead of a continuous span. The order is that of kSampleRates.
OSStatus availableRates(PropertyWriter& out) {
    AudioValueRange ranges[kSampleRateCount];
    for (UInt32 i = 0; i < kSampleRateCount; ++i)
        ranges[i] = {kSampleRates[i], kSampleRates[i]};
    return out.list(std::span<const AudioValueRange>(ranges));
}

OSStatus channelLayout(PropertyWriter& out) {
    constexpr UInt32 kSize = audioChannelLayoutSize(kNumber_Of_Channels);
    // The layout is answered whole or not at all, so a short buffer is refused before anything is
    // built.
    if (!out.fits(kSize)) return kAudioHardwareBadPropertySizeError;
    // Zero-filled, so the channel bitmap and each description's flags and coordinates stay 0 and
    // just the fields set below need writing. The alignment makes the cast to AudioChannelLayout
    // valid.
    alignas(AudioChannelLayout) unsigned char bytes[kSize] = {};
    auto* layout = reinterpret_cast<AudioChannelLayout*>(bytes);
    layout->mChannelLayoutTag = kAudioChannelLayoutTag_UseChannelDescriptions;
    layout->mNumberChannelDescriptions = kNumber_Of_Channels;
    // The second description lies past the declared one-element array: write it through bytes.
    const AudioChannelLabel labels[] = {kAudioChannelLabel_Left, kAudioChannelLabel_Right};
    // A description is 20 bytes and the first starts after a 12-byte header, so the labels land at
    // offsets 12 and 32. Each copy writes the label alone, the first member. The array above has
    // two labels, so raising kNumber_Of_Channels means adding labels as well.
    for (UInt32 i = 0; i < kNumber_Of_Channels; ++i)
        std::memcpy(bytes + offsetof(AudioChannelLayout, mChannelDescriptions) +
                        i * sizeof(AudioChannelDescription),
                    &labels[i], sizeof labels[i]);
    return out.value(bytes);
}

OSStatus data(AudioObjectID, const AudioObjectPropertyAddress& address, const Qualifier&,
              PropertyWriter& out) {
    switch (address.mSelector) {
    case kAudioObjectPropertyBaseClass:
        return out.value(kAudioObjectClassID);
    case kAudioObjectPropertyClass:
        return out.value(kAudioDeviceClassID);
    case kAudioObjectPropertyOwner:
        return out.value(AudioObjectID(kObjectID_PlugIn));
    case kAudioObjectPropertyName:
        return out.value(CFSTR("KPAudioDevice"));
    case kAudioObjectPropertyManufacturer:
        return out.value(CFSTR("Kalpora Audio Inc."));
    case kAudioObjectPropertyOwnedObjects:
        return out.list(ownedObjects(address.mScope));
    case kAudioDevicePropertyDeviceUID:
        return newText(out, kDevice_UID);
    case kAudioDevicePropertyModelUID:
        return newText(out, kDevice_ModelUID);
    case kAudioDevicePropertyTransportType:
        return out.value(kAudioDeviceTransportTypeVirtual);
    case kAudioDevicePropertyRelatedDevices: {
        // The device is related to no other, so the list holds the device itself.
        static constexpr AudioObjectID kRelated[] = {kObjectID_Device};
        return out.list(std::span<const AudioObjectID>(kRelated));
    }
    case kAudioDevicePropertyClockDomain:
    case kAudioDevicePropertyLatency:
    case kAudioDevicePropertySafetyOffset:
        return out.value(UInt32(0));
    case kAudioDevicePropertyDeviceIsAlive:
    case kAudioDevicePropertyDeviceCanBeDefaultDevice:
    case kAudioDevicePropertyDeviceCanBeDefaultSystemDevice:
        return out.value(UInt32(1));
    case kAudioDevicePropertyDeviceIsRunning: {
        // gDevice_IOIsRunning counts the clients that started IO, so any count above zero reads as
        // 1. It is not atomic, hence the lock.
        std::lock_guard lock(gPlugIn_StateMutex);
        return out.value(UInt32(gDevice_IOIsRunning != 0 ? 1 : 0));
    }
    case kAudioDevicePropertyStreams:
        return out.list(streams(address.mScope));
    case kAudioObjectPropertyControlList:
        return out.list(std::span<const AudioObjectID>(kControls));
    case kAudioDevicePropertyNominalSampleRate:
        return out.value(sampleRate());
    case kAudioDevicePropertyAvailableNominalSampleRates:
        return availableRates(out);
    case kAudioDevicePropertyIcon:
        return icon(out);
    case kAudioDevicePropertyPreferredChannelsForStereo: {
        // Channel numbers start at 1 in Core Audio: left is 1 and right is 2.
        const UInt32 channels[2] = {1, 2};
        return out.value(channels);
    }
    case kAudioDevicePropertyPreferredChannelLayout:
        return channelLayout(out);
    case kAudioDevicePropertyZeroTimeStampPeriod:
        return out.value(kDevice_ZeroTimeStampPeriod);
    case kAudioDevicePropertyIsHidden:
        // The stored flag says shown and the property says hidden, so the answer is inverted.
        return out.value(UInt32(isDeviceShown() ? 0 : 1));
    default:
        return kAudioHardwareUnknownPropertyError;
    }
}

// A rate becomes a configuration-change request when it differs from the current one. The show
// and hide commands only switch the hidden flag: requesting them as a change would be refused.
OSStatus setNominalRate(UInt32 size, const void* data) {
    Float64 rate = 0;
    if (!readSetValue(size, data, rate)) return kAudioHardwareBadPropertySizeError;
    // Tested before the supported rates, since 100 and 200 are not among them and would be refused
    // below.
    if (rate == kShowDeviceCommand || rate == kHideDeviceCommand) {
        setDeviceShown(rate == kShowDeviceCommand);
        // Sent for each show or hide command, even one that leaves the flag as it was.
        notifyLater(kObjectID_Device, {kAudioDevicePropertyIsHidden});
        return 0;
    }
    // Anything outside the twelve listed rates is refused here, so no request reaches the host for
    // it.
    if (!isSupportedSampleRate(rate)) return kAudioHardwareIllegalOperationError;
    // Success means the request was accepted, not that the rate has changed: until the host
    // performs the change, a read still answers the old rate. The listed rates are whole numbers,
    // so the cast to UInt64 loses nothing, and the performing side converts the value back and
    // checks it again.
    if (rate != sampleRate()) requestRateChangeLater(UInt64(rate));
    return 0;
}

OSStatus set(AudioObjectID, const AudioObjectPropertyAddress& address, UInt32 size, const void* data) {
    // The hidden flag therefore changes through the show and hide commands written to the nominal
    // rate, not through its own property.
    if (address.mSelector == kAudioDevicePropertyNominalSampleRate) return setNominalRate(size, data);
    return kAudioHardwareUnknownPropertyError;
}

} // namespace

// Ties the rows to the functions that size, read and write them; a property is complete when all
// of these agree on it.
const ObjectKind kDeviceKind{kRows, dataSize, data, set};
