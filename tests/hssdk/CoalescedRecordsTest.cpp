// A service whose TLS records each carry several messages, as a proxy in front of a deployment's
// service writes them: the library pauses its reading at the end of a message while OpenSSL
// still holds the rest of the record, and still reads on, and hears every message, once its
// listener has caught up.
#include "FacadeDelegate.h"
#include "HSEngineManager.h"
#include "HSEngineObjAccess.h"
#include "HSSqlite.h"
#include "HSWebsocketClient.h"
#include "LogCapture.h"
#include "SharedChatService.h"
#include "hssdk/HSEngineObj.h"
#include "tests/main/Hold.h"
#include "tests/tools/chatd/support/WireMember.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace hs::engine {
namespace {

using Seen = test::FacadeDelegate::Seen;

// Ends TLS from the library and passes its bytes to a plain chat service; what the service sends
// it holds until it pauses or 64 KiB have come, and writes in one go, so that each record
// holds many messages. One connection at a time, on a thread of its own.
class CoalescingTlsRelay {
public:
    CoalescingTlsRelay(int servicePort, const std::string& certFile, const std::string& keyFile)
        : m_servicePort(servicePort) {
        m_tls.reset(SSL_CTX_new(TLS_server_method()));
        if (!m_tls || SSL_CTX_use_certificate_chain_file(m_tls.get(), certFile.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(m_tls.get(), keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
            return;
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_listener, 4) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~CoalescingTlsRelay() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_listener >= 0) ::close(m_listener);
    }
    int port() const { return m_port; }

private:
    struct SslFree {
        void operator()(SSL* ssl) const { SSL_free(ssl); }
    };
    struct ContextFree {
        void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
    };

    // Waits up to 50 ms for `fd` to be readable, so that a stop is seen.
    static bool readable(int fd) {
        pollfd entry{fd, POLLIN, 0};
        return ::poll(&entry, 1, 50) > 0;
    }

    void serve() {
        while (!m_stop) {
            if (!readable(m_listener)) continue;
            const int client = ::accept(m_listener, nullptr, nullptr);
            if (client < 0) continue;
            relay(client);
            ::close(client);
        }
    }

    void relay(int client) {
        std::unique_ptr<SSL, SslFree> ssl(SSL_new(m_tls.get()));
        if (!ssl || SSL_set_fd(ssl.get(), client) != 1 || SSL_accept(ssl.get()) != 1) return;
        const int service = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(m_servicePort));
        if (service < 0 || ::connect(service, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            if (service >= 0) ::close(service);
            return;
        }
        std::vector<char> buffer(64 * 1024);
        std::string held; // the service's bytes not yet written, at most kWriteBytes
        for (bool open = true; open && !m_stop;) {
            pollfd entries[2] = {{client, POLLIN, 0}, {service, POLLIN, 0}};
            // What the service sends is held until it pauses for 20 ms or fills a write.
            const int ready = SSL_pending(ssl.get()) ? 0 : ::poll(entries, 2, held.empty() ? 50 : 20);
            if (ready == 0 && !held.empty()) open = SSL_write(ssl.get(), held.data(), static_cast<int>(held.size())) > 0;
            if (ready == 0) held.clear();
            if (SSL_pending(ssl.get()) || entries[0].revents) {
                const int got = SSL_read(ssl.get(), buffer.data(), static_cast<int>(buffer.size()));
                open = open && got > 0 && ::send(service, buffer.data(), static_cast<size_t>(got), MSG_NOSIGNAL) == got;
            }
            if (open && ready > 0 && entries[1].revents) {
                const ssize_t got = ::recv(service, buffer.data(), kWriteBytes - held.size(), 0);
                open = got > 0;
                if (open) held.append(buffer.data(), static_cast<size_t>(got));
                if (open && held.size() == kWriteBytes) {
                    open = SSL_write(ssl.get(), held.data(), static_cast<int>(held.size())) > 0;
                    held.clear();
                }
            }
        }
        ::close(service);
    }

    static constexpr size_t kWriteBytes = 64 * 1024;
    const int m_servicePort;
    std::unique_ptr<SSL_CTX, ContextFree> m_tls;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

TEST(CoalescedRecords, ReadingPausedInsideARecordReadsOnAndEveryMessageComes) {
    test::SharedService& service = test::sharedService(false);
    ASSERT_NE(service.port, 0) << service.error;
    const chatd::test::TestCertificates& certificates = test::sharedCertificates();
    CoalescingTlsRelay relay(service.port, certificates.certFile(), certificates.keyFile());
    ASSERT_NE(relay.port(), 0);

    test::TempDir dir;
    std::shared_ptr<HSEngineObj> facade = HSEngineObj::create();
    auto delegate = std::make_shared<test::FacadeDelegate>();
    qvtest::Hold hold; // the history's writer
    HSEngineManager& manager = HSEngineObjAccess::manager(*facade);
    HSWebsocketClient::Timing timing;
    timing.receiveWindowBytes = 2048; // a few messages
    timing.connectRetryMs = 200;
    timing.queueCheckMs = 100;
    timing.idleHangupSeconds = static_cast<unsigned>(qvtest::kPatience.count());
    manager.websocketClient().setTiming(timing);
    ASSERT_EQ(facade->initialize(dir.path(), "hsconfig"), 0);
    facade->setDelegate(delegate);
    ASSERT_EQ(facade->enableSecure(true), 0);
    ASSERT_EQ(facade->setRootCA(certificates.caFile()), 0);
    const std::string room = "grpCoalesced" + std::to_string(::getpid());
    ASSERT_EQ(facade->anonymousLogin("localhost", relay.port(), "Lena", "1001", 2, room), 0);
    ASSERT_TRUE(delegate->waitFor([](const Seen& seen) { return seen.logins >= 1; }));
    facade->joinNewConversation(room);
    ASSERT_TRUE(delegate->waitFor([](const Seen& seen) { return !seen.joined.empty(); }));
    manager.sqlite().setQueueBytes(16 * 1024);
    manager.sqlite().setMessageWriteGate(hold.gate());

    // About 130 KB: records of 16 KiB with dozens of messages each, while the writer is held.
    chatd::test::WireMember speaker(service.port, "Sam", room, "0", {}, qvtest::kPatience);
    ASSERT_TRUE(speaker.joined()) << speaker.error();
    constexpr int kMessages = 300;
    std::vector<std::string> said;
    for (int n = 0; n < kMessages; ++n) {
        std::string text = "line " + std::to_string(n) + " ";
        text.resize(400, static_cast<char>('a' + n % 26));
        said.push_back(text);
        ASSERT_TRUE(speaker.say(room, said.back())) << n;
    }
    HSWebsocketClient& client = manager.websocketClient();
    ASSERT_TRUE(test::eventually([&] { return client.receiveCounters().pauses > 0; })) << "reading never paused";
    hold.release();
    ASSERT_TRUE(delegate->waitFor([&](const Seen& seen) { return seen.received.size() >= said.size(); }))
        << "the library heard " << delegate->seen().received.size() << " of " << said.size();
    const Seen seen = delegate->seen();
    ASSERT_EQ(seen.received.size(), said.size());
    for (size_t n = 0; n < said.size(); ++n)
        EXPECT_EQ(seen.received[n]->content, said[n]) << n;
    facade->logout();
    facade->close();
}

} // namespace
} // namespace hs::engine
