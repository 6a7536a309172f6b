// HTTP requests against loopback servers run by the test: queries, form bodies, JSON replies,
// downloads with progress on the main loop under the name given, failures, redirects, size
// limits, and servers that never answer.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "CoreFixture.h"
#include "LoopbackServer.h"
#include "app/core/HTTPManager.h"
#include "platform/foundation/ResetHooks.h"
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
    static std::string redirect(const std::string& location, int status = 302) {
        return "HTTP/1.0 " + std::to_string(status) + " Moved\r\nLocation: " + location +
               "\r\nContent-Length: 0\r\n\r\n";
    }
    // Partial files of downloads (and links planted under such names) in Documents.
    int partials() const {
        int found = 0;
        for (const auto& entry : std::filesystem::directory_iterator(documents()))
            found += entry.path().filename().string().starts_with(".download-") ? 1 : 0;
        return found;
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

    // A form of no fields is still a body: the server hears its length.
    reply = exchange(m_server.url("/json"), "POST");
    ASSERT_TRUE(reply.value);
    EXPECT_NE(m_server.lastRequest().find("Content-Length: 0\r\n"), std::string::npos) << m_server.lastRequest();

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

TEST_F(HTTPManagerTest, DownloadsIntoDocumentsUnderTheGivenNameWithProgress) {
    std::optional<std::string> saved;
    std::optional<long> failed;
    std::vector<double> fractions;
    const auto mainThread = std::this_thread::get_id();
    bool progressOnMain = true;
    auto download = [&](const std::string& path, const std::string& name) {
        saved.reset();
        failed.reset();
        HTTPManager::sharedInstance().downLoadFile(
            m_server.url(path), {name, nullptr}, [&](const std::string& p) { saved = p; },
            [&](long s) { failed = s; },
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
    ASSERT_TRUE(download("/file", "package.pkg"));
    ASSERT_TRUE(saved) << failed.value_or(-1);
    EXPECT_EQ(coretest::readFile(victim), "precious");
    struct stat info {};
    ASSERT_EQ(::stat(saved->c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(partials(), 20); // the planted links alone: the partial file became package.pkg
    // The server's suggestion ("../../evil.pkg") names nothing: the file has the name given.
    EXPECT_EQ(*saved, (documents() / "package.pkg").string());
    EXPECT_EQ(std::filesystem::file_size(*saved), 200000u);
    EXPECT_FALSE(std::filesystem::exists(documents() / "evil.pkg"));
    EXPECT_FALSE(std::filesystem::exists(documents().parent_path() / "evil.pkg"));
    ASSERT_FALSE(fractions.empty());
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
    EXPECT_TRUE(progressOnMain);

    // An existing file is not replaced; a 404 is a failure and leaves nothing behind; a name
    // that is not a plain, visible file name fetches nothing.
    struct Case {
        const char* path;
        const char* name;
        bool requested;
    };
    const Case cases[] = {{"/file", "package.pkg", true}, {"/nothing", "nothing", true},
                          {"/file", ".bashrc", false},    {"/file", "../up.pkg", false},
                          {"/file", "..", false},         {"/file", "", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " as \"" + c.name + "\"");
        const int before = m_server.requestCount();
        ASSERT_TRUE(download(c.path, c.name));
        EXPECT_EQ(failed, 0);
        EXPECT_EQ(m_server.requestCount(), before + (c.requested ? 1 : 0));
        EXPECT_EQ(partials(), 20);
    }
    EXPECT_FALSE(std::filesystem::exists(documents() / "nothing"));
    EXPECT_FALSE(std::filesystem::exists(documents() / ".bashrc"));
    EXPECT_FALSE(std::filesystem::exists(documents().parent_path() / "up.pkg"));
}

// A download makes its partial file and then locks it; the clean-up of partial files left by
// downloads that were cut off, which every download runs first, could take in between the file
// that another download had just made, and that download then failed at its end. A partial file
// younger than a minute is spared now; an older one that nobody holds still goes.
TEST_F(HTTPManagerTest, TheCleanUpSparesAPartialFileAnotherDownloadHasJustMade) {
    const auto now = std::filesystem::file_time_type::clock::now();
    struct Case {
        const char* name;
        std::filesystem::file_time_type modified;
        bool stays;
    };
    const Case cases[] = {{".download-Just12", now, true},
                          {".download-Ahead1", now + std::chrono::seconds(30), true},
                          {".download-Old123", now - std::chrono::minutes(10), false},
                          {".download-Ahead2", now + std::chrono::hours(2), false}};
    for (const Case& c : cases) {
        const auto path = m_home.write(c.name, "arriving");
        std::filesystem::last_write_time(path, c.modified);
    }
    std::optional<std::string> saved;
    std::optional<long> failed;
    HTTPManager::sharedInstance().downLoadFile(
        m_server.url("/file"), {"package.pkg", nullptr}, [&](const std::string& p) { saved = p; },
        [&](long s) { failed = s; }, nullptr);
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return saved || failed; }, qvtest::kPatienceMs));
    EXPECT_TRUE(saved) << failed.value_or(-1);
    for (const Case& c : cases)
        EXPECT_EQ(std::filesystem::exists(documents() / c.name), c.stays) << c.name;
}

// A caller that owns the name lets a finished download replace the file there; a folder under
// that name, or a download that breaks off, leaves what was there.
TEST_F(HTTPManagerTest, AReplacingDownloadTakesTheNameOnlyWhenWhole) {
    m_server.routeReply("/cut", "HTTP/1.0 200 OK\r\nContent-Length: 5000\r\n\r\n" + std::string(100, 'c'));
    const auto earlier = documents() / "own.pkg";
    std::filesystem::create_directories(documents() / "folder.pkg" / "inside");
    struct Case {
        const char* path;
        const char* name;
        bool saved;
    };
    const Case cases[] = {
        {"/cut", "own.pkg", false}, {"/file", "own.pkg", true}, {"/file", "folder.pkg", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " as " + c.name);
        m_home.write("own.pkg", "earlier");
        std::optional<std::string> saved;
        std::optional<long> failed;
        HTTPManager::sharedInstance().downLoadFile(
            m_server.url(c.path), {c.name, nullptr, ExistingFile::replace},
            [&](const std::string& p) { saved = p; }, [&](long s) { failed = s; }, nullptr);
        ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return saved || failed; }, qvtest::kPatienceMs));
        EXPECT_EQ(saved.has_value(), c.saved);
        EXPECT_EQ(std::filesystem::file_size(earlier), c.saved ? 200000u : 7u);
        EXPECT_TRUE(std::filesystem::is_directory(documents() / "folder.pkg" / "inside"));
        EXPECT_EQ(partials(), 0);
    }
}

