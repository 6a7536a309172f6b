// A navigation delegate for tests that writes down every call as a line of text, and answers
// policy questions and challenges as the test sets (or keeps the handlers to answer later).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/web/NavigationDelegate.h"
#include "platform/web/WebView.h"

namespace pf::web::test {

// Each callback appends one line to a shared list before it answers or runs a hook, so the list
// keeps the order in which the web view made its calls. Navigation actions are answered at once
// with a configured policy or, in deferred mode, their handlers are queued for the test to call.
// Challenges go to a hook when one is set and otherwise to the base class. Tests change the public
// fields between steps and drain the list with takeEvents, so that they can compare one step at a
// time.
class RecordingDelegate : public NavigationDelegate {
public:
    void decidePolicyForNavigationAction(WebView& webView, const NavigationAction& action,
                                         ActionHandler decisionHandler) override {
        events.push_back("action " + action.request.url + (action.targetFrame ? "" : " (new window)"));
        // Runs before the decision is given, so a load made by the hook is requested while this
        // action is still open.
        if (onAction) onAction(webView, action);
        if (deferActions)
            actionHandlers.push_back(std::move(decisionHandler));
        else
            decisionHandler(actionPolicy);
    }
    void decidePolicyForNavigationResponse(WebView&, const NavigationResponse& response,
                                           ResponseHandler decisionHandler) override {
        events.push_back("response " + std::to_string(response.statusCode));
        decisionHandler(responsePolicy);
    }
    void didStartProvisionalNavigation(WebView&, const Navigation& navigation) override {
        events.push_back("start " + navigation.request.url);
    }
    void didCommitNavigation(WebView&, const Navigation& navigation) override {
        events.push_back("commit " + navigation.request.url);
    }
    void didFinishNavigation(WebView&, const Navigation& navigation) override {
        events.push_back("finish " + navigation.request.url);
    }
    void didFailProvisionalNavigation(WebView&, const Navigation& navigation, const Error& error) override {
        events.push_back("fail provisional " + navigation.request.url + " " + std::to_string(error.code));
        // Overwritten by the next failure but not cleared by takeEvents, so it can stem from an
        // earlier step.
        lastError = error;
    }
    void didFailNavigation(WebView&, const Navigation& navigation, const Error& error) override {
        events.push_back("fail " + navigation.request.url + " " + std::to_string(error.code));
        lastError = error;
    }
    void didReceiveAuthenticationChallenge(WebView& webView, const AuthenticationChallenge& challenge,
                                           ChallengeHandler completionHandler) override {
        events.push_back("challenge " + challenge.protectionSpace.host + " " +
                         std::to_string(challenge.previousFailureCount));
        // A hook takes over the whole duty to answer; the base class is not called as well, which
        // would give the handler two answerers.
        if (onChallenge)
            onChallenge(challenge, completionHandler);
        else
            NavigationDelegate::didReceiveAuthenticationChallenge(webView, challenge,
                                                                  std::move(completionHandler));
    }

    // The exchange leaves an empty list behind, so the next comparison sees only later calls.
    std::vector<std::string> takeEvents() { return std::exchange(events, {}); }

    std::vector<std::string> events;
    std::optional<Error> lastError;
    NavigationActionPolicy actionPolicy = NavigationActionPolicy::allow;
    NavigationResponsePolicy responsePolicy = NavigationResponsePolicy::allow;
    // While true, actionPolicy is not consulted.
    bool deferActions = false;
    // Answered handlers stay in the list, so index 0 remains the first deferred action.
    std::vector<ActionHandler> actionHandlers;
    std::function<void(WebView&, const NavigationAction&)> onAction;
    std::function<void(const AuthenticationChallenge&, const ChallengeHandler&)> onChallenge;
};

} // namespace pf::web::test
