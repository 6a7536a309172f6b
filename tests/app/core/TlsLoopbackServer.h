// A loopback HTTPS/1.0 server for the tests: one request per connection on 127.0.0.1 over TLS
// with a given certificate and key, answering every request with one canned reply. A client
// that refuses the certificate simply ends the connection.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace coretest {

class TlsLoopbackServer {
public:
    TlsLoopbackServer(const std::string& certFile, const std::string& keyFile, std::string reply)
        : m_reply(std::move(reply)), m_context(SSL_CTX_new(TLS_server_method())) {
        m_ready = m_context && SSL_CTX_use_certificate_chain_file(m_context.get(), certFile.c_str()) == 1 &&
                  SSL_CTX_use_PrivateKey_file(m_context.get(), keyFile.c_str(), SSL_FILETYPE_PEM) == 1;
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
    ~TlsLoopbackServer() {
        m_stopping = true;
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        m_thread.join();
    }
    bool ready() const { return m_ready; }
    // The certificate names "localhost" (and 127.0.0.1).
    std::string url(const std::string& path) const {
        return "https://localhost:" + std::to_string(m_port) + path;
    }
    int served() const { return m_served; }

private:
    struct ContextFree {
        void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
    };
    struct SslFree {
        void operator()(SSL* ssl) const { SSL_free(ssl); }
    };

    void serve() {
        while (!m_stopping) {
            int client = ::accept(m_listener, nullptr, nullptr);
            if (client < 0) return;
            std::unique_ptr<SSL, SslFree> ssl(SSL_new(m_context.get()));
            SSL_set_fd(ssl.get(), client);
            if (SSL_accept(ssl.get()) == 1) {
                std::string request;
                char buffer[4096];
                while (request.find("\r\n\r\n") == std::string::npos) {
                    int got = SSL_read(ssl.get(), buffer, sizeof buffer);
                    if (got <= 0) break;
                    request.append(buffer, static_cast<std::size_t>(got));
                }
                SSL_write(ssl.get(), m_reply.data(), static_cast<int>(m_reply.size()));
                SSL_shutdown(ssl.get());
                ++m_served;
            }
            ::close(client);
        }
    }

    std::string m_reply;
    std::unique_ptr<SSL_CTX, ContextFree> m_context;
    bool m_ready = false;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_served{0};
    std::thread m_thread;
};

} // namespace coretest
