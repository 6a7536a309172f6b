// Default event and action forwarding along the responder chain.
#include "platform/ui/Responder.h"

namespace pf::ui {

void Responder::mouseDown(const Event& e) {
    if (auto next = nextResponder()) next->mouseDown(e);
}
void Responder::mouseUp(const Event& e) {
    if (auto next = nextResponder()) next->mouseUp(e);
}
void Responder::mouseEntered(const Event& e) {
    if (auto next = nextResponder()) next->mouseEntered(e);
}
void Responder::mouseExited(const Event& e) {
    if (auto next = nextResponder()) next->mouseExited(e);
}
void Responder::mouseMoved(const Event& e) {
    if (auto next = nextResponder()) next->mouseMoved(e);
}
void Responder::mouseDragged(const Event& e) {
    if (auto next = nextResponder()) next->mouseDragged(e);
}
void Responder::rightMouseDown(const Event& e) {
    if (auto next = nextResponder()) next->rightMouseDown(e);
}
void Responder::keyDown(const Event& e) {
    if (auto next = nextResponder()) next->keyDown(e);
}

bool Responder::performAction(const std::string&, Responder*) { return false; }

bool Responder::tryToPerform(const std::string& action, Responder* sender) {
    // Hold each link while it runs: an action may release the chain it travels on.
    for (auto r = shared_from_this(); r; r = r->nextResponder())
        if (r->performAction(action, sender)) return true;
    return false;
}

} // namespace pf::ui
