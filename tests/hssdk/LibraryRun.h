// Test helper: one run of the program's chat on a home, as the program holds the library: a
// facade with a recording delegate and its history folder (the real im.db), signed in as a
// guest of a room, plain or over TLS, and joined to it after every sign-in; and another member
// who speaks the wire protocol itself. A run ends (the program quits) when it is destroyed.
#pragma once

#include "FacadeDelegate.h"
#include "HSEngine.h"
#include "HSEngineManager.h"
#include "HSEngineObjAccess.h"
#include "HSWebsocketClient.h"
#include "LogCapture.h"
#include "SharedChatService.h"
#include "hssdk/HSEngineObj.h"
#include "tests/main/Patience.h"
#include "tests/tools/chatd/support/WireMember.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace hs::engine::test {

enum class Wire { plain, tls };

class LibraryRun {
public:
    using Seen = FacadeDelegate::Seen;

    LibraryRun(const std::string& home, std::string room) : m_room(std::move(room)) {
        HSWebsocketClient::Timing timing;
        timing.connectRetryMs = 200;
        timing.queueCheckMs = 100;
        manager().websocketClient().setTiming(timing);
        EXPECT_EQ(facade->initialize(home, "hsconfig"), 0);
        facade->setDelegate(delegate);
    }
    ~LibraryRun() {
        facade->logout();
        facade->close();
    }
    LibraryRun(const LibraryRun&) = delete;
    LibraryRun& operator=(const LibraryRun&) = delete;

    HSEngineManager& manager() { return HSEngineObjAccess::manager(*facade); }
    const std::string& room() const { return m_room; }

    // Signs in to the service at port as the guest Lena of the room; true once signed in.
    bool signIn(int port, Wire wire) {
        EXPECT_EQ(facade->enableSecure(wire == Wire::tls), 0);
        if (wire == Wire::tls) {
            EXPECT_EQ(facade->setRootCA(sharedCertificates().caFile()), 0);
        }
        const int logins = delegate->seen().logins;
        // The test authority's certificate names localhost; the peers of plain tests listen on IPv4.
        const char* host = wire == Wire::tls ? "localhost" : "127.0.0.1";
        if (facade->anonymousLogin(host, port, "Lena", "1001", 2, m_room) != 0) return false;
        return waitForLogins(logins + 1);
    }
    bool waitForLogins(int logins) {
        return delegate->waitFor([&](const Seen& seen) { return seen.logins >= logins; });
    }
    // Joins the room, as the program does after every sign-in; true once joined.
    bool join() {
        const size_t joins = delegate->seen().joined.size();
        facade->joinNewConversation(m_room);
        return delegate->waitFor([&](const Seen& seen) { return seen.joined.size() > joins; });
    }
    // Says a line; true once the service acknowledged it.
    bool say(const std::string& text) {
        const size_t sent = delegate->seen().sent.size();
        if (facade->sendMessage(HSEngineObj::kTextMessage, m_room, text).empty()) return false;
        return delegate->waitFor([&](const Seen& seen) { return seen.sent.size() > sent; });
    }
    // The history's texts, in its order.
    std::vector<std::string> history() {
        std::vector<std::shared_ptr<MessageBody>> rows;
        facade->getConversationMessage(m_room, 0, 0, rows);
        std::vector<std::string> texts;
        for (const auto& row : rows)
            texts.push_back(row->content);
        return texts;
    }
    // The texts the library handed to the program as new messages (the window shows them), in order.
    std::vector<std::string> shown() {
        std::vector<std::string> texts;
        for (const auto& message : delegate->seen().received)
            texts.push_back(message->content);
        return texts;
    }
    // Waits until every one of texts was shown.
    bool waitShown(const std::vector<std::string>& texts) {
        return delegate->waitFor([&](const Seen& seen) {
            return std::all_of(texts.begin(), texts.end(), [&](const std::string& text) {
                return std::any_of(seen.received.begin(), seen.received.end(),
                                   [&](const auto& message) { return message->content == text; });
            });
        });
    }

    std::shared_ptr<FacadeDelegate> delegate = std::make_shared<FacadeDelegate>();
    std::shared_ptr<HSEngineObj> facade = HSEngineObj::create();

private:
    std::string m_room;
};

// Another member of the room, speaking the wire protocol over a connection of its own.
class Talker : public chatd::test::WireMember {
public:
    Talker(int port, Wire wire, const std::string& room, const std::string& name = "Sam")
        : WireMember(port, name, room, "0", options(wire), qvtest::kPatience) {
        if (!joined()) ADD_FAILURE() << name << " could not join: " << error();
    }

private:
    static chatd::test::WsClientOptions options(Wire wire) {
        return wire == Wire::tls ? chatd::test::WsClientOptions::trusting(sharedCertificates().caFile())
                                 : chatd::test::WsClientOptions();
    }
};

// How many times text occurs in texts.
inline long occurrences(const std::vector<std::string>& texts, const std::string& text) {
    return std::count(texts.begin(), texts.end(), text);
}

// The texts of `texts` that do not occur exactly once in `in`, for a failure message.
inline std::string notOnce(const std::vector<std::string>& texts, const std::vector<std::string>& in) {
    std::string wrong;
    for (const std::string& text : texts) {
        const long times = occurrences(in, text);
        if (times != 1) wrong += "\"" + text + "\" x" + std::to_string(times) + "; ";
    }
    return wrong;
}

} // namespace hs::engine::test
