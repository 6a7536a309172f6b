// The home window's two service pages as the page's server and scripts see them: the address
// each builds (service prefix, page path, token, language), the overlay per navigation event,
// links for new windows kept in place, the refresh on the engine's common information and
// registration, the script bridge of each page (the join dialog, mail links, the token script,
// the cache, a point-to-point call), trust in the page's server, and a log that never holds the
// token.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "HomeFixture.h"
#include "app/core/WebLogTool.h"
#include "app/core/WebPageText.h"
#include "app/core/toolsFile.h"
#include "app/home/ContactWebVC.h"
#include "app/home/MymeetingWebVC.h"
#include "app/widgets/GifView.h"
#include "platform/kpsdk/KPCallObjects.h"
#include "platform/ui/Automation.h"
#include "platform/web/PageDriver.h"
#include "platform/web/WebsiteDataStore.h"
#include "platform/web/Workspace.h"
#include "tests/app/core/CoreFixture.h"
#include "tests/app/core/JavaScriptLiteral.h"
#include "tests/app/widgets/WebPageFixture.h"
#include "tests/platform/web/TestPki.h"

namespace hometest {
namespace {

using Lines = std::vector<std::string>;
using widgetstest::FakeJoinDialog;
// The certificates in the server test are made for this host, and the address table spells it out
// in full, so a change here has to be made in those places too.
constexpr const char* kPrefix = "https://meet.example.test";

// Shows the home window with its two pages and plays the web server and the page scripts through a
// `PageDriver`. A test acts on a page, drains the queued work, then reads back the waiting load,
// the overlay, the scripts the page was asked to run or the log. The log and script readers
// remember how far they have read, so reading is itself a step: calling one and dropping its
// result sets a new starting point.
class HomeWebPages : public HomeTest {
protected:
    // The order matters: settings, join dialog and profile window must be in place before
    // `showHome()`, because the pages start loading as the window appears. Should the view be
    // null, the fatal assertion keeps the test body from running, so tests use `m_view` without a
    // check.
    void SetUp() override {
        HomeTest::SetUp();
        WebLogTool::startWebLog();
        // Stored ahead of the window, so the first addresses already carry this prefix and the
        // token "T".
        useSettings(kPrefix, "T");
        m_dialog = FakeJoinDialog::registered();
        fakeWindow(windowCenter::Window::userInfoWindow);
        m_view = showHome();
        ASSERT_NE(m_view, nullptr);
        // The default data store is shared by the whole process; emptying it keeps records left by
        // an earlier test from being counted in this one.
        pf::web::WebsiteDataStore::defaultDataStore()->removeData(pf::web::WebsiteDataStore::allWebsiteDataTypes(),
                                                                  0, nullptr);
    }
    // The workspace's list of opened addresses is shared, so it is emptied for the next test. The
    // dialog and the view are let go before the base fixture takes its surroundings down.
    void TearDown() override {
        pf::Workspace::shared().clearOpenings();
        m_dialog.reset();
        m_view.reset();
        HomeTest::TearDown();
    }

