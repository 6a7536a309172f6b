// The user-content controller of a web view's configuration: named script-message handlers.
// A page posts a message to a name (window.webkit.messageHandlers.<name>.postMessage(body));
// the handler registered under that name receives it. Handlers are held weakly, so a view
// controller can register itself without a reference cycle.
//
// Main thread only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"
#include "platform/web/Navigation.h"

namespace pf::web {

class UserContentController;
class WebView;

struct ScriptMessage {
    std::string name;
    Value body; // the posted value: text, number, Boolean, array, dictionary or null
    std::weak_ptr<WebView> webView;
    FrameInfo frameInfo;
};

class ScriptMessageHandler {
public:
    virtual ~ScriptMessageHandler() = default;
    virtual void userContentController(UserContentController& controller, const ScriptMessage& message) = 0;
};

class UserContentController : public std::enable_shared_from_this<UserContentController> {
public:
    static std::shared_ptr<UserContentController> create();

    // Fails for an empty name or one already taken (remove it first).
    Result<void> add(std::weak_ptr<ScriptMessageHandler> handler, const std::string& name);
    void removeScriptMessageHandler(const std::string& name);
    void removeAllScriptMessageHandlers();
    std::vector<std::string> handlerNames() const;
    bool hasHandler(const std::string& name) const;

    // Hands `message` to the handler of its name; false when there is none (or it is gone).
    bool deliver(const ScriptMessage& message);

private:
    UserContentController() = default;

    std::map<std::string, std::weak_ptr<ScriptMessageHandler>> m_handlers;
};

} // namespace pf::web
