// WebWindow: its nib and its window set-up.
#include "app/call/WebWindow.h"

#include "app/widgets/WebKitPage.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"

namespace {

// Registers a nib built in code and passes page requests on to the WebKitPage inside it. The nib's
// builder makes the window, fills it with the page and gives the owning controller a weak
// reference to it. loadWebPage and setConfID call window() first: without the window webPage() is
// null and the request would be dropped silently.
const pf::ui::Rect kFrame{0, 0, 800, 600};

} // namespace

std::shared_ptr<WebWindow> WebWindow::create(std::string identifier) {
    return std::shared_ptr<WebWindow>(new WebWindow(std::move(identifier)));
}

void WebWindow::registerNib() {
    pf::ui::Nib::registerNib(kNibName, [](pf::ui::Responder& owner) {
        auto window =
            pf::ui::Window::create(kFrame, pf::ui::styleTitled | pf::ui::styleClosable |
                                               pf::ui::styleMiniaturizable | pf::ui::styleResizable);
        auto page = WebKitPage::create(window->contentView()->bounds());
        page->setIdentifier("webPage");
        // The page's frame is taken once from the content bounds; this mask makes it follow later
        // resizing.
        page->setAutoresizingMask(pf::ui::autoresizeWidth | pf::ui::autoresizeHeight);
        window->contentView()->addSubview(page);
        // Another kind of owner gets the same window, but no identifier and no outlet.
        if (auto* controller = dynamic_cast<WebWindow*>(&owner)) {
            window->setIdentifier(controller->m_identifier);
            controller->m_webPage = page;
        }
        return std::vector<std::shared_ptr<pf::ui::Responder>>{window};
    });
}

void WebWindow::loadWebPage(WebTypes type) {
    window(); // the page comes with the window
    if (auto page = webPage()) page->loadWebPage(type);
}

void WebWindow::setConfID(const std::string& confID) {
    window();
    if (auto page = webPage()) page->setConfID(confID);
}

void WebWindow::windowDidLoad() {
    CustomWindowController::windowDidLoad();
    auto shown = window();
    if (!shown) return;
    hideResizeButtons(*shown);
    shown->setMovableByWindowBackground(true);
    shown->contentView()->ensureLayer().setBackgroundColor(pf::ui::Color::whiteColor());
    shown->setLevel(pf::ui::levelFloating);
}
