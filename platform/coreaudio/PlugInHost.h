// A host that loads an audio-server driver plug-in and drives it as the audio server does: it
// opens the module (dlopen), calls the named factory for the plug-in type, asks for the driver
// interface, initialises it with a host interface that records every property-change notice and
// configuration-change request and keeps storage, then makes property queries, carries out the
// requested configuration changes and runs IO cycles. Destroying it releases the driver and
// unloads the module once no queued block of the plug-in can still run.
//
// Calls go to the plug-in on the calling thread; notices may arrive on any thread (recorded
// under a mutex). One host per loaded module; the host must outlive nothing of the plug-in.
#pragma once

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/coreaudio/AudioConstants.h"
#include "platform/coreaudio/HostStorage.h"
#include "platform/foundation/Result.h"

namespace pf::coreaudio {

inline AudioObjectPropertyAddress
propertyAddress(AudioObjectPropertySelector selector,
                AudioObjectPropertyScope scope = kAudioObjectPropertyScopeGlobal) {
    return {selector, scope, kAudioObjectPropertyElementMain};
}

struct Notice {
    AudioObjectID object;
    std::vector<AudioObjectPropertyAddress> addresses;
    std::vector<AudioObjectPropertySelector> selectors() const;
};

struct ConfigurationChangeRequest {
    AudioObjectID device;
    UInt64 action;
    void* info;
};

// A query's status and, when it is 0, its value.
template <class T> struct Reply {
    OSStatus status = 0;
    T value{};
};

struct ZeroTimeStamp {
    OSStatus status = 0;
    Float64 sampleTime = 0;
    UInt64 hostTime = 0;
    UInt64 seed = 0;
};

struct WillDoReply {
    OSStatus status = 0;
    bool willDo = false;
    bool inPlace = false;
};

struct LoadOptions {
    std::string factoryName = "KPAudioDevice_Create";
    std::shared_ptr<HostStorage> storage; // null: a new, empty storage
};

class PlugInHost {
public:
    // Errors name the module and the step that failed (open, factory, interface, initialise).
    static Result<std::unique_ptr<PlugInHost>> load(const std::string& modulePath, LoadOptions options = {});
    ~PlugInHost();
    PlugInHost(const PlugInHost&) = delete;
    PlugInHost& operator=(const PlugInHost&) = delete;

    AudioServerPlugInDriverRef driver() const { return m_driver; }
    const AudioServerPlugInDriverInterface& driverInterface() const { return **m_driver; }
    void* symbol(const char* name) const; // an exported symbol of the module, or null
    const std::shared_ptr<HostStorage>& storage() const { return m_storage; }

    // Property queries with client process 0.
    bool hasProperty(AudioObjectID object, AudioObjectPropertyAddress address) const;
    Reply<bool> isPropertySettable(AudioObjectID object, AudioObjectPropertyAddress address) const;
    Reply<UInt32> propertyDataSize(AudioObjectID object, AudioObjectPropertyAddress address,
                                   const void* qualifier = nullptr, UInt32 qualifierSize = 0) const;
    // The bytes written into a buffer of `bufferSize` bytes.
    Reply<std::vector<unsigned char>> propertyData(AudioObjectID object, AudioObjectPropertyAddress address,
                                                   UInt32 bufferSize, const void* qualifier = nullptr,
                                                   UInt32 qualifierSize = 0) const;
    // A single value read with a buffer of exactly sizeof(T).
    template <class T> Reply<T> propertyValue(AudioObjectID object, AudioObjectPropertyAddress address) const;
    // A list read with the size the plug-in reports; entries actually written.
    template <class T>
    Reply<std::vector<T>> propertyList(AudioObjectID object, AudioObjectPropertyAddress address) const;
    // A text (or URL) reference, copied out and released as the caller must.
    Reply<std::string> propertyText(AudioObjectID object, AudioObjectPropertyAddress address,
                                    const void* qualifier = nullptr, UInt32 qualifierSize = 0) const;

    OSStatus setPropertyData(AudioObjectID object, AudioObjectPropertyAddress address, const void* data,
                             UInt32 size);
    template <class T>
    OSStatus setPropertyValue(AudioObjectID object, AudioObjectPropertyAddress address, const T& value) {
        return setPropertyData(object, address, &value, sizeof value);
    }

