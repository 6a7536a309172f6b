// The chat window's scene in the storyboard "Chat": the floating, centred window that only hides
// when closed, and the registration of every nib the chat window and its popovers load.
#include "app/chat/ChatPageWindowC.h"

#include <utility>

#include "app/chat/EmojiPopover.h"
#include "app/chat/MessageCells.h"
#include "app/chat/MsgCountPopover.h"
#include "app/chat/PeoplePopover.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"

namespace {

// Puts the chat window together in a fixed order. registerScene has to run first, because
// windowController gets its controller from the storyboard by identifier and returns null if none
// comes back. windowController then stores the collaborators and only afterwards asks for the
// window, since makeWindow reads them to create the page.
constexpr int kDocumentWindowAnimation = 3;
constexpr int kFloatingLevel = 3;

} // namespace

std::shared_ptr<ChatPageWindowC> ChatPageWindowC::windowController(ChatCollaborators collaborators) {
    if (!collaborators.complete()) return nullptr;
    auto controller = pf::ui::Storyboard::named(kStoryboard).instantiate<ChatPageWindowC>(kIdentifier);
    if (!controller) return nullptr;
    // Must come before window() below: makeWindow gives no window while m_collaborators is
    // incomplete.
    controller->m_collaborators = std::move(collaborators);
    if (auto window = controller->window()) {
        window->setAnimationBehavior(kDocumentWindowAnimation);
        window->setMovableByWindowBackground(true);
        // makeWindow's style mask includes miniaturizable and resizable, so these two buttons are
        // hidden one by one; the window keeps its resizable style.
        window->setStandardButtonHidden(pf::ui::WindowButton::zoom, true);
        window->setStandardButtonHidden(pf::ui::WindowButton::miniaturize, true);
        if (auto page = controller->chatPage()) window->makeFirstResponder(page->inputView());
    }
    return controller;
}

void ChatPageWindowC::registerScene() {
    // The constructor is protected, so std::make_shared could not call it; this lambda can, being
    // inside a member function.
    pf::ui::Storyboard::registerController(kStoryboard, kIdentifier,
                                           [] { return std::shared_ptr<ChatPageWindowC>(new ChatPageWindowC()); });
    ChatPageViewController::registerNib();
    messageCells::registerNibs();
    EmojiPopover::registerNib();
    PeoplePopover::registerNibs();
    MsgCountPopover::registerNib();
}

std::shared_ptr<pf::ui::Window> ChatPageWindowC::makeWindow() {
    if (!m_collaborators.complete()) return nullptr;
    auto window = pf::ui::Window::create({0, 0, 420, 560}, pf::ui::styleTitled | pf::ui::styleClosable |
                                                                pf::ui::styleMiniaturizable | pf::ui::styleResizable);
    window->setIdentifier("chatWindow");
    // The page receives a copy, so m_collaborators stays complete here.
    window->setContentViewController(ChatPageViewController::create(m_collaborators));
    return window;
}

void ChatPageWindowC::windowDidLoad() {
    WindowController::windowDidLoad();
    if (auto shown = window()) {
        shown->setLevel(kFloatingLevel);
        shown->center();
    }
}

// Null when there is no content controller or it is of another type, so callers check the result.
std::shared_ptr<ChatPageViewController> ChatPageWindowC::chatPage() const {
    return std::dynamic_pointer_cast<ChatPageViewController>(contentViewController());
}
