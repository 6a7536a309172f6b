// The second-by-second countdown of the user interface (a verification-code button, a
// two-factor page): a cold single-result stream that reports each remaining second and
// succeeds when 0 is reported. Main thread; ticks come from the main run loop's timers.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/rx/Single.h"

// Whether `second` itself is reported at once (at the call) or one second after subscribing.
enum class Immediately { no, yes };

// Counts down from `second`. Each subscription starts its own one-second timer: tick k
// (k = 0, 1, ...) comes k + 1 seconds after subscribing and reports `second` - (k + 1) with
// Immediately::yes, `second` - k with Immediately::no, to `duration` when set; the stream
// succeeds right after the report of 0. A `second` below 1 succeeds at once on subscription and
// reports nothing. Disposing the subscription stops the timer and every later report.
pf::rx::Single<pf::rx::Unit> countdown(std::int64_t second, Immediately immediately,
                                       std::function<void(std::int64_t)> duration);
