// The navigation delegate of a web view: asked whether to follow an action and accept a
// response, told when a navigation starts, commits, finishes or fails, and asked to answer
// authentication challenges. Every method has a default body: allow, nothing, and the default
// handling of a challenge. Handlers may be called later (asynchronously); only the first call
// of each counts.
#pragma once

#include <functional>
#include <memory>

#include "platform/foundation/Result.h"
#include "platform/web/AuthenticationChallenge.h"
#include "platform/web/Navigation.h"

namespace pf::web {

class WebView;

class NavigationDelegate {
public:
    using ActionHandler = std::function<void(NavigationActionPolicy)>;
    using ResponseHandler = std::function<void(NavigationResponsePolicy)>;
    using ChallengeHandler = std::function<void(AuthChallengeDisposition, std::shared_ptr<URLCredential>)>;

    virtual ~NavigationDelegate() = default;

    virtual void decidePolicyForNavigationAction(WebView& webView, const NavigationAction& action,
                                                 ActionHandler decisionHandler);
    virtual void decidePolicyForNavigationResponse(WebView& webView, const NavigationResponse& response,
                                                   ResponseHandler decisionHandler);
    virtual void didStartProvisionalNavigation(WebView& webView, const Navigation& navigation);
    virtual void didCommitNavigation(WebView& webView, const Navigation& navigation);
    virtual void didFinishNavigation(WebView& webView, const Navigation& navigation);
    virtual void didFailProvisionalNavigation(WebView& webView, const Navigation& navigation,
                                              const Error& error);
    virtual void didFailNavigation(WebView& webView, const Navigation& navigation, const Error& error);
    virtual void didReceiveAuthenticationChallenge(WebView& webView, const AuthenticationChallenge& challenge,
                                                   ChallengeHandler completionHandler);
};

} // namespace pf::web