    // Changes the stored values and nothing else: a page goes on showing its old address until
    // `getWebUrl()` builds a new one.
    static void useSettings(const std::string& prefix, const std::string& token) {
        Parameter::saveParameterWithString(prefix, Parameter::customizedH5UrlPrefix);
        Parameter::saveParameterWithString(token, Parameter::token);
    }
    // Any type other than `contacts` gives the meetings page.
    std::shared_ptr<HomeWebVC> page(WebTypes type) const {
        if (type == WebTypes::contacts) return m_view->contactPage();
        return m_view->meetingPage();
    }
    // Made anew from the page's present web view. The pages replace their web views, so a driver
    // kept across a rebuild would still steer the old one; keep one in a variable only where no
    // rebuild can happen.
    static pf::web::PageDriver driver(const std::shared_ptr<HomeWebVC>& page) {
        return pf::web::PageDriver(page->webKit());
    }
    // The load waiting for the server: "address timeout", or "" when none waits.
    static std::string pendingLoad(const std::shared_ptr<HomeWebVC>& page) {
        // Queued work runs first, so a load it starts is seen as well.
        drain();
        auto pending = driver(page).pendingNavigation();
        if (!pending) return "";
        // The cast drops fractions: 30.0 gives "30s", and so would 30.9.
        return pending->request.url + " " + std::to_string(static_cast<int>(pending->request.timeoutInterval)) + "s";
    }
    // The page's server answers its pending load and the page finishes.
    static void arrive(const std::shared_ptr<HomeWebVC>& page) {
        // Does nothing for a page that has already finished, so tests may call it without knowing
        // the page's state. A failed assertion in here leaves only this helper; the calling test
        // runs on.
        drain();
        auto page_ = driver(page);
        if (page_.pendingNavigation()) {
            ASSERT_TRUE(page_.respond().ok());
        }
        // Kept apart from the check above, so a page that was answered earlier but is still
        // loading gets finished too.
        if (page->webKit()->isLoading()) {
            ASSERT_TRUE(page_.finish().ok());
        }
    }
    // The page's answer to the refresh script it was asked to run.
    static void answerRefresh(const std::shared_ptr<HomeWebVC>& page, pf::Value answer) {
        // Answers the first waiting refresh script and stops. With none waiting, the test is
        // marked as failed but continues.
        for (const auto& script : driver(page).pendingScripts())
            if (script.script == HomeWebVC::kRefreshScript) {
                ASSERT_TRUE(driver(page).answerScript(script.id, std::move(answer)).ok());
                return;
            }
        ADD_FAILURE() << "no refresh asked for";
    }
    // The overlay as a person sees it: "hidden", "loading", "failed" or "mixed".
    static std::string overlay(const std::shared_ptr<HomeWebVC>& page) {
        // Asked first, because the state of the parts says nothing while the view around them is
        // hidden.
        if (page->loadFailView()->isHidden()) return "hidden";
        // Both looks are spelled out over all three parts. A half-made switch, such as the
        // animation and the reload button showing together, matches neither and comes out as
        // "mixed".
        const bool loading = !page->gift()->isHidden() && page->img()->isHidden() && page->reloadBtn()->isHidden();
        const bool failed = page->gift()->isHidden() && !page->img()->isHidden() && !page->reloadBtn()->isHidden();
        return loading ? "loading" : failed ? "failed" : "mixed";
    }
    // Log lines written since the last call.
    Lines newLogLines() {
        // `m_seen` is the number of lines already handed out: with 5 seen and 7 in the log, the
        // last 2 are returned. This relies on the log only growing during a test. The first call
        // returns everything since the fixture began, which is why tests discard one result before
        // the part they check.
        Lines all = m_log.messages();
        Lines fresh(all.begin() + static_cast<std::ptrdiff_t>(m_seen), all.end());
        m_seen = all.size();
        return fresh;
    }
    // Scripts the page was asked to run since the last call.
    std::vector<std::string> newScripts(const std::shared_ptr<HomeWebVC>& page) {
        auto scripts = driver(page).evaluatedScripts();
        // Counted per web view, not per page: a rebuilt view has no entry yet, so its count starts
        // at 0 and all of its scripts are new.
        std::size_t& seen = m_scriptsSeen[page->webKit().get()];
        std::vector<std::string> fresh(scripts.begin() + static_cast<std::ptrdiff_t>(seen), scripts.end());
        seen = scripts.size();
        return fresh;
    }

