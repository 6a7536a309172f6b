// The web-page host with the page's side played by a PageDriver: its set-up on the first draw,
// the address of every page type in both languages, the loading and failure overlay with its
// reload button, the window title of the grouping and conference-control pages, the call end
// blanking the meeting pages, server trust through the service's policy, and a log that never
// shows the token.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "WebPageFixture.h"
#include "app/core/WebPageText.h"
#include "platform/ui/Automation.h"
#include "platform/web/WebError.h"
#include "tests/platform/web/TestPki.h"

namespace {

using widgetstest::WebPageTest;

// Plays a web page against a WebKitPage without a network. A test stores settings, calls
// makePage() and then load(), which starts a page type, runs the loop and returns the navigations
// that began. The PageDriver then answers as server and page (respond, finish, failProvisional),
// and the test reads the outcome from the overlay, the window title, webUrl() or the log. The
// recorder's list is emptied by each takeStarts(), so a check sees just what started since the
// previous one. Settings, language and the kpsdk facade are shared state, so the order of steps
// matters. The prefix here must equal the one useSettings() stores.
constexpr const char* kPrefix = "https://meet.example.test";

TEST_F(WebPageTest, SetsItselfUpOnceOnItsFirstDraw) {
    // Built by hand because makePage() would draw the page at once and put the recorder in the
    // delegate's place, hiding both things checked here.
    auto page = add(WebKitPage::create(m_window->contentView()->bounds()));
    auto webView = page->webPage();
    EXPECT_EQ(webView->navigationDelegate(), nullptr); // nothing before the screen draws it
    redraw(*page);
    redraw(*page);
    EXPECT_EQ(webView->navigationDelegate(), page);
    EXPECT_EQ(webView->configuration().userContentController->handlerNames(),
              std::vector<std::string>{"callbackObj"});
    ASSERT_NE(page->gift()->image(), nullptr);
    // This compares pointers, so the page must hold the very picture object that the lookup by
    // name returns.
    EXPECT_EQ(page->gift()->image(), pf::ui::Image::named("loading.gif"));
    EXPECT_TRUE(page->loadFailView()->isHidden()); // nothing is loading yet
    for (const std::string& line : logLines())
        EXPECT_EQ(line.find("no script bridge"), std::string::npos) << line; // registered once

    // The content follows the page's size.
    page->setFrame({0, 0, 300, 200});
    drain();
    EXPECT_EQ(webView->frame().size.width, 300);
    EXPECT_EQ(webView->frame().size.height, 200);
}

TEST_F(WebPageTest, BuildsTheAddressOfEveryPageTypeAndLoadsItAfterABlankPage) {
    useSettings("T");
    makePage();
    struct Case {
        WebTypes type;
        const char* language;
        // Without a value the address still carries the parameter, with nothing after it:
        // "confId=".
        std::optional<std::string> confID;
        bool inMeeting;      // the engine reports a current meeting (conference id "1001")
        // webUrl() returns this form, while the navigation that starts has the language part added
        // at its end.
        const char* address; // after the prefix, without the language part
        const char* label;
    };
    // The two conference-control rows differ in more than language. Outside a meeting the address
    // names the stored joinMeetingNumber (numericId=8001); inside one it names the page's own
    // conference id (confId=C9), not the engine's 1001. The vote row is built from the stored vote
    // id V3 and ignores C9.
    const Case cases[] = {
        {WebTypes::myMeetings, "en", std::nullopt, false, "/webapp/#/conferences?token=T&compatible=true",
         "mymeetings web url:"},
        {WebTypes::invite, "en", "C9", false, "/webapp/#/sc?token=T&confId=C9", "conference invite web url:"},
        {WebTypes::invite, "zh-Hans", std::nullopt, false,
         "/webapp/#/sc?token=T&confId=", "conference invite web url:"},
        {WebTypes::grouping, "en", "C9", false, "/webapp/#/subconf?token=T&confId=C9&deviceId=D7",
         "Grouping web url:"},
        {WebTypes::confControl, "en", "C9", false, "/webapp/#/confControl?token=T&numericId=8001&deviceId=D7",
         "ConfControl web url:"},
        {WebTypes::confControl, "zh-Hans", "C9", true, "/webapp/#/confControl?token=T&confId=C9&deviceId=D7",
         "ConfControl web url:"},
        {WebTypes::vote, "zh-Hans", "C9", false, "/mobile/#/voting/V3?token=T", "vote web url:"},
        {WebTypes::contacts, "en", "C9", false, "/webapp/#/contacts?token=T", "contact web url:"},
    };
    // The background appears with the first conference-control page and then stays for the later
    // types. With this table it is hidden for rows one to four and shown from row five on, so
    // moving rows changes what is expected.
    bool backgroundShown = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.address) + " " + c.language);
        LanguageTool::setUserlanguage(c.language);
        m_page->setConfID(c.confID);
        // Joining has to come before load(), because the choice between numericId and confId
        // depends on whether a meeting is running when the address is built.
        if (c.inMeeting) joinMeeting();
        const std::string address = std::string(kPrefix) + c.address;
        // The page's language code is not the app's: "zh-Hans" is sent as "cn".
        const std::string language = std::string(c.language) == "en" ? "&lang=en" : "&lang=cn";

        // The blank page has to start first, with its own 60 second limit, and the real address
        // second with 30. The exact list also rules out a third navigation.
        EXPECT_EQ(load(c.type), (std::vector<std::string>{"about:blank 60s", address + language + " 30s"}));
        EXPECT_EQ(m_page->webUrl(), address);
        EXPECT_EQ(m_page->webType(), c.type);
        auto lines = logLines();
        // Label and masked address are joined without a space, and the search below wants the
        // whole message to be equal.
        const std::string logged = c.label + WebPageText::maskToken(address, "T");
        EXPECT_NE(std::find(lines.begin(), lines.end(), logged), lines.end()) << logged;
        backgroundShown = backgroundShown || c.type == WebTypes::confControl;
        EXPECT_EQ(!m_page->webLoadBg()->isHidden(), backgroundShown);
        // The engine is shared by all rows, so a meeting left running would switch later rows to
        // the in-meeting form.
        if (c.inMeeting) leaveMeeting();
    }
}

