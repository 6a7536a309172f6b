// The ceiling of a test's wait for an event that a real thread or process brings: an answer
// posted from another thread, a socket, a child process. A wait ends as soon as its event comes,
// so only a lost event ever costs the ceiling; it lies far above the slowest run seen (sanitizers
// on a loaded 2-core machine), so a slow machine never fails a test. Time-dependent application
// logic runs on the manual clock instead and needs no ceiling.
#pragma once

#include <chrono>
#include <cstdint>

namespace pftest {

inline constexpr std::chrono::milliseconds kEventWait{120'000};
inline constexpr std::int64_t kEventWaitMs = kEventWait.count(); // for pf::RunLoop::runUntil

} // namespace pftest
