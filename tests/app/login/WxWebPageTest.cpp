// The WeChat page: what it makes of the authorization page's messages, the server and port it
// signs in to, and which authorization servers it loads from.
#include <memory>

#include "LoginFixture.h"
#include "app/login/WxWebPage.h"
#include "platform/web/PageDriver.h"
#include "tests/platform/web/TestPki.h"

namespace logintest {
namespace {

// Messages are posted as the authorization page would post them, then followed to the sign-in the
// probe recorded and to the page hiding or staying. SetUp installs a deployment with server and
// port before the page is first shown. Each showWeChat() fetches the page again, binds a new
// driver to its web view and clears the probe, so signIns() covers only what happened since the
// last showing. Tests that change the login type or the deployment therefore do so first and show
// the page afterwards. The last test uses the same driver to present server certificates instead
// of messages.
constexpr const char* kThirdParty = "loginWithThirdParty:port:thirdPartyName:appId:authorizationCode:";

class WxWebPageTest : public LoginTest {
protected:
    void SetUp() override {
        LoginTest::SetUp();
        pf::Dictionary keys;
        keys.set("CLOUD_LOCATION_SERVER_ADDRESS", pf::Value(std::string("cloud.example.test")));
        keys.set("cloudServerPort", pf::Value(std::string("443")));
        useDeployment(keys);
        showWeChat();
    }

    // The sign-in page with the WeChat page over it, as the login window shows it.
    void showWeChat() {
        // A handled message hides the page, so a test that posts several of them comes back here
        // for a visible one.
        m_page = showPage("WxWebPage").loginPage()->webPage();
        ASSERT_TRUE(m_page);
        m_driver = std::make_unique<pf::web::PageDriver>(m_page->webView());
        // Cleared last, so that calls made while the page was being shown do not count as results
        // of a message.
        probe().clearCalls();
    }
    // The authorization page posts `body`.
    void post(const std::string& body) {
        auto posted = m_driver->postMessage(WxWebPage::kHandlerName, pf::Value(body));
        ASSERT_TRUE(posted.ok()) << posted.error().message;
        drain();
    }
    // The sign-ins sent to the engine, each as "server port provider appId code".
    std::vector<std::string> signIns() const {
        // The separator depends only on whether the line is still empty, so an empty argument in
        // the middle leaves two spaces in a row, as the expected text for code C4 has.
        std::vector<std::string> made;
        for (const auto& call : probe().calls()) {
            if (call.selector != kThirdParty) continue;
            std::string line;
            for (const auto& argument : call.arguments) line += (line.empty() ? "" : " ") + argument;
            made.push_back(line);
        }
        return made;
    }