TEST_F(WebPageTest, TheOverlayShowsLoadingUntilThePageArrivesAndFailureWithAReloadButton) {
    useSettings("T");
    makePage();
    load(WebTypes::invite);
    EXPECT_EQ(overlay(), "loading");
    ASSERT_TRUE(m_driver->respond().ok());
    EXPECT_EQ(overlay(), "loading"); // committed, not yet finished
    ASSERT_TRUE(m_driver->finish("Invitation").ok());
    EXPECT_EQ(overlay(), "hidden");
    // Finishing a load runs one script, which suppresses the page's context menu.
    EXPECT_EQ(
        m_driver->evaluatedScripts(),
        std::vector<std::string>{"document.body.setAttribute('oncontextmenu', 'event.preventDefault();');"});

    // A page that cannot be reached: the failure look, with a reload button that loads it again.
    const std::string address = std::string(kPrefix) + "/webapp/#/sc?token=T&confId=&lang=en";
    // load() also empties the recorder, so the list read after the click holds the reload's
    // navigations alone.
    load(WebTypes::invite);
    ASSERT_TRUE(m_driver->failProvisional({pf::web::kURLErrorCannotConnectToHost, "Could not connect"}).ok());
    EXPECT_EQ(overlay(), "failed");
    EXPECT_EQ(m_page->reloadBtn()->title(), "Reload");
    ASSERT_TRUE(pf::ui::automation::click(*m_page->reloadBtn()).ok());
    drain();
    EXPECT_EQ(m_recorder->takeStarts(), (std::vector<std::string>{"about:blank 60s", address + " 30s"}));
    EXPECT_EQ(overlay(), "loading");

    // A page whose server never answers fails after its 30 seconds.
    pf::RunLoop::main().advance(29'999);
    EXPECT_EQ(overlay(), "loading");
    pf::RunLoop::main().advance(1);
    EXPECT_EQ(overlay(), "failed");

    // An address that does not parse is not loaded: the failure look at once.
    Parameter::saveParameterWithString("meet example", Parameter::customizedH5UrlPrefix);
    // The empty list means that not even the blank page starts.
    EXPECT_EQ(load(WebTypes::invite), std::vector<std::string>{});
    EXPECT_EQ(overlay(), "failed");
    // The unusable prefix is still stored, so this load meets the same failure. The button's title
    // must now be in the language chosen after the page was made.
    LanguageTool::setUserlanguage("zh-Hans");
    load(WebTypes::contacts);
    EXPECT_EQ(m_page->reloadBtn()->title(), "重新加载");
}

TEST_F(WebPageTest, GroupingAndConferenceControlTitleTheirWindowWithThePageTitle) {
    useSettings("T");
    makePage();
    struct Case {
        WebTypes type;
        const char* language;
        std::optional<std::string> pageTitle;
        const char* windowTitle;
    };
    // For grouping and conference control, an empty page title and one particular name both give
    // way to the localized title, while other text is taken as it is. The remaining types leave
    // the window alone, whatever the page is called.
    const Case cases[] = {
        {WebTypes::grouping, "en", "", "Grouping"},
        {WebTypes::grouping, "en", "Veltrano", "Grouping"},
        {WebTypes::grouping, "en", "Room A and B", "Room A and B"},
        {WebTypes::grouping, "zh-Hans", "", "分组讨论"},
        {WebTypes::confControl, "en", "", "Conference Control"},
        {WebTypes::confControl, "en", "Veltrano", "Conference Control"},
        {WebTypes::confControl, "en", "Weekly review", "Weekly review"},
        {WebTypes::invite, "en", "Invitation", "(unchanged)"},
        {WebTypes::vote, "en", "", "(unchanged)"},
        {WebTypes::myMeetings, "en", "Meetings", "(unchanged)"},
        {WebTypes::contacts, "en", "Contacts", "(unchanged)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(rawValue(c.type)) + " " + c.pageTitle.value_or("(none)"));
        LanguageTool::setUserlanguage(c.language);
        load(c.type);
        m_driver->setTitle("(previous page)"); // so that each case's title is a change
        // This must follow the driver's setTitle() above, since a grouping page would pass
        // "(previous page)" on to the window. Resetting it here makes a later change come from the
        // finished page.
        m_window->setTitle("(unchanged)");
        ASSERT_TRUE(m_driver->respond().ok());
        ASSERT_TRUE(m_driver->finish(c.pageTitle).ok());
        EXPECT_EQ(m_window->title(), c.windowTitle);
    }
    // A page that is in no window changes nothing.
    m_page->removeFromSuperview();
    m_driver->setTitle("Elsewhere");
    EXPECT_EQ(m_window->title(), "(unchanged)");
}

TEST_F(WebPageTest, ACallEndBlanksTheMeetingPagesAndKeepsTheOthers) {
    useSettings("T");
    makePage();
    redraw(*m_page); // each draw renews the subscription: still one blank page per call end
    struct Case {
        WebTypes type;
        bool blanked;
    };
    const Case cases[] = {{WebTypes::myMeetings, false}, {WebTypes::invite, true},
                          {WebTypes::grouping, true},    {WebTypes::confControl, true},
                          {WebTypes::vote, true},        {WebTypes::contacts, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(rawValue(c.type));
        load(c.type);
        // The page is finished first, so that a blank page seen afterwards comes from the call end
        // and not from the load.
        ASSERT_TRUE(m_driver->respond().ok());
        ASSERT_TRUE(m_driver->finish("Page").ok());
        // Calls the facade's callback directly, so no meeting has to be joined. A second live
        // subscription would show as two "about:blank 60s" entries.
        kpsdk::shared().onCallEnd(std::make_shared<KPCallInfo>());
        drain();
        EXPECT_EQ(m_recorder->takeStarts(),
                  c.blanked ? std::vector<std::string>{"about:blank 60s"} : std::vector<std::string>{});
    }
}

TEST_F(WebPageTest, OnlyServersTheServicesTrustAcceptsAreLoaded) {
    namespace pki = pf::web::test;
    useSettings("T");
    makePage();
    const pki::Issued authority = pki::makeRootCa("Deployment CA");
    const pki::Issued otherAuthority = pki::makeRootCa("Other CA");
    const pki::Issued server = pki::makeServer("meet.example.test", &authority);
    const pki::Issued selfSigned = pki::makeServer("meet.example.test", nullptr);
    pki::ServerOptions otherName;
    otherName.subjectAltNames = "DNS:other.example.test";
    // Signed by the same authority as the good server, so the host name is the one thing left to
    // reject.
    const pki::Issued misnamed = pki::makeServer("other.example.test", &authority, otherName);

    struct Case {
        const char* name;
        const pki::Issued& presented;
        const pki::Issued* bundled; // the bundle's "rootca.pem"; null: none
        // Rows four and seven present the same certificate and root; going from 0 to 1 earlier
        // failures alone turns accepted into rejected.
        int previousFailures;
        pf::web::ChallengeOutcome outcome;
    };
    const Case cases[] = {
        {"self-signed, no rootca.pem", selfSigned, nullptr, 0, pf::web::ChallengeOutcome::rejected},
        {"self-signed, rootca.pem of the deployment", selfSigned, &authority, 0,
         pf::web::ChallengeOutcome::rejected},
        {"self-signed and itself the rootca.pem", selfSigned, &selfSigned, 0,
         pf::web::ChallengeOutcome::accepted},
        {"issued by the deployment's rootca.pem", server, &authority, 0, pf::web::ChallengeOutcome::accepted},
        {"issued by another authority", server, &otherAuthority, 0, pf::web::ChallengeOutcome::rejected},
        {"issued for another host", misnamed, &authority, 0, pf::web::ChallengeOutcome::rejected},
        {"asked again after a failure", server, &authority, 1, pf::web::ChallengeOutcome::rejected},
    };
    const auto rootCa = m_bundle.path() / "rootca.pem";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts without the previous row's root. Removing a file that is not there is no
        // error, so the first row passes here too.
        std::filesystem::remove(rootCa);
        if (c.bundled) pki::writePem(rootCa, c.bundled->certificate);
        // A fresh load gives the challenge a navigation to belong to and sets the overlay back to
        // "loading", which an accepted server must leave in place.
        load(WebTypes::invite);
        // Just the server's own certificate is presented, so its issuer has to come from the
        // bundle. A rejection is still an ok() result; the verdict is in its value.
        auto outcome = m_driver->challengeServerTrust({c.presented.certificate}, c.previousFailures);
        ASSERT_TRUE(outcome.ok()) << outcome.error().message;
        EXPECT_EQ(outcome.value(), c.outcome);
        EXPECT_EQ(overlay(), c.outcome == pf::web::ChallengeOutcome::accepted ? "loading" : "failed");
    }

    // A password is never given.
    std::optional<pf::web::AuthChallengeDisposition> answer;
    std::shared_ptr<pf::web::URLCredential> credential;
    pf::web::AuthenticationChallenge password;
    password.protectionSpace.authenticationMethod = pf::web::NSURLAuthenticationMethodHTTPBasic;
    // Goes straight to the page, past the recorder and the driver, which is used here for server
    // trust.
    m_page->didReceiveAuthenticationChallenge(*m_page->webPage(), password,
                                              [&](auto disposition, auto given) {
                                                  answer = disposition;
                                                  credential = given;
                                              });
    EXPECT_EQ(answer, pf::web::AuthChallengeDisposition::cancelAuthenticationChallenge);
    EXPECT_EQ(credential, nullptr);
}

TEST_F(WebPageTest, TheTokenNeverReachesTheLog) {
    // Long and unusual, so that a match in a log line cannot be chance, as it would be with "T".
    const std::string token = "S3cr3t-T0k3n";
    useSettings(token);
    BoolClass::setIsLogin(true);
    makePage();
    m_page->setConfID("C9");
    for (WebTypes type : {WebTypes::myMeetings, WebTypes::invite, WebTypes::grouping, WebTypes::confControl,
                          WebTypes::vote, WebTypes::contacts}) {
        SCOPED_TRACE(rawValue(type));
        load(type);
        ASSERT_TRUE(m_driver->respond().ok());
        ASSERT_TRUE(m_driver->finish("Page").ok());
        // Loading again after the finish leaves a navigation pending, which the failure below
        // needs.
        m_page->loadWebPage(type);
        drain();
        // An engine's error text may quote the address it could not reach.
        const std::string address = m_driver->pendingNavigation()->request.url;
        ASSERT_TRUE(
            m_driver->failProvisional({pf::web::kURLErrorCannotConnectToHost, "cannot reach " + address})
                .ok());
        ASSERT_TRUE(pf::ui::automation::click(*m_page->reloadBtn()).ok());
        pf::RunLoop::main().advance(30'000); // the reload times out
        post("clearCache");
        post("tokenExpired");
    }
    auto lines = logLines();
    // With no lines the loop below would pass without checking anything.
    ASSERT_FALSE(lines.empty());
    bool masked = false;
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find(token), std::string::npos) << line;
        masked = masked || line.find("token=***") != std::string::npos;
    }
    // Shows that addresses are logged with the token replaced, not merely left out.
    EXPECT_TRUE(masked);
    // The address loaded still carries the token.
    EXPECT_NE(m_page->webUrl().find("token=" + token), std::string::npos);
}

} // namespace
