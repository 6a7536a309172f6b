// Profiles and member lists against what chatd delivers: a profile that could not be delivered is
// refused at the sign-in and when set; a member list longer than one message goes out in parts,
// each within the limit; an element that fits no message is left out and logged.
#include "ChatTestSupport.h"

#include "tools/chatd/ChatServerConfig.h"

#include <algorithm>
#include <memory>

namespace chatd::test {
namespace {

class ChatProfiles : public ChatdTest {
protected:
    // A display name that makes the account's own description exactly `bytes` long, as the
    // service writes it (measured on a probe account with the same other fields).
    std::string nameForDescription(std::size_t bytes) {
        ChatClient probe(port());
        probe.signInAnonymous("p", "101");
        std::string id = probe.send("sub", json_pack("{s:s, s:{s:s}}", "topic", "me", "get", "what", "desc"));
        ServerMessage meta =
            probe.until([&](const ServerMessage& m) { return m.kind == "meta" && m.string("id") == id; });
        const std::size_t others = dumpJson(meta.member("desc")).size() - 1;
        return std::string(bytes - others, 'n');
    }
    std::string setName(ChatClient& client, const std::string& fn) {
        return client.send("set",
                           json_pack("{s:s, s:{s:{s:s%, s:{s:s, s:s}}}}", "topic", "me", "desc", "public",
                                     "fn", fn.data(), fn.size(), "photo", "data", "101", "type", "zrt"));
    }
    // The parts of the member list answering `id`, read up to `members` elements in all.
    static std::vector<ServerMessage> listParts(ChatClient& client, const std::string& id, size_t members) {
        std::vector<ServerMessage> parts;
        size_t listed = 0;
        while (listed < members) {
            ServerMessage part = client.until([&](const ServerMessage& m) {
                return m.kind == "meta" && m.string("id") == id && m.member("sub");
            });
            if (!part) break;
            listed += json_array_size(part.member("sub"));
            parts.push_back(std::move(part));
        }
        return parts;
    }
};

// A display name or photo of about 1 MiB made every member list naming the account longer than
// any client takes, and the meeting's chat stopped for everyone. The service refuses (413) a
// profile whose description leaves less than the envelope's room in one message, when the
// account is made and when the profile is set; one that leaves exactly that room is taken.
TEST_F(ChatProfiles, AProfileThatCouldNotBeDeliveredIsRefused) {
    const std::size_t largest = kMaxMessageBytes - kProfileEnvelopeBytes;
    struct Case {
        const char* name;
        std::size_t description; // bytes of the account's own description
        int created;             // acc's answer
        int set;                 // set's answer
    };
    const Case cases[] = {
        {"leaving the envelope's room", largest, 201, 200},
        {"one byte more", largest + 1, 413, 413},
        {"nearly 1 MiB", kMaxMessageBytes - 1024, 413, 413}, // the request itself within the limit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string room = "grpProfiles" + std::to_string(&c - cases);
        const std::string fn = nameForDescription(c.description);
        ChatClient made(port());
        made.ctrlFor(made.send("hi", json_pack("{s:s}", "ver", "0.15.14")));
        ServerMessage created = made.ctrlFor(made.send(
            "acc", json_pack("{s:s, s:s, s:{s:{s:s%, s:{s:s, s:s}}, s:{s:s}}}", "scheme", "anonymous", "user",
                             "new", "desc", "public", "fn", fn.data(), fn.size(), "photo", "data", "101",
                             "type", "zrt", "private", "comment", "")));
        EXPECT_EQ(created.code(), c.created);
        if (c.created == 413) {
            EXPECT_EQ(created.string("text"),
                      "profile too large: with what carries it, it would pass 1048576 bytes");
        }

        ChatClient renamed(port());
        renamed.signInAnonymous("r", "101");
        EXPECT_EQ(renamed.ctrlFor(setName(renamed, fn)).code(), c.set);
        // What the others see of the account is what it was, or what it became.
        ChatClient other(port());
        other.signInAnonymous("o", "202");
        renamed.join(room);
        std::string id =
            other.send("sub", json_pack("{s:s, s:{s:s}}", "topic", room.c_str(), "get", "what", "sub"));
        const std::vector<ServerMessage> parts = listParts(other, id, 2);
        std::size_t longest = 0;
        for (const ServerMessage& part : parts)
            longest = std::max(longest, part.text.size());
        EXPECT_LE(longest, kMaxMessageBytes);
        if (c.set == 200) {
            EXPECT_GT(longest, largest - 1024); // the large profile was listed
        }
    }
}

// Profiles each within the limit can together pass it in one list: the list goes out in parts
// with the request's id, each within the limit, naming every member once, in order.
TEST_F(ChatProfiles, AMemberListLongerThanOneMessageIsSentInParts) {
    std::vector<std::unique_ptr<ChatClient>> members;
    std::vector<std::string> ids;
    for (const char* name : {"Carol", "Dave", "Erin", "Finn"}) {
        members.push_back(std::make_unique<ChatClient>(port()));
        ids.push_back(members.back()->signInAnonymous(name + std::string(400 * 1024, '.'), "7"));
        members.back()->join("grpParts");
    }
    ChatClient ann(port());
    ids.push_back(ann.signInAnonymous("Ann", "1001"));
    std::string id =
        ann.send("sub", json_pack("{s:s, s:{s:s}}", "topic", "grpParts", "get", "what", "desc sub"));
    const std::vector<ServerMessage> parts = listParts(ann, id, 5);
    EXPECT_GE(parts.size(), 2u);
    std::vector<std::string> listed;
    for (const ServerMessage& part : parts) {
        EXPECT_LE(part.text.size(), kMaxMessageBytes);
        EXPECT_EQ(part.string("topic"), "grpParts");
        size_t index = 0;
        const json_t* element = nullptr;
        json_array_foreach(part.member("sub"), index, element) {
            std::string user;
            readString(element, "user", user);
            listed.push_back(user);
        }
    }
    std::sort(ids.begin(), ids.end()); // the service lists members by id
    EXPECT_EQ(listed, ids);
}

// An element that no message can carry (here the request's own id leaves too little room) is left
// out of the list, and the service's log says so; the others are listed.
TEST_F(ChatProfiles, AMemberThatFitsNoMessageIsLeftOutAndLogged) {
    ServiceLog log;
    ChatClient carol(port());
    const std::string carolId = carol.signInAnonymous("Carol" + std::string(600 * 1024, '.'), "7");
    carol.join("grpLeftOut");
    ChatClient ann(port());
    const std::string annId = ann.signInAnonymous("Ann", "1001");
    ann.join("grpLeftOut");
    const std::string longId(500 * 1024, '9');
    ann.sendRaw(R"({"get": {"id": ")" + longId + R"(", "topic": "grpLeftOut", "what": "sub"}})");
    const std::vector<ServerMessage> parts = listParts(ann, longId, 1);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_LE(parts[0].text.size(), kMaxMessageBytes);
    ASSERT_EQ(json_array_size(parts[0].member("sub")), 1u);
    std::string listed;
    readString(json_array_get(parts[0].member("sub"), 0), "user", listed);
    EXPECT_EQ(listed, annId);
    EXPECT_EQ(ServiceLog::count("chatd: " + carolId + " left out of the list of grpLeftOut"), 1u);
}

} // namespace
} // namespace chatd::test
