// The plug-in's process-wide state, its exported show flag, and the small rules on rates and
// formats that the object model and the IO clock share.
#include "KPAudioDevice/KPAudioDevice.h"

#include <algorithm>

#include "platform/coreaudio/HostTime.h"

std::mutex gPlugIn_StateMutex;
UInt32 gPlugIn_RefCount = 0;
std::atomic<AudioServerPlugInHostRef> gPlugIn_Host{nullptr};
bool gBox_Acquired = true;
CFStringRef gBox_Name = nullptr;
Float64 gDevice_SampleRate = 44100.0;
std::atomic<Float64> gDevice_HostTicksPerFrame{0.0};
UInt64 gDevice_IOIsRunning = 0;
bool gStream_Input_IsActive = true;
bool gStream_Output_IsActive = true;
Float32 gVolume_Master_Value = 1.0f;
std::atomic<bool> gMute_Master_Value{false};
std::atomic<Float64> gDevice_LastOutputSampleTime{0.0};
std::atomic<UInt64> gDevice_RingWrittenBlocks[kDevice_RingBlockWords] = {};

SInt32 gIsShow = 1; // declared extern "C" and exported in KPAudioDevice.h

bool isDeviceShown() {
    return std::atomic_ref<SInt32>(gIsShow).load() == 1;
}

void setDeviceShown(bool shown) {
    std::atomic_ref<SInt32>(gIsShow).store(shown ? 1 : 0);
}

bool isSupportedSampleRate(Float64 rate) {
    return std::find(std::begin(kSampleRates), std::end(kSampleRates), rate) != std::end(kSampleRates);
}

Float64 hostTicksPerFrame(Float64 rate) {
    mach_timebase_info_data_t timebase{1, 1};
    mach_timebase_info(&timebase);
    Float64 hostTicksPerSecond = Float64(timebase.denom) / Float64(timebase.numer) * 1'000'000'000.0;
    return hostTicksPerSecond / rate;
}

AudioStreamBasicDescription streamFormat(Float64 rate) {
    AudioStreamBasicDescription format{};
    format.mSampleRate = rate;
    format.mFormatID = kAudioFormatLinearPCM;
    format.mFormatFlags = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked;
    format.mBytesPerPacket = kBytes_Per_Frame;
    format.mFramesPerPacket = 1;
    format.mBytesPerFrame = kBytes_Per_Frame;
    format.mChannelsPerFrame = kNumber_Of_Channels;
    format.mBitsPerChannel = kBytes_Per_Channel * 8;
    return format;
}

namespace {

// A host may unload the module (to reload it); the box name it holds must not outlive it.
struct ReleaseStateOnUnload {
    ~ReleaseStateOnUnload() {
        if (gBox_Name) CFRelease(gBox_Name);
        gBox_Name = nullptr;
    }
} s_releaseStateOnUnload;

} // namespace
