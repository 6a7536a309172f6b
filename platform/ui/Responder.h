// The base of views, windows and controllers: the responder chain. An event a responder does
// not handle goes on to its next responder (a view's superview, a content view's window...);
// named actions ("copy:", "selectAll:") travel the same chain until one handles them.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/Event.h"

namespace pf::ui {

class Responder : public std::enable_shared_from_this<Responder> {
public:
    virtual ~Responder() = default;
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;

    std::shared_ptr<Responder> nextResponder() const { return m_nextResponder.lock(); }
    void setNextResponder(std::weak_ptr<Responder> next) { m_nextResponder = std::move(next); }

    virtual bool acceptsFirstResponder() const { return false; }
    // Called by the window when focus arrives or leaves; false refuses the change.
    virtual bool becomeFirstResponder() { return true; }
    virtual bool resignFirstResponder() { return true; }

    // Default handling: pass the event to the next responder; the end of the chain drops it.
    virtual void mouseDown(const Event& event);
    virtual void mouseUp(const Event& event);
    virtual void mouseEntered(const Event& event);
    virtual void mouseExited(const Event& event);
    virtual void mouseMoved(const Event& event);
    virtual void mouseDragged(const Event& event);
    virtual void rightMouseDown(const Event& event);
    virtual void keyDown(const Event& event);

    // Handles a named action sent by `sender`; true when handled. Default: not handled.
    virtual bool performAction(const std::string& action, Responder* sender);
    // Tries this responder, then each next responder; true when one handled the action.
    bool tryToPerform(const std::string& action, Responder* sender);

protected:
    Responder() = default;

private:
    std::weak_ptr<Responder> m_nextResponder;
};

} // namespace pf::ui
