// The one scope of process-wide state in tests: entering it and leaving it each run every reset
// hook (platform/foundation/ResetHooks.h), so a test starts from a fresh process's state and
// leaves nothing behind, whatever it forgot to undo: windows and their registry, seam
// handlers, flags, settings, the language, permissions, the keychain's store, the simulated
// service, the run loop's tasks (left on the manual clock). The base fixtures hold one as their
// first member, so it is entered before and left after everything else of the fixture.
// Main thread only.
#pragma once

#include "platform/foundation/ResetHooks.h"

namespace pftest {

class ProcessStateScope {
public:
    ProcessStateScope() { pf::runResetHooks(); }
    ~ProcessStateScope() { pf::runResetHooks(); }
    ProcessStateScope(const ProcessStateScope&) = delete;
    ProcessStateScope& operator=(const ProcessStateScope&) = delete;
};

} // namespace pftest
