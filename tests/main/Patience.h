// How long a test waits for what a real thread, process or socket brings (an event, a reply, a
// line of output): far above the slowest run seen, ThreadSanitizer on two loaded cores, so that a
// slow machine never fails a test. A wait ends as soon as its event comes, and earlier only where
// the event can no longer come (the process ended, the socket closed); a passing test never
// waits this long.
#pragma once

#include <chrono>

namespace qvtest {

inline constexpr std::chrono::seconds kPatience{120};

} // namespace qvtest
