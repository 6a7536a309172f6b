// HTTP requests against a loopback server run by the test: queries, form bodies, JSON replies,
// downloads with progress on the main loop, and failures.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "CoreFixture.h"
#include "LoopbackServer.h"
#include "app/core/HTTPManager.h"
#include "tests/main/Patience.h"

namespace {

using coretest::CoreTest;
using coretest::LoopbackServer;

class HTTPManagerTest : public CoreTest {
protected:
    struct Outcome {
        std::optional<pf::Value> value;
        std::optional<long> status;
        bool done() const { return value || status; }
    };
    Outcome exchange(const std::string& url, const std::string& type, std::optional<pf::Dictionary> params = {}) {
        Outcome outcome;
        HTTPManager::sharedInstance().exchangeData(
            url, type, params, [&](const pf::Value& v) { outcome.value = v; }, [&](long s) { outcome.status = s; });
        EXPECT_TRUE(pf::RunLoop::main().runUntil([&] { return outcome.done(); }, qvtest::kPatienceMs));
        return outcome;
    }
    LoopbackServer m_server;
};

TEST_F(HTTPManagerTest, ExchangesJson) {
    auto reply = exchange(m_server.url("/json"), "GET", pf::Dictionary{{"q", "a b&c"}, {"n", std::int64_t{2}}});
    ASSERT_TRUE(reply.value);
    EXPECT_EQ((*reply.value)["VERSION"].stringOr(""), "2.1.0");
    EXPECT_EQ(m_server.lastRequest().rfind("GET /json?q=a%20b%26c&n=2 ", 0), 0u) << m_server.lastRequest();

    reply = exchange(m_server.url("/json"), "POST", pf::Dictionary{{"name", "x=y"}});
    ASSERT_TRUE(reply.value);
    EXPECT_EQ(m_server.lastRequest().rfind("POST /json ", 0), 0u);
    EXPECT_NE(m_server.lastRequest().find("\r\n\r\nname=x%3Dy"), std::string::npos) << m_server.lastRequest();

    reply = exchange(m_server.url("/number"), "GET");
    ASSERT_TRUE(reply.value);
    EXPECT_EQ(reply.value->asInteger(), 42);
    reply = exchange(m_server.url("/html"), "GET");
    ASSERT_TRUE(reply.value);
    EXPECT_EQ(*reply.value, pf::Value(pf::Array{}));
}

TEST_F(HTTPManagerTest, FailuresCarryTheStatus) {
    EXPECT_EQ(exchange(m_server.url("/missing"), "GET").status, 404);
    // A port nobody listens on: bound and closed at once.
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    EXPECT_EQ(exchange("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/json", "GET").status, 0);
}

TEST_F(HTTPManagerTest, DownloadsIntoDocumentsWithProgress) {
    std::optional<std::string> saved;
    std::optional<long> failed;
    std::vector<double> fractions;
    const auto mainThread = std::this_thread::get_id();
    bool progressOnMain = true;
    auto download = [&] {
        saved.reset();
        failed.reset();
        HTTPManager::sharedInstance().downLoadFile(
            m_server.url("/file"), [&](const std::string& p) { saved = p; }, [&](long s) { failed = s; },
            [&](double f) {
                progressOnMain = progressOnMain && std::this_thread::get_id() == mainThread;
                fractions.push_back(f);
            });
        return pf::RunLoop::main().runUntil([&] { return saved || failed; }, qvtest::kPatienceMs);
    };
    // Partial downloads once went to the predictable ".download-1", ".download-2" ... opened for
    // writing through whatever stood there: links planted under those names must lead nowhere.
    const auto victim = m_downloads.write("victim.txt", "precious");
    for (int n = 1; n <= 20; ++n)
        std::filesystem::create_symlink(victim, documents() / (".download-" + std::to_string(n)));
    ASSERT_TRUE(download());
    ASSERT_TRUE(saved) << failed.value_or(-1);
    EXPECT_EQ(coretest::readFile(victim), "precious");
    struct stat info {};
    ASSERT_EQ(::stat(saved->c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    int partials = 0;
    for (const auto& entry : std::filesystem::directory_iterator(documents()))
        partials += entry.path().filename().string().starts_with(".download-") ? 1 : 0;
    EXPECT_EQ(partials, 20); // the planted links alone: the partial file became evil.pkg
    // The suggested "../../evil.pkg" lands in Documents under its last component.
    EXPECT_EQ(*saved, (documents() / "evil.pkg").string());
    EXPECT_EQ(std::filesystem::file_size(*saved), 200000u);
    EXPECT_FALSE(std::filesystem::exists(documents().parent_path() / "evil.pkg"));
    ASSERT_FALSE(fractions.empty());
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
    EXPECT_TRUE(progressOnMain);

    // An existing file is not replaced.
    ASSERT_TRUE(download());
    EXPECT_EQ(failed, 0);
    // 404 is a failure, and leaves nothing behind.
    saved.reset();
    failed.reset();
    HTTPManager::sharedInstance().downLoadFile(
        m_server.url("/nothing"), [&](const std::string& p) { saved = p; }, [&](long s) { failed = s; }, nullptr);
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return saved || failed; }, qvtest::kPatienceMs));
    EXPECT_EQ(failed, 0);
    EXPECT_FALSE(std::filesystem::exists(documents() / "nothing"));
}

} // namespace
