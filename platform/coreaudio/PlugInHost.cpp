// Loading a plug-in module and driving it like the audio server.
#include "platform/coreaudio/PlugInHost.h"

#include <dlfcn.h>

#include "platform/coreaudio/Dispatch.h"
#include "platform/coreaudio/RuntimeControl.h"

namespace pf::coreaudio {

namespace {

// Copies the bytes, so the result outlives the CFString. A null text becomes an empty string,
// which as a storage key is a key like any other.
std::string text(CFStringRef string) {
    const char* bytes = string ? CFStringGetCStringPtr(string, kCFStringEncodingUTF8) : nullptr;
    return bytes ? bytes : "";
}

// Joins the parts with colons: a module m.so whose Initialize answers 1 gives "m.so: Initialize:
// answered 0x00000001".
Error loadError(const std::string& modulePath, const std::string& step, const std::string& detail) {
    return Error{-1, modulePath + ": " + step + ": " + detail};
}

} // namespace

// Keeps the order and any duplicates of the notice, so a test can check exactly what one
// PropertiesChanged call announced.
std::vector<AudioObjectPropertySelector> Notice::selectors() const {
    std::vector<AudioObjectPropertySelector> result;
    for (const auto& address : addresses)
        result.push_back(address.mSelector);
    return result;
}

PlugInHost::PlugInHost(void* module, std::shared_ptr<HostStorage> storage)
    : m_module(module), m_storage(std::move(storage)) {
    // The initializer is positional: the functions must stay in the field order of
    // AudioServerPlugInHostInterface. CopyFromStorage and WriteToStorage have different
    // signatures, but a later field inserted in between would shift the rest.
    m_host.interface = {propertiesChanged, copyFromStorage, writeToStorage, deleteFromStorage,
                        requestConfigurationChange};
    // The plug-in passes back only the interface pointer, so this link is how the static callbacks
    // reach their host.
    m_host.owner = this;
}

Result<std::unique_ptr<PlugInHost>> PlugInHost::load(const std::string& modulePath, LoadOptions options) {
    // RTLD_NOW makes an unresolved symbol fail here instead of in the middle of a later call.
    // RTLD_LOCAL keeps the module's symbols from resolving references in other modules, so they
    // are found through dlsym on this handle.
    void* module = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) return loadError(modulePath, "cannot open the module", dlerror());
    // Passing the same storage to a second load lets the plug-in find what it wrote before;
    // without one it starts empty.
    auto storage = options.storage ? options.storage : std::make_shared<HostStorage>();
    // From here the host owns the module, so each early return below unloads it through the
    // destructor.
    std::unique_ptr<PlugInHost> host(new PlugInHost(module, std::move(storage)));

    auto factory = reinterpret_cast<CFPlugInFactoryFunction>(dlsym(module, options.factoryName.c_str()));
    if (!factory) return loadError(modulePath, "no factory " + options.factoryName, dlerror());
    void* unknown = factory(kCFAllocatorDefault, kAudioServerPlugInTypeUUID());
    if (!unknown)
        return loadError(modulePath, "factory " + options.factoryName,
                         "refused the audio-server plug-in type");

    // The factory answers a pointer to a pointer to the table. One dereference reaches the table,
    // while the undereferenced pointer is what the entry points take as their driver argument.
    auto* table = *static_cast<AudioServerPlugInDriverInterface**>(unknown);
    void* driver = nullptr;
    HRESULT result =
        table->QueryInterface(unknown, CFUUIDGetUUIDBytes(kAudioServerPlugInDriverInterfaceUUID()), &driver);
    if (result != 0 || !driver)
        return loadError(modulePath, "driver interface",
                         "QueryInterface answered " + fourCCName(UInt32(result)));
    // Set before Initialize, so that a failing Initialize still leads to Release in the
    // destructor.
    host->m_driver = static_cast<AudioServerPlugInDriverRef>(driver);

