// Shared helpers of the meeting-chat tests: the loopback chat services (plain; TLS with the test
// authority's certificate for localhost; TLS with the same authority's certificate for another
// host), one messaging home for the program (the library logs to the first folder it is given,
// for the whole process), a wrapper started there, and reads of the library's log.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/chat/hssdk.h"
#include "tests/platform/foundation/TempFolder.h"
#include "tests/tools/chatd/support/TestCertificates.h"
#include "tools/chatd/ChatServer.h"

namespace chattest {

enum class ServiceKind { plain, secure, otherHost };

struct SharedService {
    chatd::ChatServer server;
    int port = 0;
    std::string error;
};

// The test authority's files, for the whole program.
inline const chatd::test::TestCertificates& certificates() {
    static chatd::test::TestCertificates made; // the services read the files when they start
    return made;
}

// One service of each kind for the whole program, never stopped: destroying a TLS service's
// libwebsockets context after a client spoke to it leaves OpenSSL objects unfreed, which the
// leak checker would report.
inline SharedService& sharedService(ServiceKind kind) {
    static SharedService* s_services[3] = {nullptr, nullptr, nullptr}; // deliberately never deleted
    SharedService*& service = s_services[static_cast<int>(kind)];
    if (service) return *service;
    service = new SharedService;
    chatd::ChatServerConfig config;
    if (kind == ServiceKind::secure) {
        config.certFile = certificates().certFile();
        config.keyFile = certificates().keyFile();
    } else if (kind == ServiceKind::otherHost) {
        config.certFile = certificates().otherHostCertFile();
        config.keyFile = certificates().otherHostKeyFile();
    }
    auto port = service->server.start(config);
    if (port.ok())
        service->port = port.value();
    else
        service->error = port.error().message;
    return *service;
}

// The Documents folder the messaging library is started with in every test of this program.
inline const std::filesystem::path& messagingHome() {
    static pftest::TempFolder folder;
    return folder.path();
}

// A wrapper over a fresh facade, started in messagingHome(); signed out and closed when dropped.
struct StartedWrapper {
    StartedWrapper() {
        pftest::ScopedEnv home("QUORVANE_HOME", messagingHome().string());
        wrapper->init_hs_sdk();
    }
    ~StartedWrapper() {
        wrapper->getHSEngine().logout();
        (void)wrapper->getHSEngine().close();
    }
    std::shared_ptr<hssdk> wrapper = hssdk::create(HSEngineObj::create());
};

// The messaging library's log so far (both halves).
inline std::string messagingLog() {
    std::string all;
    for (const char* half : {"hssdk1.log", "hssdk2.log"}) {
        std::ifstream in(messagingHome() / "log" / half, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        all += text.str();
    }
    return all;
}

inline std::size_t count(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++found;
    return found;
}

} // namespace chattest
