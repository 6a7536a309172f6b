// Anonymous accounts over their life: one left with no connection and no topic is forgotten with
// its tokens once its keep has passed (at once with a keep of 0), while one in a topic stays and a
// dropped client signs in again with its token within the keep; the accounts together stay
// within their bounds, left ones going first, and past the bounds a new account or a larger
// profile is refused (503) with one line in the log while the members chat on. What one
// connection makes and one account keeps is bounded too, so that a party making accounts it never
// uses neither locks newcomers out nor pushes a left account out before its keep.
#include "ChatTestSupport.h"

#include "tools/chatd/ChatServerConfig.h"
#include "tools/chatd/UserDirectory.h"

#include <iostream>
#include <memory>
#include <thread>
#include <vector>

namespace chatd::test {
namespace {

// A photo of a quarter MiB, held by the service in its text and JSON forms.
const std::string kPhoto(256 * 1024, 'p');

enum class SignIn { no, yes };

class ChatAccounts : public ChatdTest {
protected:
    void restartWith(size_t maxAccounts, size_t maxBytes, std::chrono::seconds keep) {
        m_server.stop();
        m_config.maxAccounts = maxAccounts;
        m_config.maxAccountBytes = maxBytes;
        m_config.leftAccountKeep = keep;
        Result<int> started = m_server.start(m_config);
        ASSERT_TRUE(started.ok()) << started.error().message;
    }
    // Closes the client and waits until the service has let its connection go.
    void close(std::unique_ptr<ChatClient>& client) {
        const int before = m_server.connectionCount();
        client.reset();
        auto deadline = std::chrono::steady_clock::now() + qvtest::kPatience;
        while (m_server.connectionCount() >= before && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_LT(m_server.connectionCount(), before);
    }
    // hi, then an anonymous account with `photo`, signed in on the connection (as the messaging
    // client makes it) or not; the acc's answer.
    static ServerMessage createAccount(ChatClient& client, const std::string& fn, const std::string& photo,
                                       SignIn signIn = SignIn::yes) {
        client.ctrlFor(client.send("hi", json_pack("{s:s}", "ver", "0.15.14")));
        return client.ctrlFor(
            client.send("acc", json_pack("{s:s, s:s, s:b, s:{s:{s:s, s:{s:s%, s:s}}, s:{s:s}}}", "scheme",
                                         "anonymous", "user", "new", "login", signIn == SignIn::yes, "desc",
                                         "public", "fn", fn.c_str(), "photo", "data", photo.data(),
                                         photo.size(), "type", "zrt", "private", "comment", "grp1")));
    }
    // The code answering a subscription to `topic`.
    static int subscribe(ChatClient& client, const std::string& topic) {
        return client.ctrlFor(client.send("sub", json_pack("{s:s}", "topic", topic.c_str()))).code();
    }
    // The code answering a token sign-in on a new connection (200 when the account is known);
    // the signed-in user id in `uid`.
    int signInWithToken(const std::string& token, std::string* uid = nullptr) {
        ChatClient client(port());
        client.ctrlFor(client.send("hi", json_pack("{s:s}", "ver", "0.15.14")));
        ServerMessage reply = client.ctrlFor(
            client.send("login", json_pack("{s:s, s:s}", "scheme", "token", "secret", token.c_str())));
        if (uid) *uid = reply.param("user");
        return reply.code();
    }
    static void attach(ChatClient& client, const std::string& room) {
        ASSERT_EQ(client.ctrlFor(client.send("sub", json_pack("{s:s}", "topic", room.c_str()))).code(), 200);
    }
    // Publishes with echo and waits for the echo: the member's chat goes on.
    static bool echoes(ChatClient& client, const std::string& room, const std::string& content) {
        std::string id = client.send("pub", json_pack("{s:s, s:s, s:b}", "topic", room.c_str(), "content",
                                                      content.c_str(), "noecho", 0));
        if (client.ctrlFor(id).code() != 202) return false;
        ServerMessage echo = client.until(
            [&](const ServerMessage& m) { return m.kind == "data" && m.string("content") == content; });
        return bool(echo);
    }
};

// Every anonymous account and its tokens were kept for the service's whole life: one party making
// accounts and closing each took all of its memory. Left with no connection and no topic, the
// account goes with its tokens (a keep of 0: at once), and the other side of a person-to-person
// topic no longer finds it; one that belongs to a topic stays, and goes once it has left it.
TEST_F(ChatAccounts, ALeftAccountGoesWithItsTokensAndOneInATopicStays) {
    restartWith(kMaxAccounts, kMaxAccountBytes, std::chrono::seconds(0));
    auto left = std::make_unique<ChatClient>(port());
    const std::string leftUid = left->signInAnonymous("Left", kPhoto);
    const std::string leftToken = left->token();
    ASSERT_FALSE(leftUid.empty());
    ASSERT_EQ(signInWithToken(leftToken), 200) << "known while its connection is open";
    auto member = std::make_unique<ChatClient>(port());
    const std::string memberUid = member->signInAnonymous("Member", kPhoto);
    const std::string memberToken = member->token();
    attach(*member, "grpKept");
    close(left);
    close(member);

    EXPECT_EQ(signInWithToken(leftToken), 401);
    std::string signedIn;
    EXPECT_EQ(signInWithToken(memberToken, &signedIn), 200) << "the topic keeps the account";
    EXPECT_EQ(signedIn, memberUid);
    ChatClient other(port());
    other.signInAnonymous("Other");
    EXPECT_EQ(other.ctrlFor(other.send("sub", json_pack("{s:s}", "topic", leftUid.c_str()))).code(), 404);

    // Unsubscribed, the member's account is left with nothing and goes too.
    auto again = std::make_unique<ChatClient>(port());
    again->ctrlFor(again->send("hi", json_pack("{s:s}", "ver", "0.15.14")));
    ASSERT_EQ(again->ctrlFor(again->send("login", json_pack("{s:s, s:s}", "scheme", "token", "secret",
                                                           memberToken.c_str())))
                  .code(),
              200);
    ASSERT_EQ(again->ctrlFor(again->send("leave", json_pack("{s:s, s:b}", "topic", "grpKept", "unsub", 1))).code(),
              200);
    close(again);
    EXPECT_EQ(signInWithToken(memberToken), 401);
}

// The library signs in again with its token after a dropped connection, as the same user: the
// account waits for it through the keep, even with no topic.
TEST_F(ChatAccounts, ADroppedClientSignsInAgainWithItsTokenWithinTheKeep) {
    auto client = std::make_unique<ChatClient>(port());
    const std::string uid = client->signInAnonymous("Guest");
    const std::string token = client->token();
    close(client);
    std::string signedIn;
    EXPECT_EQ(signInWithToken(token, &signedIn), 200);
    EXPECT_EQ(signedIn, uid);
}

// Every sign-in gives a new token, and each was kept for the service's life: a client signing in
// again and again piled them up. An account keeps its newest kTokensPerAccount.
TEST_F(ChatAccounts, AnAccountKeepsItsNewestTokens) {
    ChatClient holder(port());
    holder.signInAnonymous("Holder");
    std::vector<std::string> tokens{holder.token()};
    for (size_t i = 0; i < UserDirectory::kTokensPerAccount; ++i) {
        ChatClient again(port());
        again.ctrlFor(again.send("hi", json_pack("{s:s}", "ver", "0.15.14")));
        ServerMessage reply = again.ctrlFor(
            again.send("login", json_pack("{s:s, s:s}", "scheme", "token", "secret", tokens.back().c_str())));
        ASSERT_EQ(reply.code(), 200) << i;
        tokens.push_back(reply.param("token"));
    }
    EXPECT_EQ(signInWithToken(tokens.front()), 401) << "the oldest token went";
    EXPECT_EQ(signInWithToken(tokens[2]), 200);
}

// Scaled down: one party makes accounts with large photos, closing each, then keeps them open.
// The left ones make room for the new, oldest first; past the bound with every account in use, a
// new account and a larger profile are refused (503, one log line for them all), and a member
// already in a room chats on.
TEST_F(ChatAccounts, PastTheBoundsNewAccountsAreRefusedAndTheMembersChatOn) {
    struct Case {
        const char* name;
        size_t accounts;
        size_t bytes;
        int openAtBound; // the party's accounts open beside the member's when the bound is met
    };
    // Each account with kPhoto holds about half a MiB.
    const Case cases[] = {
        {"count", 4, kMaxAccountBytes, 3},
        {"bytes", kMaxAccounts, kMinAccountBytes + kMaxMessageBytes / 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restartWith(c.accounts, c.bytes, std::chrono::seconds(3600));
        ServiceLog log;
        ChatClient member(port());
        ASSERT_FALSE(member.signInAnonymous("Member").empty());
        attach(member, "grpRoom");

        // Made and left, many times the bound: each makes room by forgetting the oldest left.
        std::string firstToken;
        for (int i = 0; i < 24; ++i) {
            auto party = std::make_unique<ChatClient>(port());
            ServerMessage made = createAccount(*party, "Party" + std::to_string(i), kPhoto);
            ASSERT_EQ(made.code(), 201) << i;
            if (i == 0) firstToken = made.param("token");
            close(party);
        }
        EXPECT_EQ(signInWithToken(firstToken), 401) << "the oldest left account made room";
        ASSERT_TRUE(echoes(member, "grpRoom", "after the churn"));

        // Kept open: the bound is met, and the next is refused.
        std::vector<std::unique_ptr<ChatClient>> open;
        for (int i = 0; i < c.openAtBound; ++i) {
            open.push_back(std::make_unique<ChatClient>(port()));
            ASSERT_EQ(createAccount(*open.back(), "Open" + std::to_string(i), kPhoto).code(), 201) << i;
        }
        for (int attempt = 0; attempt < 2; ++attempt) {
            ChatClient refused(port());
            ServerMessage answer = createAccount(refused, "Refused", kPhoto);
            EXPECT_EQ(answer.code(), 503);
            EXPECT_EQ(answer.string("text"),
                      "service unavailable: the accounts are at their bound, try again later");
            EXPECT_EQ(answer.param("what"), "account");
            EXPECT_TRUE(answer.param("token").empty());
        }
        EXPECT_EQ(ServiceLog::count("chatd: new accounts and larger profiles refused"), 1u);
        ASSERT_TRUE(echoes(member, "grpRoom", "while refused"));

        // A card let grow past the bytes bound is refused the same way; one that shrinks is taken.
        if (c.bytes != kMaxAccountBytes) {
            for (const auto& [photo, code] : {std::pair{std::string(kMaxMessageBytes / 2, 'q'), 503},
                                              std::pair{std::string("small"), 200}}) {
                ServerMessage set = member.ctrlFor(member.send(
                    "set", json_pack("{s:s, s:{s:{s:{s:s%, s:s}}}}", "topic", "me", "desc", "public", "photo",
                                     "data", photo.data(), photo.size(), "type", "zrt")));
                EXPECT_EQ(set.code(), code) << photo.size();
                if (code == 503) {
                    EXPECT_EQ(set.param("what"), "profile");
                }
            }
        }

        // One of them leaves: its account gives way to the next.
        close(open.back());
        ChatClient next(port());
        EXPECT_EQ(createAccount(next, "Next", kPhoto).code(), 201);
        ASSERT_TRUE(echoes(member, "grpRoom", "after the refusal"));
    }
}

// One connection made accounts with "login": false and kept each in a person-to-person topic of
// its own account: 135 of them with cards of 1 MB held the accounts' bytes bound, and from then on
// every new account was refused (the program, which makes one at each chat sign-in, had no chat),
// while each of them had pushed out a left account long before its keep. Scaled down, the party
// tries three ways, each many times the bound: over one connection; over a new connection each
// time it is refused; and as members that join a room of their own and go. A newcomer still gets
// an account, and a client that left before the party began still signs in with its token.
TEST_F(ChatAccounts, APartyMakingAccountsHoldsNeitherTheBoundNorTheLeftAccounts) {
    enum class Party { oneConnection, newConnectionWhenRefused, membersThatLeave };
    struct Case {
        const char* name;
        Party party;
    };
    const Case cases[] = {{"one connection", Party::oneConnection},
                          {"a new connection when refused", Party::newConnectionWhenRefused},
                          {"members that leave", Party::membersThatLeave}};
    constexpr int kAttempts = 40; // each holds about half a MiB: five times the bound
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restartWith(kMaxAccounts, 4 * kMaxMessageBytes, std::chrono::seconds(3600));
        ASSERT_TRUE(m_server.restart(KeepState::no).ok()); // none of the last case's accounts
        auto dropped = std::make_unique<ChatClient>(port());
        ASSERT_FALSE(dropped->signInAnonymous("Dropped").empty());
        const std::string droppedToken = dropped->token();
        close(dropped);

        // Over one connection the party's own account, signed in there, keeps what it makes.
        auto keeper = std::make_unique<ChatClient>(port());
        ASSERT_FALSE(keeper->signInAnonymous("Keeper").empty());
        std::unique_ptr<ChatClient> otherMaker;
        if (c.party != Party::oneConnection) otherMaker = std::make_unique<ChatClient>(port());
        auto maker = [&]() -> ChatClient& { return otherMaker ? *otherMaker : *keeper; };
        int made = 0, refusedAsTooMany = 0;
        for (int i = 0; i < kAttempts; ++i) {
            const std::string fn = "Party" + std::to_string(i);
            if (c.party == Party::membersThatLeave) {
                auto member = std::make_unique<ChatClient>(port());
                made += createAccount(*member, fn, kPhoto).code() == 201 ? 1 : 0;
                subscribe(*member, "grpParty");
                close(member);
                continue;
            }
            ServerMessage answer = createAccount(maker(), fn, kPhoto, SignIn::no);
            if (answer.code() == 429) {
                ++refusedAsTooMany;
                EXPECT_EQ(answer.string("text"), "too many accounts made on this connection");
                EXPECT_EQ(answer.param("what"), "account");
                if (otherMaker) otherMaker = std::make_unique<ChatClient>(port());
                continue;
            }
            if (answer.code() != 201) continue;
            ++made;
            const std::string uid = answer.param("user");
            if (subscribe(*keeper, uid) == 429 && otherMaker) {
                keeper = std::make_unique<ChatClient>(port());
                ASSERT_FALSE(keeper->signInAnonymous("Keeper" + fn).empty());
                EXPECT_EQ(subscribe(*keeper, uid), 200);
            }
        }
        std::cout << "[ figure   ] " << c.name << ": the party made " << made << " of " << kAttempts
                  << " accounts, was told 429 for " << refusedAsTooMany << "\n";
        if (c.party == Party::oneConnection) {
            EXPECT_EQ(made, static_cast<int>(kMaxAccountsPerConnection) - 1) << "its own account counts";
            EXPECT_EQ(refusedAsTooMany, kAttempts - made);
        }

        ChatClient newcomer(port());
        EXPECT_EQ(createAccount(newcomer, "Newcomer", kPhoto).code(), 201) << "a newcomer was locked out";
        std::string signedIn;
        EXPECT_EQ(signInWithToken(droppedToken, &signedIn), 200) << "a left account went before its keep";
    }
}

// What one connection makes and one account keeps, at the boundaries: the accounts made on a
// connection (by count and by their cards' bytes), and the person-to-person topics an account
// opens with accounts that never signed in (a topic opened again, or with an account that has
// signed in, is not counted).
TEST_F(ChatAccounts, OneConnectionMakesAndOneAccountKeepsOnlySoMany) {
    const std::string largePhoto(400 * 1024, 'l'); // about 800 KiB in both forms: two fit in 2 MiB
    struct Case {
        const char* name;
        size_t perConnection;
        size_t bytesPerConnection;
        const std::string* photo;
        int madeOnOne;  // accounts with `photo` one connection is let make
        int smallAfter; // the answer to one more, signed in, with no photo
    };
    const Case cases[] = {
        {"by count", 2, kMaxAccountBytesPerConnection, &kPhoto, 2, 429},
        {"by bytes", kMaxAccountsPerConnection, kMinAccountBytes, &largePhoto, 2, 201},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.stop();
        m_config.maxAccountsPerConnection = c.perConnection;
        m_config.maxAccountBytesPerConnection = c.bytesPerConnection;
        m_config.maxUnsignedPeersPerAccount = 2;
        ASSERT_TRUE(m_server.start(m_config).ok());
        ASSERT_TRUE(m_server.restart(KeepState::no).ok());

        ChatClient maker(port());
        std::vector<std::string> unused;
        for (int i = 0; i <= c.madeOnOne; ++i) {
            ServerMessage answer = createAccount(maker, "Unused" + std::to_string(i), *c.photo, SignIn::no);
            EXPECT_EQ(answer.code(), i < c.madeOnOne ? 201 : 429) << i;
            if (answer.code() == 201) unused.push_back(answer.param("user"));
        }
        EXPECT_EQ(createAccount(maker, "Small", "", SignIn::yes).code(), c.smallAfter);
        ChatClient other(port());
        ServerMessage third = createAccount(other, "Unused", *c.photo, SignIn::no);
        ASSERT_EQ(third.code(), 201) << "another connection makes its own";
        unused.push_back(third.param("user"));
        ASSERT_EQ(unused.size(), 3u);

        ChatClient keeper(port()), member(port());
        keeper.signInAnonymous("Keeper");
        const std::string memberId = member.signInAnonymous("Member");
        EXPECT_EQ(subscribe(keeper, unused[0]), 200);
        EXPECT_EQ(subscribe(keeper, unused[1]), 200);
        EXPECT_EQ(subscribe(keeper, unused[0]), 200) << "opened again";
        EXPECT_EQ(subscribe(keeper, memberId), 200) << "one that signed in";
        ServerMessage refused =
            keeper.ctrlFor(keeper.send("sub", json_pack("{s:s}", "topic", unused[2].c_str())));
        EXPECT_EQ(refused.code(), 429);
        EXPECT_EQ(refused.string("text"),
                  "too many person-to-person topics with accounts that never signed in");
        EXPECT_EQ(refused.string("topic"), unused[2]);
        ChatClient second(port());
        second.signInAnonymous("Second");
        EXPECT_EQ(subscribe(second, unused[2]), 200) << "another account keeps its own";
    }
}

} // namespace
} // namespace chatd::test