// Redirects are followed one hop at a time: five at most, web addresses only, and a download
// asks its rule about every address before fetching it.
TEST_F(HTTPManagerTest, RedirectsAreFollowedAFewCheckedHopsAtATime) {
    for (int n = 1; n <= 6; ++n)
        m_server.routeReply("/r" + std::to_string(n),
                            redirect(n == 1 ? "/json" : "/r" + std::to_string(n - 1)));
    m_server.routeReply("/loop", redirect("/loop"));
    m_server.routeReply("/to-file", redirect("file:///etc/passwd"));
    m_server.routeReply("/see-other", redirect(m_server.url("/number"), 303));

    auto five = exchange(m_server.url("/r5"), "GET");
    ASSERT_TRUE(five.value);
    EXPECT_EQ((*five.value)["VERSION"].stringOr(""), "2.1.0");
    EXPECT_EQ(exchange(m_server.url("/r6"), "GET").status, 0);
    EXPECT_EQ(exchange(m_server.url("/loop"), "GET").status, 0);
    EXPECT_EQ(exchange(m_server.url("/to-file"), "GET").status, 0);
    auto other = exchange(m_server.url("/see-other"), "POST", pf::Dictionary{{"a", "1"}});
    ASSERT_TRUE(other.value);
    EXPECT_EQ(other.value->asInteger(), 42);
    EXPECT_EQ(m_server.lastRequest().rfind("GET /number ", 0), 0u) << m_server.lastRequest();

    // A download whose rule refuses the redirect's target never asks for it.
    std::vector<std::string> asked;
    std::optional<long> failed;
    HTTPManager::sharedInstance().downLoadFile(
        m_server.url("/r1"),
        {"json.pkg",
         [&asked](const std::string& url) {
             asked.push_back(url); // on the worker; read after the failure has come
             return url.find("/json") == std::string::npos;
         }},
        [](const std::string&) {}, [&](long s) { failed = s; }, nullptr);
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return failed.has_value(); }, qvtest::kPatienceMs));
    EXPECT_EQ(asked, (std::vector<std::string>{m_server.url("/r1"), m_server.url("/json")}));
    EXPECT_EQ(m_server.lastRequest().rfind("GET /r1 ", 0), 0u) << m_server.lastRequest();
    EXPECT_FALSE(std::filesystem::exists(documents() / "json.pkg"));
}

