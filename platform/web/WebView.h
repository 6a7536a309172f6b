// A web view without a web engine: a pf::ui::View that keeps the state a page's host sees (the request being
// loaded, the committed URL, the title, the history, pending script evaluations) and calls its
// navigation delegate and script-message handlers exactly where a browser engine would. Nothing
// is fetched or rendered: the page's side (arrival, title, challenges, script messages, script
// results) is played by a PageDriver, from tests or the console.
//
// A load posts its policy question to the main run loop and returns at once; whatever the page
// side does is reported to the delegate at that moment. A navigation that has not started to
// arrive fails with kURLErrorTimedOut after its request's time-out on the run-loop clock.
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"
#include "platform/ui/View.h"
#include "platform/web/NavigationDelegate.h"
#include "platform/web/WebViewConfiguration.h"

namespace pf::web {

class WebView : public ui::View {
public:
    using ScriptCompletion = std::function<void(const Result<Value>& result)>;

    static std::shared_ptr<WebView> create(ui::Rect frame = {}, WebViewConfiguration configuration = {});
    ~WebView() override; // pending script evaluations complete with kWKErrorWebViewInvalidated

    const WebViewConfiguration& configuration() const { return m_configuration; }
    void setNavigationDelegate(std::weak_ptr<NavigationDelegate> delegate) {
        m_delegate = std::move(delegate);
    }
    std::shared_ptr<NavigationDelegate> navigationDelegate() const { return m_delegate.lock(); }

    // Each returns the navigation it starts (null when there is nothing to go to).
    std::shared_ptr<Navigation> load(const URLRequest& request);
    std::shared_ptr<Navigation> reload();
    std::shared_ptr<Navigation> goBack();
    std::shared_ptr<Navigation> goForward();
    void stopLoading(); // a navigation not yet arrived fails with kURLErrorCancelled

    // A person's horizontal two-finger swipe across the page goes back (to the right) or forward
    // (to the left) in the history when this is on; off, as the platform's default, a swipe does
    // nothing.
    bool allowsBackForwardNavigationGestures() const { return m_swipeNavigation; }
    void setAllowsBackForwardNavigationGestures(bool allows) { m_swipeNavigation = allows; }
    enum class Swipe { back, forward };
    // A person's swipe; the navigation it starts, null when switched off or there is no page
    // that way.
    std::shared_ptr<Navigation> swipe(Swipe direction);

    bool canGoBack() const { return m_historyIndex > 0; }
    bool canGoForward() const { return m_historyIndex + 1 < int(m_history.size()); }
    bool isLoading() const { return m_provisional || m_loading; }
    std::optional<std::string> url() const; // the committed page's
    std::optional<std::string> title() const { return m_title; }
    // Called with the new title whenever it changes (one observer: the page's owner).
    std::function<void(const std::optional<std::string>& title)> onTitleChange;

    // Runs `script` in the page; `completion` (may be empty) gets the page's answer.
    void evaluateJavaScript(const std::string& script, ScriptCompletion completion);

    // What the automation layer shows: the page's title, and its address (or "loading"), with
    // the values of credential parameters ("token", "password") hidden as "***". Inspection adds
    // the address being loaded, the history and the swipe switch.
    std::string className() const override { return "WebView"; }
    std::string automationTitle() const override { return m_title.value_or(""); }
    std::string automationState() const override;
    ui::AutomationProperties automationProperties() const override;
    // `url` as shown to a person: every "token=" or "password=" parameter's value is "***".
    static std::string displayAddress(const std::string& url);

protected:
    // For subclasses' create(): empty members of `configuration` are filled in.
    WebView(ui::Rect frame, WebViewConfiguration configuration);

private:
    friend class PageDriver;

    struct HistoryItem {
        std::string url;
        std::optional<std::string> title;
    };
    struct PendingScript {
        std::uint64_t id;
        std::string script;
        ScriptCompletion completion;
    };

    std::shared_ptr<Navigation> startNavigation(URLRequest request, NavigationType type, int historyIndex);
    void decideAction(const std::shared_ptr<Navigation>& navigation, std::optional<FrameInfo> targetFrame);
    void beginProvisional(const std::shared_ptr<Navigation>& navigation);
    // By value: callers pass m_provisional, which this resets.
    void failProvisional(std::shared_ptr<Navigation> navigation, const Error& error);
    void commit(const std::shared_ptr<Navigation>& navigation);
    void setTitle(std::optional<std::string> title);
    void cancelTimeout();

    WebViewConfiguration m_configuration;
    std::weak_ptr<NavigationDelegate> m_delegate;
    std::shared_ptr<Navigation> m_provisional; // started, not yet arrived
    std::shared_ptr<Navigation> m_committed;   // the page shown
    bool m_loading = false;                    // committed, not yet finished or failed
    TimerId m_timeout = 0;
    std::vector<HistoryItem> m_history;
    int m_historyIndex = -1;
    std::optional<std::string> m_title;
    std::vector<PendingScript> m_scripts; // asked for, not yet answered by the page
    std::vector<std::string> m_scriptLog; // every script asked for
    std::uint64_t m_nextScriptId = 1;
    bool m_swipeNavigation = false;
};

} // namespace pf::web
