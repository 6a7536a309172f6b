// ProcessGlobal: a process-wide instance together with the reset hook that gives it back a fresh
// process's state (ResetHooks.h). Held as a function-local static, it makes the instance and adds
// the hook exactly once, at first use, so no singleton can exist without its reset:
//     static const pf::ProcessGlobal<Registry> registry(pf::ResetStage::registries, "registry",
//                                                       [](Registry& r) { r.clear(); });
//     return *registry;
// The instance is never destroyed: threads and other singletons may still reach it while the
// process exits. The reset runs on the main thread (runResetHooks); an instance that other
// threads use resets under its own lock. Making it: any thread (a function-local static).
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "platform/foundation/ResetHooks.h"

namespace pf {

template <class T> class ProcessGlobal {
public:
    // Makes the instance from `args` and adds `reset`, run on it in `stage` as `name`.
    template <class... Args>
    ProcessGlobal(ResetStage stage, std::string name, std::function<void(T&)> reset, Args&&... args)
        : m_value(new T(std::forward<Args>(args)...)) {
        addResetHook(stage, std::move(name), [value = m_value, reset = std::move(reset)] { reset(*value); });
    }
    ProcessGlobal(const ProcessGlobal&) = delete;
    ProcessGlobal& operator=(const ProcessGlobal&) = delete;

    T& operator*() const { return *m_value; }
    T* operator->() const { return m_value; }

private:
    T* m_value; // owned for the process, deliberately never deleted (see above)
};

} // namespace pf
