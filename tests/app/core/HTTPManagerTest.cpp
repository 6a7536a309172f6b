// HTTP requests against a loopback server run by the test: queries, form bodies, JSON replies,
// downloads with progress on the main loop, and failures.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "CoreFixture.h"
#include "app/core/HTTPManager.h"

namespace {

using coretest::CoreTest;

// One-request-per-connection HTTP/1.0 server on 127.0.0.1 with canned replies by path.
class LoopbackServer {
public:
    LoopbackServer() {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        ::listen(m_listener, 8);
        m_thread = std::thread([this] { serve(); });
    }
    ~LoopbackServer() {
        m_stopping = true;
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        m_thread.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    std::string lastRequest() {
        std::lock_guard lock(m_mutex);
        return m_lastRequest;
    }

private:
    void serve() {
        while (!m_stopping) {
            int client = ::accept(m_listener, nullptr, nullptr);
            if (client < 0) return;
            std::string request;
            char buffer[4096];
            std::size_t headerEnd = std::string::npos;
            std::size_t wanted = 0;
            while (true) {
                ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
                if (got <= 0) break;
                request.append(buffer, static_cast<std::size_t>(got));
                if (headerEnd == std::string::npos && (headerEnd = request.find("\r\n\r\n")) != std::string::npos) {
                    std::size_t at = request.find("Content-Length: ");
                    wanted = at != std::string::npos && at < headerEnd ? std::stoul(request.substr(at + 16)) : 0;
                }
                if (headerEnd != std::string::npos && request.size() >= headerEnd + 4 + wanted) break;
            }
            {
                std::lock_guard lock(m_mutex);
                m_lastRequest = request;
            }
            std::string reply = replyFor(request.substr(0, request.find(' ', request.find(' ') + 1)));
            ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
            ::close(client);
        }
    }
    static std::string replyFor(const std::string& requestLine) {
        auto ok = [](const std::string& body, const std::string& extra = {}) {
            return "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extra + "\r\n" + body;
        };
        const std::string path = requestLine.substr(requestLine.find(' ') + 1);
        if (path.rfind("/json", 0) == 0) return ok(R"({"VERSION":"2.1.0","n":1})");
        if (path.rfind("/number", 0) == 0) return ok("42");
        if (path.rfind("/html", 0) == 0) return ok("<html>oops</html>");
        if (path.rfind("/file", 0) == 0)
            return ok(std::string(200000, 'x'), "Content-Disposition: attachment; filename=\"../../evil.pkg\"\r\n");
        return "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n";
    }

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::mutex m_mutex;
    std::string m_lastRequest;
    std::thread m_thread;
};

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
        EXPECT_TRUE(pf::RunLoop::main().runUntil([&] { return outcome.done(); }, 10000));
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
        return pf::RunLoop::main().runUntil([&] { return saved || failed; }, 10000);
    };
    ASSERT_TRUE(download());
    ASSERT_TRUE(saved) << failed.value_or(-1);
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
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return saved || failed; }, 10000));
    EXPECT_EQ(failed, 0);
    EXPECT_FALSE(std::filesystem::exists(documents() / "nothing"));
}

} // namespace
