// Seams: how a lower area of the application reaches a higher one it cannot include. The lower
// area declares a small interface with the methods it calls (a "seam", with a kSeamName for log
// lines); the higher area implements it in one of two ways:
//   - as a shared window: the window controller, or its content view controller, registered
//     with windowCenter, implements the seam; the lower area finds it by cross-cast with
//     seam::controller or seam::content (which make the window on first use, as windowCenter
//     does);
//   - as a handler it registers at start-up with seam::registerHandler, found with
//     seam::handler.
// When nobody has, the lookup writes one log line naming the caller and the seam and answers
// null, so the call does nothing:
//     if (auto view = seam::content<InCallViewSeam>(windowCenter::Window::videoHomeWindow, "ui_onWarn"))
//         view->onWarn(warn);
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/DDlogWrapper.h"
#include "app/core/windowCenter.h"
#include "platform/foundation/ResetHooks.h"

namespace seam {

namespace detail {

inline void logMissing(std::string_view caller, const char* seamName, std::string_view why) {
    DDlogWrapper::info(std::string(caller) + ": no " + seamName + ": " + std::string(why));
}

// Forgetters of every handler slot that was ever set, for tests.
inline std::vector<std::function<void()>>& forgetters() {
    static std::vector<std::function<void()>> all;
    return all;
}

template <class Interface> std::shared_ptr<Interface>& slot() {
    static std::shared_ptr<Interface> handler;
    return handler;
}

} // namespace detail

// Registers `handler` as the one implementation of `Interface`, replacing an earlier one; null
// unregisters. The seam keeps it for the life of the process (or until replaced).
// Tests' process-wide reset forgets it.
template <class Interface> void registerHandler(std::shared_ptr<Interface> handler) {
    static const bool tracked = [] {
        detail::forgetters().push_back([] { detail::slot<Interface>().reset(); });
        pf::addResetHook(pf::ResetStage::registries, std::string("seam ") + Interface::kSeamName,
                         [] { detail::slot<Interface>().reset(); });
        return true;
    }();
    (void)tracked;
    detail::slot<Interface>() = std::move(handler);
}

// The registered handler, or null after one log line "<caller>: no <seam>: nothing registered".
template <class Interface> std::shared_ptr<Interface> handler(std::string_view caller) {
    if (auto found = detail::slot<Interface>()) return found;
    detail::logMissing(caller, Interface::kSeamName, "nothing registered");
    return nullptr;
}

// The controller of `window` as `Interface`, or null after one log line saying why (the window's
// area is not in this build, or the controller does not implement the seam).
template <class Interface>
std::shared_ptr<Interface> controller(windowCenter::Window window, std::string_view caller) {
    auto found = windowCenter::shared().getAs<Interface>(window);
    if (found) return found.value();
    detail::logMissing(caller, Interface::kSeamName, found.error().message);
    return nullptr;
}

// The content view controller of `window` as `Interface` (the window is loaded first), or null
// after one log line saying why.
template <class Interface>
std::shared_ptr<Interface> content(windowCenter::Window window, std::string_view caller) {
    auto found = windowCenter::shared().getContentAs<Interface>(window);
    if (found) return found.value();
    detail::logMissing(caller, Interface::kSeamName, found.error().message);
    return nullptr;
}

// Tests: forgets every registered handler (the tests' process-wide reset does it too).
inline void forgetHandlersForTesting() {
    for (const auto& forget : detail::forgetters())
        forget();
}

} // namespace seam
