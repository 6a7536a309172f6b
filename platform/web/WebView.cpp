// The web view's navigation state machine: decide -> provisional -> committed -> finished,
// with failures, time-outs and the back/forward list.
#include "platform/web/WebView.h"

#include <atomic>

#include "platform/foundation/WeakSelf.h"
#include "platform/ui/AutomationProperties.h"
#include "platform/web/UrlParts.h"
#include "platform/web/WebError.h"

namespace pf::web {
namespace {

// Carries a navigation from request to history entry. Loads, reloads and history moves all pass
// through startNavigation(), which posts the policy decision to the main loop; an allowed
// navigation becomes m_provisional with a time-out running. Then either failProvisional() drops it
// or commit() makes it m_committed and updates m_history. Delegate calls can run any application
// code, so the methods making them hold a strong reference to the view, while posted tasks and
// timers hold a weak one.
std::atomic<std::uint64_t> s_nextNavigationId{1};

bool isLoadable(const std::string& url) {
    auto parts = parseUrl(url);
    if (!parts) return false;
    if (parts->scheme == "http" || parts->scheme == "https") return !parts->host.empty();
    return parts->scheme == "about" || parts->scheme == "file" || parts->scheme == "data";
}

} // namespace

std::shared_ptr<WebView> WebView::create(ui::Rect frame, WebViewConfiguration configuration) {
    return std::shared_ptr<WebView>(new WebView(frame, std::move(configuration)));
}

WebView::WebView(ui::Rect frame, WebViewConfiguration configuration)
    : View(frame), m_configuration(std::move(configuration)) {
    if (!m_configuration.userContentController)
        m_configuration.userContentController = UserContentController::create();
    if (!m_configuration.websiteDataStore)
        m_configuration.websiteDataStore = WebsiteDataStore::defaultDataStore();
}

WebView::~WebView() {
    cancelTimeout();
    // Posted, not called: no application code runs inside a destructor.
    for (auto& pending : m_scripts) {
        // The completion moves into the posted task because m_scripts is gone by the time the task
        // runs.
        if (pending.completion)
            dispatchMain([completion = std::move(pending.completion)] {
                completion(Error{kWKErrorWebViewInvalidated,
                                 "the web view was released before the script finished"});
            });
    }
}

std::optional<std::string> WebView::url() const {
    // A negative index means that no page has committed yet.
    if (m_historyIndex < 0) return std::nullopt;
    return m_history[std::size_t(m_historyIndex)].url;
}

std::string WebView::automationState() const {
    if (isLoading()) return "loading";
    return displayAddress(url().value_or(""));
}

std::string WebView::displayAddress(const std::string& url) {
    std::string shown = url;
    for (const char* name : {"token=", "password="}) {
        const std::size_t length = std::char_traits<char>::length(name);
        // Searching resumes one character past the last match, so repeated parameters are masked
        // too: "?token=a&token=b" becomes "?token=***&token=***".
        for (std::size_t at = shown.find(name); at != std::string::npos; at = shown.find(name, at + 1)) {
            // The name must start a parameter: "?mytoken=a" stays as it is.
            if (at == 0 || (shown[at - 1] != '?' && shown[at - 1] != '&' && shown[at - 1] != '#')) continue;
            const std::size_t value = at + length;
            std::size_t end = shown.find_first_of("&#", value);
            if (end == std::string::npos) end = shown.size();
            shown.replace(value, end - value, "***");
        }
    }
    return shown;
}

ui::AutomationProperties WebView::automationProperties() const {
    auto p = View::automationProperties();
    p.add("address", url() ? displayAddress(*url()) : std::string("(none)"));
    if (m_provisional) p.add("loading", displayAddress(m_provisional->request.url));
    if (m_title) p.add("page title", "\"" + *m_title + "\"");
    p.add("can go back", canGoBack());
    p.add("can go forward", canGoForward());
    p.add("back forward gestures", std::string(m_swipeNavigation ? "on" : "off"));
    return p;
}

std::shared_ptr<Navigation> WebView::swipe(Swipe direction) {
    if (!m_swipeNavigation || isHiddenOrHasHiddenAncestor()) return nullptr;
    return direction == Swipe::back ? goBack() : goForward();
}

std::shared_ptr<Navigation> WebView::load(const URLRequest& request) {
    return startNavigation(request, NavigationType::other, -1);
}

std::shared_ptr<Navigation> WebView::reload() {
    if (m_historyIndex < 0) return nullptr;
    // Repeating the committed request keeps its header fields, cache policy and time-out; the
    // history entry alone would give back only the URL.
    URLRequest request = m_committed ? m_committed->request : URLRequest(*url());
    return startNavigation(request, NavigationType::reload, m_historyIndex);
}

std::shared_ptr<Navigation> WebView::goBack() {
    if (!canGoBack()) return nullptr;
    // m_historyIndex moves only at commit, so two calls at index 2 before a page arrives both aim
    // at entry 1.
    int index = m_historyIndex - 1;
    return startNavigation(URLRequest(m_history[std::size_t(index)].url), NavigationType::backForward, index);
}

std::shared_ptr<Navigation> WebView::goForward() {
    if (!canGoForward()) return nullptr;
    int index = m_historyIndex + 1;
    return startNavigation(URLRequest(m_history[std::size_t(index)].url), NavigationType::backForward, index);
}

void WebView::stopLoading() {
    if (m_provisional) failProvisional(m_provisional, Error{kURLErrorCancelled, "cancelled"});
    // Also ends the loading of a page that has already committed; no delegate call reports that.
    m_loading = false;
}

std::shared_ptr<Navigation> WebView::startNavigation(URLRequest request, NavigationType type,
                                                     int historyIndex) {
    auto navigation = std::make_shared<Navigation>();
    navigation->id = s_nextNavigationId++;
    navigation->request = std::move(request);
    navigation->navigationType = type;
    navigation->historyIndex = historyIndex;
    // Posted so that the caller holds the returned navigation before the delegate hears of it. If
    // the view is gone by then, nothing happens.
    dispatchMain([weak = weakSelf(this), navigation] {
        if (auto self = weak.lock()) self->decideAction(navigation, FrameInfo{});
    });
    return navigation;
}

void WebView::decideAction(const std::shared_ptr<Navigation>& navigation,
                           std::optional<FrameInfo> targetFrame) {
    auto self = shared_from_this();
    NavigationAction action{navigation->request, navigation->navigationType, FrameInfo{}, targetFrame};
    // Shared, because the handler is a std::function that may be copied; all copies must see the
    // same first answer.
    auto answered = std::make_shared<bool>(false);
    NavigationDelegate::ActionHandler handler = [weak = weakSelf(this), navigation, answered,
                                                 newWindow = !targetFrame](NavigationActionPolicy policy) {
        if (std::exchange(*answered, true)) return; // only the first answer counts
        auto self = weak.lock();
        // With no target frame the page asked for a window of its own; without a UI
        // delegate to make one, nothing opens (the delegate may load the request here).
        if (self && policy == NavigationActionPolicy::allow && !newWindow) self->beginProvisional(navigation);
    };
    // The delegate may keep the handler and answer later; until then nothing is provisional and no
    // time-out runs. Any answer but allow ends the navigation without a failure report.
    if (auto delegate = m_delegate.lock())
        delegate->decidePolicyForNavigationAction(*this, action, std::move(handler));
    else
        handler(NavigationActionPolicy::allow);
}

void WebView::beginProvisional(const std::shared_ptr<Navigation>& navigation) {
    auto self = shared_from_this();
    // This also cancels the old time-out, before m_timeout is overwritten below.
    if (m_provisional) // a newer navigation replaces one not yet arrived
        failProvisional(m_provisional, Error{kURLErrorCancelled, "cancelled"});
    m_provisional = navigation;
    Millis timeoutMs = Millis(navigation->request.timeoutInterval * 1000);
    // The interval is in seconds: 60 becomes 60000 ms, and a negative one fires as soon as the
    // loop gets to it.
    m_timeout = dispatchMainAfter(std::max<Millis>(0, timeoutMs), [weak = weakSelf(this), navigation] {
        auto self = weak.lock();
        if (self && self->m_provisional == navigation) {
            // The timer has already fired, so its id is cleared before failProvisional() would try
            // to cancel it.
            self->m_timeout = 0;
            self->failProvisional(navigation, Error{kURLErrorTimedOut, "The request timed out."});
        }
    });
    if (auto delegate = m_delegate.lock()) delegate->didStartProvisionalNavigation(*this, *navigation);
    // Checked after the start is reported, so the delegate sees a start before the failure. The
    // first test is needed because the delegate may have stopped the load in that callback.
    if (m_provisional == navigation && !isLoadable(navigation->request.url))
        failProvisional(navigation,
                        Error{kURLErrorUnsupportedURL, "unsupported URL: " + navigation->request.url});
}

// Takes the pointer by value: callers pass m_provisional itself, and resetting that would
// otherwise empty the navigation being reported.
void WebView::failProvisional(std::shared_ptr<Navigation> navigation, const Error& error) {
    if (m_provisional != navigation) return;
    auto self = shared_from_this();
    cancelTimeout();
    // Cleared before the delegate is told, so a stopLoading() from the callback finds nothing to
    // fail a second time.
    m_provisional.reset();
    if (auto delegate = m_delegate.lock()) delegate->didFailProvisionalNavigation(*this, *navigation, error);
}

void WebView::commit(const std::shared_ptr<Navigation>& navigation) {
    auto self = shared_from_this();
    cancelTimeout();
    m_provisional.reset();
    m_committed = navigation;
    m_loading = true;
    int index = navigation->historyIndex;
    // The range is checked again because the history may have been cut since the move was
    // requested; a stale index falls through to a new entry.
    if (navigation->navigationType == NavigationType::backForward && index >= 0 &&
        index < int(m_history.size())) {
        m_historyIndex = index;
    } else if (navigation->navigationType == NavigationType::reload && m_historyIndex >= 0) {
        // the same entry, loaded again
    } else {
        // With three entries and index 1, the list is cut to two, the new page becomes the third
        // and the index 2. On the first commit, index -1 cuts to zero.
        m_history.resize(std::size_t(m_historyIndex + 1)); // a new page drops the forward list
        m_history.push_back({navigation->request.url, std::nullopt});
        m_historyIndex = int(m_history.size()) - 1;
    }
    setTitle(std::string()); // a new document has no title until it sets one
    if (auto delegate = m_delegate.lock()) delegate->didCommitNavigation(*this, *navigation);
}

void WebView::setTitle(std::optional<std::string> title) {
    // Stored before the equality test: a new entry starts without a title, and would stay so if
    // the text matched the previous page's.
    if (m_historyIndex >= 0) m_history[std::size_t(m_historyIndex)].title = title;
    if (title == m_title) return;
    m_title = std::move(title);
    if (onTitleChange) {
        // The callback may release the last outside reference to the view.
        auto self = shared_from_this();
        onTitleChange(m_title);
    }
}

void WebView::evaluateJavaScript(const std::string& script, ScriptCompletion completion) {
    // Nothing runs here: the completion waits in m_scripts until the page answers or the view is
    // destroyed, while m_scriptLog keeps the text for good.
    m_scripts.push_back({m_nextScriptId++, script, std::move(completion)});
    m_scriptLog.push_back(script);
}

void WebView::cancelTimeout() {
    if (m_timeout) RunLoop::main().cancel(m_timeout);
    // Zero means no timer is running, which makes repeated calls harmless.
    m_timeout = 0;
}

} // namespace pf::web