    // The plug-in keeps this address, so the block must not move; the host lives on the heap
    // behind a unique_ptr. Storage and callbacks are already in place, since a plug-in may call
    // them from within Initialize.
    OSStatus status = host->driverInterface().Initialize(host->m_driver, &host->m_host.interface);
    if (status != 0) return loadError(modulePath, "Initialize", "answered " + fourCCName(UInt32(status)));
    return host;
}

// The order matters: first the queue is emptied, then the driver is released, and the module is
// unmapped last because Release is code inside it. On the manual clock no worker would run the
// queued blocks, so they are dropped instead of waited for. The driver is null when loading failed
// before QueryInterface succeeded.
PlugInHost::~PlugInHost() {
    // No block the plug-in queued may run once its code is unmapped or this host is gone.
    if (isHostClockManual())
        discardGlobalQueue();
    else
        waitForGlobalQueueIdle();
    if (m_driver) driverInterface().Release(m_driver);
    dlclose(m_module);
}

// Null when the module has no such symbol. The pointer is valid only while this host lives,
// because the destructor closes the module.
void* PlugInHost::symbol(const char* name) const {
    return dlsym(m_module, name);
}

PlugInHost& PlugInHost::from(AudioServerPlugInHostRef host) {
    // The cast relies on the interface sitting at the very start of HostBlock, so that its address
    // is also the address of the block. Moving another member in front of it would break every
    // callback.
    return *reinterpret_cast<const HostBlock*>(host)->owner;
}

OSStatus PlugInHost::propertiesChanged(AudioServerPlugInHostRef host, AudioObjectID object, UInt32 count,
                                       const AudioObjectPropertyAddress* addresses) noexcept {
    // A null address list is accepted with a count of 0, which records a notice without addresses.
    if (!host || (count > 0 && !addresses)) return kAudioHardwareIllegalOperationError;
    PlugInHost& self = from(host);
    // The addresses are copied because the caller's array need only last for this call. The copy
    // is made before the lock is taken, which keeps the locked part short.
    Notice notice{object, std::vector<AudioObjectPropertyAddress>(addresses, addresses + count)};
    std::lock_guard lock(self.m_mutex);
    self.m_notices.push_back(std::move(notice));
    return 0;
}

OSStatus PlugInHost::copyFromStorage(AudioServerPlugInHostRef host, CFStringRef key,
                                     CFPropertyListRef* value) noexcept {
    // A missing key is not an error: the status is 0 and the value null. A value that is found
    // comes retained, for the plug-in to release.
    if (!host || !key || !value) return kAudioHardwareIllegalOperationError;
    *value = from(host).m_storage->copy(text(key));
    return 0;
}

OSStatus PlugInHost::writeToStorage(AudioServerPlugInHostRef host, CFStringRef key,
                                    CFPropertyListRef value) noexcept {
    if (!host || !key) return kAudioHardwareIllegalOperationError;
    // A null value removes the key, as HostStorage::write defines it.
    from(host).m_storage->write(text(key), value);
    return 0;
}

OSStatus PlugInHost::deleteFromStorage(AudioServerPlugInHostRef host, CFStringRef key) noexcept {
    if (!host || !key) return kAudioHardwareIllegalOperationError;
    from(host).m_storage->remove(text(key));
    return 0;
}

OSStatus PlugInHost::requestConfigurationChange(AudioServerPlugInHostRef host, AudioObjectID device,
                                                UInt64 action, void* info) noexcept {
    if (!host) return kAudioHardwareIllegalOperationError;
    PlugInHost& self = from(host);
    std::lock_guard lock(self.m_mutex);
    // Only queued here; the driver is called later, from performRequestedConfigurationChanges. The
    // info pointer is kept as it is, so what it points to must last until then.
    self.m_requests.push_back({device, action, info});
    return 0;
}

bool PlugInHost::hasProperty(AudioObjectID object, AudioObjectPropertyAddress address) const {
    return driverInterface().HasProperty(m_driver, object, 0, &address);
}

