// A loopback HTTPS/1.0 server for the tests: one request per connection on 127.0.0.1 over TLS
// with a given certificate and key, answering every request with one canned reply, or, when
// given routes, the reply of the request's path (404 for any other path). A client that
// refuses the certificate simply ends the connection.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/core/LoopbackServer.h"

namespace coretest {

class TlsLoopbackServer {
public:
    // Whole replies (status line, headers and body) by request path, as "/a/b.json".
    using Routes = std::map<std::string, std::string>;

    TlsLoopbackServer(const std::string& certFile, const std::string& keyFile, std::string reply)
        : TlsLoopbackServer(certFile, keyFile, std::move(reply), {}) {}
    TlsLoopbackServer(const std::string& certFile, const std::string& keyFile, Routes routes)
        : TlsLoopbackServer(certFile, keyFile, {}, std::move(routes)) {}
    ~TlsLoopbackServer() {
        m_stopping = true;
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        m_thread.join();
    }

    // A reply of status 200 with `body`.
    static std::string ok(const std::string& body,
                          const std::string& contentType = "application/octet-stream") {
        return "HTTP/1.0 200 OK\r\nContent-Type: " + contentType +
               "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }

    bool ready() const { return m_ready; }
    // The certificate names "localhost" (and 127.0.0.1).
    std::string url(const std::string& path) const {
        return "https://localhost:" + std::to_string(m_port) + path;
    }
    int served() const { return m_served; }
    // Adds or replaces the reply of `path`; from then on other paths get 404.
    void route(const std::string& path, std::string reply) {
        std::lock_guard lock(m_mutex);
        m_routes[path] = std::move(reply);
    }
    // Every path requested so far, in order.
    std::vector<std::string> requested() const {
        std::lock_guard lock(m_mutex);
        return m_requested;
    }

private:
    struct ContextFree {
        void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
    };
    struct SslFree {
        void operator()(SSL* ssl) const { SSL_free(ssl); }
    };

    TlsLoopbackServer(const std::string& certFile, const std::string& keyFile, std::string reply,
                      Routes routes)
        : m_reply(std::move(reply)), m_routes(std::move(routes)),
          m_context(SSL_CTX_new(TLS_server_method())) {
        m_ready = m_context && SSL_CTX_use_certificate_chain_file(m_context.get(), certFile.c_str()) == 1 &&
                  SSL_CTX_use_PrivateKey_file(m_context.get(), keyFile.c_str(), SSL_FILETYPE_PEM) == 1;
        m_listener = listenOnLoopback(m_port);
        m_thread = std::thread([this] { serve(); });
    }

    // The reply to a request whose head is `request`.
    std::string replyTo(const std::string& request) {
        const std::size_t start = request.find(' ');
        const std::size_t end = start == std::string::npos ? start : request.find(' ', start + 1);
        std::string path =
            end == std::string::npos ? std::string() : request.substr(start + 1, end - start - 1);
        std::lock_guard lock(m_mutex);
        m_requested.push_back(path);
        if (m_routes.empty()) return m_reply;
        auto found = m_routes.find(path);
        if (found != m_routes.end()) return found->second;
        return "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n";
    }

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
                const std::string reply = replyTo(request);
                SSL_write(ssl.get(), reply.data(), static_cast<int>(reply.size()));
                SSL_shutdown(ssl.get());
                ++m_served;
            }
            ::close(client);
        }
    }

    std::string m_reply;
    Routes m_routes;
    std::unique_ptr<SSL_CTX, ContextFree> m_context;
    bool m_ready = false;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_served{0};
    mutable std::mutex m_mutex; // guards m_routes and m_requested
    std::vector<std::string> m_requested;
    std::thread m_thread;
};

} // namespace coretest
