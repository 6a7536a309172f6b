// Loopback HTTP/1.0 servers for the tests: one that answers one request per connection on
// 127.0.0.1 with canned replies by path, keeping the last request for checks, and one that never
// answers.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace coretest {

// A listening socket on 127.0.0.1 at a port the system picks, written to `port`.
inline int listenOnLoopback(int& port) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    ::listen(listener, 8);
    return listener;
}

// One-request-per-connection HTTP/1.0 server on 127.0.0.1 with canned replies by path.
class LoopbackServer {
public:
    LoopbackServer() {
        m_listener = listenOnLoopback(m_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~LoopbackServer() {
        m_stopping = true;
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        m_thread.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    // A 200 reply with `body` for exactly `path`.
    void route(const std::string& path, const std::string& body) {
        std::lock_guard lock(m_mutex);
        m_routes[path] = body;
    }
    // The whole reply (status line, headers, body) for exactly `path`: redirects, errors.
    void routeReply(const std::string& path, const std::string& reply) {
        std::lock_guard lock(m_mutex);
        m_replies[path] = reply;
    }
    int requestCount() {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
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
                ++m_requests;
            }
            std::string reply = replyFor(request.substr(0, request.find(' ', request.find(' ') + 1)));
            ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
            ::close(client);
        }
    }
    std::string replyFor(const std::string& requestLine) {
        auto ok = [](const std::string& body, const std::string& extra = {}) {
            return "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extra + "\r\n" + body;
        };
        const std::string path = requestLine.substr(requestLine.find(' ') + 1);
        {
            std::lock_guard lock(m_mutex);
            if (auto whole = m_replies.find(path); whole != m_replies.end()) return whole->second;
            if (auto routed = m_routes.find(path); routed != m_routes.end()) return ok(routed->second);
        }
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
    std::map<std::string, std::string> m_routes;
    std::map<std::string, std::string> m_replies;
    int m_requests = 0;
    std::thread m_thread;
};

// A server on 127.0.0.1 that accepts connections and never answers, as a hung service does: the
// kernel completes each connection, nobody ever reads from it.
class SilentServer {
public:
    SilentServer() { m_listener = listenOnLoopback(m_port); }
    ~SilentServer() { ::close(m_listener); }
    int port() const { return m_port; }
    // Whether a client has connected: its connection waits in the listener's queue.
    bool wasCalled() const {
        pollfd listener{m_listener, POLLIN, 0};
        return ::poll(&listener, 1, 0) > 0;
    }
    std::string url(const std::string& path = "/slow") const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

private:
    int m_listener = -1;
    int m_port = 0;
};

} // namespace coretest
