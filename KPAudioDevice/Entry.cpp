// The plug-in's entry: the factory the audio server calls, the driver interface table, reference
// counting, initialisation from the host's storage, and the device-level operations (creation,
// clients, configuration changes). Nothing is freed when the count reaches zero: all is static.
#include "KPAudioDevice/KPAudioDevice.h"

#include <limits>
#include <syslog.h>

AudioServerPlugInDriverInterface gAudioServerPlugInDriverInterface = {
    nullptr,
    KPAudioDevice_QueryInterface,
    KPAudioDevice_AddRef,
    KPAudioDevice_Release,
    KPAudioDevice_Initialize,
    KPAudioDevice_CreateDevice,
    KPAudioDevice_DestroyDevice,
    KPAudioDevice_AddDeviceClient,
    KPAudioDevice_RemoveDeviceClient,
    KPAudioDevice_PerformDeviceConfigurationChange,
    KPAudioDevice_AbortDeviceConfigurationChange,
    KPAudioDevice_HasProperty,
    KPAudioDevice_IsPropertySettable,
    KPAudioDevice_GetPropertyDataSize,
    KPAudioDevice_GetPropertyData,
    KPAudioDevice_SetPropertyData,
    KPAudioDevice_StartIO,
    KPAudioDevice_StopIO,
    KPAudioDevice_GetZeroTimeStamp,
    KPAudioDevice_WillDoIOOperation,
    KPAudioDevice_BeginIOOperation,
    KPAudioDevice_DoIOOperation,
    KPAudioDevice_EndIOOperation,
};
AudioServerPlugInDriverInterface* gAudioServerPlugInDriverInterfacePtr = &gAudioServerPlugInDriverInterface;

// The factory named in the bundle's information property list. Answers the driver reference
// for the audio-server plug-in type, else null; leaves the reference count alone.
extern "C" __attribute__((visibility("default"))) void* KPAudioDevice_Create(CFAllocatorRef,
                                                                             CFUUIDRef requestedTypeUUID) {
    syslog(LOG_ALERT, "Kalpora driver start running!");
    return CFEqual(requestedTypeUUID, kAudioServerPlugInTypeUUID()) ? driverReference() : nullptr;
}

HRESULT KPAudioDevice_QueryInterface(void* driver, REFIID uuid, LPVOID* interface) {
    if (!isDriver(driver)) return kAudioHardwareBadObjectError;
    if (!interface) return kAudioHardwareIllegalOperationError;
    CFUUIDRef requested = CFUUIDCreateFromUUIDBytes(nullptr, uuid);
    if (!requested) return kAudioHardwareIllegalOperationError;
    bool known =
        CFEqual(requested, IUnknownUUID()) || CFEqual(requested, kAudioServerPlugInDriverInterfaceUUID());
    CFRelease(requested);
    if (!known) return E_NOINTERFACE;
    {
        std::lock_guard lock(gPlugIn_StateMutex);
        ++gPlugIn_RefCount;
    }
    *interface = driverReference();
    return 0;
}

ULONG KPAudioDevice_AddRef(void* driver) {
    if (!isDriver(driver)) return 0;
    std::lock_guard lock(gPlugIn_StateMutex);
    if (gPlugIn_RefCount < std::numeric_limits<UInt32>::max()) ++gPlugIn_RefCount;
    return gPlugIn_RefCount;
}

ULONG KPAudioDevice_Release(void* driver) {
    if (!isDriver(driver)) return 0;
    std::lock_guard lock(gPlugIn_StateMutex);
    if (gPlugIn_RefCount > 0) --gPlugIn_RefCount;
    return gPlugIn_RefCount;
}

namespace {

// The stored acquisition flag: a Boolean, or a number read as a 32-bit integer; anything else,
// or nothing, leaves the box acquired.
bool storedBoxAcquired(AudioServerPlugInHostRef host) {
    CFPropertyListRef value = nullptr;
    host->CopyFromStorage(host, CFStringMakeConstant(kBoxAcquiredStorageKey), &value);
    bool acquired = true;
    if (value && CFGetTypeID(value) == CFBooleanGetTypeID()) {
        acquired = CFBooleanGetValue(static_cast<CFBooleanRef>(value));
    } else if (value && CFGetTypeID(value) == CFNumberGetTypeID()) {
        SInt32 number = 0;
        CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt32Type, &number);
        acquired = number != 0;
    }
    if (value) CFRelease(value);
    return acquired;
}

OSStatus answerForDevice(AudioServerPlugInDriverRef driver, AudioObjectID device) {
    if (!isDriver(driver) || device != kObjectID_Device) return kAudioHardwareBadObjectError;
    return 0;
}

} // namespace

OSStatus KPAudioDevice_Initialize(AudioServerPlugInDriverRef driver, AudioServerPlugInHostRef host) {
    if (!isDriver(driver)) return kAudioHardwareBadObjectError;
    if (!host) return kAudioHardwareIllegalOperationError; // every notice and storage call needs it
    gPlugIn_Host.store(host);
    bool acquired = storedBoxAcquired(host);
    std::lock_guard lock(gPlugIn_StateMutex);
    gBox_Acquired = acquired;
    if (gBox_Name) CFRelease(gBox_Name);
    gBox_Name = CFSTR("KPAudioDevice Box"); // the name is not read from storage
    gDevice_HostTicksPerFrame.store(hostTicksPerFrame(gDevice_SampleRate));
    return 0;
}

OSStatus KPAudioDevice_CreateDevice(AudioServerPlugInDriverRef driver, CFDictionaryRef,
                                    const AudioServerPlugInClientInfo*, AudioObjectID*) {
    return isDriver(driver) ? kAudioHardwareUnsupportedOperationError : kAudioHardwareBadObjectError;
}

OSStatus KPAudioDevice_DestroyDevice(AudioServerPlugInDriverRef driver, AudioObjectID) {
    return isDriver(driver) ? kAudioHardwareUnsupportedOperationError : kAudioHardwareBadObjectError;
}

OSStatus KPAudioDevice_AddDeviceClient(AudioServerPlugInDriverRef driver, AudioObjectID device,
                                       const AudioServerPlugInClientInfo*) {
    return answerForDevice(driver, device);
}

OSStatus KPAudioDevice_RemoveDeviceClient(AudioServerPlugInDriverRef driver, AudioObjectID device,
                                          const AudioServerPlugInClientInfo*) {
    return answerForDevice(driver, device);
}

// The server calls this once IO is stopped, for a change the plug-in requested: the action is
// the new nominal rate. Show and hide commands never arrive here as rates.
OSStatus KPAudioDevice_PerformDeviceConfigurationChange(AudioServerPlugInDriverRef driver,
                                                        AudioObjectID device, UInt64 changeAction, void*) {
    if (OSStatus status = answerForDevice(driver, device)) return status;
    Float64 rate = Float64(changeAction);
    if (UInt64(rate) != changeAction || !isSupportedSampleRate(rate)) return kAudioHardwareBadObjectError;
    std::lock_guard lock(gPlugIn_StateMutex);
    gDevice_SampleRate = rate;
    gDevice_HostTicksPerFrame.store(hostTicksPerFrame(rate));
    return 0;
}

OSStatus KPAudioDevice_AbortDeviceConfigurationChange(AudioServerPlugInDriverRef driver, AudioObjectID device,
                                                      UInt64, void*) {
    return answerForDevice(driver, device);
}
