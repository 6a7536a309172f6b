// Support for the chat service's tests: a protocol-level client over WsTestClient that sends
// requests with fresh ids and reads the service's messages as parsed JSON, a fixture that starts
// chatd in-process on a free port with one named account, and a capture of the service's log.
#pragma once

#include "tests/main/Patience.h"
#include "tests/tools/chatd/support/WsTestClient.h"

#include "tools/chatd/ChatServer.h"
#include "tools/chatd/Json.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace chatd::test {

// One message from the service: {"<kind>": body}.
struct ServerMessage {
    std::string kind; // "" when nothing arrived
    std::string text;
    JsonPtr root;
    const json_t* body = nullptr;
    int frames = 0;
    bool compressed = false;

    explicit operator bool() const { return !kind.empty(); }
    std::string string(const char* key) const; // "" when absent
    long long integer(const char* key) const;  // 0 when absent
    int code() const { return static_cast<int>(integer("code")); }
    std::string param(const char* key) const; // a string member of "params"
    long long intParam(const char* key) const;
    const json_t* member(const char* key) const { return json_object_get(body, key); }
};

class ChatClient {
public:
    explicit ChatClient(int port, const WsClientOptions& options = {});
    bool isConnected() const { return m_connected; }
    WsTestClient& socket() { return m_socket; }

    // Sends {"<kind>": body + "id"} and returns the id ("1", "2", ...). The body is taken over.
    std::string send(const std::string& kind, json_t* body);
    void sendRaw(const std::string& text) { m_socket.sendText(text); }
    ServerMessage next(std::chrono::milliseconds timeout = qvtest::kPatience);
    // Reads until a message matches; returns it, with everything read before it in `before`.
    ServerMessage until(const std::function<bool(const ServerMessage&)>& match,
                        std::vector<ServerMessage>* before = nullptr);
    // The ctrl answering `id`.
    ServerMessage ctrlFor(const std::string& id) {
        return until([&](const ServerMessage& m) { return m.kind == "ctrl" && m.string("id") == id; });
    }

    // hi, then an anonymous account; returns the new user id ("" on failure).
    std::string signInAnonymous(const std::string& fn, const std::string& photoData = "");
    // sub with what "desc sub data"; reads up to the ctrl that ends the data and returns
    // everything read for it, that ctrl included.
    std::vector<ServerMessage> join(const std::string& topic);
    const std::string& token() const { return m_token; }
    const std::string& uid() const { return m_uid; }

private:
    WsTestClient m_socket;
    bool m_connected = false;
    int m_nextId = 1;
    std::string m_uid;
    std::string m_token;
};

// libwebsockets' log lines (warnings too) for the life of the object, kept for the test.
class ServiceLog {
public:
    ServiceLog();
    ~ServiceLog();
    ServiceLog(const ServiceLog&) = delete;
    ServiceLog& operator=(const ServiceLog&) = delete;
    // The lines kept so far that hold `part`.
    static size_t count(const std::string& part);

private:
    static void keep(int level, const char* line);
};

class ChatdTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override { m_server.stop(); }
    int port() const { return m_server.port(); }
    // Publishes `content` to `room` without an echo; the seq the service gave it, or -1 when it
    // was refused.
    static int publish(ChatClient& client, const std::string& room, const std::string& content);
    // The seqs of the messages a newcomer is given on joining `room`.
    std::vector<long long> storedSeqs(const std::string& room);

    ChatServer m_server;
    ChatServerConfig m_config;
};

} // namespace chatd::test
