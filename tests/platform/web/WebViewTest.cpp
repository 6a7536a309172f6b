// The web view with the page played by a PageDriver: the navigation delegate's calls in order,
// policies, time-outs, history, title, script evaluation and website data.
#include <gtest/gtest.h>

#include "RecordingDelegate.h"
#include "platform/ui/Application.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Window.h"
#include "platform/web/PageDriver.h"
#include "platform/web/WebError.h"
#include "tests/platform/foundation/ProcessStateScope.h"

namespace pf::web {
namespace {

using Events = std::vector<std::string>;

// Each test works a web view from both ends: it loads, goes back or evaluates scripts on the view,
// and a PageDriver answers as the server and the page would. The delegate records what the view
// reports in between, and the tests compare those lines step by step. A load starts only when the
// main run loop turns, so runUntilIdle comes before the driver's respond, and respond before
// finish. The loop's clock is moved by hand, which lets time-outs and data ages be tested without
// waiting.
class WebViewTest : public ::testing::Test {
protected:
    void SetUp() override { m_webView->setNavigationDelegate(m_delegate); }

    // Leaves the view on a finished page, with one more history entry and an empty event list, so
    // that a test's comparisons begin with its own steps.
    void loadAndFinish(const std::string& url, const std::string& title) {
        m_webView->load(URLRequest(url));
        RunLoop::main().runUntilIdle();
        ASSERT_TRUE(m_page.respond().ok());
        ASSERT_TRUE(m_page.finish(title).ok());
        m_delegate->takeEvents();
    }

