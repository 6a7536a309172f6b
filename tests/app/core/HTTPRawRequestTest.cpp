// Raw HTTP requests (headers out, bytes and content type back, a total time-out, web schemes
// only) and the trust every request of HTTPManager puts in an https server: a loopback server
// whose certificate a throw-away authority signed is trusted when that authority is given or is
// the bundle's "rootca.pem", and refused, with the reason, when it is not.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/crypto.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CoreFixture.h"
#include "LoopbackServer.h"
#include "TlsLoopbackServer.h"
#include "app/core/HTTPManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "tests/main/Patience.h"
#include "tests/tools/chatd/support/TestCertificates.h"

namespace {

using coretest::CoreTest;

using coretest::SilentServer;

class HTTPRawRequestTest : public CoreTest {
protected:
    void TearDown() override {
        HTTPManager::sharedInstance().setCAFile(std::nullopt);
        CoreTest::TearDown();
    }
    pf::Result<HTTPReply> raw(const std::string& url, const std::vector<std::string>& headers = {},
                              const std::string& method = "GET", long timeoutMs = qvtest::kPatienceMs) {
        std::optional<pf::Result<HTTPReply>> outcome;
        HTTPManager::sharedInstance().rawRequest(
            url, method, headers, {}, timeoutMs,
            [&](pf::Result<HTTPReply> result) { outcome = std::move(result); });
        EXPECT_TRUE(pf::RunLoop::main().runUntil([&] { return outcome.has_value(); }, qvtest::kPatienceMs));
        if (!outcome) return pf::Error{-1, "no answer"};
        return std::move(*outcome);
    }
};

TEST_F(HTTPRawRequestTest, SendsItsHeadersAndGivesTheRepliesBytesWhateverTheStatus) {
    coretest::LoopbackServer server;
    server.route("/picture", std::string("\x89PNG\0\x01", 6));
    auto reply = raw(server.url("/picture"), {"Accept: image/png", "X-Trace: 7"});
    ASSERT_TRUE(reply.ok()) << reply.error().message;
    EXPECT_EQ(reply.value().status, 200);
    EXPECT_EQ(reply.value().body, std::string("\x89PNG\0\x01", 6));
    EXPECT_NE(server.lastRequest().find("\r\nAccept: image/png\r\n"), std::string::npos)
        << server.lastRequest();
    EXPECT_NE(server.lastRequest().find("\r\nX-Trace: 7\r\n"), std::string::npos);

    auto missing = raw(server.url("/nothing"));
    ASSERT_TRUE(missing.ok());
    EXPECT_EQ(missing.value().status, 404); // a reply, not a failure
}

TEST_F(HTTPRawRequestTest, OnlyWebAddressesAreFetched) {
    std::string secret = (documents() / "secret.txt").string();
    m_home.write("secret.txt", "not for the network");
    for (const std::string& url :
         {"file://" + secret, std::string("ftp://127.0.0.1/x"), std::string("no address")}) {
        SCOPED_TRACE(url);
        auto reply = raw(url);
        EXPECT_FALSE(reply.ok());
    }
}

TEST_F(HTTPRawRequestTest, ASlowServerEndsWithATimeOutNotAHang) {
    SilentServer server;
    auto reply = raw(server.url(), {}, "GET", 300);
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error().code, 28); // libcurl's time-out
    EXPECT_NE(reply.error().message.find("Timeout"), std::string::npos) << reply.error().message;
}

TEST_F(HTTPRawRequestTest, HttpsIsTrustedOnlyWithTheAuthorityThatSignedTheServer) {
    chatd::test::TestCertificates certificates;
    ASSERT_TRUE(certificates.ok());
    coretest::TlsLoopbackServer server(certificates.certFile(), certificates.keyFile(),
                                       "HTTP/1.0 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                                       "16\r\n\r\n{\"VERSION\":\"9\"}\n");
    ASSERT_TRUE(server.ready());
    struct Case {
        const char* name;
        std::optional<std::string> caFile;  // nothing: the default (system roots and the bundle's)
        std::optional<std::string> bundled; // the bundle's "rootca.pem"; nothing: the bundle has none
        bool trusted;
    };
    const Case cases[] = {
        {"the throw-away authority given", certificates.caFile(), std::nullopt, true},
        {"the default authorities", std::nullopt, std::nullopt, false},
        {"an unrelated authority", certificates.otherCaFile(), std::nullopt, false},
        {"the authority as the bundle's rootca.pem", std::nullopt, certificates.caFile(), true},
    };
    coretest::TempFolder bundle;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HTTPManager::sharedInstance().setCAFile(c.caFile);
        std::filesystem::remove(bundle.path() / "rootca.pem");
        if (c.bundled) std::filesystem::copy_file(*c.bundled, bundle.path() / "rootca.pem");
        pf::Bundle::setMainPath(c.bundled ? bundle.path() : std::filesystem::path(QV_RESOURCES_DIR));

        auto reply = raw(server.url("/raw"));
        ASSERT_EQ(reply.ok(), c.trusted) << (reply.ok() ? std::string() : reply.error().message);
        if (reply.ok()) {
            EXPECT_EQ(reply.value().contentType, "application/json");
            EXPECT_EQ(reply.value().body, "{\"VERSION\":\"9\"}\n");
        } else {
            EXPECT_NE(reply.error().message.find("certificate"), std::string::npos) << reply.error().message;
        }

        // The JSON exchange and the download trust the same authorities.
        std::optional<bool> exchanged;
        HTTPManager::sharedInstance().exchangeData(
            server.url("/json"), "GET", std::nullopt, [&](const pf::Value&) { exchanged = true; },
            [&](long) { exchanged = false; });
        ASSERT_TRUE(
            pf::RunLoop::main().runUntil([&] { return exchanged.has_value(); }, qvtest::kPatienceMs));
        EXPECT_EQ(*exchanged, c.trusted);

        std::optional<bool> downloaded;
        std::filesystem::remove(documents() / "update.pkg");
        HTTPManager::sharedInstance().downLoadFile(
            server.url("/update.pkg"), {"update.pkg", nullptr},
            [&](const std::string&) { downloaded = true; }, [&](long) { downloaded = false; }, nullptr);
        ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return downloaded.has_value(); }, qvtest::kPatienceMs));
        EXPECT_EQ(*downloaded, c.trusted);
    }
}

// Each case runs in a fresh process of its own, whose end is what it checks: it exits cleanly,
// with nothing left behind for the leak checker to find.
class HTTPRawRequestDeathTest : public HTTPRawRequestTest {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        HTTPRawRequestTest::SetUp();
    }
};

// Another part of the program may set OpenSSL up before the first request does, with OpenSSL's
// own clean-up at exit; registered after the worker pool started, that clean-up runs before the
// pool's workers end and forgets what they hold.
TEST_F(HTTPRawRequestDeathTest, AProcessWhoseOpenSSLCleansUpAtExitEndsWithNothingLeftOnTheWorker) {
    EXPECT_EXIT(
        {
            pf::dispatchGlobal([] {});
            pf::waitForGlobalIdle();
            OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG, nullptr);
            bool ok = false;
            {
                coretest::LoopbackServer server;
                server.route("/picture", "x");
                ok = raw(server.url("/picture")).ok();
            }
            pf::waitForGlobalIdle();
            std::exit(ok ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
