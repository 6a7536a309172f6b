// Names of the notifications the headless display posts on pf::NotificationCenter's default
// centre, the platform's own names. The object of each is the window or control concerned
// (compare it with `window.get()` or `field.get()`).
#pragma once

namespace pf::ui {

// Posted for every window that closes (not for one that is only ordered out or hidden).
inline constexpr const char* kWindowWillCloseNotification = "NSWindowWillCloseNotification";
inline constexpr const char* kWindowDidBecomeKeyNotification = "NSWindowDidBecomeKeyNotification";
inline constexpr const char* kWindowDidResignKeyNotification = "NSWindowDidResignKeyNotification";
inline constexpr const char* kWindowDidBecomeMainNotification = "NSWindowDidBecomeMainNotification";
// Full screen, in this order around the frame change: will enter, did enter; will exit, did exit.
inline constexpr const char* kWindowWillEnterFullScreenNotification = "NSWindowWillEnterFullScreenNotification";
inline constexpr const char* kWindowDidEnterFullScreenNotification = "NSWindowDidEnterFullScreenNotification";
inline constexpr const char* kWindowWillExitFullScreenNotification = "NSWindowWillExitFullScreenNotification";
inline constexpr const char* kWindowDidExitFullScreenNotification = "NSWindowDidExitFullScreenNotification";
// Text edits by a person only; text set by the program posts nothing. The userInfo of the
// end-editing notice holds "NSTextMovement": 16 for Return, 0 otherwise.
inline constexpr const char* kControlTextDidBeginEditingNotification = "NSControlTextDidBeginEditingNotification";
inline constexpr const char* kControlTextDidChangeNotification = "NSControlTextDidChangeNotification";
inline constexpr const char* kControlTextDidEndEditingNotification = "NSControlTextDidEndEditingNotification";
inline constexpr const char* kTextDidChangeNotification = "NSTextDidChangeNotification";
inline constexpr const char* kApplicationDidBecomeActiveNotification = "NSApplicationDidBecomeActiveNotification";
inline constexpr const char* kApplicationDidResignActiveNotification = "NSApplicationDidResignActiveNotification";

inline constexpr int kTextMovementOther = 0;
inline constexpr int kTextMovementReturn = 16;

} // namespace pf::ui
