// A member that speaks the wire protocol itself, the way a script making members come and go
// would: signs in anonymously with a display name and photo, joins the room, and leaves the
// connection when it goes (it stays a member of the room, off line). Shared by tests and
// benchmarks, so it reports nothing through a test framework: callers look at connected(),
// error() and joined(). Header-only; its users link jansson.
#pragma once

#include <jansson.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "tests/tools/chatd/support/WsTestClient.h"

namespace chatd::test {

class WireMember {
public:
    WireMember(int port, const std::string& name, const std::string& room, const std::string& photo,
               const WsClientOptions& options, std::chrono::milliseconds patience)
        : m_patience(patience) {
        m_connected = m_socket.connect(port, options);
        if (!m_connected) return;
        m_joined =
            ask("hi", json_pack("{s:s, s:s}", "ver", "0.15.14", "ua", "churn")) &&
            ask("acc", json_pack("{s:s, s:s, s:b, s:{s:{s:s, s:{s:s, s:s}}, s:{s:s}}}", "scheme", "anonymous",
                                 "user", "new", "login", 1, "desc", "public", "fn", name.c_str(), "photo",
                                 "data", photo.c_str(), "type", "zrt", "private", "comment", "")) &&
            ask("sub", json_pack("{s:s, s:{s:s}}", "topic", room.c_str(), "get", "what", "desc sub"));
    }
    bool connected() const { return m_connected; }
    const std::string& error() const { return m_socket.error(); } // why the connection was refused
    bool joined() const { return m_joined; }
    // Publishes the text as the library's content to the room; true once the service has accepted it.
    bool say(const std::string& room, const std::string& text) {
        const std::string content = R"({"data": ")" + text + R"(", "data_version": 1, "type": "txt"})";
        return ask("pub", json_pack("{s:s, s:s, s:b}", "topic", room.c_str(), "content", content.c_str(),
                                    "noecho", 1));
    }

private:
    // Sends {kind: body + id}; true once the service's ctrl for it says 2xx.
    bool ask(const char* kind, json_t* body) {
        if (!body) return false;
        std::string id = "c"; // appended: g++ 12 warns falsely on "c" + std::string in Release
        id += std::to_string(++m_nextId);
        json_object_set_new(body, "id", json_string(id.c_str()));
        json_t* message = json_object();
        json_object_set_new(message, kind, body);
        char* text = json_dumps(message, JSON_COMPACT);
        json_decref(message);
        const bool sent = text && m_socket.sendText(text);
        std::free(text);
        if (!sent) return false;
        while (auto received = m_socket.receive(m_patience)) {
            json_t* parsed = json_loads(received->text.c_str(), 0, nullptr);
            const json_t* ctrl = json_object_get(parsed, "ctrl");
            const json_t* answered = json_object_get(ctrl, "id");
            const bool mine = json_is_string(answered) && id == json_string_value(answered);
            const json_int_t code = json_integer_value(json_object_get(ctrl, "code"));
            json_decref(parsed);
            if (mine) return code >= 200 && code < 300;
        }
        return false;
    }

    WsTestClient m_socket;
    std::chrono::milliseconds m_patience;
    int m_nextId = 0;
    bool m_connected = false;
    bool m_joined = false;
};

} // namespace chatd::test
