// Inside the KPAudioDevice plug-in: its fixed object tree, identity texts and sample rates, the
// process-wide state its files share, and the entry points of its driver interface table.
// Everything here has hidden visibility; the module exports only KPAudioDevice_Create and gIsShow.
// Lock order: gPlugIn_StateMutex, then gDevice_IOMutex.
#pragma once

#include <atomic>
#include <mutex>

#include "platform/coreaudio/AudioProperties.h"

enum : AudioObjectID {
    kObjectID_PlugIn = 1,
    kObjectID_Box = 2,
    kObjectID_Device = 3,
    kObjectID_Stream_Input = 4,
    kObjectID_Volume_Input_Master = 5,
    kObjectID_Mute_Input_Master = 6,
    kObjectID_Stream_Output = 7,
    kObjectID_Volume_Output_Master = 8,
    kObjectID_Mute_Output_Master = 9,
};

inline constexpr int kNumber_Of_Channels = 2;
inline constexpr const char* kDevice_UID = "KPAudioDevice%ich_UID"; // also the box UID
inline constexpr const char* kDevice_ModelUID = "KPAudioDevice%ich_ModelUID";
inline constexpr const char* kBundleIdentifier = "audio.Kalpora.KPAudioDevice";
inline constexpr const char* kBoxAcquiredStorageKey = "box acquired";

// Every rate list the device publishes has this order.
inline constexpr Float64 kSampleRates[] = {44100,  48000,  88200,  96000,  176400, 192000,
                                           352800, 384000, 705600, 768000, 8000,   16000};
inline constexpr UInt32 kSampleRateCount = sizeof kSampleRates / sizeof kSampleRates[0];
// Written to the nominal rate, these show or hide the device instead of changing the rate.
inline constexpr Float64 kShowDeviceCommand = 100.0;
inline constexpr Float64 kHideDeviceCommand = 200.0;

inline constexpr UInt32 kDevice_ZeroTimeStampPeriod = 16384; // frames
inline constexpr UInt32 kDevice_RingFrames = 4 * kDevice_ZeroTimeStampPeriod;
inline constexpr UInt32 kBytes_Per_Channel = sizeof(Float32);
inline constexpr UInt32 kBytes_Per_Frame = kNumber_Of_Channels * kBytes_Per_Channel;

extern AudioServerPlugInDriverInterface gAudioServerPlugInDriverInterface;
extern AudioServerPlugInDriverInterface* gAudioServerPlugInDriverInterfacePtr;
inline AudioServerPlugInDriverRef driverReference() {
    return &gAudioServerPlugInDriverInterfacePtr;
}
inline bool isDriver(const void* driver) {
    return driver == driverReference();
}

// Guarded by gPlugIn_StateMutex unless atomic.
extern std::mutex gPlugIn_StateMutex;
extern UInt32 gPlugIn_RefCount;
extern std::atomic<AudioServerPlugInHostRef> gPlugIn_Host; // null until Initialize
extern bool gBox_Acquired;
extern CFStringRef gBox_Name; // retained
extern Float64 gDevice_SampleRate;
extern std::atomic<Float64> gDevice_HostTicksPerFrame; // also read by the IO clock
extern UInt64 gDevice_IOIsRunning;                     // clients that started IO
extern bool gStream_Input_IsActive;
extern bool gStream_Output_IsActive;
extern Float32 gVolume_Master_Value;         // linear gain, never applied
extern std::atomic<bool> gMute_Master_Value; // also read by the IO path

// The loopback's transfer state, shared by every client's IO thread without a lock.
// The ring is tracked in blocks of kDevice_RingBlockFrames; a set bit marks a block that holds
// writes a silent read must wipe (all clear: the ring is silent), so a wipe touches only them.
inline constexpr UInt32 kDevice_RingBlockFrames = 256;
inline constexpr UInt32 kDevice_RingBlocks = kDevice_RingFrames / kDevice_RingBlockFrames;
inline constexpr UInt32 kDevice_RingBlockWords = kDevice_RingBlocks / 64;
extern std::atomic<Float64> gDevice_LastOutputSampleTime; // output sample time of the latest write
extern std::atomic<UInt64> gDevice_RingWrittenBlocks[kDevice_RingBlockWords];

// 1 shows the device, anything else hides it. Exported under this name as a plain 32-bit
// integer; the plug-in reads and writes it only atomically (isDeviceShown/setDeviceShown).
extern "C" __attribute__((visibility("default"))) SInt32 gIsShow;
bool isDeviceShown();
void setDeviceShown(bool shown);

