// Property-change notices and configuration-change requests to the host. "Now" sends on the
// calling thread (callers hold no lock); "later" queues a block on the global dispatch queue
// that the caller never waits for. Before Initialize there is no host and nothing is sent.
#pragma once

#include <initializer_list>

#include "KPAudioDevice/KPAudioDevice.h"

// One PropertiesChanged call for `object` naming `selectors` in order, scope global, element 0.
void notifyNow(AudioObjectID object, std::initializer_list<AudioObjectPropertySelector> selectors);
void notifyLater(AudioObjectID object, std::initializer_list<AudioObjectPropertySelector> selectors,
                 std::int64_t delayNs = 0);
// Asks the host to change the device's nominal rate to `rate` (Hz); from the global queue.
void requestRateChangeLater(UInt64 rate);