    std::shared_ptr<WxWebPage> m_page;
    std::unique_ptr<pf::web::PageDriver> m_driver;
};

TEST_F(WxWebPageTest, MessagesThatAreNoAuthorizationAreIgnored) {
    // Each body breaks one condition for a sign-in. They can share one page because an ignored
    // message must also leave it showing.
    const char* bodies[] = {
        R"(code${"code":"C","appid":"pcLogin_wechat_A"})", // no "authInfo"
        "authInfo$",                                        // ends with its only "$"
        "authInfo no separator",
        "authInfo$not json",
        R"(authInfo$["C","pcLogin_wechat_A"])",             // not an object
        R"(authInfo${"code":5,"appid":"pcLogin_wechat_A"})", // "code" not a text
        R"(authInfo${"code":"C"})",                          // no "appid"
        R"(authInfo${"appid":"pcLogin_wechat_A"})",          // no "code"
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        post(body);
        EXPECT_TRUE(signIns().empty());
        EXPECT_FALSE(m_page->isHidden());
    }
    // A message under another name never reaches the page's handling.
    pf::web::ScriptMessage other{"otherObj", pf::Value(std::string(R"(authInfo${"code":"C","appid":"pcLogin_wechat_A"})")),
                                 m_page->webView(), {}};
    // The handler is called directly with a body that would sign in under the right name, so
    // "otherObj" is the only reason left for ignoring it.
    m_page->userContentController(*m_page->webView()->configuration().userContentController, other);
    EXPECT_TRUE(signIns().empty());
    EXPECT_FALSE(m_page->isHidden());
}

TEST_F(WxWebPageTest, AnAuthorizationSignsInOnTheCloudAndHidesThePage) {
    struct Case {
        const char* body;
        const char* signIn; // nullptr: none
    };
    // The prefix "pcLogin_wechat_" is 15 characters long, so "pcLogin_wechat_APP" leaves "APP".
    // With "xx" in front, the cut takes "xxpcLogin_wecha" and leaves "t_Z". An appid that is just
    // the prefix still signs in, with an empty id.
    const Case cases[] = {
        {R"(authInfo${"code":"C1","appid":"pcLogin_wechat_APP"})", "cloud.example.test 443 wechat APP C1"},
        {R"(authInfo${"code":"C2","appid":"pcLogin_wechat_B"}$ignored after the second)",
         "cloud.example.test 443 wechat B C2"},
        // The first 15 characters go, wherever the marker stands.
        {R"(authInfo${"code":"C3","appid":"xxpcLogin_wechat_Z"})", "cloud.example.test 443 wechat t_Z C3"},
        {R"(authInfo${"code":"C4","appid":"pcLogin_wechat_"})", "cloud.example.test 443 wechat  C4"},
        // Without the marker nothing is signed in, and the page goes all the same.
        {R"(authInfo${"code":"C5","appid":"APP"})", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        showWeChat();
        post(c.body);
        // The whole list is compared, so a second sign-in for the same message would fail as well
        // as a missing one.
        EXPECT_EQ(signIns(), c.signIn ? std::vector<std::string>{c.signIn} : std::vector<std::string>{});
        EXPECT_TRUE(m_page->isHidden());
    }
}

TEST_F(WxWebPageTest, OnAPrivateServerTheStoredAddressAndPortAreUsed) {
    enumClass::setLoginType(LoginTypes::privateServer);
    Parameter::saveParameterWithString("meet.example.test", Parameter::privateAddress);
    struct Case {
        const char* port; // nullptr: none stored
        const char* expected;
    };
    // A port counts only if the whole text is a number in range: "84x3" does not become 84,
    // 4294967296 is 2 to the power 32 and does not wrap, and -1 is refused. Each of these still
    // signs in, on port 0.
    const Case cases[] = {{"8443", "8443"}, {"", "0"}, {nullptr, "0"}, {"84x3", "0"}, {"4294967296", "0"},
                          {"-1", "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port ? c.port : "none");
        // The case before left its text under the same key, so "none stored" has to overwrite it;
        // merely skipping the save would test the old value again.
        if (c.port)
            Parameter::saveParameterWithString(c.port, Parameter::port);
        else
            (void)toolsFile::writePlistParameter(pf::Value(true), Parameter::port); // not a text
        showWeChat();
        post(R"(authInfo${"code":"C","appid":"pcLogin_wechat_A"})");
        EXPECT_EQ(signIns(), std::vector<std::string>{std::string("meet.example.test ") + c.expected + " wechat A C"});
    }
}

TEST_F(WxWebPageTest, WithoutAPrivateServerOnlyTheNoticeShows) {
    // No private address is saved in this test, which is what turns the sign-in into a notice. The
    // page hides all the same.
    enumClass::setLoginType(LoginTypes::privateServer);
    showWeChat();
    post(R"(authInfo${"code":"C","appid":"pcLogin_wechat_A"})");
    EXPECT_TRUE(signIns().empty());
    EXPECT_TRUE(m_page->isHidden());
    EXPECT_EQ(notice(), text("noServerPrompt"));
}

TEST_F(WxWebPageTest, ACloudPortThatIsNoNumberSignsInOnPortZeroAndIsLogged) {
    pf::Dictionary keys;
    keys.set("CLOUD_LOCATION_SERVER_ADDRESS", pf::Value(std::string("cloud.example.test")));
    keys.set("cloudServerPort", pf::Value(std::string("44x3")));
    // Takes the place of the deployment from SetUp, so the page has to be shown again to work with
    // the malformed port.
    useDeployment(keys);
    showWeChat();
    post(R"(authInfo${"code":"C","appid":"pcLogin_wechat_A"})");
    EXPECT_EQ(signIns(), std::vector<std::string>{"cloud.example.test 0 wechat A C"});
    int logged = 0;
    // The comparison adds 0 or 1 per line, so this counts the log lines that quote the bad port;
    // exactly one is wanted.
    for (const auto& line : m_log.messages()) logged += line.find("\"44x3\"") != std::string::npos;
    EXPECT_EQ(logged, 1);
}

TEST_F(WxWebPageTest, OnlyAuthorizationServersTheServicesTrustAcceptsAreLoaded) {
    namespace pki = pf::web::test;
    // Both server certificates carry the same host name, the one loaded below, so a mismatched
    // name cannot explain a rejection. Only the issuer differs.
    pki::ServerOptions cloudName;
    cloudName.subjectAltNames = "DNS:cloud.example.test";
    const pki::Issued authority = pki::makeRootCa("Deployment CA");
    const pki::Issued server = pki::makeServer("cloud.example.test", &authority, cloudName);
    const pki::Issued selfSigned = pki::makeServer("cloud.example.test", nullptr, cloudName);
    // The authority is generated during this test, so nothing could know it beforehand. Its
    // certificate goes into the current deployment's folder before the first load.
    pki::writePem(m_deployments.back()->path() / "rootca.pem", authority.certificate);
    // presented is a reference, so the certificates above must outlive the table.
    struct Case {
        const char* name;
        const pki::Issued& presented;
        pf::web::ChallengeOutcome outcome;
    };
    const Case cases[] = {{"issued by the deployment's authority", server, pf::web::ChallengeOutcome::accepted},
                          {"self-signed", selfSigned, pf::web::ChallengeOutcome::rejected}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_page->webView()->load(pf::web::URLRequest("https://cloud.example.test/oauth/wechat/authorize",
                                                    pf::web::URLRequest::CachePolicy::useProtocolCachePolicy, 60));
        drain();
        // Only the server's own certificate is presented, without its issuer. Acceptance therefore
        // depends on the authority being found in rootca.pem.
        auto outcome = m_driver->challengeServerTrust({c.presented.certificate});
        ASSERT_TRUE(outcome.ok()) << outcome.error().message;
        EXPECT_EQ(outcome.value(), c.outcome);
    }
}

} // namespace
} // namespace logintest
