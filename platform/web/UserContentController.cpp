// Handler registry and delivery.
#include "platform/web/UserContentController.h"

namespace pf::web {

// Maps names to weakly held handlers and passes each message to the one registered under its name.
// An entry whose handler has died stays in the map but counts as absent in lookups, listing and
// delivery.
std::shared_ptr<UserContentController> UserContentController::create() {
    return std::shared_ptr<UserContentController>(new UserContentController());
}

Result<void> UserContentController::add(std::weak_ptr<ScriptMessageHandler> handler,
                                        const std::string& name) {
    if (name.empty()) return Error{-1, "script message handler: the name is empty"};
    // Only a live handler blocks the name; an expired entry is overwritten below without being
    // removed first.
    if (hasHandler(name)) return Error{-1, "script message handler \"" + name + "\" is already registered"};
    m_handlers[name] = std::move(handler);
    return {};
}

void UserContentController::removeScriptMessageHandler(const std::string& name) {
    m_handlers.erase(name);
}

void UserContentController::removeAllScriptMessageHandlers() {
    m_handlers.clear();
}

std::vector<std::string> UserContentController::handlerNames() const {
    std::vector<std::string> names;
    for (const auto& [name, handler] : m_handlers) {
        if (!handler.expired()) names.push_back(name);
    }
    return names;
}

bool UserContentController::hasHandler(const std::string& name) const {
    auto it = m_handlers.find(name);
    return it != m_handlers.end() && !it->second.expired();
}

bool UserContentController::deliver(const ScriptMessage& message) {
    auto it = m_handlers.find(message.name);
    if (it == m_handlers.end()) return false;
    // The strong reference keeps the handler alive during its own call. The iterator is not used
    // after that call, so the handler may remove itself or register others.
    auto handler = it->second.lock();
    if (!handler) return false;
    auto self = shared_from_this(); // the handler may drop the web view and with it us
    handler->userContentController(*this, message);
    return true;
}

} // namespace pf::web
