// Resets of process-wide state, for tests. Every singleton, registry and flag of the process
// adds the reset that gives it back a fresh process's state, once: when it is first made, or
// when its area registers. A test scope runs them all, in the fixed order of their stages and,
// within a stage, in the order they were added, so that no test sees what another left. This
// lets a lower layer reset what a higher one keeps without naming it. The program adds hooks
// and never runs them.
// addResetHook: any thread. runResetHooks: main thread only.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace pf {

// The stages, in the order they run. Hooks of one stage must not depend on each other.
enum class ResetStage {
    threads,    // work on other threads finishes, so nothing of it lands after the reset
    owners,     // what the process keeps that holds windows, timers or listeners, dropped
                // while the registries it may call on its way out are still there
    registries, // windows, seam handlers, scenes, nibs, commands, images, the application
    values,     // flags, settings, the language, permissions, stores, the simulated service
    runLoop,    // last: drops what the resets above posted, and sets the manual clock
};

// Adds `reset`, named `name` (for resetHookNames), to run in `stage`.
void addResetHook(ResetStage stage, std::string name, std::function<void()> reset);
// Runs every hook added so far, stage by stage. Hooks added meanwhile wait for the next run.
void runResetHooks();
// The names of the hooks, in the order runResetHooks runs them.
std::vector<std::string> resetHookNames();

// Adds its hook when made. Held as a function-local static beside the state it resets, it adds
// the hook exactly once, when that state is first made:
//     static std::vector<Command> list;
//     static const pf::ResetHook hook(pf::ResetStage::registries, "console commands", [] { list.clear(); });
class ResetHook {
public:
    ResetHook(ResetStage stage, std::string name, std::function<void()> reset) {
        addResetHook(stage, std::move(name), std::move(reset));
    }
};

} // namespace pf