    std::shared_ptr<HomeVC> m_view;
    std::shared_ptr<FakeJoinDialog> m_dialog;
    std::size_t m_seen = 0;
    // Keyed by the web view's pointer, which serves as an identity and is not followed.
    std::map<const void*, std::size_t> m_scriptsSeen;
};

// Checks the built address and the load separately, since an address that cannot be loaded is
// still kept in `webUrl()`. The language rows show "en" passing through, while "zh-Hans" and no
// stored language both give "cn".
TEST_F(HomeWebPages, EachPageBuildsItsAddressFromThePrefixTheTokenAndTheLanguage) {
    struct Case {
        WebTypes page;
        const char* prefix;
        const char* token;
        const char* language; // null: none stored
        const char* address;
        bool loads;
    };
    const Case cases[] = {
        {WebTypes::myMeetings, kPrefix, "T", "en",
         "https://meet.example.test/webapp/#/conferences?token=T&compatible=true&lang=en", true},
        {WebTypes::contacts, kPrefix, "T", "en",
         "https://meet.example.test/webapp/#/contacts?token=T&compatible=true&lang=en", true},
        {WebTypes::myMeetings, kPrefix, "T", "zh-Hans",
         "https://meet.example.test/webapp/#/conferences?token=T&compatible=true&lang=cn", true},
        {WebTypes::contacts, kPrefix, "T", nullptr,
         "https://meet.example.test/webapp/#/contacts?token=T&compatible=true&lang=cn", true},
        {WebTypes::myMeetings, kPrefix, "", "en",
         "https://meet.example.test/webapp/#/conferences?token=&compatible=true&lang=en", true},
        // Without a prefix the address is no URL: nothing loads and the page says it failed.
        {WebTypes::myMeetings, "", "T", "en", "/webapp/#/conferences?token=T&compatible=true&lang=en", false},
        {WebTypes::contacts, "https://bad host", "T", "en",
         "https://bad host/webapp/#/contacts?token=T&compatible=true&lang=en", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        useSettings(c.prefix, c.token);
        // Without this the language of the row before would remain, and the row with none stored
        // would not test the missing case.
        LanguageTool::resetForTesting();
        if (c.language) LanguageTool::setUserlanguage(c.language);
        auto shown = page(c.page);
        shown->getWebUrl();
        EXPECT_EQ(shown->webUrl(), c.address);
        // The loads of the earlier rows are never answered, so for the rows that must not load, an
        // empty result also means that the page's previous load no longer waits.
        EXPECT_EQ(pendingLoad(shown), c.loads ? c.address + std::string(" 30s") : "");
        if (!c.loads) {
            EXPECT_EQ(overlay(shown), "failed");
        }
    }
}

// Takes one page through a load that succeeds, one refused before any answer, a reload by button
// and one that times out. `getWebUrl()` keeps the web view, so a single driver serves throughout.
TEST_F(HomeWebPages, TheOverlayFollowsTheNavigationAndEachStepIsLogged) {
    auto meetings = page(WebTypes::myMeetings);
    EXPECT_EQ(overlay(meetings), "loading"); // as the page comes
    arrive(meetings);
    const std::string url = meetings->webUrl();
    (void)newLogLines();
    meetings->getWebUrl();
    auto page_ = driver(meetings);
    drain();
    EXPECT_EQ(overlay(meetings), "hidden"); // a start changes nothing
    // The answer commits the navigation, and it is this step, not the start, that brings up the
    // loading look; finishing hides it again.
    ASSERT_TRUE(page_.respond().ok());
    EXPECT_EQ(overlay(meetings), "loading");
    ASSERT_TRUE(page_.finish().ok());
    EXPECT_EQ(overlay(meetings), "hidden");
    // Only the last script is compared: finishing the page must end with the one that suppresses
    // the context menu.
    EXPECT_EQ(newScripts(meetings).back(),
              "document.body.setAttribute('oncontextmenu', 'event.preventDefault();');");

    meetings->getWebUrl();
    drain();
    // Fails the load before any answer has come, so the log shows a start followed directly by the
    // provisional failure, with no commit between them.
    ASSERT_TRUE(page_.failProvisional({-1004, "Could not connect to the server."}).ok());
    EXPECT_EQ(overlay(meetings), "failed");
    // The expected text comes from the same masking function, so this proves that the log uses the
    // mask, not that the mask hides the token; the token's absence has a test of its own below.
    const std::string masked = WebPageText::maskToken(url, "T");
    EXPECT_EQ(newLogLines(), (Lines{"my meeting url: " + masked, masked + ": didStartProvisionalNavigation",
                                    masked + ": didCommit", masked + ": didFinish",
                                    "my meeting url: " + masked, masked + ": didStartProvisionalNavigation",
                                    masked + ": didFailProvisionalNavigation,error:Could not connect to the server."}));

    // The reload button tries again.
    ASSERT_TRUE(pf::ui::automation::click("reloadBtn").ok());
    // The same address with the same 30 seconds: the button goes through the ordinary load, not a
    // shortened one.
    EXPECT_EQ(pendingLoad(meetings), url + " 30s");

    // A page that never arrives fails after its 30 seconds.
    meetings->getWebUrl();
    drain();
    // The clock is moved by hand, in milliseconds: 29,999 + 1 = 30,000, the request's 30 seconds.
    // The load must still wait one step before the limit and be gone at it.
    pf::RunLoop::main().advance(29'999);
    EXPECT_EQ(overlay(meetings), "failed"); // still the earlier failure's look
    ASSERT_TRUE(page_.pendingNavigation());
    pf::RunLoop::main().advance(1);
    EXPECT_FALSE(page_.pendingNavigation());
}

// Two kinds of appearance are told apart: selecting a tab loads that page again in its present web
// view, while showing the home window again replaces the web views of both pages.
TEST_F(HomeWebPages, TheAddressIsLoadedAgainOnEachAppearanceAndTheWebViewRebuiltWithTheHomeWindow) {
    auto meetings = page(WebTypes::myMeetings);
    auto contacts = page(WebTypes::contacts);
    arrive(meetings);
    arrive(contacts);
    // Holding the old view keeps it alive after the rebuild, so it can be compared with the new
    // one and asked whether it was detached.
    auto firstMeetingsView = meetings->webKit();
    const std::string contactsAddress = contacts->webUrl();

    // The Contacts tab appears: its page loads again, unchanged address and all.
    ASSERT_TRUE(pf::ui::automation::click("contactBtn").ok());
    EXPECT_EQ(pendingLoad(contacts), contactsAddress + " 30s");
    // Selecting one tab leaves the other page alone.
    EXPECT_EQ(pendingLoad(meetings), "");
    arrive(contacts);
    // Tapping the shown tab again changes nothing.
    ASSERT_TRUE(pf::ui::automation::click("contactBtn").ok());
    EXPECT_EQ(pendingLoad(contacts), "");

    // The home window appears again: both pages get new web views, which load at once.
    windowCenter::shared().get(windowCenter::Window::homeWindow).value()->window()->orderOut();
    // The window was ordered out just before, so this call makes it appear anew; without that
    // there would be no second appearance to test.
    ASSERT_TRUE(windowCenter::shared().opHomeWin(true, false).ok());
    EXPECT_NE(meetings->webKit(), firstMeetingsView);
    EXPECT_EQ(meetings->webKit()->superview(), meetings->webView());
    // The old view has to leave the hierarchy, or the two would lie on top of each other.
    EXPECT_EQ(firstMeetingsView->superview(), nullptr);
    EXPECT_EQ(pendingLoad(meetings), meetings->webUrl() + " 30s");
    EXPECT_EQ(pendingLoad(contacts), contactsAddress + " 30s");
    // The script handler belongs to the view's configuration, so a rebuild must register it again;
    // without it the new page could not reach the program. Exactly one name is expected.
    EXPECT_EQ(meetings->webKit()->configuration().userContentController->handlerNames(),
              std::vector<std::string>{"callbackObj"});
}

TEST_F(HomeWebPages, ALinkForANewWindowOpensInThePage) {
    auto contacts = page(WebTypes::contacts);
    arrive(contacts);
    // A link with this target asks for a window of its own; the page's existing web view must take
    // the load instead.
    driver(contacts).clickLink("https://meet.example.test/webapp/#/profile/7", pf::web::LinkTarget::newWindow);
    // 60 seconds rather than the 30 that `getWebUrl()` sets: the load does not come by that path.
    EXPECT_EQ(pendingLoad(contacts), "https://meet.example.test/webapp/#/profile/7 60s");
    EXPECT_EQ(contacts->webKit()->url(), contacts->webUrl()); // still the page, until the link arrives
}

// Drives the pages through the engine's delegate, as the engine would. Both pages hear both
// events, but registration affects them differently: the meetings page is rebuilt and loads, while
// the contacts page keeps its view and is asked to refresh by script.
TEST_F(HomeWebPages, TheEnginesEventsRefreshThePages) {
    auto meetings = page(WebTypes::myMeetings);
    auto contacts = page(WebTypes::contacts);
    arrive(meetings);
    arrive(contacts);
    (void)newScripts(meetings);
    (void)newScripts(contacts);
    (void)newLogLines();
    auto delegate = kpsdk::shared().delegate();
    ASSERT_NE(delegate, nullptr);
    auto info = [](const char* text) {
        auto made = std::make_shared<KPCommonInfo>();
        made->info = text;
        return made;
    };

    // Common information refreshes both pages only when it speaks of the meeting list.
    delegate->kp_onCommonInfo(info("something else"));
    drain();
    EXPECT_EQ(newScripts(meetings), Lines{});
    EXPECT_EQ(newScripts(contacts), Lines{});
    delegate->kp_onCommonInfo(info("{\"type\":\"confListChanged\"}"));
    drain();
    EXPECT_EQ(newScripts(meetings), Lines{"window.onRefresh"});
    EXPECT_EQ(newScripts(contacts), Lines{"window.onRefresh"});
    answerRefresh(meetings, pf::Value(std::string("ok")));
    // An empty answer is logged as "NULL". The pages are answered in this order because the log
    // comparison below expects "ok" first.
    answerRefresh(contacts, pf::Value());
    drain();
    // Every message appears twice, once per page, and it is logged even when no refresh follows:
    // "something else" has the same closing words as the message that did cause one. The log line
    // alone is therefore no proof of a refresh.
    EXPECT_EQ(newLogLines(), (Lines{"received the commoninfo msg: something else and onRefreshPage",
                                    "received the commoninfo msg: something else and onRefreshPage",
                                    "received the commoninfo msg: {\"type\":\"confListChanged\"} and onRefreshPage",
                                    "received the commoninfo msg: {\"type\":\"confListChanged\"} and onRefreshPage",
                                    "window.onRefresh message: ok", "window.onRefresh message: NULL"}));

    // Not registered: only logged.
    auto meetingsView = meetings->webKit();
    delegate->kp_onRegister(false);
    drain();
    // The same view and no waiting load: a failed registration must not cost the person the page
    // they are looking at.
    EXPECT_EQ(meetings->webKit(), meetingsView);
    EXPECT_EQ(pendingLoad(meetings), "");
    EXPECT_EQ(newScripts(contacts), Lines{});
    EXPECT_EQ(newLogLines(), (Lines{"received the register msg: false and onRefreshPage",
                                    "received the register msg: false and onRefreshPage"}));
    // Registered: the meetings page gets a new web view, the contacts page refreshes.
    delegate->kp_onRegister(true);
    drain();
    EXPECT_NE(meetings->webKit(), meetingsView);
    EXPECT_EQ(pendingLoad(meetings), meetings->webUrl() + " 30s");
    EXPECT_EQ(newScripts(contacts), Lines{"window.onRefresh"});
    // The contacts page is refreshed by the script alone, without fetching its address again.
    EXPECT_EQ(pendingLoad(contacts), "");
}

// Each row posts one message to one page and compares everything it set off, so an unwanted extra
// effect fails the row as surely as a missing one. Rows share the pages and the dialog, which is
// why the loop puts the state back before each message.
TEST_F(HomeWebPages, EachPageAnswersItsOwnScriptMessages) {
    // The spaces must become %20 before the link is opened, while the %0A already there must stay
    // as it is and not turn into %250A.
    const std::string mailLink = "mailto:ann@example.test?subject=Invitation&body=Line one%0ALine two";
    const std::string opened = "open mailto:ann@example.test?subject=Invitation&body=Line%20one%0ALine%20two";
    // Quotes of both kinds, a line break and a closing script tag: characters that would end or
    // break a carelessly built JavaScript literal.
    const std::string token = "it's \"T\"\n</script>";
    struct Case {
        WebTypes type;
        std::string text;
        bool signedIn;
        Lines effects;
    };
    // In the `joinConf` rows the text after "$" is split at "&": "123&pw" becomes "123*pw", a
    // third part is dropped, and without any "&" the message is ignored. The "webLog" row shows
    // that a command is also found inside a longer text. A command belonging to the other page has
    // no effect.
    const std::vector<Case> cases = {
        {WebTypes::myMeetings, "joinConf", false, {"join 1  (child of the home window)"}},
        {WebTypes::myMeetings, "joinConf$123&", false, {"join 1 123 (key)"}},
        {WebTypes::myMeetings, "joinConf$123&pw", false, {"join 1 123*pw (key)"}},
        {WebTypes::myMeetings, "joinConf$123&pw&x", false, {"join 1 123*pw (key)"}},
        {WebTypes::myMeetings, "joinConf$123", false, {}},
        {WebTypes::myMeetings, "webLog joinConf$1001&", false, {"join 1 1001 (key)"}},
        {WebTypes::myMeetings, "pageCreated sendEmail&$" + mailLink, false, {}},
        {WebTypes::myMeetings, "sendEmail$" + mailLink, false, {opened}},
        {WebTypes::myMeetings, "sendEmail$mailto:ann@example.test", false, {}}, // no "&"
        {WebTypes::myMeetings, "sendEmail$https://evil.example.test/?a&b", false, {}},
        {WebTypes::myMeetings, "tokenExpired", false, {}},
        {WebTypes::myMeetings, "tokenExpired", true, {"script window.updateToken(...)"}},
        {WebTypes::myMeetings, "clearCache", false, {"website data removed", "load (the address) 60s"}},
        {WebTypes::myMeetings, "oneKeyJoin${\"numericId\":\"9001\"}", false, {"join 0 9001 (key)"}},
        {WebTypes::myMeetings, "oneKeyJoin${\"name\":\"Room\"}", false, {"join 0  (key)"}},
        {WebTypes::myMeetings, "oneKeyJoin$", false, {}},
        {WebTypes::myMeetings, "p2pCall${\"userId\":1001}", false, {}},
        {WebTypes::contacts, "joinConf$123&", false, {}},
        {WebTypes::contacts, "p2pCall${\"displayName\":\"Ann\"}", false, {}},
        {WebTypes::contacts, "p2pCall${\"userId\":1001,\"displayName\":\"Ann\"}", false,
         {"sdk joinConference:display_name:password:svcCallType: 1001 Me Me 1", "stored Ann"}},
        {WebTypes::contacts, "p2pCall${\"userId\":\"u-7\"}", false,
         {"sdk joinConference:display_name:password:svcCallType: u-7 Me Me 1", "stored "}},
    };
    // The rows that place a call expect this name twice among the call's arguments.
    Parameter::saveParameterWithString("Me", Parameter::userDisplayName);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(rawValue(c.type)) + " " + c.text);
        auto shown = page(c.type);
        useSettings(kPrefix, token);
        // Also completes a load left by an earlier row: clearing the cache starts one that its row
        // never answers.
        arrive(shown);
        (void)newScripts(shown);
        pf::web::WebsiteDataStore::defaultDataStore()->removeData(pf::web::WebsiteDataStore::allWebsiteDataTypes(),
                                                                  0, nullptr);
        // Puts one record into the emptied store, so that an empty store afterwards can only mean
        // that this message removed it.
        driver(shown).storeWebsiteData(pf::web::WKWebsiteDataTypeCookies);
        Parameter::saveParameterWithDictionary({}, Parameter::p2pDictionary);
        probe().clearCalls();
        m_dialog->window()->orderOut();
        // The plain "joinConf" row leaves the dialog attached to the home window. Unless it is
        // detached here, the next rows would read as "child of the home window" instead of "key".
        if (auto parent = m_dialog->window()->parentWindow()) parent->removeChildWindow(m_dialog->window());
        BoolClass::setIsLogin(c.signedIn);
        const std::string logBefore = coretest::readFile(WebLogTool::webLogPath());

        ASSERT_TRUE(driver(shown).postMessage("callbackObj", pf::Value(c.text)).ok());
        drain();

        // Effects are gathered by kind, not by time: dialog, scripts, website data, load, opened
        // links, engine call. The lists in the table must keep this order.
        Lines seen;
        for (const std::string& mode : m_dialog->modes) {
            auto window = m_dialog->window();
            const auto parent = window->parentWindow();
            const bool underHome = parent && parent->identifier() == "homeWindow" && window->isVisible();
            seen.push_back("join " + mode + (underHome ? " (child of the home window)" : window->isKeyWindow() ? " (key)" : ""));
        }
        m_dialog->modes.clear();
        for (const std::string& script : newScripts(shown)) {
            // The prefix is 19 characters long, so the slice below starts at 19 and takes the size
            // minus 20, leaving out the closing parenthesis too. What remains is the literal with
            // its quotes.
            if (script.rfind("window.updateToken(", 0) == 0) {
                // The token comes back exactly from the literal.
                const std::string literal = script.substr(19, script.size() - 20);
                EXPECT_EQ(coretest::decodeJavaScriptString(literal), token);
                seen.push_back("script window.updateToken(...)");
            } else {
                seen.push_back("script " + script);
            }
        }
        if (pf::web::WebsiteDataStore::defaultDataStore()->records().empty()) seen.push_back("website data removed");
        const std::string load = pendingLoad(shown);
        if (!load.empty()) {
            // Clearing the cache loads the current address with 60 seconds, unlike the 30 of
            // `getWebUrl()`.
            EXPECT_EQ(load, shown->webUrl() + " 60s");
            seen.push_back("load (the address) 60s");
        }
        for (const auto& opening : pf::Workspace::shared().openings()) seen.push_back("open " + opening.target);
        pf::Workspace::shared().clearOpenings();
        for (const auto& call : probe().calls()) {
            // Other engine calls are passed over, so a row vouches only for those that join a
            // conference.
            if (call.selector.rfind("joinConference", 0) != 0) continue;
            std::string line = "sdk " + call.selector;
            for (const auto& argument : call.arguments) line += " " + argument;
            seen.push_back(line);
            auto stored = Parameter::getParameterWithDictionary(Parameter::p2pDictionary);
            const pf::Value* name = stored ? stored->find("displayName") : nullptr;
            // A payload without a display name still counts as stored and gives "stored " with
            // nothing after it, as in the "u-7" row.
            seen.push_back("stored " + (name && name->asString() ? *name->asString() : std::string()));
        }
        EXPECT_EQ(seen, c.effects);
        const bool logged = c.text.find("webLog") != std::string::npos;
        // Comparing sizes is enough because the file is added to: it must grow when the text
        // contains "webLog" and must not grow otherwise.
        EXPECT_EQ(coretest::readFile(WebLogTool::webLogPath()).size() > logBefore.size(), logged);
    }
}

TEST_F(HomeWebPages, APointToPointCallNeedsTheSettingAndTheCallee) {
    Parameter::saveParameterWithString("Me", Parameter::userDisplayName);
    auto contacts = page(WebTypes::contacts);
    arrive(contacts);
    struct Case {
        std::optional<bool> setting; // none: missing
        bool calls;
    };
    // Only a stored false blocks the call. The "missing" row saves the text "on" under the
    // setting's key, so a value of the wrong type counts as not set, and the call goes ahead.
    for (const Case& c : {Case{false, false}, Case{true, true}, Case{std::nullopt, true}}) {
        SCOPED_TRACE(c.setting ? (*c.setting ? "true" : "false") : "missing");
        if (c.setting)
            Parameter::saveParameterWithBool(*c.setting, Parameter::p2pCall);
        else
            toolsFile::savePlistFile(pf::Value(std::string("on")), Parameter::p2pCall); // not a Boolean
        Parameter::saveParameterWithDictionary({}, Parameter::p2pDictionary);
        probe().clearCalls();
        ASSERT_TRUE(driver(contacts).postMessage("callbackObj", pf::Value(std::string(
                                                     "p2pCall${\"userId\":1001,\"imageUrl\":\"http://x/y.png\"}"))).ok());
        drain();
        EXPECT_EQ(probe().callCount("joinConference:display_name:password:svcCallType:"), c.calls ? 1u : 0u);
        // The payload has two entries, the user id and the picture's address, and both are kept. A
        // blocked call must leave the dictionary empty, not merely place no call.
        EXPECT_EQ(Parameter::getParameterWithDictionary(Parameter::p2pDictionary)->size(), c.calls ? 2u : 0u);
    }
    // Payloads that cannot be read are dropped with a log line.
    (void)newLogLines();
    ASSERT_TRUE(driver(contacts).postMessage("callbackObj", pf::Value(std::string("p2pCall$not json"))).ok());
    drain();
    // The single line names the problem without repeating the payload.
    EXPECT_EQ(newLogLines(), Lines{"ContactWebVC p2pCall: not a JSON object; message dropped"});
}

// Goes through the server certificates a page may meet, with the bundle's "rootca.pem" changing
// from row to row. All certificates carry the host name of the service prefix, so the rows differ
// in issuer, bundled file and earlier failures, not in the name.
TEST_F(HomeWebPages, OnlyServersTheServicesTrustAcceptsAreLoaded) {
    namespace pki = pf::web::test;
    const pki::Issued authority = pki::makeRootCa("Deployment CA");
    const pki::Issued selfSigned = pki::makeServer("meet.example.test", nullptr);
    const pki::Issued server = pki::makeServer("meet.example.test", &authority);
    struct Case {
        const char* name;
        const pki::Issued& presented;
        const pki::Issued* bundled; // the bundle's "rootca.pem"; null: none
        int previousFailures;
        pf::web::ChallengeOutcome outcome;
    };
    const Case cases[] = {
        {"self-signed, no rootca.pem", selfSigned, nullptr, 0, pf::web::ChallengeOutcome::rejected},
        {"self-signed, another rootca.pem", selfSigned, &authority, 0, pf::web::ChallengeOutcome::rejected},
        {"self-signed and itself the rootca.pem", selfSigned, &selfSigned, 0, pf::web::ChallengeOutcome::accepted},
        {"issued by the rootca.pem", server, &authority, 0, pf::web::ChallengeOutcome::accepted},
        {"asked again after a failure", server, &authority, 1, pf::web::ChallengeOutcome::rejected},
    };
    const auto rootCa = m_bundle.path() / "rootca.pem";
    for (WebTypes type : {WebTypes::myMeetings, WebTypes::contacts}) {
        auto shown = page(type);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(rawValue(type)));
            // The file of the previous row is removed first, so a row without one really has none.
            // The results also require the page to go by the file as it now stands, not by a copy
            // kept from an earlier row.
            std::filesystem::remove(rootCa);
            if (c.bundled) pki::writePem(rootCa, c.bundled->certificate);
            // Every row needs a load of its own, since the challenge is put to a navigation that
            // is waiting for its server.
            shown->getWebUrl();
            drain();
            // With one earlier failure even the certificate accepted in the row before is refused,
            // so a server that keeps asking does not get the same answer for ever.
            auto outcome = driver(shown).challengeServerTrust({c.presented.certificate}, c.previousFailures);
            ASSERT_TRUE(outcome.ok()) << outcome.error().message;
            EXPECT_EQ(outcome.value(), c.outcome);
            if (c.outcome == pf::web::ChallengeOutcome::accepted) {
                ASSERT_TRUE(driver(shown).respond().ok()); // the page arrives
                EXPECT_EQ(overlay(shown), "loading");
            } else {
                // A refusal ends the load by itself: the page shows its failed look without the
                // test reporting an error.
                EXPECT_EQ(overlay(shown), "failed");
            }
        }
    }
}

