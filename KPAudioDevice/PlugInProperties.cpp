// Properties of the plug-in object: class, manufacturer, the box and device lists (the device is
// listed only while the box is acquired) and the UID translations. Nothing is settable.
#include "KPAudioDevice/PropertyTable.h"

namespace {

// Each selector here also needs a case in data(), and one in dataSize() unless its value takes
// four bytes. No row names its scopes, so the default, any, applies to them all. Row order carries
// no meaning, since findRow searches by selector.
const PropertyRow kRows[] = {
    {kAudioObjectPropertyBaseClass, Settable::no},
    {kAudioObjectPropertyClass, Settable::no},
    {kAudioObjectPropertyOwner, Settable::no},
    {kAudioObjectPropertyManufacturer, Settable::no},
    {kAudioObjectPropertyOwnedObjects, Settable::no},
    {kAudioPlugInPropertyBoxList, Settable::no},
    {kAudioPlugInPropertyDeviceList, Settable::no},
    {kAudioPlugInPropertyTranslateUIDToBox, Settable::no},
    {kAudioPlugInPropertyTranslateUIDToDevice, Settable::no},
    {kAudioPlugInPropertyResourceBundle, Settable::no},
};

// Returns a copy of the flag and drops the lock before the answer is used. The box can therefore
// change between a size query and the data query after it; PropertyWriter::list still keeps to the
// buffer the caller brought.
bool boxAcquired() {
    std::lock_guard lock(gPlugIn_StateMutex);
    return gBox_Acquired;
}

UInt32 dataSize(AudioObjectID, const AudioObjectPropertyAddress& address) {
    switch (address.mSelector) {
    case kAudioObjectPropertyManufacturer:
    case kAudioPlugInPropertyResourceBundle:
        return sizeof(CFStringRef);
    case kAudioObjectPropertyOwnedObjects:
        // With the box acquired this is 2 * 4 = 8 bytes, otherwise 4; the count must match the
        // list that data() gives.
        return (boxAcquired() ? 2 : 1) * sizeof(AudioObjectID);
    case kAudioPlugInPropertyDeviceList:
        return (boxAcquired() ? 1 : 0) * sizeof(AudioObjectID);
    default:
        // These values are all UInt32-sized. A new selector with a wider value would silently get
        // four bytes here.
        return sizeof(UInt32); // class ids, owner, box list, translations
    }
}

// The object whose UID is the qualifier's text, else kAudioObjectUnknown.
OSStatus translateUID(const Qualifier& qualifier, AudioObjectID match, PropertyWriter& out) {
    // The qualifier holds a string reference, not characters, so its size must be that of a
    // pointer.
    if (qualifier.size != sizeof(CFStringRef) || !qualifier.data) return kAudioHardwareBadPropertySizeError;
    if (!out.fits(sizeof(AudioObjectID))) return kAudioHardwareBadPropertySizeError;
    CFStringRef uid = nullptr;
    // Copied out because the qualifier is untyped memory. The reference stays the caller's and is
    // not released here.
    std::memcpy(&uid, qualifier.data, sizeof uid);
    // The UID constant serves as a format that takes the channel count, so the text to compare is
    // built on each call and released below.
    CFStringRef deviceUID =
        CFStringCreateWithFormat(nullptr, nullptr, CFStringMakeConstant(kDevice_UID), kNumber_Of_Channels);
    // A null reference or a failed creation counts as no match and keeps CFStringCompare from
    // seeing null. Options of 0 make the comparison exact, including case. A miss still returns
    // success, with the unknown object as the value.
    bool same = uid && deviceUID && CFStringCompare(uid, deviceUID, 0) == kCFCompareEqualTo;
    if (deviceUID) CFRelease(deviceUID);
    return out.value(same ? match : kAudioObjectUnknown);
}

OSStatus data(AudioObjectID, const AudioObjectPropertyAddress& address, const Qualifier& qualifier,
              PropertyWriter& out) {
    switch (address.mSelector) {
    case kAudioObjectPropertyBaseClass:
        return out.value(kAudioObjectClassID);
    case kAudioObjectPropertyClass:
        return out.value(kAudioPlugInClassID);
    case kAudioObjectPropertyOwner:
        return out.value(kAudioObjectUnknown);
    case kAudioObjectPropertyManufacturer:
        return out.value(CFSTR("Apple Inc."));
    case kAudioObjectPropertyOwnedObjects: {
        // The box must stay first: while it is not acquired, the span below is cut to one entry
        // and leaves out the device.
        static constexpr AudioObjectID kOwned[] = {kObjectID_Box, kObjectID_Device};
        return out.list(std::span<const AudioObjectID>(kOwned, boxAcquired() ? 2 : 1));
    }
    case kAudioPlugInPropertyBoxList: {
        static constexpr AudioObjectID kBoxes[] = {kObjectID_Box};
        return out.list(std::span<const AudioObjectID>(kBoxes));
    }
    case kAudioPlugInPropertyDeviceList: {
        static constexpr AudioObjectID kDevices[] = {kObjectID_Device};
        // A count of zero succeeds with no bytes written.
        return out.list(std::span<const AudioObjectID>(kDevices, boxAcquired() ? 1 : 0));
    }
    case kAudioPlugInPropertyTranslateUIDToBox:
        return translateUID(qualifier, kObjectID_Box, out);
    case kAudioPlugInPropertyTranslateUIDToDevice:
        return translateUID(qualifier, kObjectID_Device, out);
    case kAudioPlugInPropertyResourceBundle:
        return out.value(CFSTR(""));
    default:
        return kAudioHardwareUnknownPropertyError;
    }
}

// Properties.cpp calls the setter without looking at the rows, so even selectors listed in kRows
// end here and get the unknown-property error.
OSStatus set(AudioObjectID, const AudioObjectPropertyAddress&, UInt32, const void*) {
    return kAudioHardwareUnknownPropertyError;
}

} // namespace

// The functions are matched to ObjectKind's members by position. The extern declaration in
// PropertyTable.h gives this const object external linkage.
const ObjectKind kPlugInKind{kRows, dataSize, data, set};
