// The registered engine hooks of the process.
#include "app/core/EngineHooks.h"

#include <string>

#include "app/core/DDlogWrapper.h"
#include "platform/foundation/ResetHooks.h"

EngineHooks& EngineHooks::shared() {
    static EngineHooks* hooks = new EngineHooks(); // lives as long as the process
    static const pf::ResetHook hook(pf::ResetStage::registries, "engine hooks", [] { *hooks = {}; });
    return *hooks;
}

void EngineHooks::run(const std::function<void()>& hook, std::string_view caller, std::string_view step) {
    if (hook) {
        hook();
        return;
    }
    DDlogWrapper::info(std::string(caller) + ": no engine for " + std::string(step));
}