    pftest::ProcessStateScope m_processState; // first: no windows left shown, the manual clock
    std::shared_ptr<WebView> m_webView = WebView::create();
    std::shared_ptr<test::RecordingDelegate> m_delegate = std::make_shared<test::RecordingDelegate>();
    PageDriver m_page{m_webView};
};

TEST_F(WebViewTest, LoadGoesThroughPolicyStartCommitAndFinish) {
    std::vector<std::optional<std::string>> titles;
    m_webView->onTitleChange = [&](const std::optional<std::string>& t) { titles.push_back(t); };
    URLRequest request("https://meet.example.test/webapp/#/conferences?token=t", {}, 30);
    request.setValueForHTTPHeaderField("zh", "Accept-Language");
    // The navigation object exists before any work is done. The driver later reports the same
    // object as pending, so a caller can use it to recognise its load.
    auto navigation = m_webView->load(request);
    ASSERT_NE(navigation, nullptr);
    EXPECT_TRUE(m_delegate->events.empty()) << "the load starts on the next turn of the loop";

    RunLoop::main().runUntilIdle();
    const std::string url = request.url;
    EXPECT_EQ(m_delegate->takeEvents(), (Events{"action " + url, "start " + url}));
    ASSERT_EQ(m_page.pendingNavigation(), navigation);
    // Header names are matched without regard to case: the value was set under "Accept-Language".
    EXPECT_EQ(m_page.pendingNavigation()->request.valueForHTTPHeaderField("accept-language"), "zh");
    EXPECT_TRUE(m_webView->isLoading());
    // The view is loading but has no address yet; the address is taken over at the commit, not at
    // the start.
    EXPECT_FALSE(m_webView->url().has_value());

    ASSERT_TRUE(m_page.respond(200).ok());
    EXPECT_EQ(m_delegate->takeEvents(), (Events{"response 200", "commit " + url}));
    EXPECT_EQ(m_webView->url(), url);
    ASSERT_TRUE(m_page.finish("Veltrano").ok());
    EXPECT_EQ(m_delegate->takeEvents(), (Events{"finish " + url}));
    EXPECT_FALSE(m_webView->isLoading());
    EXPECT_EQ(m_webView->title(), "Veltrano");
    m_page.setTitle("Grouping");
    // The empty string is reported while the new page has no title yet. The other two come from
    // finish and from the page's own later change.
    EXPECT_EQ(titles, (std::vector<std::optional<std::string>>{"", "Veltrano", "Grouping"}));
    // The request allows 30 seconds, so 60,000 ms would be well past the limit if the timer were
    // still running.
    RunLoop::main().advance(60'000);
    EXPECT_TRUE(m_delegate->events.empty()) << "an arrived page does not time out";
}

TEST_F(WebViewTest, NavigationThatNeverArrivesTimesOutOnTheRunLoopClock) {
    m_webView->load(URLRequest("https://meet.example.test/", {}, 30));
    RunLoop::main().runUntilIdle();
    m_delegate->takeEvents();
    // One millisecond short of the 30-second limit nothing may happen; the next single millisecond
    // reaches exactly 30,000 and ends the load.
    RunLoop::main().advance(29'999);
    EXPECT_TRUE(m_delegate->events.empty());
    RunLoop::main().advance(1);
    // The failure is a provisional one because no response had arrived, so nothing was committed.
    EXPECT_EQ(m_delegate->takeEvents(), (Events{"fail provisional https://meet.example.test/ -1001"}));
    EXPECT_FALSE(m_webView->isLoading());
    EXPECT_FALSE(m_page.respond().ok()) << "nothing is waiting any more";
}

TEST_F(WebViewTest, PoliciesCanCancelAndAnswerLater) {
    m_delegate->actionPolicy = NavigationActionPolicy::cancel;
    m_webView->load(URLRequest("https://a.test/"));
    RunLoop::main().runUntilIdle();
    // An action refused by policy ends silently: no start is reported, and no failure either.
    EXPECT_EQ(m_delegate->takeEvents(), (Events{"action https://a.test/"}));
    EXPECT_FALSE(m_webView->isLoading());

    // Deferring overrides the cancel policy still set from the step above, so this load waits for
    // the test's answer.
    m_delegate->deferActions = true;
    m_webView->load(URLRequest("https://b.test/"));
    RunLoop::main().runUntilIdle();
    ASSERT_EQ(m_delegate->actionHandlers.size(), 1u);
    // An undecided navigation does not count as loading.
    EXPECT_FALSE(m_webView->isLoading());
    m_delegate->actionHandlers[0](NavigationActionPolicy::allow);
    m_delegate->actionHandlers[0](NavigationActionPolicy::allow); // a second answer is ignored
    // The start is reported from within the answer itself, with no turn of the loop in between,
    // and once despite two answers.
    EXPECT_EQ(m_delegate->takeEvents(), (Events{"action https://b.test/", "start https://b.test/"}));

    m_delegate->responsePolicy = NavigationResponsePolicy::cancel;
    ASSERT_TRUE(m_page.respond(200, "application/zip").ok());
    // Refusing the response does produce a failure, unlike the refused action above, because this
    // navigation had already been reported as started.
    EXPECT_EQ(m_delegate->takeEvents(), (Events{"response 200", "fail provisional https://b.test/ 102"}));
}

TEST_F(WebViewTest, UnloadableAddressesFailAfterStarting) {
    // One address that is no URL, one with a scheme the view does not load, one without a host,
    // and one with a port above 65535.
    for (std::string url : {"not a url", "ftp://files.test/x", "https://", "https://host:99999/"}) {
        SCOPED_TRACE(url);
        m_webView->load(URLRequest(url));
        RunLoop::main().runUntilIdle();
        // The policy question and the start come first even for these addresses, so a delegate
        // sees the usual order and learns of the problem through a provisional failure.
        EXPECT_EQ(m_delegate->takeEvents(),
                  (Events{"action " + url, "start " + url, "fail provisional " + url + " -1002"}));
    }
}

TEST_F(WebViewTest, NewerLoadAndStopCancelTheOneNotYetArrived) {
    m_webView->load(URLRequest("https://a.test/"));
    RunLoop::main().runUntilIdle();
    m_webView->load(URLRequest("https://b.test/"));
    RunLoop::main().runUntilIdle();
    // The first load survives until the delegate has allowed the second, and is then cancelled
    // before the second starts. The delegate therefore has one started load at a time.
    EXPECT_EQ(m_delegate->takeEvents(),
              (Events{"action https://a.test/", "start https://a.test/", "action https://b.test/",
                      "fail provisional https://a.test/ -999", "start https://b.test/"}));
    m_webView->stopLoading();
    // Stopping reports the cancellation at once, without a turn of the loop.
    EXPECT_EQ(m_delegate->takeEvents(), (Events{"fail provisional https://b.test/ -999"}));
}

// A link asking for a new window opens nothing by itself; the delegate loads it in place, as
// the application's pages do.
TEST_F(WebViewTest, NewWindowLinkOpensNothingUnlessTheDelegateLoadsIt) {
    loadAndFinish("https://meet.example.test/", "Home");
    m_page.clickLink("https://meet.example.test/popup", LinkTarget::newWindow);
    // The click asks the delegate immediately. It answers with allow, yet no start follows, now or
    // after the loop has run.
    EXPECT_EQ(m_delegate->takeEvents(), (Events{"action https://meet.example.test/popup (new window)"}));
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(m_delegate->events.empty());

    m_delegate->onAction = [](WebView& webView, const NavigationAction& action) {
        // The load made here has a target frame, so its own action comes back without the new
        // window mark and this hook does not load it again.
        if (!action.targetFrame) webView.load(action.request);
    };
    m_page.clickLink("https://meet.example.test/popup", LinkTarget::newWindow);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(m_delegate->takeEvents(),
              (Events{"action https://meet.example.test/popup (new window)",
                      "action https://meet.example.test/popup", "start https://meet.example.test/popup"}));
}

TEST_F(WebViewTest, BackForwardAndReloadWalkTheHistory) {
    // With an empty history both calls return null instead of a navigation.
    EXPECT_EQ(m_webView->goBack(), nullptr);
    EXPECT_EQ(m_webView->reload(), nullptr);
    loadAndFinish("https://a.test/", "A");
    loadAndFinish("https://b.test/", "B");
    EXPECT_TRUE(m_webView->canGoBack());
    EXPECT_FALSE(m_webView->canGoForward());

    // Going back is a navigation like any other: it needs a turn of the loop and a response before
    // the address changes.
    auto back = m_webView->goBack();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->navigationType, NavigationType::backForward);
    RunLoop::main().runUntilIdle();
    ASSERT_TRUE(m_page.respond().ok());
    EXPECT_EQ(m_webView->url(), "https://a.test/");
    // The place in the history moves with the response; the page does not have to finish first.
    EXPECT_TRUE(m_webView->canGoForward());

    auto reload = m_webView->reload();
    EXPECT_EQ(reload->navigationType, NavigationType::reload);
    RunLoop::main().runUntilIdle();
    ASSERT_TRUE(m_page.respond().ok());
    EXPECT_EQ(m_webView->url(), "https://a.test/");
    EXPECT_TRUE(m_webView->canGoForward()) << "a reload keeps the forward list";

    loadAndFinish("https://c.test/", "C"); // a new page drops it
    EXPECT_FALSE(m_webView->canGoForward());
    // The history was a, b with the view back on a. Loading c replaced b and gave a, c, so one
    // step back from c leads to a.
    m_webView->goBack();
    RunLoop::main().runUntilIdle();
    ASSERT_TRUE(m_page.respond().ok());
    EXPECT_EQ(m_webView->url(), "https://a.test/");
}

TEST_F(WebViewTest, FailureAfterCommitIsReportedAsSuch) {
    m_webView->load(URLRequest("https://a.test/"));
    RunLoop::main().runUntilIdle();
    ASSERT_TRUE(m_page.respond().ok());
    m_delegate->takeEvents();
    ASSERT_TRUE(m_page.fail(Error{-1005, "The network connection was lost."}).ok());
    // The page had been committed, so the line reads "fail" and not "fail provisional".
    EXPECT_EQ(m_delegate->takeEvents(), (Events{"fail https://a.test/ -1005"}));
    // The failure ended the navigation, so the page can no longer finish.
    EXPECT_FALSE(m_page.finish().ok());
}

TEST_F(WebViewTest, PageAnswersScriptEvaluations) {
    std::vector<std::string> answers;
    // Turns each result into text so that one comparison covers values, errors and their order. A
    // value that is not a string becomes "<not text>".
    auto record = [&](const Result<Value>& result) {
        answers.push_back(result.ok() ? result->stringOr("<not text>")
                                      : "error " + std::to_string(result.error().code));
    };
    m_webView->evaluateJavaScript("window.onRefresh", record);
    m_webView->evaluateJavaScript("window.updateToken('abc')", record);
    // A script without a handler still waits for the page's answer and counts as pending.
    m_webView->evaluateJavaScript("document.title", nullptr);
    // A copy of the list, so the ids stay at hand while the answers below take scripts off the
    // driver's own list.
    auto pending = m_page.pendingScripts();
    ASSERT_EQ(pending.size(), 3u);
    EXPECT_EQ(pending[1].script, "window.updateToken('abc')");

    // The second script is answered before the first, which shows that results arrive in the order
    // of the answers and not of the calls: "error 4" comes ahead of "refreshed".
    ASSERT_TRUE(m_page.failScript(pending[1].id, "updateToken is not a function").ok());
    ASSERT_TRUE(m_page.answerScript(pending[0].id, "refreshed").ok());
    ASSERT_TRUE(m_page.answerScript(pending[2].id, "ignored").ok());
    // An id can be answered once; after that the script is no longer pending.
    EXPECT_FALSE(m_page.answerScript(pending[0].id, "twice").ok());
    EXPECT_EQ(answers, (std::vector<std::string>{"error 4", "refreshed"}));
    EXPECT_TRUE(m_page.pendingScripts().empty());
    // Answered scripts leave the pending list but stay in the record of what was evaluated.
    EXPECT_EQ(m_page.evaluatedScripts().size(), 3u);
}

TEST_F(WebViewTest, ReleasedWebViewEndsItsPendingScriptsWithAnError) {
    std::optional<int> code;
    auto webView = WebView::create();
    webView->evaluateJavaScript("window.onRefresh",
                                [&](const Result<Value>& r) { code = r.ok() ? 0 : r.error().code; });
    // Releasing the view does not call the handler from within the release. The call comes on the
    // next turn of the loop, so whatever the handler captured must live until then.
    webView.reset();
    EXPECT_FALSE(code.has_value());
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(code, kWKErrorWebViewInvalidated);
}

TEST_F(WebViewTest, WebsiteDataIsRemovedByTypeAndAge) {
    // A store of its own keeps other tests' data out of the record counts below.
    auto store = WebsiteDataStore::nonPersistentDataStore();
    auto webView = WebView::create({}, {Preferences{}, nullptr, store});
    PageDriver page(webView);
    webView->load(URLRequest("https://old.test/"));
    RunLoop::main().runUntilIdle();
    ASSERT_TRUE(page.respond().ok());
    page.storeWebsiteData(WKWebsiteDataTypeCookies);
    // Moves the clock 10 seconds on, so the cookie of old.test is clearly older than the time
    // taken next. The clock is not advanced again, so the data of new.test carries the cut's own
    // time.
    RunLoop::main().advance(10'000);
    Millis later = RunLoop::main().wallNowMs();
    webView->load(URLRequest("https://new.test/"));
    RunLoop::main().runUntilIdle();
    ASSERT_TRUE(page.respond().ok());
    page.storeWebsiteData(WKWebsiteDataTypeCookies);
    page.storeWebsiteData(WKWebsiteDataTypeLocalStorage);
    // Records are grouped by site: new.test stored two types of data but has one record.
    ASSERT_EQ(store->records().size(), 2u);

    bool done = false;
    // Removes cookies stored at or after the given time, not those before it. The cookie of
    // new.test, stored exactly at the cut, goes.
    store->removeData({WKWebsiteDataTypeCookies}, later, [&] { done = true; });
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(done);
    auto records = store->records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].displayName, "old.test"); // older than the cut: kept
    // Only the cookies were taken out, so the site's record remains with its local storage.
    EXPECT_EQ(records[1].dataTypes, (std::set<std::string>{WKWebsiteDataTypeLocalStorage}));

    // A cut of 0 reaches back to the beginning and covers data of any age. The data is gone on
    // return, without a turn of the loop, and the completion may be null.
    store->removeData(WebsiteDataStore::allWebsiteDataTypes(), 0, nullptr);
    EXPECT_TRUE(store->records().empty());
}

// The web view is a view: it sits in a window, and a person (the automation layer) sees the
// page's title and address.
TEST_F(WebViewTest, ShowsInAWindowWithThePageTitleAndAddress) {
    auto window = ui::Window::create({0, 0, 800, 600});
    auto container = ui::View::create({0, 0, 800, 600});
    window->setContentView(container);
    auto webView = WebView::create({0, 0, 800, 600});
    webView->setIdentifier("meetingsPage");
    container->addSubview(webView);
    window->makeKeyAndOrderFront();
    // The view was added to a container before the window was shown, and finds its window through
    // that parent.
    EXPECT_EQ(webView->window(), window);

    PageDriver page(webView);
    webView->load(URLRequest("https://meet.example.test/webapp/"));
    RunLoop::main().runUntilIdle();
    EXPECT_NE(ui::automation::describe(*window).find("WebView #meetingsPage"), std::string::npos);
    // Until the response arrives the view's state for automation is "loading".
    EXPECT_EQ(webView->automationState(), "loading");
    ASSERT_TRUE(page.respond().ok());
    ASSERT_TRUE(page.finish("My meetings").ok());
    EXPECT_NE(ui::automation::describe(*window).find(
                  R"(WebView #meetingsPage "My meetings" https://meet.example.test/webapp/)"),
              std::string::npos)
        << ui::automation::describe(*window);
    EXPECT_EQ(ui::automation::find("meetingsPage", window.get()), webView);

    // Inspection gives the address, the one being loaded, the history and the swipe switch.
    webView->load(URLRequest("https://meet.example.test/webapp/#/sc?token=s3cret&confId=9&lang=en"));
    RunLoop::main().runUntilIdle();
    // The second load is left unanswered on purpose, so the text shows both the committed address
    // and the one on its way. Going back is not possible because only one page has been committed
    // so far.
    auto text = ui::automation::inspect("meetingsPage", window.get());
    ASSERT_TRUE(text.ok()) << text.error().message;
    for (const char* line : {"  address: https://meet.example.test/webapp/\n",
                             "  loading: https://meet.example.test/webapp/#/sc?token=***&confId=9&lang=en\n",
                             "  page title: \"My meetings\"\n", "  can go back: no\n",
                             "  back forward gestures: off\n"})
        EXPECT_NE(text->find(line), std::string::npos) << line << *text;
    EXPECT_EQ(text->find("s3cret"), std::string::npos) << *text; // a credential is never shown
}

// A person's two-finger swipe walks the history only where the page's host allows it; the
// platform's default is off.
TEST_F(WebViewTest, SwipesGoBackAndForwardOnlyWhenSwitchedOn) {
    loadAndFinish("https://a.test/", "A");
    loadAndFinish("https://b.test/", "B");
    EXPECT_FALSE(m_webView->allowsBackForwardNavigationGestures());
    // There is a page to go back to, so the null result comes from the switch alone, and the
    // delegate is not asked.
    EXPECT_EQ(m_webView->swipe(WebView::Swipe::back), nullptr);
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(m_delegate->takeEvents().empty());

    m_webView->setAllowsBackForwardNavigationGestures(true);
    ASSERT_NE(m_webView->swipe(WebView::Swipe::back), nullptr);
    RunLoop::main().runUntilIdle();
    // A swipe takes the same way as goBack, including the policy question to the delegate.
    EXPECT_EQ(m_delegate->takeEvents(), (Events{"action https://a.test/", "start https://a.test/"}));
    ASSERT_TRUE(m_page.respond().ok());
    ASSERT_TRUE(m_page.finish("A").ok());
    EXPECT_EQ(m_webView->url(), "https://a.test/");
    EXPECT_NE(m_webView->swipe(WebView::Swipe::forward), nullptr);

    m_webView->setAllowsBackForwardNavigationGestures(false);
    // The forward swipe above was never carried out by a turn of the loop, so b.test still lies
    // ahead; switching off takes effect at once.
    EXPECT_EQ(m_webView->swipe(WebView::Swipe::forward), nullptr);
}

// What a person is shown of an address: credential parameters' values hidden, the rest kept.
TEST(WebViewAddress, HidesCredentialParameterValues) {
    struct Case {
        const char* url;
        const char* shown;
    };
    // Parameters are looked for in the query and behind the '#', and a value ends at the next '&'
    // or '#': password=pw#top becomes password=***#top. The name must match as a whole, so mytoken
    // is left alone. An empty value gets the stars too, so the result does not reveal that it was
    // empty.
    const Case cases[] = {
        {"https://p.test/webapp/#/sc?token=abc&confId=9", "https://p.test/webapp/#/sc?token=***&confId=9"},
        {"https://p.test/a?x=1&password=pw#top", "https://p.test/a?x=1&password=***#top"},
        {"https://p.test/a?token=", "https://p.test/a?token=***"},
        {"https://p.test/a?mytoken=abc", "https://p.test/a?mytoken=abc"}, // another parameter
        {"https://p.test/token=abc", "https://p.test/token=abc"},         // a path, not a parameter
        {"about:blank", "about:blank"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(WebView::displayAddress(c.url), c.shown);
    }
}

} // namespace
} // namespace pf::web
