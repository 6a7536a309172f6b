// The core's registration: the about window's scene of the "Main" storyboard.
#include "app/core/CoreArea.h"

#include "app/core/AboutWindowController.h"

void registerCoreArea() {
    AboutWindowController::registerScene();
}
