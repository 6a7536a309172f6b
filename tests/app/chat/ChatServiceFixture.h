// Shared helpers of the meeting-chat tests: the loopback chat services (plain; TLS with the test
// authority's certificate for localhost; TLS with the same authority's certificate for another
// host), one messaging home for the program (the library's log, the whole process's, is kept
// there), a wrapper started there, reads of the library's log, and another participant with a
// facade of its own.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/chat/hssdk.h"
#include "app/core/StateHolders.h"
#include "platform/foundation/RunLoop.h"
#include "tests/main/Patience.h"
#include "tests/hssdk/FacadeDelegate.h"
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

// The Documents folder the messaging library is started with in every test of this program, and
// once before the first test (main.cpp), so that its log is written here whatever the order.
inline const std::filesystem::path& messagingHome() {
    static pftest::TempFolder folder;
    return folder.path();
}

// Points the library's log (the whole process's) at messagingHome() again after a facade was
// started in a home of its own, for its history there: the following lines would go into that
// home, which goes with its test, out of the reach of the tests that read the log. The level and
// size are the wrapper's.
inline void logInMessagingHome(HSEngineObj& engine) {
    engine.setLog(1, (messagingHome() / "log").string(), "hssdk", 20 * 1024 * 1024);
}

// A wrapper over a fresh facade, started in messagingHome(); signed out and closed when dropped.
struct StartedWrapper {
    StartedWrapper() {
        pftest::ScopedEnv home("QUORVANE_HOME", messagingHome().string());
        wrapper->init_hs_sdk();
    }
    ~StartedWrapper() {
        wrapper->logout();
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
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++found;
    return found;
}

enum class Security { plain, tls };

// Another participant of the meeting's chat: a facade of its own (two facades in one process are
// independent) with its own history, signed in to a chatd of this program as external id "4242"
// (or another it gives). Its waits block the calling thread on the library's events, with a
// generous deadline.
struct OtherParticipant {
    using Seen = hs::engine::test::FacadeDelegate::Seen;

    explicit OtherParticipant(std::string displayName, std::string externalId = "4242")
        : name(std::move(displayName)), external(std::move(externalId)) {}
    ~OtherParticipant() {
        facade->logout();
        (void)facade->close();
    }
    // Signs in and joins `group`, over TLS with the test authority or plain; false when either
    // does not happen.
    bool join(int port, const std::string& group, Security security) {
        if (facade->initialize(home.path().string(), "config") != 0) return false;
        logInMessagingHome(*facade); // its history stays in its own home
        facade->setDelegate(delegate);
        (void)facade->enableSecure(security == Security::tls);
        if (security == Security::tls) (void)facade->setRootCA(certificates().caFile());
        if (facade->anonymousLogin("localhost", static_cast<unsigned>(port), name, external) != 0)
            return false;
        if (!delegate->waitFor([](const Seen& seen) { return seen.logins > 0; })) return false;
        facade->joinNewConversation(group);
        return delegate->waitFor([](const Seen& seen) { return !seen.joined.empty(); });
    }
    // The message with `text` once it arrived; null when it did not.
    std::shared_ptr<MessageBody> waitForText(const std::string& text) {
        std::shared_ptr<MessageBody> found;
        (void)delegate->waitFor([&](const Seen& seen) {
            for (const auto& message : seen.received)
                if (message->content == text) found = message;
            return found != nullptr;
        });
        return found;
    }
    // The messaging user id the service gave it.
    std::string userId() {
        auto user = facade->getUserInfo();
        return user ? user->userId : std::string();
    }

    std::string name;
    std::string external;
    std::shared_ptr<HSEngineObj> facade = HSEngineObj::create();
    std::shared_ptr<hs::engine::test::FacadeDelegate> delegate =
        std::make_shared<hs::engine::test::FacadeDelegate>();
    pftest::TempFolder home;
};

// The wrapper signed in as "Ann" to the plain shared service, in a group of its own named from
// `prefix` and saved as the meeting's, which `other` joins too: the group; "" (with a failure
// added) when a step did not happen.
inline std::string signInToNewGroup(StartedWrapper& chat, OtherParticipant& other,
                                    const std::string& prefix) {
    SharedService& service = sharedService(ServiceKind::plain);
    if (service.port == 0) {
        ADD_FAILURE() << service.error;
        return {};
    }
    static std::atomic<int> s_groups{0};
    std::string group = prefix + std::to_string(++s_groups) + "x" + std::to_string(::getpid());
    StringClass::saveGroupID(group);
    HSEngineObj& engine = chat.wrapper->getHSEngine();
    if (engine.enableSecure(false) != 0 ||
        engine.anonymousLogin("localhost", static_cast<unsigned>(service.port), "Ann", "0") != 0 ||
        !pf::RunLoop::main().runUntil([] { return BoolClass::getIMLoggedState(); }, qvtest::kPatienceMs)) {
        ADD_FAILURE() << "Ann did not sign in";
        return {};
    }
    if (!other.join(service.port, group, Security::plain)) {
        ADD_FAILURE() << other.name << " did not join " << group;
        return {};
    }
    return group;
}

} // namespace chattest
