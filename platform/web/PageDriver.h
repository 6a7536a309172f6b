// The page's side of a WebView, played by tests and the console: the server answers a
// navigation (a challenge, a response, the document arriving and finishing, or a failure),
// the document sets its title, the user clicks links, scripts post messages to named handlers,
// and the page answers script evaluations. Each call acts at once and reports to the web
// view's delegate and handlers before it returns.
//
// Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"
#include "platform/web/WebView.h"

namespace pf::web {

enum class LinkTarget { sameFrame, newWindow };

enum class ChallengeOutcome {
    accepted, // the load goes on
    rejected, // the load failed (see the delegate's didFailProvisionalNavigation)
    pending,  // the delegate has not answered yet
};

class PageDriver {
public:
    struct Script {
        std::uint64_t id;
        std::string script;
    };

    explicit PageDriver(std::shared_ptr<WebView> webView);

    // The navigation waiting for the server (started, not yet arrived), if any.
    std::shared_ptr<Navigation> pendingNavigation() const;

    // The server of the pending https navigation presents `chain` (leaf first). The delegate's
    // answer decides: a credential for the trust accepts; default handling evaluates the chain
    // against the system's roots; cancelling or rejecting fails the load. Fails when no
    // navigation is pending.
    Result<ChallengeOutcome> challengeServerTrust(std::vector<Certificate> chain,
                                                  int previousFailureCount = 0);
    // The server answers; with the delegate's consent the page commits. Fails when no
    // navigation is pending.
    Result<void> respond(int statusCode = 200, const std::string& mimeType = "text/html");
    // The document has loaded, with `title` when it sets one. Fails when nothing is loading.
    Result<void> finish(std::optional<std::string> title = std::nullopt);
    Result<void> failProvisional(const Error& error); // before the page arrived
    Result<void> fail(const Error& error);            // after it started to arrive
    void setTitle(std::optional<std::string> title);  // the document changes its title

    // The user follows a link in the page (the delegate decides, as for any navigation).
    void clickLink(const std::string& url, LinkTarget target = LinkTarget::sameFrame);

    // window.webkit.messageHandlers[name].postMessage(body). The JSON form parses the body
    // first. Fails when no handler has that name (in the page, a script error) or on bad JSON.
    Result<void> postMessage(const std::string& name, Value body);
    Result<void> postMessageJson(const std::string& name, const std::string& jsonBody);

    // Script evaluations the application asked for and the page has not answered.
    std::vector<Script> pendingScripts() const;
    // Every script the application asked for, answered or not, in order.
    std::vector<std::string> evaluatedScripts() const { return m_webView->m_scriptLog; }
    // The page answers one; fails when `id` is not pending.
    Result<void> answerScript(std::uint64_t id, Value result);
    Result<void> failScript(std::uint64_t id, const std::string& message);

    // The page stores website data for its site.
    void storeWebsiteData(const std::string& dataType);

private:
    Result<void> completeScript(std::uint64_t id, const Result<Value>& result);
    static void answerChallenge(WebView& webView, const std::shared_ptr<Navigation>& navigation,
                                const std::shared_ptr<ServerTrust>& trust,
                                AuthChallengeDisposition disposition,
                                const std::shared_ptr<URLCredential>& credential,
                                std::shared_ptr<ChallengeOutcome> outcome);

    std::shared_ptr<WebView> m_webView;
};

} // namespace pf::web
