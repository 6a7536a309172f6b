// Properties of the controls: two volume controls sharing one linear gain (never applied to
// samples) and two mute controls sharing one flag (which silences the input). The value
// properties map decibels linearly onto the scalar range; the two conversion properties use a
// square-root curve instead. Each answers with its own mapping.
#include "KPAudioDevice/PropertyTable.h"

#include <cmath>

#include "KPAudioDevice/Notices.h"

namespace {

// The bottom of the decibel scale. The top is 0 dB, so -kMinimumDecibels, 64, also serves as the
// width of the range in the formulas below.
constexpr Float32 kMinimumDecibels = -64.0f;
constexpr Float32 kSilentGain = 0.00063095725f; // 10^(-64/20): at or below it reads as -64 dB

// Both volume controls share these rows. The two conversions are not settable: they are reads that
// take their input through the writer, see convert().
const PropertyRow kVolumeRows[] = {
    {kAudioObjectPropertyBaseClass, Settable::no},
    {kAudioObjectPropertyClass, Settable::no},
    {kAudioObjectPropertyOwner, Settable::no},
    {kAudioObjectPropertyOwnedObjects, Settable::no},
    {kAudioControlPropertyScope, Settable::no},
    {kAudioControlPropertyElement, Settable::no},
    {kAudioLevelControlPropertyScalarValue, Settable::yes},
    {kAudioLevelControlPropertyDecibelValue, Settable::yes},
    {kAudioLevelControlPropertyDecibelRange, Settable::no},
    {kAudioLevelControlPropertyConvertScalarToDecibels, Settable::no},
    {kAudioLevelControlPropertyConvertDecibelsToScalar, Settable::no},
};

const PropertyRow kMuteRows[] = {
    {kAudioObjectPropertyBaseClass, Settable::no},      {kAudioObjectPropertyClass, Settable::no},
    {kAudioObjectPropertyOwner, Settable::no},          {kAudioObjectPropertyOwnedObjects, Settable::no},
    {kAudioControlPropertyScope, Settable::no},         {kAudioControlPropertyElement, Settable::no},
    {kAudioBooleanControlPropertyValue, Settable::yes},
};

// An ID that is neither of the two input controls is reported as output, so a further input
// control would have to be added here.
AudioObjectPropertyScope controlScope(AudioObjectID control) {
    bool input = control == kObjectID_Volume_Input_Master || control == kObjectID_Mute_Input_Master;
    return input ? kAudioObjectPropertyScopeInput : kAudioObjectPropertyScopeOutput;
}

// Returns a copy taken under the lock, so the logarithms are computed without holding it. The
// caller must not hold gPlugIn_StateMutex already.
Float32 gain() {
    std::lock_guard lock(gPlugIn_StateMutex);
    return gVolume_Master_Value;
}

Float32 decibelsOf(Float32 g) {
    return g <= kSilentGain ? kMinimumDecibels : 20.0f * std::log10(g);
}

// Places the decibel value on the 64 dB range: a gain of 0.1 is -20 dB, and (-20 + 64) / 64 gives
// 0.6875.
Float32 scalarOf(Float32 g) {
    return g <= kSilentGain ? 0.0f : (20.0f * std::log10(g) - kMinimumDecibels) / -kMinimumDecibels;
}

UInt32 volumeDataSize(AudioObjectID, const AudioObjectPropertyAddress& address) {
    switch (address.mSelector) {
    case kAudioObjectPropertyOwnedObjects:
        return 0;
    case kAudioLevelControlPropertyDecibelRange:
        return sizeof(AudioValueRange);
    // Covers the Float32 values and conversions as well as the 32-bit IDs, scope and element.
    default:
        return sizeof(UInt32);
    }
}

// The input is copied to a local before the answer goes out through the same writer. Passing a
// plain function pointer works because the lambdas given to it capture nothing.
OSStatus convert(PropertyWriter& out, Float32 (*function)(Float32)) {
    Float32 value = 0;
    if (!out.readInput(value)) return kAudioHardwareBadPropertySizeError;
    return out.value(function(value));
}

// Properties every control answers; 'who?' for the rest.
OSStatus commonData(AudioObjectID control, AudioClassID base, AudioClassID cls,
                    AudioObjectPropertySelector selector, PropertyWriter& out) {
    switch (selector) {
    case kAudioObjectPropertyBaseClass:
        return out.value(base);
    case kAudioObjectPropertyClass:
        return out.value(cls);
    case kAudioObjectPropertyOwner:
        return out.value(AudioObjectID(kObjectID_Device));
    case kAudioObjectPropertyOwnedObjects:
        return out.list(std::span<const AudioObjectID>());
    case kAudioControlPropertyScope:
        return out.value(controlScope(control));
    case kAudioControlPropertyElement:
        return out.value(kAudioObjectPropertyElementMain);
    // The last stop for both kinds of control: volumeData() and muteData() pass on each selector
    // they do not handle, so an unknown one is refused here.
    default:
        return kAudioHardwareUnknownPropertyError;
    }
}

OSStatus volumeData(AudioObjectID control, const AudioObjectPropertyAddress& address, const Qualifier&,
                    PropertyWriter& out) {
    switch (address.mSelector) {
    case kAudioLevelControlPropertyScalarValue:
        return out.value(scalarOf(gain()));
    case kAudioLevelControlPropertyDecibelValue:
        return out.value(decibelsOf(gain()));
    case kAudioLevelControlPropertyDecibelRange:
        return out.value(AudioValueRange{kMinimumDecibels, 0.0});
    case kAudioLevelControlPropertyConvertScalarToDecibels:
        // A scalar of 0.5 gives 0.25 x 64 - 64 = -48 dB, whereas setting the scalar value to 0.5
        // means -32 dB. Input outside 0 to 1 is clamped first.
        return convert(out, [](Float32 s) {
            s = std::clamp(s, 0.0f, 1.0f);
            return s * s * -kMinimumDecibels + kMinimumDecibels;
        });
    case kAudioLevelControlPropertyConvertDecibelsToScalar:
        // The inverse of the curve above: -48 dB gives sqrt(16 / 64) = 0.5. The clamp keeps the
        // root's argument from going negative, which would yield NaN.
        return convert(out, [](Float32 d) {
            d = std::clamp(d, kMinimumDecibels, 0.0f);
            return std::sqrt((d - kMinimumDecibels) / -kMinimumDecibels);
        });
    default:
        return commonData(control, kAudioLevelControlClassID, kAudioVolumeControlClassID, address.mSelector,
                          out);
    }
}

// Stores `g` as the shared gain; a change is announced on the control that was set.
void storeGain(AudioObjectID control, Float32 g) {
    bool changed = false;
    {
        std::lock_guard lock(gPlugIn_StateMutex);
        // Compared and stored under one lock, so two setters cannot both judge the change against
        // the same old value. The notice waits until the lock is released because the getters take
        // it.
        changed = gVolume_Master_Value != g;
        gVolume_Master_Value = g;
    }
    if (changed)
        notifyNow(control, {kAudioLevelControlPropertyScalarValue, kAudioLevelControlPropertyDecibelValue});
}

OSStatus volumeSet(AudioObjectID control, const AudioObjectPropertyAddress& address, UInt32 size,
                   const void* data) {
    Float32 value = 0;
    switch (address.mSelector) {
    case kAudioLevelControlPropertyScalarValue: {
        if (!readSetValue(size, data, value)) return kAudioHardwareBadPropertySizeError;
        // Undoes scalarOf() by going through decibels: 0.5 becomes -32 dB, which is a gain of
        // about 0.025.
        Float32 d = value * -kMinimumDecibels + kMinimumDecibels;
        // A scalar of 0 or less stores true silence, not the small gain that -64 dB would give. A
        // scalar above 1 yields a positive decibel value, and the clamp brings its gain back to 1.
        storeGain(control, d <= kMinimumDecibels ? 0.0f : std::clamp(std::pow(10.0f, d / 20.0f), 0.0f, 1.0f));
        return 0;
    }
    case kAudioLevelControlPropertyDecibelValue: {
        if (!readSetValue(size, data, value)) return kAudioHardwareBadPropertySizeError;
        // Applies the same limits in decibels: -64 or lower stores 0, anything above 0 stores 1,
        // and -20 stores 0.1.
        storeGain(control, value <= kMinimumDecibels ? 0.0f
                           : value > 0.0f            ? 1.0f
                                                     : std::pow(10.0f, value / 20.0f));
        return 0;
    }
    default:
        return kAudioHardwareUnknownPropertyError;
    }
}

UInt32 muteDataSize(AudioObjectID, const AudioObjectPropertyAddress& address) {
    return address.mSelector == kAudioObjectPropertyOwnedObjects ? 0 : sizeof(UInt32);
}

OSStatus muteData(AudioObjectID control, const AudioObjectPropertyAddress& address, const Qualifier&,
                  PropertyWriter& out) {
    if (address.mSelector == kAudioBooleanControlPropertyValue) {
        // The flag is atomic for the IO path, which reads it too; the lock orders this read with
        // the property setters.
        std::lock_guard lock(gPlugIn_StateMutex);
        return out.value(UInt32(gMute_Master_Value.load() ? 1 : 0));
    }
    return commonData(control, kAudioBooleanControlClassID, kAudioMuteControlClassID, address.mSelector, out);
}

OSStatus muteSet(AudioObjectID control, const AudioObjectPropertyAddress& address, UInt32 size,
                 const void* data) {
    if (address.mSelector != kAudioBooleanControlPropertyValue) return kAudioHardwareUnknownPropertyError;
    UInt32 value = 0;
    if (!readSetValue(size, data, value)) return kAudioHardwareBadPropertySizeError;
    bool changed = false;
    {
        std::lock_guard lock(gPlugIn_StateMutex);
        // exchange() returns the previous flag, so storing and detecting a change are one step.
        // Values are reduced to true or false first: 1 followed by 5 is no change and sends no
        // notice.
        changed = gMute_Master_Value.exchange(value != 0) != (value != 0);
    }
    if (changed) notifyNow(control, {kAudioBooleanControlPropertyValue});
    return 0;
}

} // namespace

// Each kind serves an input and an output object. The control ID passed to its functions decides
// the reported scope and the object a notice names, while the value is shared.
const ObjectKind kVolumeKind{kVolumeRows, volumeDataSize, volumeData, volumeSet};
const ObjectKind kMuteKind{kMuteRows, muteDataSize, muteData, muteSet};
