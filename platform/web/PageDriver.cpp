// The page's side of a web view.
#include "platform/web/PageDriver.h"

#include <algorithm>

#include "platform/foundation/Json.h"
#include "platform/web/UrlParts.h"
#include "platform/web/WebError.h"

namespace pf::web {

// Plays the network and the scripts of a web view by changing the view's own state. A waiting
// navigation is committed or failed through respond() or failProvisional(), and a committed one
// ends with finish() or fail(). Each step first checks that the state permits it and otherwise
// returns an error. The delegate's decisions come back through handlers that may run after the
// call has returned. Script calls wait in a list until answerScript() or failScript() settles them
// by id.
PageDriver::PageDriver(std::shared_ptr<WebView> webView) : m_webView(std::move(webView)) {}

std::shared_ptr<Navigation> PageDriver::pendingNavigation() const {
    return m_webView->m_provisional;
}

// Returns the outcome as it stands when the delegate returns: accepted or rejected if it answered
// during the call, pending if it kept the handler. A later answer still takes effect on the
// navigation, but the value already returned does not change.
Result<ChallengeOutcome> PageDriver::challengeServerTrust(std::vector<Certificate> chain,
                                                          int previousFailureCount) {
    auto navigation = m_webView->m_provisional;
    if (!navigation) return Error{-1, "server trust challenge: no navigation is waiting for its server"};
    auto parts = parseUrl(navigation->request.url).value_or(UrlParts{});
    auto trust = ServerTrust::create(std::move(chain), parts.host);
    AuthenticationChallenge challenge{
        URLProtectionSpace{parts.host, parts.port, parts.scheme, NSURLAuthenticationMethodServerTrust, trust},
        previousFailureCount};

    auto outcome = std::make_shared<ChallengeOutcome>(ChallengeOutcome::pending);
    // Shared by all copies of the handler, since std::function can be copied, so that one answer
    // counts across them.
    auto answered = std::make_shared<bool>(false);
    NavigationDelegate::ChallengeHandler handler =
        [weak = std::weak_ptr<WebView>(m_webView), navigation, trust, outcome,
         answered](AuthChallengeDisposition disposition, std::shared_ptr<URLCredential> credential) {
            auto webView = weak.lock();
            // The exchange marks the challenge as answered even when the web view is gone, and a
            // second call stops here.
            if (std::exchange(*answered, true) || !webView) return;
            answerChallenge(*webView, navigation, trust, disposition, credential, outcome);
        };
    if (auto delegate = m_webView->navigationDelegate())
        delegate->didReceiveAuthenticationChallenge(*m_webView, challenge, std::move(handler));
    else
        handler(AuthChallengeDisposition::performDefaultHandling, nullptr);
    return *outcome;
}

void PageDriver::answerChallenge(WebView& webView, const std::shared_ptr<Navigation>& navigation,
                                 const std::shared_ptr<ServerTrust>& trust,
                                 AuthChallengeDisposition disposition,
                                 const std::shared_ptr<URLCredential>& credential,
                                 std::shared_ptr<ChallengeOutcome> outcome) {
    Error failure{kURLErrorServerCertificateUntrusted, "The certificate for this server is invalid."};
    switch (disposition) {
    case AuthChallengeDisposition::useCredential:
        // Compares pointers, not certificates: the credential has to carry the very trust object
        // posed in the challenge. Another object built from the same chain is rejected.
        if (credential && credential->serverTrust == trust) {
            *outcome = ChallengeOutcome::accepted;
            // Acceptance leaves the navigation waiting, so respond() is still needed to commit it.
            return;
        }
        break; // a credential for another trust, or none, proves nothing
    case AuthChallengeDisposition::performDefaultHandling: {
        auto evaluated = trust->evaluate();
        if (evaluated.ok()) {
            *outcome = ChallengeOutcome::accepted;
            return;
        }
        // The evaluation's own message replaces the general one, while the error code stays
        // kURLErrorServerCertificateUntrusted.
        failure.message = evaluated.error().message;
        break;
    }
    case AuthChallengeDisposition::cancelAuthenticationChallenge:
        failure = Error{kURLErrorCancelled, "cancelled"};
        break;
    case AuthChallengeDisposition::rejectProtectionSpace:
        break;
    }
    *outcome = ChallengeOutcome::rejected;
    // Reached by every disposition that did not return as accepted. A rejected space keeps the
    // general certificate error, and a cancelled challenge reports kURLErrorCancelled.
    webView.failProvisional(navigation, failure);
}

// Success means that the response was put to the delegate, not that it was allowed. The commit or
// failure happens when the handler runs, which may be later.
Result<void> PageDriver::respond(int statusCode, const std::string& mimeType) {
    auto navigation = m_webView->m_provisional;
    if (!navigation) return Error{-1, "response: no navigation is waiting for its server"};
    NavigationResponse response{navigation->request.url, statusCode, mimeType, true};
    auto answered = std::make_shared<bool>(false);
    NavigationDelegate::ResponseHandler handler = [weak = std::weak_ptr<WebView>(m_webView), navigation,
                                                   answered](NavigationResponsePolicy policy) {
        auto webView = weak.lock();
        // A late answer is dropped if another navigation has taken this one's place, or if this
        // one has already left the provisional state. Without the comparison, an old response
        // could commit over a newer load.
        if (std::exchange(*answered, true) || !webView || webView->m_provisional != navigation) return;
        if (policy == NavigationResponsePolicy::allow)
            webView->commit(navigation);
        else
            webView->failProvisional(
                navigation, Error{kWebKitErrorFrameLoadInterruptedByPolicyChange, "Frame load interrupted"});
    };
    if (auto delegate = m_webView->navigationDelegate())
        delegate->decidePolicyForNavigationResponse(*m_webView, response, std::move(handler));
    else
        handler(NavigationResponsePolicy::allow);
    return {};
}

Result<void> PageDriver::finish(std::optional<std::string> title) {
    if (!m_webView->m_loading || !m_webView->m_committed) return Error{-1, "finish: no page is loading"};
    // Set before the delegate is told, so that didFinishNavigation() already sees the new title.
    if (title) m_webView->setTitle(std::move(title));
    // Cleared before the delegate runs, so it sees the load as over, and a second finish() is
    // refused.
    m_webView->m_loading = false;
    if (auto delegate = m_webView->navigationDelegate())
        delegate->didFinishNavigation(*m_webView, *m_webView->m_committed);
    return {};
}

Result<void> PageDriver::failProvisional(const Error& error) {
    if (!m_webView->m_provisional)
        return Error{-1, "provisional failure: no navigation is waiting for its server"};
    m_webView->failProvisional(m_webView->m_provisional, error);
    return {};
}

// Covers failures after the commit, while failProvisional() covers those before it. The committed
// navigation stays in place and only the loading state ends.
Result<void> PageDriver::fail(const Error& error) {
    if (!m_webView->m_loading || !m_webView->m_committed) return Error{-1, "failure: no page is loading"};
    m_webView->m_loading = false;
    if (auto delegate = m_webView->navigationDelegate())
        delegate->didFailNavigation(*m_webView, *m_webView->m_committed, error);
    return {};
}

void PageDriver::setTitle(std::optional<std::string> title) {
    m_webView->setTitle(std::move(title));
}

void PageDriver::clickLink(const std::string& url, LinkTarget target) {
    auto navigation = std::make_shared<Navigation>();
    navigation->request = URLRequest(url);
    navigation->navigationType = NavigationType::linkActivated;
    // An absent target frame is how an action asks for a new window, so any target other than
    // sameFrame passes none.
    m_webView->decideAction(
        navigation, target == LinkTarget::sameFrame ? std::optional<FrameInfo>(FrameInfo{}) : std::nullopt);
}

Result<void> PageDriver::postMessage(const std::string& name, Value body) {
    auto& controller = *m_webView->configuration().userContentController;
    // Checked first so that a missing handler comes back as an error, much as a page's script
    // would fail on the undefined property.
    if (!controller.hasHandler(name))
        return Error{-1, "script message: window.webkit.messageHandlers." + name +
                             " is undefined (no handler of that name)"};
    controller.deliver(ScriptMessage{name, std::move(body), m_webView, FrameInfo{}});
    return {};
}

// The body is parsed before the handler is looked up, so with bad JSON and an unknown name the
// JSON error is the one returned.
Result<void> PageDriver::postMessageJson(const std::string& name, const std::string& jsonBody) {
    auto body = Json::parse(jsonBody, "script message \"" + name + "\"");
    if (!body) return body.error();
    return postMessage(name, std::move(body).value());
}

// Returns copies of ids and texts, so the list stays valid while scripts are being answered.
std::vector<PageDriver::Script> PageDriver::pendingScripts() const {
    std::vector<Script> scripts;
    for (const auto& pending : m_webView->m_scripts)
        scripts.push_back({pending.id, pending.script});
    return scripts;
}

Result<void> PageDriver::answerScript(std::uint64_t id, Value result) {
    return completeScript(id, Result<Value>(std::move(result)));
}

Result<void> PageDriver::failScript(std::uint64_t id, const std::string& message) {
    return completeScript(id, Result<Value>(Error{kWKErrorJavaScriptExceptionOccurred, message}));
}

Result<void> PageDriver::completeScript(std::uint64_t id, const Result<Value>& result) {
    auto& scripts = m_webView->m_scripts;
    auto it =
        std::find_if(scripts.begin(), scripts.end(), [id](const auto& pending) { return pending.id == id; });
    if (it == scripts.end())
        return Error{-1, "script " + std::to_string(id) + " is not waiting for an answer"};
    // The completion is moved out and its entry erased before the call, because it may start
    // another script and change the list, which could invalidate the iterator. It also makes a
    // second answer to the same id fail.
    auto completion = std::move(it->completion);
    scripts.erase(it);
    if (completion) {
        auto keep = m_webView; // the completion may drop the web view's last other owner
        completion(result);
    }
    return {};
}

void PageDriver::storeWebsiteData(const std::string& dataType) {
    auto url = m_webView->url();
    auto parts = url ? parseUrl(*url) : std::nullopt;
    m_webView->configuration().websiteDataStore->addData(parts ? parts->host : "", dataType);
}

} // namespace pf::web
