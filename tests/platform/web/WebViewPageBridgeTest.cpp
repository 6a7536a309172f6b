// What the application needs most from a web view: the page's script messages reach the
// handler registered under their name, and a server's certificate chain can be judged for
// real, so a self-signed chain is refused unless its CA is the one given.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "RecordingDelegate.h"
#include "TestPki.h"
#include "platform/web/PageDriver.h"
#include "platform/web/WebError.h"
#include "tests/platform/foundation/ProcessStateScope.h"

namespace pf::web {
namespace {

namespace fs = std::filesystem;

// A PageDriver plays the page and its server, and the tests follow two paths out of the web view:
// script messages to the handlers registered by name, and a certificate chain to the navigation
// delegate. The handler keeps a copy of each message, so that content and count can be checked
// after delivery. On the second path a delegate evaluates the chain under its policy, and its
// answer decides whether the waiting navigation continues or fails. The main run loop has to turn
// after a load before the chain can be presented.
class RecordingHandler : public ScriptMessageHandler {
public:
    void userContentController(UserContentController&, const ScriptMessage& message) override {
        messages.push_back(message);
    }
    std::vector<ScriptMessage> messages;
};

class WebViewPageBridgeTest : public ::testing::Test {
protected:
    void SetUp() override { m_webView->setNavigationDelegate(m_delegate); }

    void startLoading(const std::string& url) {
        m_webView->load(URLRequest(url));
        RunLoop::main().runUntilIdle();
        m_delegate->takeEvents();
    }

