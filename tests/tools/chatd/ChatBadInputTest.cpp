// chatd answers bad input with ctrl 400 (or the fitting refusal) and keeps serving the
// connection: never a crash, never a silent drop. Compressed input that cannot be inflated ends
// its connection, with the reason in the log.
#include "ChatTestSupport.h"

#include <zlib.h>

namespace chatd::test {
namespace {

using ChatBadInput = ChatdTest;

TEST_F(ChatBadInput, AnswersEveryMalformedRequestAndKeepsServing) {
    struct Case {
        const char* name;
        std::string text;
        int code;
        const char* id; // the id the answer must carry; "" when the request had none
    };
    const Case cases[] = {
        {"not JSON", "{\"hi\": {", 400, ""},
        {"JSON array", "[1, 2]", 400, ""},
        {"two kinds", R"({"hi": {"id": "1"}, "pub": {"id": "2"}})", 400, ""},
        {"body not an object", R"({"hi": 5})", 400, ""},
        {"missing id", R"({"hi": {"ver": "0.15.14"}})", 400, ""},
        {"numeric id", R"({"hi": {"id": 7}})", 400, ""},
        {"unknown kind", R"({"shout": {"id": "8"}})", 400, "8"},
        {"sub without topic", R"({"sub": {"id": "9"}})", 400, "9"},
        {"sub with get not an object", R"({"sub": {"id": "10", "topic": "grpA", "get": "desc"}})", 400, "10"},
        {"sub with text limit",
         R"({"sub": {"id": "11", "topic": "grpA", "get": {"what": "data", "data": {"limit": "9"}}}})", 400,
         "11"},
        {"sub of unknown user", R"({"sub": {"id": "12", "topic": "usrNobody"}})", 404, "12"},
        {"sub of unknown kind of topic", R"({"sub": {"id": "13", "topic": "fnd"}})", 404, "13"},
        {"pub with object content", R"({"pub": {"id": "14", "topic": "grpA", "content": {"a": 1}}})", 400,
         "14"},
        {"pub with text noecho", R"({"pub": {"id": "15", "topic": "grpA", "content": "x", "noecho": "yes"}})",
         400, "15"},
        {"get without what", R"({"get": {"id": "16", "topic": "grpA"}})", 400, "16"},
        {"get of nothing known", R"({"get": {"id": "17", "topic": "grpA", "what": "tags"}})", 400, "17"},
        {"note with unknown what", R"({"note": {"id": "18", "topic": "grpA", "what": "kp", "seq": 1}})", 400,
         "18"},
        {"note without seq", R"({"note": {"id": "19", "topic": "grpA", "what": "read"}})", 400, "19"},
        {"set of another topic", R"({"set": {"id": "20", "topic": "grpA", "desc": {"public": {"fn": "x"}}}})",
         400, "20"},
        {"set with numeric fn", R"({"set": {"id": "21", "topic": "me", "desc": {"public": {"fn": 5}}}})", 400,
         "21"},
        {"del of the default empty range",
         R"({"del": {"id": "22", "topic": "grpA", "what": "msg", "hard": true, "delseq": [{"hi": 0, "low": 0}]}})",
         400, "22"},
        {"del of a topic",
         R"({"del": {"id": "23", "topic": "grpA", "what": "topic", "delseq": [{"low": 1}]}})", 400, "23"},
        {"leave of an unknown topic", R"({"leave": {"id": "24", "topic": "grpNever"}})", 404, "24"},
        {"acc of a named account",
         R"({"acc": {"id": "25", "scheme": "basic", "user": "new", "secret": "eDp5"}})", 400, "25"},
        {"acc with desc not an object",
         R"({"acc": {"id": "26", "scheme": "anonymous", "user": "new", "desc": []}})", 400, "26"},
        {"login without secret", R"({"login": {"id": "27", "scheme": "basic"}})", 400, "27"},
    };
    ChatClient client(port());
    client.signInAnonymous("Tester");
    client.join("grpA");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        client.sendRaw(c.text);
        ServerMessage answer = client.next();
        EXPECT_EQ(answer.kind, "ctrl") << answer.text;
        EXPECT_EQ(answer.code(), c.code) << answer.text;
        EXPECT_EQ(answer.string("id"), c.id);
        EXPECT_FALSE(answer.string("text").empty());
    }
    // Binary frames, frames from the client in pieces, and a text past the size limit.
    client.socket().sendBinary(std::string("\x00\x01\x02", 3));
    EXPECT_EQ(client.next().code(), 400);
    client.socket().sendFragmented(R"({"hi": {"id": "frag", "ver": "0.15.14"}})", 5);
    EXPECT_EQ(client.ctrlFor("frag").code(), 201);
    client.sendRaw(std::string(1 << 20, ' ') + "{}");
    EXPECT_EQ(client.next().code(), 400);
    // Still serving: a normal request is answered as usual.
    EXPECT_EQ(client.ctrlFor(client.send("hi", nullptr)).code(), 201);
}

// Once its first pieces had been inflated, a text whose compressed input turned bad failed where
// libwebsockets drains the rest between reads; it ignores the failure there, and the connection
// stayed open and heard nothing more.
TEST_F(ChatBadInput, ACompressedTextThatCannotBeInflatedEndsItsConnectionWithTheReasonLogged) {
    // The cut of a text not whole in its time comes only after the test's patience: the failure
    // itself must end the connection.
    m_server.stop();
    m_config.partialTextTimeout = 2 * std::chrono::duration_cast<std::chrono::seconds>(qvtest::kPatience);
    ASSERT_TRUE(m_server.start(m_config).ok());
    ServiceLog log;
    WsClientOptions options;
    options.deflate = true;
    ChatClient client(port(), options);
    ASSERT_TRUE(client.socket().deflateAccepted());
    ASSERT_FALSE(client.signInAnonymous("Tester").empty());
    // Eight inflated pieces of a good text, flushed to a block's end, then a block of a type
    // that does not exist.
    std::string text(8192, ' ');
    unsigned state = 1;
    for (char& c : text)
        c = static_cast<char>('a' + ((state = state * 1103515245 + 12345) >> 16) % 8);
    z_stream stream{};
    ASSERT_EQ(deflateInit2(&stream, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string payload(deflateBound(&stream, static_cast<uLong>(text.size())) + 16, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(text.data());
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(payload.data());
    stream.avail_out = static_cast<uInt>(payload.size());
    ASSERT_EQ(deflate(&stream, Z_SYNC_FLUSH), Z_OK);
    payload.resize(static_cast<std::size_t>(stream.total_out));
    deflateEnd(&stream);
    payload += std::string("\x06\x00\x00\x00", 4);
    std::string frame = WsTestClient::textFrame(payload);
    frame[0] = static_cast<char>(0x80 | 0x40 | 0x01); // final, RSV1, text
    ASSERT_TRUE(client.socket().sendBytes(frame));
    EXPECT_TRUE(client.socket().waitClosed(qvtest::kPatience)) << "the connection stayed open";
    EXPECT_EQ(log.count("permessage-deflate: inflate failed -3: invalid block type"), 1u);
    // The others are served as before.
    ChatClient other(port(), options);
    EXPECT_FALSE(other.signInAnonymous("Other").empty());
}

TEST_F(ChatBadInput, TopicRequestsBeforeSignInAreRefused) {
    ChatClient client(port());
    for (const char* kind : {"sub", "pub", "get", "set", "del", "note", "leave"}) {
        SCOPED_TRACE(kind);
        ServerMessage answer = client.ctrlFor(client.send(kind, json_pack("{s:s}", "topic", "grpA")));
        EXPECT_EQ(answer.code(), 401);
    }
}

} // namespace
} // namespace chatd::test
