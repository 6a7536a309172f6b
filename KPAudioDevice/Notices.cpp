// Sending notices and configuration-change requests to the host kept at initialisation.
#include "KPAudioDevice/Notices.h"

#include <vector>

#include "platform/coreaudio/Dispatch.h"

namespace {

using Addresses = std::vector<AudioObjectPropertyAddress>;

// Copies the selectors into a vector the caller owns, so the addresses can outlive the initializer
// list they came from.
Addresses globalAddresses(std::initializer_list<AudioObjectPropertySelector> selectors) {
    Addresses addresses;
    for (AudioObjectPropertySelector selector : selectors)
        addresses.push_back({selector, kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain});
    return addresses;
}

void send(AudioObjectID object, const Addresses& addresses) {
    // The host pointer is read once, so the null test and the call use the same value.
    AudioServerPlugInHostRef host = gPlugIn_Host.load();
    if (host) host->PropertiesChanged(host, object, UInt32(addresses.size()), addresses.data());
}

} // namespace

void notifyNow(AudioObjectID object, std::initializer_list<AudioObjectPropertySelector> selectors) {
    send(object, globalAddresses(selectors));
}

void notifyLater(AudioObjectID object, std::initializer_list<AudioObjectPropertySelector> selectors,
                 std::int64_t delayNs) {
    // The addresses are built before queuing and captured by value: the initializer list's array
    // may be gone when the block runs.
    auto block = [object, addresses = globalAddresses(selectors)] { send(object, addresses); };
    dispatch_queue_t queue = dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0);
    // The delay is in nanoseconds, so 1000000 waits at least a millisecond; zero or a negative
    // delay queues at once.
    if (delayNs > 0)
        dispatch_after(dispatch_time(DISPATCH_TIME_NOW, delayNs), queue, block);
    else
        dispatch_async(queue, block);
}

void requestRateChangeLater(UInt64 rate) {
    dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), [rate] {
        AudioServerPlugInHostRef host = gPlugIn_Host.load();
        // The rate itself travels as the change action, a plain number, so the null change info
        // leaves nothing to free.
        if (host) host->RequestDeviceConfigurationChange(host, kObjectID_Device, rate, nullptr);
    });
}
