// Properties of the box: identity texts, the acquisition switch (which lists or withdraws the
// device and is kept in the host's storage), the name and the identify request.
#include "KPAudioDevice/PropertyTable.h"

#include <syslog.h>

#include "KPAudioDevice/Notices.h"
#include "platform/coreaudio/Dispatch.h"

namespace {

// Two seconds (2 x 1,000,000,000 ns) between a well-formed identify request and its change notice.
constexpr std::int64_t kIdentifyNoticeDelayNs = 2 * NSEC_PER_SEC;

// Each selector listed here has a case in data(), and the three Settable::yes rows are the ones
// set() dispatches. A new row needs the same, plus a case in dataSize() if its value is not four
// bytes wide.
const PropertyRow kRows[] = {
    {kAudioObjectPropertyBaseClass, Settable::no},       {kAudioObjectPropertyClass, Settable::no},
    {kAudioObjectPropertyOwner, Settable::no},           {kAudioObjectPropertyOwnedObjects, Settable::no},
    {kAudioObjectPropertyName, Settable::yes},           {kAudioObjectPropertyModelName, Settable::no},
    {kAudioObjectPropertyManufacturer, Settable::no},    {kAudioBoxPropertyBoxUID, Settable::no},
    {kAudioBoxPropertyTransportType, Settable::no},      {kAudioBoxPropertyHasAudio, Settable::no},
    {kAudioBoxPropertyHasVideo, Settable::no},           {kAudioBoxPropertyHasMIDI, Settable::no},
    {kAudioBoxPropertyIsProtected, Settable::no},        {kAudioBoxPropertyAcquired, Settable::yes},
    {kAudioBoxPropertyAcquisitionFailed, Settable::no},  {kAudioBoxPropertyDeviceList, Settable::no},
    {kAudioObjectPropertyIdentify, Settable::yes},       {kAudioObjectPropertySerialNumber, Settable::no},
    {kAudioObjectPropertyFirmwareVersion, Settable::no},
};

// Copies the flag out under the lock. The mutex is not recursive, so code already holding
// gPlugIn_StateMutex must read gBox_Acquired directly, as setAcquired() does.
bool boxAcquired() {
    std::lock_guard lock(gPlugIn_StateMutex);
    return gBox_Acquired;
}

UInt32 dataSize(AudioObjectID, const AudioObjectPropertyAddress& address) {
    switch (address.mSelector) {
    case kAudioObjectPropertyOwnedObjects:
        return 0;
    case kAudioObjectPropertyName:
    case kAudioObjectPropertyModelName:
    case kAudioObjectPropertyManufacturer:
    case kAudioBoxPropertyBoxUID:
    case kAudioObjectPropertySerialNumber:
    case kAudioObjectPropertyFirmwareVersion:
        return sizeof(CFStringRef);
    case kAudioBoxPropertyDeviceList:
        // Four bytes while the box is acquired, zero otherwise, matching the one or no entries
        // that data() lists.
        return (boxAcquired() ? 1 : 0) * sizeof(AudioObjectID);
    // Class IDs, the owner's ID, the transport type and the flags are all 32-bit. An unknown
    // selector gets this size too; data() is what rejects it.
    default:
        return sizeof(UInt32);
    }
}

OSStatus data(AudioObjectID, const AudioObjectPropertyAddress& address, const Qualifier&,
              PropertyWriter& out) {
    switch (address.mSelector) {
    case kAudioObjectPropertyBaseClass:
        return out.value(kAudioObjectClassID);
    case kAudioObjectPropertyClass:
        return out.value(kAudioBoxClassID);
    case kAudioObjectPropertyOwner:
        return out.value(AudioObjectID(kObjectID_PlugIn));
    case kAudioObjectPropertyOwnedObjects:
        return out.list(std::span<const AudioObjectID>());
    case kAudioObjectPropertyName: {
        // The size is tested before CFRetain, because a refusal after the retain would leak the
        // reference meant for the caller.
        if (!out.fits(sizeof(CFStringRef))) return kAudioHardwareBadPropertySizeError;
        // The lock covers both loading the pointer and retaining it, so setName() cannot release
        // the string in between.
        std::lock_guard lock(gPlugIn_StateMutex);
        return out.value(static_cast<CFStringRef>(CFRetain(gBox_Name)));
    }
    case kAudioObjectPropertyModelName:
        return out.value(CFSTR("Null Model"));
    case kAudioObjectPropertyManufacturer:
        return out.value(CFSTR("Apple Inc."));
    case kAudioBoxPropertyBoxUID: {
        if (!out.fits(sizeof(CFStringRef))) return kAudioHardwareBadPropertySizeError;
        // The %i in the format takes the channel count: two channels give "KPAudioDevice2ch_UID".
        // The call creates a new string, hence the size test before it.
        return out.value(CFStringCreateWithFormat(nullptr, nullptr, CFStringMakeConstant(kDevice_UID),
                                                  kNumber_Of_Channels));
    }
    case kAudioBoxPropertyTransportType:
        return out.value(kAudioDeviceTransportTypeVirtual);
    case kAudioBoxPropertyHasAudio:
        return out.value(UInt32(1));
    case kAudioBoxPropertyHasVideo:
    case kAudioBoxPropertyHasMIDI:
    case kAudioBoxPropertyIsProtected:
    case kAudioBoxPropertyAcquisitionFailed:
    case kAudioObjectPropertyIdentify:
        return out.value(UInt32(0));
    case kAudioBoxPropertyAcquired:
        return out.value(UInt32(boxAcquired() ? 1 : 0));
    case kAudioBoxPropertyDeviceList: {
        static constexpr AudioObjectID kDevices[] = {kObjectID_Device};
        return out.list(std::span<const AudioObjectID>(kDevices, boxAcquired() ? 1 : 0));
    }
    case kAudioObjectPropertySerialNumber:
        return out.value(CFSTR("00000001"));
    case kAudioObjectPropertyFirmwareVersion:
        return out.value(CFSTR("1.0"));
    default:
        return kAudioHardwareUnknownPropertyError;
    }
}

OSStatus setAcquired(UInt32 size, const void* data) {
    UInt32 value = 0;
    if (!readSetValue(size, data, value)) return kAudioHardwareBadPropertySizeError;
    bool acquired = value != 0;
    bool changed = false;
    {
        std::lock_guard lock(gPlugIn_StateMutex);
        // Setting the state the box already has succeeds without a storage write or a notice.
        // Writing 1 and then 5 is such a case, since any non-zero value means acquired.
        if (gBox_Acquired != acquired) {
            changed = true;
            gBox_Acquired = acquired;
            // The host is null until Initialize has run; the flag then changes in memory alone.
            // The Boolean written here is what storedBoxAcquired() reads back at the next
            // initialisation.
            if (AudioServerPlugInHostRef host = gPlugIn_Host.load())
                host->WriteToStorage(host, CFStringMakeConstant(kBoxAcquiredStorageKey),
                                     acquired ? kCFBooleanTrue : kCFBooleanFalse);
            notifyLater(kObjectID_PlugIn, {kAudioPlugInPropertyDeviceList});
        }
    }
    // Sent after the block above has released the mutex: the getters of both properties lock it,
    // so a read made from inside the notice on this thread would deadlock.
    if (changed) notifyNow(kObjectID_Box, {kAudioBoxPropertyAcquired, kAudioBoxPropertyDeviceList});
    return 0;
}

OSStatus setIdentify(UInt32 size) {
    syslog(LOG_NOTICE,
           "The identify property has been set on the Box implemented by the KPAudioDevice driver.");
    // Tested after the log line, so a request of the wrong size is still logged but schedules no
    // notice.
    if (size != sizeof(UInt32)) return kAudioHardwareBadPropertySizeError;
    notifyLater(kObjectID_Box, {kAudioObjectPropertyIdentify}, kIdentifyNoticeDelayNs);
    return 0; // the value is not kept: identify always reads 0
}

OSStatus setName(UInt32 size, const void* data) {
    CFStringRef name = nullptr;
    if (!readSetValue(size, data, name)) return kAudioHardwareBadPropertySizeError;
    // The null test has to come first, as CFGetTypeID needs a real object. The type test keeps
    // gBox_Name a string for its readers.
    if (!name || CFGetTypeID(name) != CFStringGetTypeID()) return kAudioHardwareIllegalOperationError;
    {
        std::lock_guard lock(gPlugIn_StateMutex);
        // The new name is retained before the old one is released, so setting the same object
        // again cannot free it midway.
        CFRetain(name);
        if (gBox_Name) CFRelease(gBox_Name);
        gBox_Name = name;
    }
    notifyNow(kObjectID_Box, {kAudioObjectPropertyName});
    return 0;
}

OSStatus set(AudioObjectID, const AudioObjectPropertyAddress& address, UInt32 size, const void* data) {
    switch (address.mSelector) {
    case kAudioBoxPropertyAcquired:
        return setAcquired(size, data);
    case kAudioObjectPropertyIdentify:
        return setIdentify(size);
    case kAudioObjectPropertyName:
        return setName(size, data);
    default:
        return kAudioHardwareUnknownPropertyError;
    }
}

} // namespace

// The functions above are local to this file and are reached from outside through this object, in
// the order rows, size, read, write.
const ObjectKind kBoxKind{kRows, dataSize, data, set};
