// What windows are made with and tell their delegate: style flags, levels, title-bar buttons,
// and the delegate protocol (should-close, will-close, key changes, resizing, full screen, the
// undo manager).
#pragma once

#include <memory>

#include "platform/ui/Forward.h"

namespace pf::ui {

enum StyleMask : unsigned {
    styleBorderless = 0,
    styleTitled = 1u << 0,
    styleClosable = 1u << 1,
    styleMiniaturizable = 1u << 2,
    styleResizable = 1u << 3,
    styleUtility = 1u << 4,
    styleFullScreen = 1u << 14,
    styleFullSizeContentView = 1u << 15,
    styleNonactivatingPanel = 1u << 7,
    styleHUD = 1u << 13,
};

// Window levels used by the application.
enum WindowLevel : int {
    levelNormal = 0,
    levelFloating = 3,
    levelModalPanel = 8,
    levelMainMenu = 24,
    levelStatus = 25,
    levelPopUpMenu = 101,
    levelScreenSaver = 1000,
};

enum class WindowButton { close, miniaturize, zoom };

class WindowDelegate {
public:
    virtual ~WindowDelegate() = default;
    virtual bool windowShouldClose(Window&) { return true; }
    virtual void windowWillClose(Window&) {}
    virtual void windowDidBecomeKey(Window&) {}
    virtual void windowDidResignKey(Window&) {}
    virtual void windowDidResize(Window&) {}
    virtual void windowDidMove(Window&) {}
    virtual void windowWillEnterFullScreen(Window&) {}
    virtual void windowDidEnterFullScreen(Window&) {}
    virtual void windowWillExitFullScreen(Window&) {}
    virtual void windowDidExitFullScreen(Window&) {}
    virtual void windowDidMiniaturize(Window&) {}
    // The undo manager the window's edits go to; null lets the window keep its own.
    virtual std::shared_ptr<UndoManager> windowWillReturnUndoManager(Window&) { return nullptr; }
};

} // namespace pf::ui