    // What the plug-in sent, in arrival order.
    std::vector<Notice> notices() const;
    void clearNotices();
    std::vector<ConfigurationChangeRequest> configurationChangeRequests() const;
    // The server's answer to the requests: each one carried out in order, then forgotten.
    // Answers the first failing status, else 0.
    OSStatus performRequestedConfigurationChanges();

    // IO, for device 3 unless given.
    OSStatus startIO(UInt32 client = 0, AudioObjectID device = 3);
    OSStatus stopIO(UInt32 client = 0, AudioObjectID device = 3);
    ZeroTimeStamp zeroTimeStamp(UInt32 client = 0, AudioObjectID device = 3);
    WillDoReply willDoIOOperation(UInt32 operation, AudioObjectID device = 3);
    OSStatus doIOOperation(AudioObjectID stream, UInt32 operation, UInt32 frameCount,
                           const AudioServerPlugInIOCycleInfo& cycle, Float32* buffer,
                           AudioObjectID device = 3);
    // One cycle as the server runs it: begin, write `output` as the mix at `outputSampleTime`
    // on stream 7, read `input` at `inputSampleTime` on stream 4 (either buffer may be null to
    // skip that step), end. `frameCount` interleaved stereo frames each; first failure answered.
    OSStatus runIOCycle(UInt32 frameCount, Float64 inputSampleTime, Float64 outputSampleTime,
                        const Float32* output, Float32* input);

private:
    struct HostBlock {
        AudioServerPlugInHostInterface interface; // first: the plug-in's host reference points here
        PlugInHost* owner;
    };

    PlugInHost(void* module, std::shared_ptr<HostStorage> storage);
    static PlugInHost& from(AudioServerPlugInHostRef host);
    static OSStatus propertiesChanged(AudioServerPlugInHostRef host, AudioObjectID object, UInt32 count,
                                      const AudioObjectPropertyAddress* addresses) noexcept;
    static OSStatus copyFromStorage(AudioServerPlugInHostRef host, CFStringRef key,
                                    CFPropertyListRef* value) noexcept;
    static OSStatus writeToStorage(AudioServerPlugInHostRef host, CFStringRef key,
                                   CFPropertyListRef value) noexcept;
    static OSStatus deleteFromStorage(AudioServerPlugInHostRef host, CFStringRef key) noexcept;
    static OSStatus requestConfigurationChange(AudioServerPlugInHostRef host, AudioObjectID device,
                                               UInt64 action, void* info) noexcept;

    void* m_module = nullptr; // dlopen handle, closed last
    std::shared_ptr<HostStorage> m_storage;
    HostBlock m_host;
    AudioServerPlugInDriverRef m_driver = nullptr; // set once the interface is obtained
    mutable std::mutex m_mutex;                    // guards the two lists below
    std::vector<Notice> m_notices;
    std::vector<ConfigurationChangeRequest> m_requests;
    std::vector<Float32> m_mixBuffer; // runIOCycle's copy of the output; IO thread only
};

template <class T>
Reply<T> PlugInHost::propertyValue(AudioObjectID object, AudioObjectPropertyAddress address) const {
    Reply<std::vector<unsigned char>> bytes = propertyData(object, address, sizeof(T));
    Reply<T> reply{bytes.status, {}};
    if (bytes.status == 0 && bytes.value.size() == sizeof(T))
        std::memcpy(&reply.value, bytes.value.data(), sizeof(T));
    else if (bytes.status == 0)
        reply.status = kAudioHardwareBadPropertySizeError; // wrote less than one value
    return reply;
}

template <class T>
Reply<std::vector<T>> PlugInHost::propertyList(AudioObjectID object,
                                               AudioObjectPropertyAddress address) const {
    Reply<UInt32> size = propertyDataSize(object, address);
    if (size.status != 0) return {size.status, {}};
    Reply<std::vector<unsigned char>> bytes = propertyData(object, address, size.value);
    Reply<std::vector<T>> reply{bytes.status, {}};
    reply.value.resize(bytes.value.size() / sizeof(T));
    if (!reply.value.empty())
        std::memcpy(reply.value.data(), bytes.value.data(), reply.value.size() * sizeof(T));
    return reply;
}

} // namespace pf::coreaudio