    pftest::ProcessStateScope m_processState; // first: the manual clock, nothing queued
    std::shared_ptr<WebView> m_webView = WebView::create();
    std::shared_ptr<test::RecordingDelegate> m_delegate = std::make_shared<test::RecordingDelegate>();
    // Declared after the web view because members are initialised in order of declaration and the
    // driver needs the finished view.
    PageDriver m_page{m_webView};
};

TEST_F(WebViewPageBridgeTest, ScriptMessageReachesTheHandlerOfItsName) {
    auto callback = std::make_shared<RecordingHandler>();
    auto other = std::make_shared<RecordingHandler>();
    auto& controller = *m_webView->configuration().userContentController;
    ASSERT_TRUE(controller.add(callback, "callbackObj").ok());
    ASSERT_TRUE(controller.add(other, "webLog").ok());
    // A name takes one handler. The refused second registration leaves the first in place, as the
    // messages below still reach it.
    auto duplicate = controller.add(other, "callbackObj");
    ASSERT_FALSE(duplicate.ok());
    EXPECT_NE(duplicate.error().message.find("callbackObj"), std::string::npos);

    // The second argument is JSON text, so a plain string needs its own quotes, which the raw
    // literal keeps.
    ASSERT_TRUE(m_page.postMessageJson("callbackObj", R"("joinConf$123&456")").ok());
    ASSERT_TRUE(m_page.postMessageJson("callbackObj", R"({"userId": 42, "name": "Ann"})").ok());
    ASSERT_EQ(callback->messages.size(), 2u);
    EXPECT_TRUE(other->messages.empty());
    EXPECT_EQ(callback->messages[0].name, "callbackObj");
    EXPECT_EQ(callback->messages[0].body, Value("joinConf$123&456"));
    EXPECT_EQ(callback->messages[1].body["userId"], Value(42));
    // Keys keep the order in which the page wrote them; sorted order would put "name" first.
    EXPECT_EQ(callback->messages[1].body.asDictionary()->keys(),
              (std::vector<std::string>{"userId", "name"}));
    // The message refers to its web view weakly, so a handler that stores messages does not keep
    // the view alive.
    EXPECT_EQ(callback->messages[1].webView.lock(), m_webView);

    auto unknown = m_page.postMessageJson("nobody", "1");
    ASSERT_FALSE(unknown.ok());
    EXPECT_NE(unknown.error().message.find("nobody"), std::string::npos);
    // The unquoted key and the missing brace make this invalid JSON. The error names the handler
    // the message was meant for, and the count below stays at 2 because nothing was delivered.
    auto badJson = m_page.postMessageJson("callbackObj", "{userId: 42");
    ASSERT_FALSE(badJson.ok());
    EXPECT_NE(badJson.error().message.find("script message \"callbackObj\""), std::string::npos)
        << badJson.error().message;
    EXPECT_EQ(callback->messages.size(), 2u);

    // Removed, or released by its owner (handlers are held weakly): no longer reachable.
    controller.removeScriptMessageHandler("callbackObj");
    EXPECT_FALSE(m_page.postMessage("callbackObj", "x").ok());
    // This drops the last strong reference, so "webLog" disappears from the handler names without
    // a call to remove it.
    other.reset();
    EXPECT_FALSE(m_page.postMessage("webLog", "x").ok());
    EXPECT_TRUE(controller.handlerNames().empty());
    EXPECT_EQ(callback->messages.size(), 2u);
}

// The application's delegate judges the server's chain with the CA it is given and answers
// with a credential for the trust only when the chain holds up.
class TrustingDelegate : public test::RecordingDelegate {
public:
    explicit TrustingDelegate(TrustPolicy policy) {
        // The policy is captured by copy, so each delegate goes on judging by its own. The base
        // class records the challenge before it calls this hook, which the test relies on when it
        // reads the events.
        onChallenge = [policy](const AuthenticationChallenge& challenge, const ChallengeHandler& completion) {
            const auto& space = challenge.protectionSpace;
            // The checks run from left to right, so the trust is known not to be null before it is
            // evaluated. A failure count other than 0 is refused even for a good chain: the
            // credential is offered on the first attempt only.
            if (space.authenticationMethod != NSURLAuthenticationMethodServerTrust ||
                challenge.previousFailureCount != 0 || !space.serverTrust ||
                !space.serverTrust->evaluate(policy).ok()) {
                // The return after this answer keeps the handler from being called a second time
                // with a credential.
                completion(AuthChallengeDisposition::cancelAuthenticationChallenge, nullptr);
                return;
            }
            completion(AuthChallengeDisposition::useCredential, URLCredential::forTrust(space.serverTrust));
        };
    }
};

TEST_F(WebViewPageBridgeTest, SelfSignedServerIsRejectedUnlessItsCaIsGiven) {
    auto dir = fs::temp_directory_path() / ("qv-bridge-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    auto ca = test::makeRootCa("Quorvane Private Deployment CA");
    auto server = test::makeServer("meet.example.test", &ca);
    test::writePem(dir / "ca.pem", ca.certificate);
    // The server's certificate comes first, followed by the CA that issued it.
    const std::vector<Certificate> chain = {server.certificate, ca.certificate};
    const std::string url = "https://meet.example.test:8443/webapp/";

    struct Case {
        const char* name;
        std::shared_ptr<NavigationDelegate> delegate; // null: the web view's default handling
        int previousFailureCount;
        ChallengeOutcome outcome;
        int failureCode; // 0: the page loads
    };
    // The refusals differ in their code. A delegate that cancels ends the load as cancelled, while
    // the default handling, with or without a delegate, reports the certificate as untrusted. The
    // repeated challenge fails although its CA is given, because the delegate wants a count of 0.
    const Case cases[] = {
        {"system roots only", std::make_shared<TrustingDelegate>(TrustPolicy{}), 0,
         ChallengeOutcome::rejected, kURLErrorCancelled},
        {"its CA given", std::make_shared<TrustingDelegate>(TrustPolicy{true, {dir / "ca.pem"}}), 0,
         ChallengeOutcome::accepted, 0},
        {"its CA given, a repeated challenge",
         std::make_shared<TrustingDelegate>(TrustPolicy{true, {dir / "ca.pem"}}), 1,
         ChallengeOutcome::rejected, kURLErrorCancelled},
        {"default handling", std::make_shared<test::RecordingDelegate>(), 0, ChallengeOutcome::rejected,
         kURLErrorServerCertificateUntrusted},
        {"no delegate", nullptr, 0, ChallengeOutcome::rejected, kURLErrorServerCertificateUntrusted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_webView->setNavigationDelegate(c.delegate);
        m_webView->load(URLRequest(url));
        // The load begins on this turn of the loop; the challenge needs a navigation that is
        // already waiting.
        RunLoop::main().runUntilIdle();

        auto outcome = m_page.challengeServerTrust(chain, c.previousFailureCount);
        // A rejection is a proper answer to the challenge and not an error of the driver, so the
        // result is ok in every row.
        ASSERT_TRUE(outcome.ok());
        EXPECT_EQ(outcome.value(), c.outcome);
        // The cast gives null in the row without a delegate, where there are no events or errors
        // to check. A TrustingDelegate passes it, being a RecordingDelegate too.
        auto recording = std::dynamic_pointer_cast<test::RecordingDelegate>(c.delegate);
        if (recording) {
            ASSERT_GE(recording->events.size(), 3u);
            EXPECT_EQ(recording->events[2],
                      "challenge meet.example.test " + std::to_string(c.previousFailureCount));
        }
        if (c.failureCode == 0) {
            ASSERT_TRUE(m_page.respond().ok());
            // An accepted challenge leaves the navigation waiting; the address changes once the
            // server has responded.
            EXPECT_EQ(m_webView->url(), url);
        } else {
            // The rejection has already ended the navigation, with no response needed.
            EXPECT_EQ(m_page.pendingNavigation(), nullptr);
            if (recording) {
                ASSERT_TRUE(recording->lastError.has_value());
                EXPECT_EQ(recording->lastError->code, c.failureCode);
            }
        }
        // The accepted row leaves a page that was committed but not finished, so it is stopped
        // before the next row sets another delegate.
        m_webView->stopLoading();
    }
    EXPECT_FALSE(m_page.challengeServerTrust(chain).ok()) << "no navigation is waiting";
    fs::remove_all(dir);
}

} // namespace
} // namespace pf::web
