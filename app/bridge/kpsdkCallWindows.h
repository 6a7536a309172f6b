// How the join flows and the error reporting reach the windows above the bridge: the connecting
// window through its seam (shown and rung by a join, silenced and ordered out by an error), the
// status notices through the overlay's seam, and the registry's other windows, which are only
// ordered out. A window whose area is absent costs a log line (a seam) or nothing (ordering out).
// Internal to app/bridge; main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/bridge/ConnectingWindowSeam.h"
#include "app/bridge/StatusOverlaySeam.h"
#include "app/core/Seam.h"
#include "app/core/windowCenter.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowController.h"

namespace kpsdkwindows {

// The connecting window, made on first use; null (after a log line) when it is absent.
inline std::shared_ptr<ConnectingWindowSeam> connectingWindow(const char* caller) {
    return seam::controller<ConnectingWindowSeam>(windowCenter::Window::connectingWindow, caller);
}

// The window of a seam's window controller; null when the seam is no window controller.
template <class Seam> std::shared_ptr<pf::ui::Window> windowOf(const std::shared_ptr<Seam>& found) {
    auto controller = std::dynamic_pointer_cast<pf::ui::WindowController>(found);
    return controller ? controller->window() : nullptr;
}

// Brings the connecting window forward as key window and starts its ring with `text` (the
// stored meeting number without one); the in-call window is titled with the stored number.
inline void showAndRing(const char* caller, const std::optional<std::string>& text) {
    auto connecting = connectingWindow(caller);
    if (!connecting) return;
    if (auto window = windowOf(connecting)) window->makeKeyAndOrderFront();
    connecting->startMusic(true, text);
}

// Orders out `window` when it was ever made: one never made is not showing, and is not made
// just to be hidden.
inline void orderOutIfMade(windowCenter::Window which) {
    auto& center = windowCenter::shared();
    if (!center.isCreated(which)) return;
    auto controller = center.get(which);
    if (!controller) return;
    if (auto window = controller.value()->window()) window->orderOut();
}

// The connecting window when it was ever made, else null (and no log line).
inline std::shared_ptr<ConnectingWindowSeam> connectingWindowIfMade(const char* caller) {
    if (!windowCenter::shared().isCreated(windowCenter::Window::connectingWindow)) return nullptr;
    return connectingWindow(caller);
}

// Stops the ring of the connecting window (when it was ever made) and orders it out.
inline void silenceAndHideConnecting(const char* caller) {
    auto connecting = connectingWindowIfMade(caller);
    if (!connecting) return;
    connecting->startMusic(false, std::nullopt);
    if (auto window = windowOf(connecting)) window->orderOut();
}

// A short status notice (dark, centred, dismissible, hiding itself by its length).
inline void showNotice(const char* caller, const std::string& text, StatusNoticeMode mode) {
    if (auto overlay = seam::handler<StatusOverlaySeam>(caller)) overlay->showNotice(text, mode);
}

} // namespace kpsdkwindows
