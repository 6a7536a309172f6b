// The property entry points of the driver interface: they validate the driver, object and
// pointers, find the object's kind and its row, and hand over to the kind's functions. Client
// process ids are ignored.
#include "KPAudioDevice/PropertyTable.h"

namespace {

// Maps an object id to the constant table and functions that answer for it. The input and output
// variants of a stream, volume or mute share one kind, so the id is passed on to the kind's
// functions to tell them apart. A null result means an unknown id, which the callers turn into a
// bad-object error. A new object needs a case here before any property call can reach it.
const ObjectKind* kindOf(AudioObjectID object) {
    switch (object) {
    case kObjectID_PlugIn:
        return &kPlugInKind;
    case kObjectID_Box:
        return &kBoxKind;
    case kObjectID_Device:
        return &kDeviceKind;
    case kObjectID_Stream_Input:
    case kObjectID_Stream_Output:
        return &kStreamKind;
    case kObjectID_Volume_Input_Master:
    case kObjectID_Volume_Output_Master:
        return &kVolumeKind;
    case kObjectID_Mute_Input_Master:
    case kObjectID_Mute_Output_Master:
        return &kMuteKind;
    default:
        return nullptr;
    }
}

// The global scope fails this test, so rows marked inputOutput are not reported there.
bool isInputOrOutput(AudioObjectPropertyScope scope) {
    return scope == kAudioObjectPropertyScopeInput || scope == kAudioObjectPropertyScopeOutput;
}

// The common checks of the three queries that answer a status; on success `row` is set.
OSStatus lookUp(AudioServerPlugInDriverRef driver, AudioObjectID object,
                const AudioObjectPropertyAddress* address, const ObjectKind*& kind, const PropertyRow*& row) {
    // The order decides which error wins: driver, then address, then object, then selector. The
    // driver has to come first because the callers' own pointer checks leave a wrong driver to be
    // reported here.
    if (!isDriver(driver)) return kAudioHardwareBadObjectError;
    if (!address) return kAudioHardwareIllegalOperationError;
    kind = kindOf(object);
    if (!kind) return kAudioHardwareBadObjectError;
    // On an unknown selector, kind is already set while row is null, so callers use neither unless
    // the status is 0.
    row = findRow(*kind, address->mSelector);
    return row ? 0 : kAudioHardwareUnknownPropertyError;
}

} // namespace

Boolean KPAudioDevice_HasProperty(AudioServerPlugInDriverRef driver, AudioObjectID object, pid_t,
                                  const AudioObjectPropertyAddress* address) {
    const ObjectKind* kind = nullptr;
    const PropertyRow* row = nullptr;
    // This query has no status to return, so a wrong driver, null address, unknown object and
    // unknown selector all become false.
    if (lookUp(driver, object, address, kind, row) != 0) return false;
    // Only this query looks at the scope. The others find the row by selector alone and hand the
    // full address to the kind.
    return row->scopes == Scopes::any || isInputOrOutput(address->mScope);
}

OSStatus KPAudioDevice_IsPropertySettable(AudioServerPlugInDriverRef driver, AudioObjectID object, pid_t,
                                          const AudioObjectPropertyAddress* address, Boolean* settable) {
    // A null result pointer is reported ahead of an unknown object or selector. With a wrong
    // driver or null address the test is skipped, and lookUp returns its own error before the
    // pointer is written.
    if (isDriver(driver) && address && !settable) return kAudioHardwareIllegalOperationError;
    const ObjectKind* kind = nullptr;
    const PropertyRow* row = nullptr;
    if (OSStatus status = lookUp(driver, object, address, kind, row)) return status;
    *settable = row->settable == Settable::yes;
    return 0;
}

OSStatus KPAudioDevice_GetPropertyDataSize(AudioServerPlugInDriverRef driver, AudioObjectID object, pid_t,
                                           const AudioObjectPropertyAddress* address, UInt32, const void*,
                                           UInt32* dataSize) {
    if (isDriver(driver) && address && !dataSize) return kAudioHardwareIllegalOperationError;
    const ObjectKind* kind = nullptr;
    const PropertyRow* row = nullptr;
    // On failure the caller's size is left untouched. Past this point the selector has a row, as
    // the kind's dataSize requires.
    if (OSStatus status = lookUp(driver, object, address, kind, row)) return status;
    *dataSize = kind->dataSize(object, *address);
    return 0;
}

OSStatus KPAudioDevice_GetPropertyData(AudioServerPlugInDriverRef driver, AudioObjectID object, pid_t,
                                       const AudioObjectPropertyAddress* address, UInt32 qualifierSize,
                                       const void* qualifier, UInt32 bufferSize, UInt32* dataSize,
                                       void* data) {
    // Both pointers are required even when the answer turns out to be an empty list.
    if (isDriver(driver) && address && (!dataSize || !data)) return kAudioHardwareIllegalOperationError;
    const ObjectKind* kind = nullptr;
    const PropertyRow* row = nullptr;
    if (OSStatus status = lookUp(driver, object, address, kind, row)) return status;
    // The writer is bounded by the caller's buffer size. For example, the plug-in's owned objects
    // take 8 bytes with the box acquired; a 4-byte buffer gets the first id, and the size reported
    // is 4.
    PropertyWriter out(bufferSize, data);
    OSStatus status = kind->data(object, *address, Qualifier{qualifierSize, qualifier}, out);
    // Reports the bytes really written, which for a list may be fewer than GetPropertyDataSize
    // gave. After an error the caller's size keeps its old value.
    if (status == 0) *dataSize = out.written();
    return status;
}

// A null data pointer is refused like a null address: every setter reads its data.
OSStatus KPAudioDevice_SetPropertyData(AudioServerPlugInDriverRef driver, AudioObjectID object, pid_t,
                                       const AudioObjectPropertyAddress* address, UInt32, const void*,
                                       UInt32 dataSize, const void* data) {
    if (!isDriver(driver)) return kAudioHardwareBadObjectError;
    if (!address) return kAudioHardwareIllegalOperationError;
    // The row is not looked up, unlike in the queries: the kind's setter gets any selector and
    // must refuse those it cannot set.
    const ObjectKind* kind = kindOf(object);
    if (!kind) return kAudioHardwareBadObjectError;
    // Tested after the object, so an unknown object with null data answers bad object.
    if (!data) return kAudioHardwareIllegalOperationError;
    // The settable flag is not consulted here, so a kind's rows and its setter have to be kept in
    // agreement by hand.
    return kind->set(object, *address, dataSize, data);
}