bool isSupportedSampleRate(Float64 rate);
// Host clock ticks per sample frame at `rate`, from the host clock's timebase.
Float64 hostTicksPerFrame(Float64 rate);
// The interleaved stereo float format at `rate`.
AudioStreamBasicDescription streamFormat(Float64 rate);

// Entry points: object model and properties.
HRESULT KPAudioDevice_QueryInterface(void* driver, REFIID uuid, LPVOID* interface);
ULONG KPAudioDevice_AddRef(void* driver);
ULONG KPAudioDevice_Release(void* driver);
OSStatus KPAudioDevice_Initialize(AudioServerPlugInDriverRef driver, AudioServerPlugInHostRef host);
OSStatus KPAudioDevice_CreateDevice(AudioServerPlugInDriverRef driver, CFDictionaryRef description,
                                    const AudioServerPlugInClientInfo* client, AudioObjectID* device);
OSStatus KPAudioDevice_DestroyDevice(AudioServerPlugInDriverRef driver, AudioObjectID device);
OSStatus KPAudioDevice_AddDeviceClient(AudioServerPlugInDriverRef driver, AudioObjectID device,
                                       const AudioServerPlugInClientInfo* client);
OSStatus KPAudioDevice_RemoveDeviceClient(AudioServerPlugInDriverRef driver, AudioObjectID device,
                                          const AudioServerPlugInClientInfo* client);
OSStatus KPAudioDevice_PerformDeviceConfigurationChange(AudioServerPlugInDriverRef driver,
                                                        AudioObjectID device, UInt64 changeAction,
                                                        void* changeInfo);
OSStatus KPAudioDevice_AbortDeviceConfigurationChange(AudioServerPlugInDriverRef driver, AudioObjectID device,
                                                      UInt64 changeAction, void* changeInfo);
Boolean KPAudioDevice_HasProperty(AudioServerPlugInDriverRef driver, AudioObjectID object, pid_t client,
                                  const AudioObjectPropertyAddress* address);
OSStatus KPAudioDevice_IsPropertySettable(AudioServerPlugInDriverRef driver, AudioObjectID object,
                                          pid_t client, const AudioObjectPropertyAddress* address,
                                          Boolean* settable);
OSStatus KPAudioDevice_GetPropertyDataSize(AudioServerPlugInDriverRef driver, AudioObjectID object,
                                           pid_t client, const AudioObjectPropertyAddress* address,
                                           UInt32 qualifierSize, const void* qualifier, UInt32* dataSize);
OSStatus KPAudioDevice_GetPropertyData(AudioServerPlugInDriverRef driver, AudioObjectID object, pid_t client,
                                       const AudioObjectPropertyAddress* address, UInt32 qualifierSize,
                                       const void* qualifier, UInt32 bufferSize, UInt32* dataSize,
                                       void* data);
OSStatus KPAudioDevice_SetPropertyData(AudioServerPlugInDriverRef driver, AudioObjectID object, pid_t client,
                                       const AudioObjectPropertyAddress* address, UInt32 qualifierSize,
                                       const void* qualifier, UInt32 dataSize, const void* data);

// Entry points: loopback IO.
OSStatus KPAudioDevice_StartIO(AudioServerPlugInDriverRef driver, AudioObjectID device, UInt32 client);
OSStatus KPAudioDevice_StopIO(AudioServerPlugInDriverRef driver, AudioObjectID device, UInt32 client);
OSStatus KPAudioDevice_GetZeroTimeStamp(AudioServerPlugInDriverRef driver, AudioObjectID device,
                                        UInt32 client, Float64* sampleTime, UInt64* hostTime, UInt64* seed);
OSStatus KPAudioDevice_WillDoIOOperation(AudioServerPlugInDriverRef driver, AudioObjectID device,
                                         UInt32 client, UInt32 operation, Boolean* willDo,
                                         Boolean* willDoInPlace);
OSStatus KPAudioDevice_BeginIOOperation(AudioServerPlugInDriverRef driver, AudioObjectID device,
                                        UInt32 client, UInt32 operation, UInt32 frameCount,
                                        const AudioServerPlugInIOCycleInfo* cycle);
OSStatus KPAudioDevice_DoIOOperation(AudioServerPlugInDriverRef driver, AudioObjectID device,
                                     AudioObjectID stream, UInt32 client, UInt32 operation, UInt32 frameCount,
                                     const AudioServerPlugInIOCycleInfo* cycle, void* mainBuffer,
                                     void* secondaryBuffer);
OSStatus KPAudioDevice_EndIOOperation(AudioServerPlugInDriverRef driver, AudioObjectID device, UInt32 client,
                                      UInt32 operation, UInt32 frameCount,
                                      const AudioServerPlugInIOCycleInfo* cycle);
