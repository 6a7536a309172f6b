// MainBoundWork: marks work handed to a worker whose result the main run loop applies next (a
// read whose rows a window shows). While a token lives the work is under way; the worker drops
// it once it has posted its result. Settling the display (automation's settle) waits for such
// work as it runs posted tasks, so what a person sees after an action includes its result; work
// that may take long (a transfer) is never marked. Tokens: any thread.
#pragma once

#include <cstdint>

namespace pf {

class MainBoundWork {
public:
    MainBoundWork();
    ~MainBoundWork();
    MainBoundWork(const MainBoundWork&) = delete;
    MainBoundWork& operator=(const MainBoundWork&) = delete;
};

// Blocks until no token lives or `ceilingMs` passed; true when none lives. Main thread.
bool waitForMainBoundWork(std::int64_t ceilingMs);

} // namespace pf
