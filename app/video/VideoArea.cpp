// The in-call view's registration.
#include "app/video/VideoArea.h"

#include "app/video/VideoController.h"
#include "app/video/VideoHomeViewController.h"

void registerVideoArea() {
    // The in-call view, content of the in-call window's scene, and its tiles.
    VideoController::registerNib();
    VideoHomeViewController::registerScene();
}