Reply<bool> PlugInHost::isPropertySettable(AudioObjectID object, AudioObjectPropertyAddress address) const {
    Boolean settable = false;
    OSStatus status = driverInterface().IsPropertySettable(m_driver, object, 0, &address, &settable);
    // A failed call reports false whatever the plug-in left in the flag.
    return {status, status == 0 && settable};
}

Reply<UInt32> PlugInHost::propertyDataSize(AudioObjectID object, AudioObjectPropertyAddress address,
                                           const void* qualifier, UInt32 qualifierSize) const {
    UInt32 size = 0;
    OSStatus status =
        driverInterface().GetPropertyDataSize(m_driver, object, 0, &address, qualifierSize, qualifier, &size);
    return {status, status == 0 ? size : 0};
}

Reply<std::vector<unsigned char>> PlugInHost::propertyData(AudioObjectID object,
                                                           AudioObjectPropertyAddress address,
                                                           UInt32 bufferSize, const void* qualifier,
                                                           UInt32 qualifierSize) const {
    // One byte more than asked, so a plug-in that reports writing past the buffer is caught.
    std::vector<unsigned char> buffer(std::size_t(bufferSize) + 1, 0);
    // Starts at 0, so a plug-in that succeeds without setting the size yields an empty answer.
    UInt32 written = 0;
    OSStatus status = driverInterface().GetPropertyData(m_driver, object, 0, &address, qualifierSize,
                                                        qualifier, bufferSize, &written, buffer.data());
    if (status != 0) return {status, {}};
    // With a buffer of 8 bytes the vector holds 9, and a reported size of 9 is refused here. The
    // resize below can therefore only shrink.
    if (written > bufferSize) return {kAudioHardwareBadPropertySizeError, {}};
    buffer.resize(written);
    return {0, std::move(buffer)};
}

Reply<std::string> PlugInHost::propertyText(AudioObjectID object, AudioObjectPropertyAddress address,
                                            const void* qualifier, UInt32 qualifierSize) const {
    Reply<std::vector<unsigned char>> bytes =
        propertyData(object, address, sizeof(CFTypeRef), qualifier, qualifierSize);
    if (bytes.status != 0) return {bytes.status, {}};
    // The answer must be exactly one reference; a shorter one would leave part of the pointer
    // unset.
    if (bytes.value.size() != sizeof(CFTypeRef)) return {kAudioHardwareBadPropertySizeError, {}};
    CFTypeRef reference = nullptr;
    // Copied bytewise because the vector holds plain bytes, not a CFTypeRef object.
    std::memcpy(&reference, bytes.value.data(), sizeof reference);
    if (!reference) return {kAudioHardwareUnspecifiedError, {}};
    std::string value;
    // An object that is neither text nor URL gives an empty string with status 0. The text is
    // copied out before the release, which may free the object.
    if (CFGetTypeID(reference) == CFStringGetTypeID())
        value = text(static_cast<CFStringRef>(reference));
    else if (CFGetTypeID(reference) == CFURLGetTypeID())
        value = text(CFURLGetString(static_cast<CFURLRef>(reference)));
    CFRelease(reference); // the caller's reference, as the interface hands it out
    return {0, std::move(value)};
}

OSStatus PlugInHost::setPropertyData(AudioObjectID object, AudioObjectPropertyAddress address,
                                     const void* data, UInt32 size) {
    return driverInterface().SetPropertyData(m_driver, object, 0, &address, 0, nullptr, size, data);
}

std::vector<Notice> PlugInHost::notices() const {
    std::lock_guard lock(m_mutex);
    // Returns a copy taken under the lock, so the caller can walk it while the plug-in posts
    // further notices.
    return m_notices;
}

void PlugInHost::clearNotices() {
    std::lock_guard lock(m_mutex);
    m_notices.clear();
}

std::vector<ConfigurationChangeRequest> PlugInHost::configurationChangeRequests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