// Takes both pages through loads, a failure, a server challenge, script messages and a refresh,
// then searches the whole log for a token unlikely to occur there by chance. A new log line on one
// of these paths is covered without changing the test.
TEST_F(HomeWebPages, TheTokenNeverReachesTheLog) {
    const std::string token = "S3cr3t-T0k3n";
    useSettings(kPrefix, token);
    BoolClass::setIsLogin(true);
    ASSERT_TRUE(windowCenter::shared().opHomeWin(true, false).ok()); // rebuilt with the token
    for (WebTypes type : {WebTypes::myMeetings, WebTypes::contacts}) {
        auto shown = page(type);
        shown->getWebUrl();
        arrive(shown);
        shown->getWebUrl();
        drain();
        // The error text itself contains the full address, so masking the page's own address is
        // not enough; the message has to be masked as well.
        ASSERT_TRUE(driver(shown).failProvisional({-1001, "timed out: " + shown->webUrl()}).ok());
        shown->getWebUrl();
        drain();
        (void)driver(shown).challengeServerTrust({pf::web::test::makeServer("meet.example.test", nullptr).certificate});
        // One message names two commands. The sign-in flag set above matters here, because an
        // expired token is answered with a script only when signed in.
        ASSERT_TRUE(driver(shown).postMessage("callbackObj", pf::Value(std::string("clearCache tokenExpired"))).ok());
        shown->onRefreshPage();
        drain();
    }
    const Lines lines = m_log.messages();
    // Guards the loop below, which would pass without checking anything if the log were empty.
    ASSERT_GT(lines.size(), 10u);
    for (const std::string& line : lines) EXPECT_EQ(line.find(token), std::string::npos) << line;
}

TEST_F(HomeWebPages, AClickIntoAPageClosesTheProfileWindow) {
    auto profile = windowCenter::shared().get(windowCenter::Window::userInfoWindow).value()->window();
    // Brought up first; a window that was never shown would pass the visibility check below
    // without the click doing anything.
    profile->orderFront();
    auto meetings = page(WebTypes::myMeetings);
    arrive(meetings);
    // The event goes straight to the web view, which covers the page and so is where a real click
    // would land.
    meetings->webKit()->mouseDown(pf::ui::Event{});
    EXPECT_FALSE(profile->isVisible());
    meetings->webKit()->updateTrackingAreas();
    ASSERT_NE(meetings->webKit()->area(), nullptr);
    // One area after the update: a view that added a new one without removing the former would
    // gather more with every call.
    EXPECT_EQ(meetings->webKit()->trackingAreas().size(), 1u);
}

} // namespace
} // namespace hometest
