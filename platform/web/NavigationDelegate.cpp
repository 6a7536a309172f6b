// The default answers of a navigation delegate.
#include "platform/web/NavigationDelegate.h"

namespace pf::web {

// Supplies the behaviour of a delegate that overrides nothing. Each question is answered by
// calling its handler before the method returns, so the load is not left waiting, and the
// notifications do nothing.
void NavigationDelegate::decidePolicyForNavigationAction(WebView&, const NavigationAction&,
                                                         ActionHandler decisionHandler) {
    decisionHandler(NavigationActionPolicy::allow);
}

void NavigationDelegate::decidePolicyForNavigationResponse(WebView&, const NavigationResponse&,
                                                           ResponseHandler decisionHandler) {
    decisionHandler(NavigationResponsePolicy::allow);
}

// An override of one of these has no base behaviour to call.
void NavigationDelegate::didStartProvisionalNavigation(WebView&, const Navigation&) {}
void NavigationDelegate::didCommitNavigation(WebView&, const Navigation&) {}
void NavigationDelegate::didFinishNavigation(WebView&, const Navigation&) {}
void NavigationDelegate::didFailProvisionalNavigation(WebView&, const Navigation&, const Error&) {}
void NavigationDelegate::didFailNavigation(WebView&, const Navigation&, const Error&) {}

void NavigationDelegate::didReceiveAuthenticationChallenge(WebView&, const AuthenticationChallenge&,
                                                           ChallengeHandler completionHandler) {
    // No credential goes with this disposition. For server trust, the outcome then depends on
    // evaluating the certificate chain.
    completionHandler(AuthChallengeDisposition::performDefaultHandling, nullptr);
}

} // namespace pf::web