OSStatus PlugInHost::performRequestedConfigurationChanges() {
    std::vector<ConfigurationChangeRequest> requests;
    {
        std::lock_guard lock(m_mutex);
        // Takes the whole batch and lets go of the lock before calling the driver, which may call
        // back into PropertiesChanged or request another change; holding the mutex would deadlock.
        // Requests made meanwhile wait for the next call.
        requests.swap(m_requests);
    }
    OSStatus first = 0;
    for (const auto& request : requests) {
        OSStatus status = driverInterface().PerformDeviceConfigurationChange(m_driver, request.device,
                                                                             request.action, request.info);
        // A failure does not stop the remaining requests, and the first one is reported: answers
        // 0, 5, 7 give 5.
        if (first == 0) first = status;
    }
    return first;
}

OSStatus PlugInHost::startIO(UInt32 client, AudioObjectID device) {
    return driverInterface().StartIO(m_driver, device, client);
}

OSStatus PlugInHost::stopIO(UInt32 client, AudioObjectID device) {
    return driverInterface().StopIO(m_driver, device, client);
}

// The stamp is returned even on failure, so check its status before using the times.
ZeroTimeStamp PlugInHost::zeroTimeStamp(UInt32 client, AudioObjectID device) {
    ZeroTimeStamp stamp;
    stamp.status = driverInterface().GetZeroTimeStamp(m_driver, device, client, &stamp.sampleTime,
                                                      &stamp.hostTime, &stamp.seed);
    return stamp;
}

WillDoReply PlugInHost::willDoIOOperation(UInt32 operation, AudioObjectID device) {
    Boolean willDo = false;
    Boolean inPlace = false;
    OSStatus status = driverInterface().WillDoIOOperation(m_driver, device, 0, operation, &willDo, &inPlace);
    return {status, willDo != 0, inPlace != 0};
}

OSStatus PlugInHost::doIOOperation(AudioObjectID stream, UInt32 operation, UInt32 frameCount,
                                   const AudioServerPlugInIOCycleInfo& cycle, Float32* buffer,
                                   AudioObjectID device) {
    return driverInterface().DoIOOperation(m_driver, device, stream, 0, operation, frameCount, &cycle, buffer,
                                           nullptr);
}

OSStatus PlugInHost::runIOCycle(UInt32 frameCount, Float64 inputSampleTime, Float64 outputSampleTime,
                                const Float32* output, Float32* input) {
    // Zeroed first, so the cycle counter, host times and flags are all 0; only the frame count and
    // the two sample times are set.
    AudioServerPlugInIOCycleInfo cycle{};
    cycle.mNominalIOBufferFrameSize = frameCount;
    cycle.mInputTime.mSampleTime = inputSampleTime;
    cycle.mOutputTime.mSampleTime = outputSampleTime;
    const auto& table = driverInterface();
    OSStatus status =
        table.BeginIOOperation(m_driver, 3, 0, kAudioServerPlugInIOOperationCycle, frameCount, &cycle);
    if (status == 0 && output) {
        // The operation works in place, so it gets a buffer of its own like the server's mix.
        m_mixBuffer.assign(output, output + std::size_t(frameCount) * 2);
        status =
            doIOOperation(7, kAudioServerPlugInIOOperationWriteMix, frameCount, cycle, m_mixBuffer.data());
    }
    // Input is read after output is written, so a looping device already has this cycle's output.
    // A null buffer skips its step, and so does an earlier failure.
    if (status == 0 && input)
        status = doIOOperation(4, kAudioServerPlugInIOOperationReadInput, frameCount, cycle, input);
    // Runs even when Begin or an operation failed, and its own status is returned only if
    // everything before it answered 0.
    OSStatus end =
        table.EndIOOperation(m_driver, 3, 0, kAudioServerPlugInIOOperationCycle, frameCount, &cycle);
    return status != 0 ? status : end;
}

} // namespace pf::coreaudio
