// CustomWindowController: the base of the application's dialog windows built in code (the
// prompt, alert and leave windows here; the web-page, guest-join, join, meeting-password,
// avatar and update windows of the areas above). It adds one operation, centerWindow(), which
// places the dialog over the centre of the application's main window. Main thread only.
#pragma once

#include <string>

#include "platform/ui/WindowController.h"

class CustomWindowController : public pf::ui::WindowController {
public:
    // Moves the window so that its centre is the centre of the main window controller's window
    // (AppDelegate::mainWindowController), keeping its size. Without a main window controller
    // the window stays where it is; a main window controller without a window counts as a
    // window centred on the point (0, 0). A controller without a window does nothing.
    void centerWindow();
    // Floats `window` above ordinary windows with its three title-bar buttons hidden, as the
    // application's dialogs and call set-up windows are.
    static void floatWithoutTitleButtons(pf::ui::Window& window);
    // Hides the zoom and miniaturize buttons and keeps close, for dialogs that closing cancels.
    static void hideResizeButtons(pf::ui::Window& window);
    // Floats `window` with only its close button left.
    static void floatKeepingClose(pf::ui::Window& window);

protected:
    explicit CustomWindowController(std::string windowNibName = {})
        : pf::ui::WindowController(std::move(windowNibName)) {}
};