// What a server sends stops at the limits, whether it announces its length or not.
TEST_F(HTTPManagerTest, RepliesAndDownloadsStopAtTheirSizeLimits) {
    HTTPLimits limits;
    limits.maxReplyBytes = 1000;
    limits.maxDownloadBytes = 100000;
    HTTPManager::setLimits(limits);
    const std::string big(150000, 'x');
    m_server.route("/big", big);
    m_server.routeReply("/unannounced", "HTTP/1.0 200 OK\r\n\r\n" + big); // ends when the server closes
    for (const char* path : {"/big", "/unannounced"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(exchange(m_server.url(path), "GET").status, 0);

        std::optional<pf::Result<HTTPReply>> raw;
        HTTPManager::sharedInstance().rawRequest(m_server.url(path), "GET", {}, {}, 0,
                                                 [&](pf::Result<HTTPReply> r) { raw = std::move(r); });
        ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return raw.has_value(); }, qvtest::kPatienceMs));
        ASSERT_FALSE(raw->ok());
        EXPECT_EQ(raw->error().code, 63); // libcurl's "maximum file size exceeded"
        EXPECT_NE(raw->error().message.find("larger than 1000 bytes"), std::string::npos)
            << raw->error().message;

        std::optional<long> failed;
        HTTPManager::sharedInstance().downLoadFile(
            m_server.url(path), {"big.pkg", nullptr}, [](const std::string&) {}, [&](long s) { failed = s; },
            nullptr);
        ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return failed.has_value(); }, qvtest::kPatienceMs));
        EXPECT_FALSE(std::filesystem::exists(documents() / "big.pkg"));
        EXPECT_EQ(partials(), 0);
    }
    // Within the limit the same reply comes whole.
    m_server.route("/small", std::string(1000, 'y'));
    std::optional<pf::Result<HTTPReply>> small;
    HTTPManager::sharedInstance().rawRequest(m_server.url("/small"), "GET", {}, {}, 0,
                                             [&](pf::Result<HTTPReply> r) { small = std::move(r); });
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return small.has_value(); }, qvtest::kPatienceMs));
    ASSERT_TRUE(small->ok());
    EXPECT_EQ(small->value().body.size(), 1000u);
}

// A server that accepts and never answers holds no request past its total time-out, and a
// cancel ends a request at once (here the time-outs are far beyond the wait).
TEST_F(HTTPManagerTest, RequestsToASilentServerEndByTheirTimeOutOrACancel) {
    coretest::SilentServer silent;
    struct Ends {
        std::optional<long> exchanged;
        std::optional<long> downloaded;
        std::optional<pf::Result<HTTPReply>> raw;
        bool all() const { return exchanged && downloaded && raw; }
    };
    auto startAll = [&](Ends& ends) {
        std::vector<HTTPRequestId> ids;
        ids.push_back(HTTPManager::sharedInstance().exchangeData(
            silent.url(), "GET", std::nullopt, [](const pf::Value&) {},
            [&ends](long s) { ends.exchanged = s; }));
        ids.push_back(HTTPManager::sharedInstance().downLoadFile(
            silent.url(), {"silent.pkg", nullptr}, [](const std::string&) {},
            [&ends](long s) { ends.downloaded = s; }, nullptr));
        ids.push_back(HTTPManager::sharedInstance().rawRequest(
            silent.url(), "GET", {}, {}, 0, [&ends](pf::Result<HTTPReply> r) { ends.raw = std::move(r); }));
        return ids;
    };
    HTTPLimits quick;
    quick.requestTimeoutMs = quick.downloadTimeoutMs = 300;
    HTTPManager::setLimits(quick);
    Ends timedOut;
    startAll(timedOut);
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return timedOut.all(); }, qvtest::kPatienceMs));
    EXPECT_EQ(timedOut.exchanged, 0);
    EXPECT_EQ(timedOut.downloaded, 0);
    ASSERT_FALSE(timedOut.raw->ok());
    EXPECT_EQ(timedOut.raw->error().code, 28); // libcurl's time-out

    HTTPLimits slow;
    slow.requestTimeoutMs = slow.downloadTimeoutMs = slow.downloadStallMs = 600'000;
    HTTPManager::setLimits(slow);
    Ends cancelled;
    for (HTTPRequestId id : startAll(cancelled))
        HTTPManager::sharedInstance().cancel(id);
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return cancelled.all(); }, qvtest::kPatienceMs));
    EXPECT_EQ(cancelled.exchanged, 0);
    EXPECT_EQ(cancelled.downloaded, 0);
    ASSERT_FALSE(cancelled.raw->ok());
    EXPECT_EQ(cancelled.raw->error().code, 42); // libcurl's "aborted by callback"
    EXPECT_NE(cancelled.raw->error().message.find("cancelled"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(documents() / "silent.pkg"));
    EXPECT_EQ(partials(), 0);
}

// Each test's scope gives new requests the default limits again.
TEST_F(HTTPManagerTest, TheTestScopeGivesBackTheDefaultLimits) {
    HTTPLimits tight;
    tight.requestTimeoutMs = 5;
    tight.maxRedirects = 0;
    tight.maxReplyBytes = 10;
    HTTPManager::setLimits(tight);
    pf::runResetHooks(); // what the scope runs between two tests
    const HTTPLimits limits = HTTPManager::limits();
    const HTTPLimits defaults;
    EXPECT_EQ(limits.requestTimeoutMs, defaults.requestTimeoutMs);
    EXPECT_EQ(limits.maxRedirects, defaults.maxRedirects);
    EXPECT_EQ(limits.maxReplyBytes, defaults.maxReplyBytes);
}

} // namespace
