// The in-call view's registration.
#include "app/video/VideoArea.h"

#include "app/video/VideoController.h"

void registerVideoArea() {
    VideoController::registerNib();
}
