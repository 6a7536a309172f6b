// MainBoundWork: marks work handed to a worker whose result the main run loop applies next (a
// read whose rows a window shows). While a token lives the work is under way; the worker drops
// it once it has posted its result. Settling the display (automation's settle) waits for such
// work as it runs posted tasks, so what a person sees after an action includes its result; work
// that may take long (a transfer) is never marked. Tokens are numbered in the order they are
// made, so a waiter can leave out the work that began after it did. Tokens: any thread.
#pragma once

#include <cstdint>

namespace pf {

class MainBoundWork {
public:
    MainBoundWork();
    ~MainBoundWork();
    MainBoundWork(const MainBoundWork&) = delete;
    MainBoundWork& operator=(const MainBoundWork&) = delete;

private:
    const std::uint64_t m_serial; // from 1, in the order tokens are made
};

// The number the next token takes: every token made so far has a smaller one. Any thread.
std::uint64_t nextMainBoundWork();

// Blocks until no token lives or `ceilingMs` passed; true when none lives. Main thread.
bool waitForMainBoundWork(std::int64_t ceilingMs);
// The same for the tokens numbered below `before` (from nextMainBoundWork): tokens made since
// are not waited for. Main thread.
bool waitForMainBoundWork(std::int64_t ceilingMs, std::uint64_t before);

} // namespace pf
