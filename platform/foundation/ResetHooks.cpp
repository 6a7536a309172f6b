// The list of reset hooks, kept under one mutex and run outside it (a hook may make a singleton,
// which then adds its own hook for the next run).
#include "platform/foundation/ResetHooks.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "platform/foundation/Check.h"
#include "platform/foundation/RunLoop.h"

namespace pf {

namespace {

struct Hook {
    ResetStage stage;
    std::string name;
    std::function<void()> reset;
};

struct Hooks {
    std::mutex mutex; // guards `all`
    std::vector<Hook> all;
};

Hooks& hooks() {
    static Hooks* made = new Hooks; // never destroyed: singletons may add hooks during exit
    return *made;
}

// The hooks in running order: by stage, then as added (stable).
std::vector<Hook> ordered() {
    Hooks& list = hooks();
    std::vector<Hook> copy;
    {
        std::lock_guard lock(list.mutex);
        copy = list.all;
    }
    std::stable_sort(copy.begin(), copy.end(),
                     [](const Hook& a, const Hook& b) { return a.stage < b.stage; });
    return copy;
}

} // namespace

void addResetHook(ResetStage stage, std::string name, std::function<void()> reset) {
    Hooks& list = hooks();
    std::lock_guard lock(list.mutex);
    list.all.push_back(Hook{stage, std::move(name), std::move(reset)});
}

void runResetHooks() {
    PF_CHECK(RunLoop::main().isMainThread(), "reset hooks run on the main thread");
    for (const Hook& hook : ordered())
        hook.reset();
}

std::vector<std::string> resetHookNames() {
    std::vector<std::string> names;
    for (const Hook& hook : ordered())
        names.push_back(hook.name);
    return names;
}

} // namespace pf
