// CustomWindowController: centring over the main window.
#include "app/widgets/CustomWindowController.h"

#include "app/core/AppDelegate.h"
#include "platform/ui/Window.h"

// Centres the controller's window over the main window and sets the level and title buttons of
// windows passed in. Centring does nothing without a main window controller or an own window; a
// main controller without a window gives the centre (0, 0). A 400 x 300 window over the centre
// (700, 500) gets the origin (500, 350).
void CustomWindowController::centerWindow() {
    auto delegate = AppDelegate::current();
    auto main = delegate ? delegate->mainWindowController() : nullptr;
    if (!main) return;
    pf::ui::Point centre{0, 0};
    if (auto mainWindow = main->window()) centre = {mainWindow->frame().midX(), mainWindow->frame().midY()};
    auto own = window();
    if (!own) return;
    const pf::ui::Size size = own->frame().size;
    own->setFrame({{centre.x - size.width / 2, centre.y - size.height / 2}, size});
}

void CustomWindowController::floatWithoutTitleButtons(pf::ui::Window& window) {
    window.setLevel(pf::ui::levelFloating);
    for (auto button : {pf::ui::WindowButton::miniaturize, pf::ui::WindowButton::zoom, pf::ui::WindowButton::close})
        window.setStandardButtonHidden(button, true);
}

void CustomWindowController::hideResizeButtons(pf::ui::Window& window) {
    window.setStandardButtonHidden(pf::ui::WindowButton::zoom, true);
    window.setStandardButtonHidden(pf::ui::WindowButton::miniaturize, true);
}

// The close button is left as it is; one hidden earlier by floatWithoutTitleButtons stays hidden.
void CustomWindowController::floatKeepingClose(pf::ui::Window& window) {
    window.setLevel(pf::ui::levelFloating);
    hideResizeButtons(window);
}
