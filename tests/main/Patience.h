// How long a test waits for what a real thread, process or socket brings (an event, a reply, a
// line of output, an answer posted to the main run loop): far above the slowest run seen,
// sanitizers on two loaded cores, so that a slow machine never fails a test. A wait ends as soon
// as its event comes, and earlier only where the event can no longer come (the process ended,
// the socket closed); a passing test never waits this long. Time-dependent application logic
// runs on the manual clock instead and needs no ceiling. The one ceiling for every test program.
#pragma once

#include <chrono>
#include <cstdint>

namespace qvtest {

inline constexpr std::chrono::seconds kPatience{120};
inline constexpr std::int64_t kPatienceMs = std::chrono::milliseconds(kPatience).count(); // for pf::RunLoop::runUntil

} // namespace qvtest
