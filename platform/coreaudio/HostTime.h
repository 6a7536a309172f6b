// The host clock the plug-in interface counts in: mach_absolute_time() ticks with a fixed
// frequency of 1 000 000 000 ticks per second (one tick is one nanosecond of CLOCK_MONOTONIC), so
// mach_timebase_info always answers 1/1. Tests may switch the whole process to a manual clock
// (pf::coreaudio::useManualHostClock) that moves only when told.
#pragma once

#include <cstdint>

#include "platform/coreaudio/RuntimeExport.h"

extern "C" {

struct mach_timebase_info_data_t {
    std::uint32_t numer; // nanoseconds = ticks * numer / denom
    std::uint32_t denom;
};
using kern_return_t = int;
inline constexpr kern_return_t KERN_SUCCESS = 0;

PF_CA_EXPORT std::uint64_t mach_absolute_time();
PF_CA_EXPORT kern_return_t mach_timebase_info(mach_timebase_info_data_t* info); // null: KERN_INVALID_ARGUMENT

} // extern "C"

namespace pf::coreaudio {
inline constexpr std::uint64_t kHostTicksPerSecond = 1'000'000'000;
}
