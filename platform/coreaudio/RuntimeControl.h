// What a host (and the tests acting as one) controls of the process-wide runtime: the host
// clock's mode, the global queue's draining, and the bundles plug-ins may look up. Switching the
// clock drops every queued block, so no block from an earlier test runs in a later one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/coreaudio/RuntimeExport.h"

namespace pf::coreaudio {

// Manual clock: mach_absolute_time() answers `startTicks` until advanceHostClock moves it, and
// queued blocks run only in runGlobalQueueUntilIdle().
PF_CA_EXPORT void useManualHostClock(std::uint64_t startTicks = 1'000'000'000'000);
PF_CA_EXPORT void useRealHostClock();
PF_CA_EXPORT bool isHostClockManual();
PF_CA_EXPORT void advanceHostClock(std::uint64_t ticks); // manual clock only

// Manual clock only: runs every block due at the current host time, including those they queue,
// on the calling thread; returns how many ran.
PF_CA_EXPORT std::size_t runGlobalQueueUntilIdle();
// Blocks queued and not yet run (due or not).
PF_CA_EXPORT std::size_t pendingGlobalQueueBlocks();
// Real clock: blocks until no block is queued or running (a delayed block is waited for).
PF_CA_EXPORT void waitForGlobalQueueIdle();
// Drops every queued block without running it (a host unloading its plug-ins).
PF_CA_EXPORT void discardGlobalQueue();

// Makes CFBundleGetBundleWithIdentifier(identifier) find a bundle whose resources are the files
// of `resourcesDirectory`. Registering an identifier again replaces its directory.
PF_CA_EXPORT void registerBundle(const std::string& identifier, const std::string& resourcesDirectory);
PF_CA_EXPORT void unregisterBundle(const std::string& identifier);

} // namespace pf::coreaudio
