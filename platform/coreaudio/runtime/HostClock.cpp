// The host clock: CLOCK_MONOTONIC in nanoseconds (one tick per nanosecond), or a manual clock
// for tests. Switching drops the global queue's blocks, whose due times belong to the old clock.
#include <atomic>
#include <ctime>

#include "platform/coreaudio/HostTime.h"
#include "platform/coreaudio/RuntimeControl.h"

namespace {

std::atomic<bool> s_manual{false};
std::atomic<std::uint64_t> s_manualNow{0};

std::uint64_t monotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now); // cannot fail for CLOCK_MONOTONIC with a valid pointer
    return static_cast<std::uint64_t>(now.tv_sec) * pf::coreaudio::kHostTicksPerSecond +
           static_cast<std::uint64_t>(now.tv_nsec);
}

} // namespace

extern "C" {

std::uint64_t mach_absolute_time() {
    return s_manual.load(std::memory_order_acquire) ? s_manualNow.load(std::memory_order_acquire)
                                                    : monotonicNanoseconds();
}

kern_return_t mach_timebase_info(mach_timebase_info_data_t* info) {
    if (!info) return 4; // KERN_INVALID_ARGUMENT
    info->numer = 1;
    info->denom = 1;
    return KERN_SUCCESS;
}

} // extern "C"

namespace pf::coreaudio {

// The mode changes before the queue is emptied: emptying wakes the worker, which then sees the
// new mode, and a block queued meanwhile belongs to the new clock.
void useManualHostClock(std::uint64_t startTicks) {
    s_manualNow.store(startTicks, std::memory_order_release);
    s_manual.store(true, std::memory_order_release);
    discardGlobalQueue();
}

void useRealHostClock() {
    s_manual.store(false, std::memory_order_release);
    discardGlobalQueue();
}

bool isHostClockManual() {
    return s_manual.load(std::memory_order_acquire);
}

void advanceHostClock(std::uint64_t ticks) {
    if (!isHostClockManual()) return;
    s_manualNow.fetch_add(ticks, std::memory_order_acq_rel);
}

} // namespace pf::coreaudio
