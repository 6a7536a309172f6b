// SignalWindowController: the storyboard scenes and the statistics window's look.
#include "app/video/SignalWindowController.h"

#include "app/video/SignalViewController.h"
#include "app/widgets/CustomWindowController.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace {

// Registers the scenes of the statistics window and builds the window from them. registerScenes
// has to run before windowController, which instantiates the controller by its identifier;
// makeWindow then creates the SignalWindow, instantiates the table's controller the same way and
// installs it clipped to its layer. The window acts as its own delegate and handles its own close
// request.
const pf::ui::Rect kFrame{0, 0, 1100, 260};
constexpr const char* kVibrantLight = "NSAppearanceNameVibrantLight";

} // namespace

std::shared_ptr<SignalWindow> SignalWindow::create(pf::ui::Rect frame) {
    auto window = std::shared_ptr<SignalWindow>(
        new SignalWindow(frame, pf::ui::styleTitled | pf::ui::styleClosable | pf::ui::styleMiniaturizable));
    window->registerWithApplication();
    window->setHasShadow(true);
    // Not being opaque and having a clear background go together: what shows is drawn by the
    // content view.
    window->setOpaque(false);
    window->setBackgroundColor(pf::ui::Color::clear());
    window->setMovableByWindowBackground(true);
    window->setAppearanceName(kVibrantLight);
    CustomWindowController::floatKeepingClose(*window);
    // This is what brings a close request to windowShouldClose below.
    window->setDelegate(std::static_pointer_cast<pf::ui::WindowDelegate>(window));
    return window;
}

bool SignalWindow::windowShouldClose(pf::ui::Window&) {
    orderOut();
    return true;
}

void SignalWindow::setContentViewControllerClipped(std::shared_ptr<pf::ui::ViewController> controller) {
    if (controller) {
        auto content = controller->view();
        // The layer must exist before it can be given a frame and a mask; a null controller skips
        // this and is passed on as it is.
        pf::ui::Layer& layer = content->ensureLayer();
        layer.setFrame(content->frame());
        layer.setMasksToBounds(true);
    }
    setContentViewController(std::move(controller));
}

std::shared_ptr<SignalWindowController> SignalWindowController::windowController() {
    auto made = pf::ui::Storyboard::named(kStoryboard).instantiate<SignalWindowController>(kIdentifier);
    // Callers must expect null when the scene can't be instantiated.
    if (!made) return nullptr;
    if (auto window = made->window()) window->setAnimationBehavior(kDocumentWindowAnimation);
    return made;
}

void SignalWindowController::registerScenes() {
    pf::ui::Storyboard::registerController(kStoryboard, kIdentifier, [] {
        // The constructor is protected, so the object is made with new inside this member;
        // std::make_shared couldn't reach it.
        return std::shared_ptr<SignalWindowController>(new SignalWindowController());
    });
    pf::ui::Storyboard::registerController(kStoryboard, kContentIdentifier,
                                           [] { return SignalViewController::create(); });
}

std::shared_ptr<pf::ui::Window> SignalWindowController::makeWindow() {
    auto window = SignalWindow::create(kFrame);
    window->setIdentifier("signalWindow");
    auto content =
        pf::ui::Storyboard::named(kStoryboard).instantiate<pf::ui::ViewController>(kContentIdentifier);
    // If the content scene yields nothing, the window still opens, with a plain controller in it.
    window->setContentViewControllerClipped(content ? content : pf::ui::ViewController::create());
    return window;
}

void SignalWindowController::windowDidLoad() {
    WindowController::windowDidLoad();
    if (auto shown = window()) shown->center();
}
