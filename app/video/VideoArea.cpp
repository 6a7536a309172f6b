// The in-call view's registration.
#include "app/video/VideoArea.h"

#include "app/core/windowCenter.h"
#include "app/video/LocalVideoWC.h"
#include "app/video/SignalWindowController.h"
#include "app/video/VideoController.h"
#include "app/video/VideoHomeViewController.h"
#include "platform/foundation/ResetHooks.h"

void registerVideoArea() {
    // Tests' process-wide reset forgets the in-call view that last appeared.
    static const pf::ResetHook hook(pf::ResetStage::owners, "in-call view",
                                    [] { VideoHomeViewController::forgetInstanceForTesting(); });

    // The in-call view, content of the in-call window's scene, and its tiles.
    VideoController::registerNib();
    VideoHomeViewController::registerScene();

    // The floating small-video window, made once by the registry and kept.
    LocalVideoWC::registerNib();
    (void)windowCenter::shared().registerFactory(windowCenter::Window::localWC,
                                                 [] { return LocalVideoWC::create(); });

    // The call statistics window, from the storyboard "Video", made once by the registry.
    SignalWindowController::registerScenes();
    (void)windowCenter::shared().registerFactory(windowCenter::Window::signalWindow,
                                                 [] { return SignalWindowController::windowController(); });
}
