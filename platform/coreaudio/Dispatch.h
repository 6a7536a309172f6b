// The default-priority global dispatch queue, as far as a plug-in uses it: run a block soon, or
// after a delay, on another thread and never wait for it. Times are host clock ticks (HostTime.h)
// so a manual host clock also delays the blocks. On the manual clock no worker runs anything:
// pf::coreaudio::runGlobalQueueUntilIdle() runs the due blocks on the calling thread.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/coreaudio/RuntimeExport.h"

using dispatch_block_t = std::function<void()>;
using dispatch_time_t = std::uint64_t; // host ticks; DISPATCH_TIME_NOW means "now"
typedef struct DispatchQueueObject* dispatch_queue_t;

inline constexpr dispatch_time_t DISPATCH_TIME_NOW = 0;
inline constexpr long DISPATCH_QUEUE_PRIORITY_DEFAULT = 0;
inline constexpr std::int64_t NSEC_PER_SEC = 1'000'000'000;

// The one global queue; every priority names it.
PF_CA_EXPORT dispatch_queue_t dispatch_get_global_queue(long priority, unsigned long flags);
// `when` (DISPATCH_TIME_NOW: the host clock now) moved by `deltaNs`; never below 1.
PF_CA_EXPORT dispatch_time_t dispatch_time(dispatch_time_t when, std::int64_t deltaNs);
PF_CA_EXPORT void dispatch_async(dispatch_queue_t queue, dispatch_block_t block);
PF_CA_EXPORT void dispatch_after(dispatch_time_t when, dispatch_queue_t queue, dispatch_block_t block);
