// ShareApplicationWindow: its nib and the frame.
#include "app/call/ShareApplicationWindow.h"

#include <vector>

#include "platform/ui/Layer.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

// Makes a see-through floating window and draws a border on its content view's layer. The nib sets
// the window's behaviour; windowDidLoad then adds the clear background and the frame.
std::shared_ptr<ShareApplicationWindow> ShareApplicationWindow::create() {
    return std::shared_ptr<ShareApplicationWindow>(new ShareApplicationWindow());
}

void ShareApplicationWindow::registerNib() {
    pf::ui::Nib::registerNib(kNibName, [](pf::ui::Responder&) {
        auto window = pf::ui::Window::create({0, 0, 400, 300}, pf::ui::styleBorderless);
        window->setIdentifier(kNibName);
        // Above ordinary windows, without a shadow, and every click goes to the window below.
        window->setLevel(pf::ui::levelFloating);
        window->setHasShadow(false);
        window->setOpaque(false);
        window->setIgnoresMouseEvents(true);
        // The content view follows the window's size, so the frame on its layer fits whatever size
        // the window is given later; 400 x 300 is just the starting size.
        window->contentView()->setAutoresizingMask(pf::ui::autoresizeWidth | pf::ui::autoresizeHeight);
        return std::vector<std::shared_ptr<pf::ui::Responder>>{window};
    });
}

void ShareApplicationWindow::windowDidLoad() {
    WindowController::windowDidLoad();
    auto own = window();
    if (!own) return;
    auto& layer = own->contentView()->ensureLayer();
    // Works together with setOpaque(false) in the nib: the window has to be both non-opaque and
    // clear for what lies below to show through.
    own->setBackgroundColor(pf::ui::Color::clear());
    layer.setBorderWidth(kFrameWidth);
    layer.setBorderColor(frameColour());
}
