// The websocket upgrade and the sign-in handshake of chatd, over real sockets on loopback.
#include "ChatTestSupport.h"

#include <openssl/evp.h>

namespace chatd::test {
namespace {

using ChatHandshake = ChatdTest;

// The rows marked false each spoil one part of an otherwise acceptable upgrade request (key, path
// or subprotocol), so a refusal can be put down to that part.
TEST_F(ChatHandshake, UpgradesOnlyTheChannelsPathWithKeyAndSubprotocol) {
    struct Case {
        const char* name;
        std::string path;
        std::string subprotocol;
        bool accepted;
    };
    const std::string key = std::string("?apikey=") + kDefaultApiKey;
    const Case cases[] = {
        {"the client's own request", kChannelsPath + key, kSubprotocol, true},
        {"subprotocol among others", kChannelsPath + key, std::string("chat, ") + kSubprotocol, true},
        {"wrong API key", std::string(kChannelsPath) + "?apikey=BRiEyfBMQUJ_sGq9AaQk51zGKdIj6Rn8",
         kSubprotocol, false},
        {"no API key", kChannelsPath, kSubprotocol, false},
        {"other path", "/im/v1/other" + key, kSubprotocol, false},
        {"no subprotocol", kChannelsPath + key, "", false},
        {"other subprotocol", kChannelsPath + key, "chat", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WsClientOptions options;
        options.path = c.path;
        options.subprotocol = c.subprotocol;
        // A fresh client per row keeps an accepted upgrade from affecting the rows after it.
        WsTestClient client;
        bool connected = client.connect(port(), options);
        EXPECT_EQ(connected, c.accepted) << client.error();
        if (connected) {
            // For the row that offers two subprotocols this also shows which one was chosen: an
            // answer naming just "chat" would fail here.
            EXPECT_NE(client.responseHeaders().find(kSubprotocol), std::string::npos);
        }
    }
}

TEST_F(ChatHandshake, AnswersHiAndCreatesAnonymousAccountWithItsOwnMeTopic) {
    ChatClient client(port());
    ASSERT_TRUE(client.isConnected());
    ServerMessage hi =
        client.ctrlFor(client.send("hi", json_pack("{s:s, s:s, s:s, s:s}", "ver", "0.15.14", "ua", "Mac OS",
                                                   "dev", "dev", "lang", "Chinese")));
    EXPECT_EQ(hi.code(), 201);
    EXPECT_FALSE(hi.param("ver").empty());

    // json_pack takes its arguments in the order the format nests them: "public" holds fn and
    // photo, photo holds data and type, and "private" is a sibling of "public" inside "desc".
    // Moving an argument without changing the format puts values under the wrong keys.
    json_t* acc = json_pack("{s:s, s:s, s:b, s:{s:{s:s, s:{s:s, s:s}}, s:{s:s}}}", "scheme", "anonymous",
                            "user", "new", "login", 1, "desc", "public", "fn", "Guest 7", "photo", "data",
                            "4711", "type", "deviceid", "private", "comment", "grpMeeting");
    ServerMessage created = client.ctrlFor(client.send("acc", acc));
    EXPECT_EQ(created.code(), 201);
    std::string uid = created.param("user");
    // rfind with position 0 can match at the very start alone, so this is a prefix test: 0 when
    // the id begins with "usr", npos otherwise.
    EXPECT_EQ(uid.rfind("usr", 0), 0u) << uid;
    EXPECT_FALSE(created.param("token").empty());

    // The client's automatic subscription of "me": ctrl first, then the account's own desc.
    std::string id =
        client.send("sub", json_pack("{s:s, s:{s:s}}", "topic", "me", "get", "what", "desc sub"));
    // Read with next() and not ctrlFor(), because the order of the two answers is itself under
    // test.
    ServerMessage ctrl = client.next();
    EXPECT_EQ(ctrl.kind, "ctrl");
    EXPECT_EQ(ctrl.code(), 200);
    EXPECT_EQ(ctrl.string("topic"), "me");
    EXPECT_EQ(ctrl.string("id"), id);
    ServerMessage meta = client.next();
    ASSERT_EQ(meta.kind, "meta");
    EXPECT_EQ(meta.string("topic"), "me");
    const json_t* desc = meta.member("desc");
    ASSERT_TRUE(json_is_object(desc));
    // What readString returns is not looked at. The strings start out empty and none of the
    // expected values is, so a field left unread shows up in the comparisons below.
    std::string fn, data, type, comment;
    const json_t* card = json_object_get(desc, "public");
    readString(card, "fn", fn);
    readString(json_object_get(card, "photo"), "data", data);
    readString(json_object_get(card, "photo"), "type", type);
    readString(json_object_get(desc, "private"), "comment", comment);
    EXPECT_EQ(fn, "Guest 7");
    EXPECT_EQ(data, "4711");
    EXPECT_EQ(type, "deviceid");
    EXPECT_EQ(comment, "grpMeeting");
}

TEST_F(ChatHandshake, LogsInWithPasswordOrTokenAndRefusesBadCredentials) {
    // Makes the secret of the "basic" scheme: login and password joined by a colon, in base64.
    auto basic = [](const std::string& login, const std::string& password) {
        std::string plain = login + ":" + password;
        // Base64 gives 4 characters for each started group of 3 bytes, and EVP_EncodeBlock writes
        // a NUL after them, hence the extra byte. "alice:wonder land" has 17 bytes, so 6 groups,
        // 24 characters and a buffer of 25; the resize to the returned length then cuts the NUL
        // off.
        std::string encoded(4 * ((plain.size() + 2) / 3) + 1, '\0');
        int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                                     reinterpret_cast<const unsigned char*>(plain.data()),
                                     static_cast<int>(plain.size()));
        encoded.resize(static_cast<size_t>(length));
        return encoded;
    };
    // This connection stays signed in to the end, where a second login on it is tried.
    ChatClient first(port());
    ServerMessage signedIn =
        first.ctrlFor(first.send("login", json_pack("{s:s, s:s}", "scheme", "basic", "secret",
                                                    basic("alice", "wonder land").c_str())));
    ASSERT_EQ(signedIn.code(), 200);
    std::string uid = signedIn.param("user");
    std::string token = signedIn.param("token");
    EXPECT_FALSE(token.empty());

    struct Case {
        const char* name;
        std::string scheme;
        std::string secret;
        int code;
    };
    // The codes keep two refusals apart: 401 for a well-formed secret that matches no account, 400
    // for a request that cannot be used at all. In the row without a colon, the first 4 base64
    // characters stand for the first 3 bytes, "ali", so the colon is cut away while the base64
    // stays valid.
    const Case cases[] = {
        {"token of an earlier login", "token", token, 200},
        {"password again", "basic", basic("alice", "wonder land"), 200},
        {"wrong password", "basic", basic("alice", "wonder"), 401},
        {"unknown login", "basic", basic("bob", "wonder land"), 401},
        {"unknown token", "token", "bm90IGEgdG9rZW4", 401},
        {"secret without colon", "basic", basic("alice", "").substr(0, 4), 400},
        {"secret not base64", "basic", "***", 400},
        {"unknown scheme", "oauth", "x", 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs its own connection, since one that has signed in refuses a further login
        // with 409.
        ChatClient client(port());
        ServerMessage reply = client.ctrlFor(client.send(
            "login", json_pack("{s:s, s:s}", "scheme", c.scheme.c_str(), "secret", c.secret.c_str())));
        EXPECT_EQ(reply.code(), c.code) << reply.text;
        if (c.code == 200) {
            // Token and password must both lead back to the account of the first login, not to a
            // new one.
            EXPECT_EQ(reply.param("user"), uid);
        }
        if (c.code != 200) {
            EXPECT_TRUE(reply.param("token").empty());
        }
    }
    // A signed-in connection cannot sign in again.
    ServerMessage again = first.ctrlFor(
        first.send("login", json_pack("{s:s, s:s}", "scheme", "token", "secret", token.c_str())));
    // The token is good, as the first row showed on another connection, so the 409 comes from the
    // state of this connection and not from the credentials.
    EXPECT_EQ(again.code(), 409);
}

} // namespace
} // namespace chatd::test
