// Test helper: one plain and one TLS chat service shared by the whole test program, with two
// named accounts ("alice" and "bob", passwords "alice-pw" and "bob-pw").
#pragma once

#include "tests/main/Patience.h"
#include "tests/tools/chatd/support/TestCertificates.h"
#include "tools/chatd/ChatServer.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace hs::engine::test {

// Waits until pred holds, looking every 10 ms; false after the patience ran out. For states that
// raise no event of their own.
template <typename Pred> bool eventually(Pred pred, std::chrono::milliseconds patience = qvtest::kPatience) {
    auto deadline = std::chrono::steady_clock::now() + patience;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The test authority's files for the whole program, removed when it exits (the services read
// them only when they start).
inline const chatd::test::TestCertificates& sharedCertificates() {
    static const chatd::test::TestCertificates made;
    return made;
}

// One plain and one TLS chat service for the whole program, never stopped: destroying a TLS
// service's libwebsockets context after one of our libwebsockets clients spoke to it leaves that
// context's OpenSSL objects unfreed (libwebsockets 4.1), which the leak checker would report.
// A test that sets the hooks (faults, fragment size) puts them back when it ends, whether it
// passes or not: the next test may be any other (a shuffled run).
struct SharedService {
    const chatd::test::TestCertificates& certificates = sharedCertificates();
    chatd::ChatServer server;
    int port = 0;
    std::string error;
};

// Starts `service` with `config`: its port, or why it did not start.
inline void start(SharedService& service, const chatd::ChatServerConfig& config) {
    auto port = service.server.start(config);
    if (port.ok())
        service.port = port.value();
    else
        service.error = port.error().message;
}

// The publications of `text` in room among the texts a service received (the library's content).
inline int publishedCount(const std::vector<chatd::ReceivedText>& texts, const std::string& room,
                          const std::string& text) {
    int found = 0;
    for (const chatd::ReceivedText& received : texts)
        found += received.text.find("\"pub\"") != std::string::npos &&
                 received.text.find("\"" + room + "\"") != std::string::npos &&
                 received.text.find("\\\"data\\\": \\\"" + text + "\\\"") != std::string::npos;
    return found;
}
// The publications of `text` in room the service received.
inline int publishedCount(const chatd::ChatServer& service, const std::string& room,
                          const std::string& text) {
    return publishedCount(service.received(), room, text);
}

inline SharedService& sharedService(bool secure) {
    static SharedService* s_services[2] = {nullptr, nullptr}; // deliberately never deleted
    SharedService*& service = s_services[secure ? 1 : 0];
    if (service) return *service;
    service = new SharedService;
    chatd::ChatServerConfig config;
    if (secure) {
        config.certFile = service->certificates.certFile();
        config.keyFile = service->certificates.keyFile();
    }
    config.users = {{"alice", "alice-pw", "Alice"}, {"bob", "bob-pw", "Bob"}};
    start(*service, config);
    return *service;
}

} // namespace hs::engine::test
