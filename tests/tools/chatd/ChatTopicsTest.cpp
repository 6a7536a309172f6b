// Topics of chatd: group subscription with members and cached data, publishing and fan-out,
// presence, renames, person-to-person topics and deletion, over real sockets on loopback.
#include "ChatTestSupport.h"

namespace chatd::test {
namespace {

// Exercises one topic at a time from both ends: clients sign in and join, one acts, and the others
// are checked for what they are sent. A request goes out through send or the class's own publish,
// and its answer is awaited by id with ctrlFor, while notices and data are awaited with until.
// Both read past whatever comes before the match, so each test has to wait for messages in the
// order they arrive. members and fnOf unpack the subscription lists that come back.
class ChatTopics : public ChatdTest {
protected:
    // Returns the request id rather than a seq, hiding the fixture's publish of the same name, so
    // that a test can await the ctrl and check a refusal's code as well as a success. With noecho
    // the sender is not sent its own data.
    std::string publish(ChatClient& client, const std::string& topic, const std::string& content) {
        return client.send("pub", json_pack("{s:s, s:s, s:b}", "topic", topic.c_str(), "content",
                                            content.c_str(), "noecho", 1));
    }
    // The subscription list of a meta "sub" as user id -> element.
    static std::map<std::string, const json_t*> members(const ServerMessage& meta) {
        // The elements are borrowed from the message's JSON, so the message must outlive the map.
        std::map<std::string, const json_t*> found;
        size_t index = 0;
        const json_t* element = nullptr;
        // Without a "sub" array the size counts as 0 and the map stays empty.
        json_array_foreach(meta.member("sub"), index, element) {
            std::string user;
            readString(element, "user", user);
            // A user listed twice takes one entry, so the map's size counts distinct users.
            found[user] = element;
        }
        return found;
    }
    // A user missing from the map gives a null element through operator[]; json_object_get returns
    // null for it.
    static std::string fnOf(const json_t* element) {
        std::string fn;
        readString(json_object_get(element, "public"), "fn", fn);
        return fn;
    }
};

TEST_F(ChatTopics, GroupSubscriptionSendsDescMembersCachedDataThenCount) {
    ChatClient alice(port());
    std::string aliceId = alice.signInAnonymous("Alice", "101");
    alice.join("grpMeeting");
    // Awaiting each ack fixes the order: the texts have seq 1, 2 and 3 before Bob joins.
    for (const char* text : {"one", "two", "three"})
        EXPECT_EQ(alice.ctrlFor(publish(alice, "grpMeeting", text)).code(), 202);

    ChatClient bob(port());
    std::string bobId = bob.signInAnonymous("Bob", "202");
    std::vector<ServerMessage> answer = bob.join("grpMeeting");
    std::vector<std::string> kinds;
    // Both metas have the same kind, so a suffix tells them apart; one without "desc" counts as
    // the list.
    for (const ServerMessage& m : answer)
        kinds.push_back(m.kind + (m.kind == "meta" ? (m.member("desc") ? ":desc" : ":sub") : ""));
    EXPECT_EQ(kinds,
              (std::vector<std::string>{"ctrl", "meta:desc", "meta:sub", "data", "data", "data", "ctrl"}));
    // The comparison above does not stop the test, so this guards the fixed indexes below.
    ASSERT_EQ(answer.size(), 7u);
    EXPECT_EQ(answer[0].code(), 200);
    EXPECT_EQ(answer[0].string("topic"), "grpMeeting");
    long long seq = 0;
    readInteger(answer[1].member("desc"), "seq", seq);
    EXPECT_EQ(seq, 3);
    auto listed = members(answer[2]);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(fnOf(listed[aliceId]), "Alice");
    EXPECT_TRUE(json_is_true(json_object_get(listed[aliceId], "online")));
    EXPECT_EQ(answer[3].string("content"), "one");
    EXPECT_EQ(answer[3].string("from"), aliceId);
    EXPECT_EQ(answer[5].integer("seq"), 3);
    EXPECT_EQ(answer[6].param("what"), "data");
    EXPECT_EQ(answer[6].intParam("count"), 3);

    // A repeated subscription is answered again; the data part honours since and limit.
    std::string id = bob.send("sub", json_pack("{s:s, s:{s:s, s:{s:i, s:i}}}", "topic", "grpMeeting", "get",
                                               "what", "data", "data", "since", 1, "limit", 1));
    std::vector<ServerMessage> before;
    // Two ctrls carry this request's id, the 200 and the one ending the data. ctrlFor would stop
    // at the first, so the match is on "what".
    ServerMessage end = bob.until([&](const ServerMessage& m) { return m.param("what") == "data"; }, &before);
    ASSERT_EQ(before.size(), 2u);
    EXPECT_EQ(before[0].code(), 200);
    // since is exclusive and limit keeps the newest: after 1 come 2 and 3, and a limit of 1 leaves
    // 3.
    EXPECT_EQ(before[1].integer("seq"), 3);
    EXPECT_EQ(end.intParam("count"), 1);
    EXPECT_EQ(end.string("id"), id);

    // An empty range still ends with the count.
    bob.send("get",
             json_pack("{s:s, s:s, s:{s:i}}", "topic", "grpMeeting", "what", "data", "data", "since", 3));
    // Any ctrl will do, as the previous read went up to the end of its answer.
    ServerMessage none = bob.until([](const ServerMessage& m) { return m.kind == "ctrl"; });
    EXPECT_EQ(none.code(), 204);
    EXPECT_EQ(none.intParam("count"), 0);
}

TEST_F(ChatTopics, PublishAcknowledgesWithSeqAndFansOutToOthersOnly) {
    ChatClient alice(port()), bob(port()), carol(port());
    std::string aliceId = alice.signInAnonymous("Alice");
    bob.signInAnonymous("Bob");
    carol.signInAnonymous("Carol");
    alice.join("grpA");
    bob.join("grpA");
    carol.join("grpOther");

    // The content is itself JSON but is sent as a string, and must reach Bob character for
    // character.
    std::string content = R"({"data":"hello","data_version":1,"type":"txt"})";
    ServerMessage ack = alice.ctrlFor(publish(alice, "grpA", content));
    EXPECT_EQ(ack.code(), 202);
    EXPECT_EQ(ack.intParam("seq"), 1);
    EXPECT_EQ(ack.string("topic"), "grpA");
    ServerMessage data = bob.until([](const ServerMessage& m) { return m.kind == "data"; });
    EXPECT_EQ(data.string("topic"), "grpA");
    EXPECT_EQ(data.string("from"), aliceId);
    EXPECT_EQ(data.string("content"), content);
    EXPECT_EQ(data.integer("seq"), 1);

    // Nothing was echoed to Alice and nothing reached Carol: the next thing each reads is the
    // answer to a later request of its own.
    std::string aliceHi = alice.send("hi", nullptr);
    // next takes whatever comes first, so a stray message would fail here, where until would skip
    // it. The notice of Bob's joining was already read past while awaiting the ack.
    EXPECT_EQ(alice.next().string("id"), aliceHi);
    std::string carolHi = carol.send("hi", nullptr);
    EXPECT_EQ(carol.next().string("id"), carolHi);

    // Publishing needs a subscription, and "me" takes no messages.
    EXPECT_EQ(carol.ctrlFor(publish(carol, "grpA", "x")).code(), 404);
    EXPECT_EQ(alice.ctrlFor(publish(alice, "me", "x")).code(), 403);
}

// A publication is refused (413) when its data message, as a member would be delivered it, would
// pass what the service delivers, which is what the messaging client takes: one just under the
// input limit once broke every member's connection at each delivery and each history replay.
// One that fits to the byte goes out whole, and the members keep their connections.
TEST_F(ChatTopics, APublicationWhoseDeliveryWouldPassTheLimitIsRefused) {
    ChatClient alice(port());
    alice.signInAnonymous("Alice");
    alice.join("grpBig");
    ChatClient bob(port());
    bob.signInAnonymous("Bob");
    bob.join("grpBig");
    auto data = [](const ServerMessage& m) { return m.kind == "data"; };
    ASSERT_EQ(alice.ctrlFor(publish(alice, "grpBig", "probe")).code(), 202);
    // Subtracting the five letters of "probe" leaves the bytes around the content: a delivery of
    // 125 bytes would mean an envelope of 120.
    const std::size_t envelope = bob.until(data).text.size() - 5; // the same for seq 1 to 9

    struct Case {
        const char* name;
        std::size_t deliveredBytes;
        int code;
    };
    const Case cases[] = {
        {"delivered at the limit", kMaxMessageBytes, 202},
        {"one byte over", kMaxMessageBytes + 1, 413},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An x needs no escaping in JSON, so each one adds exactly one byte to the delivery.
        const std::string content(c.deliveredBytes - envelope, 'x');
        ASSERT_EQ(alice.ctrlFor(publish(alice, "grpBig", content)).code(), c.code);
        if (c.code == 202) {
            EXPECT_EQ(bob.until(data).text.size(), c.deliveredBytes);
        }
    }
    // If the refused text had been delivered after all, Bob's next data would be that one and not
    // "after".
    ASSERT_EQ(alice.ctrlFor(publish(alice, "grpBig", "after")).code(), 202);
    EXPECT_EQ(bob.until(data).string("content"), "after");

    // A newcomer's history holds what was accepted, nothing longer than the limit.
    ChatClient carol(port());
    carol.signInAnonymous("Carol");
    std::vector<std::size_t> replayed;
    for (const ServerMessage& m : carol.join("grpBig"))
        if (m.kind == "data") replayed.push_back(m.text.size());
    // The probe, the one at the limit and "after"; the refused one left nothing behind.
    ASSERT_EQ(replayed.size(), 3u);
    EXPECT_EQ(replayed[1], kMaxMessageBytes);
}

TEST_F(ChatTopics, MembersHearOnAndOffAsOthersComeAndGo) {
    ChatClient alice(port());
    alice.signInAnonymous("Alice");
    alice.join("grpA");
    // Declared outside the scope, as it is compared after Bob's client is gone.
    std::string bobId;
    {
        ChatClient bob(port());
        bobId = bob.signInAnonymous("Bob");
        bob.join("grpA");
        ServerMessage on = alice.until([](const ServerMessage& m) { return m.kind == "pres"; });
        EXPECT_EQ(on.string("what"), "on");
        EXPECT_EQ(on.string("src"), bobId);
        EXPECT_EQ(on.string("topic"), "grpA");

        EXPECT_EQ(bob.ctrlFor(bob.send("leave", json_pack("{s:s}", "topic", "grpA"))).code(), 200);
        ServerMessage off = alice.until([](const ServerMessage& m) { return m.kind == "pres"; });
        EXPECT_EQ(off.string("what"), "off");
        bob.join("grpA");
        // This "on" has to be read before the scope ends, or the wait below would return it in
        // place of the "off".
        EXPECT_EQ(alice.until([](const ServerMessage& m) { return m.kind == "pres"; }).string("what"), "on");
    }
    // Bob's connection closed with the scope.
    ServerMessage off = alice.until([](const ServerMessage& m) { return m.kind == "pres"; });
    EXPECT_EQ(off.string("what"), "off");
    EXPECT_EQ(off.string("src"), bobId);
}

TEST_F(ChatTopics, RenameTellsOtherMembersAndMarksAreRecorded) {
    ChatClient alice(port()), bob(port());
    std::string aliceId = alice.signInAnonymous("Alice");
    std::string bobId = bob.signInAnonymous("Bob");
    alice.join("grpA");
    bob.join("grpA");
    // Both acks are awaited so that seq 1 and 2 exist before Bob marks them.
    alice.ctrlFor(publish(alice, "grpA", "first"));
    alice.ctrlFor(publish(alice, "grpA", "second"));
    // No answer to the notes is awaited. The ctrl for the set sent after them on the same
    // connection stands in for it, so Alice asks for the marks only once that has come.
    bob.send("note", json_pack("{s:s, s:s, s:i}", "topic", "grpA", "what", "recv", "seq", 2));
    bob.send("note", json_pack("{s:s, s:s, s:i}", "topic", "grpA", "what", "read", "seq", 1));

    // The format nests as desc holding public (fn, and photo with data and type) and private
    // (comment).
    std::string id = bob.send("set", json_pack("{s:s, s:{s:{s:s, s:{s:s, s:s}}, s:{s:s}}}", "topic", "me",
                                               "desc", "public", "fn", "Robert", "photo", "data", "202",
                                               "type", "zrt", "private", "comment", ""));
    EXPECT_EQ(bob.ctrlFor(id).code(), 200);
    // The first info must be the rename, so the two notes before it may not have reached Alice as
    // info.
    ServerMessage info = alice.until([](const ServerMessage& m) { return m.kind == "info"; });
    EXPECT_EQ(info.string("what"), "fn");
    EXPECT_EQ(info.string("from"), bobId);
    EXPECT_EQ(info.string("topic"), "grpA");

    // The ims time lies long before either account was made, so it must leave neither member out.
    std::string getId = alice.send("get", json_pack("{s:s, s:s, s:{s:s}}", "topic", "grpA", "what", "sub",
                                                    "sub", "ims", "2019-11-01T03:14:58.641Z"));
    ServerMessage meta =
        alice.until([&](const ServerMessage& m) { return m.kind == "meta" && m.string("id") == getId; });
    auto listed = members(meta);
    EXPECT_EQ(fnOf(listed[bobId]), "Robert");
    long long recv = 0, read = 0;
    readInteger(listed[bobId], "recv", recv);
    readInteger(listed[bobId], "read", read);
    EXPECT_EQ(recv, 2);
    EXPECT_EQ(read, 1);
    EXPECT_EQ(fnOf(listed[aliceId]), "Alice");
}

TEST_F(ChatTopics, PersonalTopicIsAnnouncedToThePeerWhoThenReadsIt) {
    ChatClient alice(port()), bob(port());
    std::string aliceId = alice.signInAnonymous("Alice");
    std::string bobId = bob.signInAnonymous("Bob", "202");
    // The pres awaited below comes on "me", so Bob must be subscribed to it first. Metas of this
    // answer still unread are skipped by that wait.
    for (ChatClient* client : {&alice, &bob})
        client->ctrlFor(
            client->send("sub", json_pack("{s:s, s:{s:s}}", "topic", "me", "get", "what", "desc sub")));

    // Alice names the conversation by Bob's id and sees Bob's card as its description.
    std::vector<ServerMessage> answer = alice.join(bobId);
    ASSERT_GE(answer.size(), 2u);
    EXPECT_EQ(answer[0].string("topic"), bobId);
    std::string fn;
    readString(json_object_get(answer[1].member("desc"), "public"), "fn", fn);
    EXPECT_EQ(fn, "Bob");
    EXPECT_EQ(alice.ctrlFor(publish(alice, bobId, "psst")).code(), 202);

    // Bob is not subscribed: he hears of it on "me", under Alice's id, and fetches it.
    ServerMessage pres = bob.until([](const ServerMessage& m) { return m.kind == "pres"; });
    EXPECT_EQ(pres.string("topic"), "me");
    EXPECT_EQ(pres.string("what"), "msg");
    EXPECT_EQ(pres.string("src"), aliceId);
    // Each side names the same conversation by the other's id: Alice used Bob's, Bob uses Alice's.
    std::vector<ServerMessage> fetched = bob.join(aliceId);
    ASSERT_GE(fetched.size(), 2u);
    // The last message is the ctrl with the count, so the one before it is the newest data.
    const ServerMessage& data = fetched[fetched.size() - 2];
    EXPECT_EQ(data.kind, "data");
    EXPECT_EQ(data.string("topic"), aliceId);
    EXPECT_EQ(data.string("content"), "psst");

    // The topic now appears in Bob's list of conversations.
    std::string id = bob.send("get", json_pack("{s:s, s:s}", "topic", "me", "what", "sub"));
    ServerMessage list =
        bob.until([&](const ServerMessage& m) { return m.kind == "meta" && m.string("id") == id; });
    ASSERT_EQ(json_array_size(list.member("sub")), 1u);
    std::string topic;
    readString(json_array_get(list.member("sub"), 0), "topic", topic);
    EXPECT_EQ(topic, aliceId);
}

TEST_F(ChatTopics, DeletedMessagesLeaveTheCacheAndOthersAreTold) {
    ChatClient alice(port()), bob(port());
    alice.signInAnonymous("Alice");
    bob.signInAnonymous("Bob");
    alice.join("grpA");
    bob.join("grpA");
    for (const char* text : {"1", "2", "3"})
        alice.ctrlFor(publish(alice, "grpA", text));
    // The range is half-open: low 1 and hi 3 delete 1 and 2 and keep 3.
    std::string id = alice.send("del", json_pack("{s:s, s:s, s:b, s:[{s:i, s:i}]}", "topic", "grpA", "what",
                                                 "msg", "hard", 1, "delseq", "low", 1, "hi", 3));
    ServerMessage done = alice.ctrlFor(id);
    EXPECT_EQ(done.code(), 200);
    // This also reads past the three live deliveries, so that the data collected below comes from
    // the replay alone.
    ServerMessage pres = bob.until([](const ServerMessage& m) { return m.kind == "pres"; });
    EXPECT_EQ(pres.string("what"), "del");
    // Bob's notice carries the same deletion number as Alice's ack.
    EXPECT_EQ(pres.integer("clear"), done.intParam("del"));

    // Joining again, though already subscribed, has the stored messages sent once more.
    std::vector<ServerMessage> answer = bob.join("grpA");
    std::vector<long long> seqs;
    for (const ServerMessage& m : answer)
        if (m.kind == "data") seqs.push_back(m.integer("seq"));
    EXPECT_EQ(seqs, std::vector<long long>{3});
}

} // namespace
} // namespace chatd::test
