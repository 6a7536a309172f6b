// Hostile members and member lists, end to end: a member whose profile is about 1 MiB among
// three in a meeting on the TLS chat service, profiles that together make a member list longer
// than one message, a service (a relay that rewrites the member lists) sending member lists
// over the client's size limit, and one sending messages from senders no member list names. The
// members who are not hostile must keep chatting: every message received and stored. Every wait
// is on an event with a generous deadline.
#include "FacadeDelegate.h"
#include "HSEngine.h"
#include "HSEngineManager.h"
#include "HSEngineObjAccess.h"
#include "HSWebsocketClient.h"
#include "HostilePeer.h"
#include "LogCapture.h"
#include "SharedChatService.h"
#include "hssdk/HSEngineObj.h"
#include "tests/main/Patience.h"
#include "tests/tools/chatd/support/WsTestClient.h"

#include <jansson.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace hs::engine {
namespace {

using Seen = test::FacadeDelegate::Seen;
using test::HostilePeer;

constexpr std::size_t kMiB = std::size_t{1} << 20;

std::string freshRoom() {
    static std::atomic<int> s_rooms{0};
    return "grpMembers" + std::to_string(++s_rooms) + "x" + std::to_string(::getpid());
}

struct JsonDecref {
    void operator()(json_t* json) const { json_decref(json); }
};
using JsonPtr = std::unique_ptr<json_t, JsonDecref>;

std::string dump(const json_t* json) {
    std::unique_ptr<char, decltype(&free)> text(json_dumps(json, JSON_COMPACT), &free);
    return text ? std::string(text.get()) : std::string();
}

// One member as the application holds it: a facade signed in to `room` on the service at
// `port` (over TLS with caFile when given), with its delegate and history folder.
struct Member {
    Member(std::string displayName, std::string externalInfo, std::string room)
        : name(std::move(displayName)), external(std::move(externalInfo)), room(std::move(room)) {
        HSWebsocketClient::Timing timing;
        timing.connectRetryMs = 200;
        timing.queueCheckMs = 100;
        // Lists of about 1 MiB take long to pass under the sanitizers on a busy machine, and
        // whatever comes after them waits: the service's pong, a message queued meanwhile, and
        // the acknowledgement of a message sent meanwhile (which came after the library's 30 s
        // reply time-out had reported that message as failed).
        timing.idleHangupSeconds = static_cast<unsigned>(qvtest::kPatience.count());
        timing.sendTimeoutMs = std::chrono::milliseconds(qvtest::kPatience).count();
        HSEngineObjAccess::manager(*facade).websocketClient().setTiming(timing);
        HSEngineObjAccess::manager(*facade).engine().pendingReplies().setTimeoutSeconds(
            static_cast<int>(qvtest::kPatience.count()));
        EXPECT_EQ(facade->initialize(dir.path(), "hsconfig"), 0);
        facade->setDelegate(delegate);
    }
    ~Member() {
        facade->logout();
        facade->close();
    }
    void join(int port, const std::string& caFile = {}) {
        if (!caFile.empty()) {
            ASSERT_EQ(facade->enableSecure(true), 0);
            ASSERT_EQ(facade->setRootCA(caFile), 0);
        }
        ASSERT_EQ(facade->anonymousLogin("localhost", port, name, external, 2, room), 0);
        ASSERT_TRUE(delegate->waitFor([](const Seen& seen) { return seen.logins >= 1; }));
        facade->joinNewConversation(room);
        ASSERT_TRUE(delegate->waitFor([](const Seen& seen) { return !seen.joined.empty(); }));
    }
    // Sends and waits for the service's acknowledgement.
    void say(const std::string& content) {
        send(content);
        ASSERT_TRUE(acknowledged()) << content << " was not acknowledged";
    }
    // Sends without waiting; acknowledged() waits for every message sent so far.
    void send(const std::string& content) {
        const std::string id = facade->sendMessage(0, room, content);
        EXPECT_FALSE(id.empty()) << content;
        sentIds.push_back(id);
    }
    bool acknowledged() {
        return delegate->waitFor([&](const Seen& seen) { return acknowledgedOf(seen) == sentIds.size(); });
    }
    size_t acknowledgedOf(const Seen& seen) const {
        size_t count = 0;
        for (const std::string& id : sentIds)
            for (const auto& sent : seen.sent)
                if (sent->msgId == id) {
                    ++count;
                    break;
                }
        return count;
    }
    // Waits until every one of `contents` was received; false when some never came.
    bool receives(const std::vector<std::string>& contents) {
        return delegate->waitFor([&](const Seen& seen) { return missing(seen.received, contents) == 0; });
    }
    size_t receivedOf(const std::vector<std::string>& contents) {
        return contents.size() - missing(delegate->seen().received, contents);
    }
    // How many of `contents` the history holds, and whether each held one is named `sender`.
    size_t storedOf(const std::vector<std::string>& contents, const std::string& sender,
                    bool* named = nullptr) {
        std::vector<std::shared_ptr<MessageBody>> rows;
        EXPECT_EQ(facade->getConversationMessage(room, 0, 0, rows), 0);
        size_t found = 0;
        if (named) *named = true;
        for (const std::string& content : contents)
            for (const auto& row : rows)
                if (row->content == content) {
                    ++found;
                    if (named && row->name != sender) *named = false;
                    break;
                }
        return found;
    }
    std::set<std::string> memberNames() {
        std::vector<std::shared_ptr<::HSGroupMemberInfo>> members;
        facade->getConversationMemberList(room, true, members);
        std::set<std::string> names;
        for (const auto& member : members)
            names.insert(member->name);
        return names;
    }
    // Asks for the member list until `done` holds after one has come (each wait on the event);
    // whether it held within the patience. Other members' joins and sign-outs reach the service
    // on connections of their own, so on a loaded machine many lists may come before they do.
    bool refreshUntil(const std::function<bool()>& done) {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + qvtest::kPatience;
        for (auto now = Clock::now(); now < deadline; now = Clock::now()) {
            const int updates = delegate->seen().memberUpdates;
            if (facade->refreshConversationMemberList() != 0) return false;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
            if (!delegate->waitFor([&](const Seen& seen) { return seen.memberUpdates > updates; }, left))
                return false;
            if (done()) return true;
        }
        return false;
    }
    // The stored rows by content: the name each shows and whose account it came from.
    std::map<std::string, std::pair<std::string, uint64_t>> storedRows() {
        std::vector<std::shared_ptr<MessageBody>> rows;
        EXPECT_EQ(facade->getConversationMessage(room, 0, 0, rows), 0);
        std::map<std::string, std::pair<std::string, uint64_t>> found;
        for (const auto& row : rows)
            found[row->content] = {row->name, row->senderAccount};
        return found;
    }
    static size_t missing(const std::vector<std::shared_ptr<MessageBody>>& received,
                          const std::vector<std::string>& contents) {
        size_t count = 0;
        for (const std::string& content : contents) {
            bool seen = false;
            for (const auto& message : received)
                seen = seen || message->content == content;
            count += seen ? 0 : 1;
        }
        return count;
    }

    std::string name;
    std::string external;
    std::string room;
    std::vector<std::string> sentIds;
    std::shared_ptr<HSEngineObj> facade = HSEngineObj::create();
    std::shared_ptr<test::FacadeDelegate> delegate = std::make_shared<test::FacadeDelegate>();
    test::TempDir dir;
};

// A member speaking the wire protocol itself, as a hostile program would: whatever it asks for,
// the service decides.
class RawMember {
public:
    struct Answer {
        int code = 0; // 0: no answer
        std::string text;
    };

    RawMember(int port, const std::string& caFile) {
        chatd::test::WsClientOptions options;
        options.tls = !caFile.empty();
        options.caFile = caFile;
        m_connected = m_socket.connect(port, options);
        EXPECT_TRUE(m_connected) << m_socket.error();
        if (m_connected) request("hi", json_pack("{s:s, s:s}", "ver", "0.15.14", "ua", "hostile"));
    }
    // An anonymous account with this profile, signed in.
    Answer createAccount(const std::string& fn, const std::string& photo) {
        return request("acc", json_pack("{s:s, s:s, s:b, s:{s:{s:s%, s:{s:s%, s:s}}, s:{s:s}}}", "scheme",
                                        "anonymous", "user", "new", "login", 1, "desc", "public", "fn",
                                        fn.data(), fn.size(), "photo", "data", photo.data(), photo.size(),
                                        "type", "zrt", "private", "comment", ""));
    }
    // Sets the display name (photo false) or the photo's data alone: one request each.
    Answer setProfile(bool photo, const std::string& value) {
        if (photo)
            return request("set", json_pack("{s:s, s:{s:{s:{s:s%, s:s}}}}", "topic", "me", "desc", "public",
                                            "photo", "data", value.data(), value.size(), "type", "zrt"));
        return request("set", json_pack("{s:s, s:{s:{s:s%}}}", "topic", "me", "desc", "public", "fn",
                                        value.data(), value.size()));
    }
    Answer join(const std::string& room) {
        return request("sub", json_pack("{s:s, s:{s:s}}", "topic", room.c_str(), "get", "what", "desc sub"));
    }
    // Ends its membership of room: it is no longer among the room's members.
    Answer leave(const std::string& room) {
        return request("leave", json_pack("{s:s, s:b}", "topic", room.c_str(), "unsub", 1));
    }
    // Publishes text to room as the library publishes a text message.
    Answer publish(const std::string& room, const std::string& text) {
        JsonPtr content(json_pack("{s:s, s:i, s:s}", "data", text.c_str(), "data_version", 1, "type", "txt"));
        return request("pub", json_pack("{s:s, s:b, s:s}", "topic", room.c_str(), "noecho", 1, "content",
                                        dump(content.get()).c_str()));
    }

private:
    // Sends {"kind": body + id} and reads up to the ctrl that answers it.
    Answer request(const char* kind, json_t* body) {
        JsonPtr owned(body);
        if (!m_connected || !body) return {};
        const std::string id = "h" + std::to_string(++m_nextId);
        json_object_set_new(body, "id", json_string(id.c_str()));
        JsonPtr message(json_object());
        json_object_set(message.get(), kind, body);
        m_socket.sendText(dump(message.get()));
        while (auto received = m_socket.receive(qvtest::kPatience)) {
            JsonPtr parsed(json_loads(received->text.c_str(), 0, nullptr));
            const json_t* ctrl = json_object_get(parsed.get(), "ctrl");
            const json_t* answered = json_object_get(ctrl, "id");
            if (!json_is_string(answered) || id != json_string_value(answered)) continue;
            const json_t* text = json_object_get(ctrl, "text");
            return {static_cast<int>(json_integer_value(json_object_get(ctrl, "code"))),
                    json_is_string(text) ? json_string_value(text) : ""};
        }
        return {};
    }

    chatd::test::WsTestClient m_socket;
    bool m_connected = false;
    int m_nextId = 0;
};

// Contents "<prefix>1" .. "<prefix>count".
std::vector<std::string> numbered(const std::string& prefix, int from, int to) {
    std::vector<std::string> contents;
    for (int i = from; i <= to; ++i)
        contents.push_back(prefix + std::to_string(i));
    return contents;
}

// A member whose display name or photo was about 1 MiB made the member list, as the service
// sent it, longer than any client takes: every client dropped it, knew none of the senders, and
// held every message back for a list that never came (0 of 35 shown and stored), also after that
// member left. The service now refuses such a profile (413, whether given at the sign-in or
// set later), and the other two members receive and store every message, named.
TEST(HostileMembers, OneMembersOversizedProfileSilencesNobody) {
    test::SharedService& service = test::sharedService(true);
    ASSERT_NE(service.port, 0) << service.error;
    const std::string caFile = service.certificates.caFile();
    // About 1 MiB: as much as one request to the service may carry.
    const std::string large(kMiB - 256, 'x');
    struct Case {
        const char* name;
        bool largeNameAtSignIn;
        std::vector<bool> setLarge; // each set: the photo (true) or the display name (false)
    };
    const Case cases[] = {
        {"a display name of about 1 MiB, at the sign-in", true, {}},
        {"a photo of about 1 MiB, set", false, {true}},
        {"a display name and a photo of about 1 MiB each, set one after the other", false, {false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string room = freshRoom();
        auto mallory = std::make_unique<RawMember>(service.port, caFile);
        if (c.largeNameAtSignIn) {
            const RawMember::Answer created = mallory->createAccount(large, "666");
            EXPECT_EQ(created.code, 413) << "the service took the profile";
            EXPECT_NE(created.text.find("profile too large"), std::string::npos) << created.text;
            if (created.code != 201) {
                ASSERT_EQ(mallory->createAccount("Mallory", "666").code, 201);
            }
        } else {
            ASSERT_EQ(mallory->createAccount("Mallory", "666").code, 201);
        }
        for (bool photo : c.setLarge) {
            const RawMember::Answer set = mallory->setProfile(photo, large);
            EXPECT_EQ(set.code, 413) << "the service took the profile";
            EXPECT_NE(set.text.find("profile too large"), std::string::npos) << set.text;
        }
        ASSERT_EQ(mallory->join(room).code, 200);

        Member ann("Ann", "1001", room);
        Member bob("Bob", "1002", room);
        ann.join(service.port, caFile);
        bob.join(service.port, caFile);
        for (int i = 1; i <= 10; ++i) {
            ann.send("ann" + std::to_string(i));
            bob.send("bob" + std::to_string(i));
        }
        EXPECT_TRUE(ann.acknowledged());
        EXPECT_TRUE(bob.acknowledged());
        mallory.reset(); // the hostile member leaves; the others go on
        ann.send("ann11");
        bob.send("bob11");
        const auto fromAnn = numbered("ann", 1, 11);
        const auto fromBob = numbered("bob", 1, 11);
        const bool annHasAll = ann.receives(fromBob);
        const bool bobHasAll = bob.receives(fromAnn);
        EXPECT_TRUE(annHasAll) << "Ann received " << ann.receivedOf(fromBob) << " of Bob's 11";
        EXPECT_TRUE(bobHasAll) << "Bob received " << bob.receivedOf(fromAnn) << " of Ann's 11";
        EXPECT_TRUE(ann.acknowledged())
            << ann.acknowledgedOf(ann.delegate->seen()) << " of Ann's 11 acknowledged";
        EXPECT_TRUE(bob.acknowledged())
            << bob.acknowledgedOf(bob.delegate->seen()) << " of Bob's 11 acknowledged";
        bool named = false;
        EXPECT_EQ(ann.storedOf(fromBob, "Bob", &named), 11u) << "of Bob's messages in Ann's history";
        EXPECT_TRUE(named) << "Bob's messages in Ann's history carry his name";
        EXPECT_EQ(bob.storedOf(fromAnn, "Ann", &named), 11u) << "of Ann's messages in Bob's history";
        EXPECT_TRUE(named) << "Ann's messages in Bob's history carry her name";
        EXPECT_EQ(ann.storedOf(fromAnn, "Ann"), 11u);
        EXPECT_EQ(bob.storedOf(fromBob, "Bob"), 11u);
    }
}

// A member's photo of about a megabyte, which the service delivers, was taken as its external
// id: it travelled with every message of that member, went into every row of everyone's
// history and into every record handed out (1,000 short messages: a history of 1.03 GB and a
// peak of 6.26 GB of memory). Only a decimal number is an external id now: the same messages
// cost the others what they cost from a member whose id is 10 digits.
TEST(HostileMembers, AMembersLargePhotoCostsTheOthersWhatATenDigitIdDoes) {
    test::SharedService& service = test::sharedService(true);
    ASSERT_NE(service.port, 0) << service.error;
    const std::string caFile = service.certificates.caFile();
    constexpr size_t kMessages = 60;
    constexpr size_t kPhotoBytes = 1030000; // under the service's limit for a profile
    struct Case {
        const char* name;
        std::string photo;
        const char* external; // what the messages and the member carry as external id
    };
    const Case cases[] = {
        {"an id of 10 digits", "1234567890", "1234567890"},
        {"a photo of 1,030,000 digits", std::string(kPhotoBytes, '7'), "0"},
        {"a photo of 1,030,000 bytes of text", std::string(kPhotoBytes, 'x'), "0"},
    };
    std::optional<std::uintmax_t> smallHistory; // bytes of im.db after the 10-digit member's messages
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string room = freshRoom();
        RawMember mallory(service.port, caFile);
        ASSERT_EQ(mallory.createAccount("Mallory", c.photo).code, 201);
        ASSERT_EQ(mallory.join(room).code, 200);
        Member ann("Ann", "1001", room);
        ann.join(service.port, caFile);
        const auto contents = numbered("short ", 1, static_cast<int>(kMessages));
        for (const std::string& content : contents)
            ASSERT_EQ(mallory.publish(room, content).code, 202) << content;
        ASSERT_TRUE(ann.receives(contents)) << "Ann received " << ann.receivedOf(contents);

        // What the records handed to Ann hold of the sender.
        size_t externalBytes = 0;
        for (const auto& message : ann.delegate->seen().received) {
            EXPECT_EQ(message->externalInfo.substr(0, 20), c.external);
            externalBytes += message->externalInfo.size();
        }
        EXPECT_LE(externalBytes, kMessages * 20);
        bool named = false;
        EXPECT_EQ(ann.storedOf(contents, "Mallory", &named), kMessages);
        EXPECT_TRUE(named) << "Mallory's messages carry her name";
        std::vector<std::shared_ptr<MessageBody>> rows;
        ASSERT_EQ(ann.facade->getConversationMessage(room, 0, 0, rows), 0);
        for (const auto& row : rows)
            EXPECT_EQ(row->externalInfo.substr(0, 20), c.external);
        std::vector<std::shared_ptr<::HSGroupMemberInfo>> members;
        ann.facade->getConversationMemberList(room, true, members);
        for (const auto& member : members) {
            if (member->name == "Mallory") {
                EXPECT_EQ(member->kpuserId.substr(0, 20), c.external);
            }
        }

        // Signed out, the history is closed and its write-ahead log is in im.db.
        ann.facade->logout();
        std::error_code error;
        const std::uintmax_t history = std::filesystem::file_size(ann.dir.path() + "/im.db", error);
        ASSERT_FALSE(error) << error.message();
        EXPECT_FALSE(std::filesystem::exists(ann.dir.path() + "/im.db-wal"));
        if (!smallHistory) {
            smallHistory = history;
            EXPECT_LT(history, kMiB) << "the yardstick itself";
        } else {
            EXPECT_LE(history, *smallHistory + 64 * 1024)
                << "im.db of " << history << " bytes against " << *smallHistory << " with a 10-digit id";
        }
    }
}

// Profiles each within what the service delivers can together pass it in one member list. The
// service sends such a list in parts; the client takes every part, knows every member and names
// every message.
TEST(HostileMembers, AMemberListLongerThanOneMessageArrivesInParts) {
    test::SharedService& service = test::sharedService(true);
    ASSERT_NE(service.port, 0) << service.error;
    const std::string caFile = service.certificates.caFile();
    const std::string room = freshRoom();
    // Three profiles of 400 KiB: the three pass 1 MiB.
    const std::string padding(400 * 1024, '.');
    std::vector<std::unique_ptr<RawMember>> large;
    for (const char* name : {"Carol", "Dave", "Erin"}) {
        large.push_back(std::make_unique<RawMember>(service.port, caFile));
        ASSERT_EQ(large.back()->createAccount(name + padding, "7").code, 201);
        ASSERT_EQ(large.back()->join(room).code, 200);
    }
    Member ann("Ann", "1001", room);
    Member bob("Bob", "1002", room);
    ann.join(service.port, caFile);
    bob.join(service.port, caFile);
    ann.say("hello from Ann");
    bob.say("hello from Bob");
    EXPECT_TRUE(ann.receives({"hello from Bob"}));
    EXPECT_TRUE(bob.receives({"hello from Ann"}));
    // The parts of a long member list come one after another, and a message may be handed on
    // before the part that names its sender: its line is named once that part is taken.
    EXPECT_TRUE(ann.refreshUntil([&] { return ann.memberNames().size() == 5; }));
    EXPECT_TRUE(bob.refreshUntil([&] { return bob.memberNames().size() == 5; }));
    bool named = false;
    EXPECT_EQ(ann.storedOf({"hello from Bob"}, "Bob", &named), 1u);
    EXPECT_TRUE(named);
    EXPECT_EQ(bob.storedOf({"hello from Ann"}, "Ann", &named), 1u);
    EXPECT_TRUE(named);
    for (Member* member : {&ann, &bob}) {
        const std::set<std::string> names = member->memberNames();
        EXPECT_EQ(names.size(), 5u);
        EXPECT_TRUE(names.count("Ann") && names.count("Bob"));
        for (const char* name : {"Carol", "Dave", "Erin"})
            EXPECT_EQ(names.count(name + padding), 1u) << name;
    }
}

// What a hostile service may send: every member list of the room, from some point on, padded
// past the client's 1 MiB limit.
std::optional<std::string> oversizedMemberList(const std::string& text, const std::string& room) {
    JsonPtr parsed(json_loads(text.c_str(), 0, nullptr));
    json_t* meta = json_object_get(parsed.get(), "meta");
    json_t* list = json_object_get(meta, "sub");
    const json_t* topic = json_object_get(meta, "topic");
    if (!json_is_array(list) || !json_is_string(topic) || room != json_string_value(topic))
        return std::nullopt;
    const std::string padding(kMiB, 'x');
    json_array_append_new(list, json_pack("{s:s, s:b, s:{s:s%}}", "user", "usrPadding", "online", 1, "public",
                                          "fn", padding.data(), padding.size()));
    return dump(parsed.get());
}

// A member list the client cannot take held back, for ever, every message of a sender it did
// not know yet. The client now keeps the members it has and delivers and stores those messages
// (unnamed, since nothing names their sender); the chat goes on.
TEST(HostileMembers, AMemberListTooLargeToTakeHoldsNoMessageBack) {
    test::SharedService& service = test::sharedService(false);
    ASSERT_NE(service.port, 0) << service.error;
    test::LogCapture log;
    const std::string room = freshRoom();
    HostilePeer annRelay(HostilePeer::Mode::relay, service.port, HostilePeer::Deflate::withheld);
    HostilePeer bobRelay(HostilePeer::Mode::relay, service.port, HostilePeer::Deflate::withheld);
    Member ann("Ann", "1001", room);
    Member bob("Bob", "1002", room);
    ann.join(annRelay.port());
    bob.join(bobRelay.port());
    ann.say("ann0");
    bob.say("bob0");
    ASSERT_TRUE(ann.receives({"bob0"}));
    ASSERT_TRUE(bob.receives({"ann0"}));
    ASSERT_EQ(ann.memberNames(), (std::set<std::string>{"Ann", "Bob"}));

    for (HostilePeer* relay : {&annRelay, &bobRelay})
        relay->setRewrite([room](const std::string& text) { return oversizedMemberList(text, room); });
    // A newcomer neither of them can learn of: its "on" asks for a list that is dropped.
    Member carol("Carol", "1003", room);
    carol.join(service.port);
    const auto fromCarol = numbered("carol", 1, 5);
    for (const std::string& content : fromCarol)
        carol.say(content);
    ann.say("ann1");
    bob.say("bob1");

    EXPECT_TRUE(ann.receives(fromCarol)) << "Ann received " << ann.receivedOf(fromCarol) << " of Carol's 5";
    EXPECT_TRUE(bob.receives(fromCarol)) << "Bob received " << bob.receivedOf(fromCarol) << " of Carol's 5";
    EXPECT_TRUE(ann.receives({"bob1"}));
    EXPECT_TRUE(bob.receives({"ann1"}));
    EXPECT_EQ(ann.storedOf(fromCarol, ""), 5u);
    EXPECT_EQ(bob.storedOf(fromCarol, ""), 5u);
    EXPECT_EQ(ann.storedOf({"bob0", "bob1"}, "Bob"), 2u);
    // The members known before stay known.
    EXPECT_EQ(ann.memberNames(), (std::set<std::string>{"Ann", "Bob"}));
    EXPECT_EQ(bob.memberNames(), (std::set<std::string>{"Ann", "Bob"}));
    EXPECT_GE(test::LogCapture::count("the member list cannot be taken"), 1u);

    // The lists pass again: the next one names Carol, and her messages stored without a name
    // take hers (they were stored before anybody knew her external id).
    for (HostilePeer* relay : {&annRelay, &bobRelay})
        relay->setRewrite(nullptr);
    const int updates = ann.delegate->seen().memberUpdates;
    ASSERT_EQ(ann.facade->refreshConversationMemberList(), 0);
    ASSERT_TRUE(ann.delegate->waitFor([&](const Seen& seen) { return seen.memberUpdates > updates; }));
    EXPECT_EQ(ann.memberNames(), (std::set<std::string>{"Ann", "Bob", "Carol"}));
    bool named = false;
    EXPECT_EQ(ann.storedOf(fromCarol, "Carol", &named), 5u);
    EXPECT_TRUE(named) << "Carol's messages in Ann's history carry her name once a list names her";
}

// Messages "ghost<i>" from senders "usrGhost<i>" that no member list names, i from `first` to
// `last`, the newest first, numbered far past the room's own seq.
std::string ghostFrames(const std::string& room, int first, int last) {
    constexpr int kFirstSeq = 100000;
    std::string frames;
    for (int i = last; i >= first; --i) {
        JsonPtr content(json_pack("{s:s, s:i, s:s}", "data", ("ghost" + std::to_string(i)).c_str(),
                                  "data_version", 1, "type", "txt"));
        JsonPtr data(json_pack("{s:{s:s, s:s, s:s, s:i, s:s}}", "data", "topic", room.c_str(), "from",
                               ("usrGhost" + std::to_string(i)).c_str(), "ts", "2026-12-13T10:00:00.000Z",
                               "seq", kFirstSeq + i, "content", dump(content.get()).c_str()));
        frames += HostilePeer::textFrames(dump(data.get()), 0, false);
    }
    return frames;
}

// The ghosts' messages in member's history, in its order; each must be stored unnamed.
std::vector<std::string> storedGhosts(Member& member) {
    std::vector<std::shared_ptr<MessageBody>> rows;
    EXPECT_EQ(member.facade->getConversationMessage(member.room, 0, 0, rows), 0);
    std::vector<std::string> stored;
    for (const auto& row : rows) {
        if (row->content.rfind("ghost", 0) != 0) continue;
        stored.push_back(row->content);
        EXPECT_EQ(row->name, "") << row->content;
    }
    return stored;
}

// Ann alone in a fresh room of the plain service, joined through a relay by which the test plays
// a hostile service.
struct AnnBehindARelay {
    // Ann joins; what the join brought has passed once her first message is acknowledged.
    void join() {
        ann.join(relay.port());
        ann.say("ann0");
    }

    test::SharedService& service = test::sharedService(false);
    std::string room = freshRoom();
    HostilePeer relay{HostilePeer::Mode::relay, service.port, HostilePeer::Deflate::withheld};
    Member ann{"Ann", "1001", room};
};

// A hostile service's messages from 2,000 senders that no member list names, all at once, the
// newest first. Each sender cost a query for the member list (2,000 of them), and every message
// was held until the logout, never shown nor stored. One query is out at a time now; once its
// list has come without naming them, the messages are delivered and stored unnamed, in seq order.
TEST(HostileMembers, UnknownSendersCostOneQueryAndTheirMessagesComeUnnamedInSeqOrder) {
    AnnBehindARelay alone;
    ASSERT_NE(alone.service.port, 0) << alone.service.error;
    test::LogCapture log;
    alone.join(); // what the join brought has passed
    const std::string query = "getSubscription " + alone.room;
    const size_t queriesBefore = test::LogCapture::count(query);

    constexpr int kSenders = 2000;
    alone.relay.inject(ghostFrames(alone.room, 1, kSenders));
    const auto ghosts = numbered("ghost", 1, kSenders);
    // Counted, not matched, while they come: a match of every content at every arrival would
    // cost more than the messages.
    const bool all = alone.ann.delegate->waitFor(
        [](const Seen& seen) { return seen.received.size() >= static_cast<size_t>(kSenders); });
    EXPECT_TRUE(all) << "Ann received " << alone.ann.delegate->seen().received.size() << " of " << kSenders;
    EXPECT_EQ(alone.ann.receivedOf(ghosts), ghosts.size());
    EXPECT_EQ(test::LogCapture::count(query) - queriesBefore, 1u) << "member-list queries";

    EXPECT_EQ(storedGhosts(alone.ann), ghosts) << "stored in seq order";
}

// What a hostile service may answer to a member-list question: `code` and no list. Lists that
// answer no question (no id) pass as they are.
std::optional<std::string> answerWithoutList(const std::string& text, const std::string& room, int code) {
    JsonPtr parsed(json_loads(text.c_str(), 0, nullptr));
    const json_t* meta = json_object_get(parsed.get(), "meta");
    const json_t* id = json_object_get(meta, "id");
    const json_t* topic = json_object_get(meta, "topic");
    if (!json_object_get(meta, "sub") || !json_is_string(id) || !json_is_string(topic) ||
        room != json_string_value(topic))
        return std::nullopt;
    JsonPtr ctrl(json_pack("{s:{s:s, s:s, s:i, s:s, s:s}}", "ctrl", "id", json_string_value(id), "topic",
                           room.c_str(), "code", code, "text", code == 200 ? "ok" : "service unavailable",
                           "ts", "2026-12-13T10:00:00.000Z"));
    return dump(ctrl.get());
}

// A hostile service answered the member-list question with success and no list: the answer
// settled the question, so the messages of the senders it was asked for stayed held until the
// logout (0 of 200 strangers' messages shown or stored). Such an answer now counts as a list
// that names nobody: the messages go out unnamed, in seq order.
TEST(HostileMembers, AMemberListAnswerWithoutAListLetsTheWaitingMessagesGoUnnamedInSeqOrder) {
    AnnBehindARelay alone;
    ASSERT_NE(alone.service.port, 0) << alone.service.error;
    test::LogCapture log;
    alone.join();
    alone.relay.setRewrite(
        [room = alone.room](const std::string& text) { return answerWithoutList(text, room, 200); });

    constexpr int kSenders = 200;
    alone.relay.inject(ghostFrames(alone.room, 1, kSenders));
    const bool all = alone.ann.delegate->waitFor(
        [](const Seen& seen) { return seen.received.size() >= static_cast<size_t>(kSenders); });
    EXPECT_TRUE(all) << "Ann received " << alone.ann.delegate->seen().received.size() << " of " << kSenders;
    EXPECT_EQ(storedGhosts(alone.ann), numbered("ghost", 1, kSenders)) << "stored unnamed, in seq order";
}

// A member-list question that the service answered with 503 while the connection stayed left
// the question marked as out: no later unknown sender asked again, and their messages were held
// for good. Any answer ends the question now; the next unknown sender asks, and the list that
// comes lets both senders' messages go, unnamed, in seq order.
TEST(HostileMembers, AMemberListQuestionRefusedWith503IsAskedAgainByTheNextUnknownSender) {
    AnnBehindARelay alone;
    ASSERT_NE(alone.service.port, 0) << alone.service.error;
    test::LogCapture log;
    alone.join();
    const std::string query = "getSubscription " + alone.room;
    const size_t queriesBefore = test::LogCapture::count(query);
    auto refused = std::make_shared<std::atomic<int>>(0);
    alone.relay.setRewrite(
        [room = alone.room, refused](const std::string& text) -> std::optional<std::string> {
            if (refused->load() > 0) return std::nullopt; // the first question only
            auto answer = answerWithoutList(text, room, 503);
            if (answer) ++*refused;
            return answer;
        });

    alone.relay.inject(ghostFrames(alone.room, 1, 1));
    ASSERT_TRUE(alone.ann.delegate->waitFor([](const Seen& seen) {
        return std::any_of(seen.errors.begin(), seen.errors.end(),
                           [](const auto& error) { return error->code == 503; });
    })) << "the refusal of the member-list question never reached Ann";
    alone.relay.inject(ghostFrames(alone.room, 2, 2));
    const bool both = alone.ann.delegate->waitFor([](const Seen& seen) { return seen.received.size() >= 2; });
    EXPECT_TRUE(both) << "Ann received " << alone.ann.delegate->seen().received.size() << " of 2";
    EXPECT_EQ(storedGhosts(alone.ann), numbered("ghost", 1, 2)) << "stored unnamed, in seq order";
    EXPECT_EQ(test::LogCapture::count(query) - queriesBefore, 2u) << "member-list queries";
}

// A member may give itself the user's external id, at its sign-in or later: anybody in the
// meeting reads it off the member list. Such a member took the user's own side and, once
// stored, renamed the user's stored lines (whenever its account sorted after the user's). The
// account the service vouches for decides now: its lines are another member's, under its own
// name, and the user's keep the user's name.
TEST(HostileMembers, AMemberGivingTheUsersExternalIdIsNeitherTheUserNorNamesTheUsersLines) {
    test::SharedService& service = test::sharedService(true);
    ASSERT_NE(service.port, 0) << service.error;
    const std::string caFile = service.certificates.caFile();
    const std::string room = freshRoom();
    RawMember mallory(service.port, caFile); // the user's id from its sign-in on
    ASSERT_EQ(mallory.createAccount("Mallory", "1001").code, 201);
    ASSERT_EQ(mallory.join(room).code, 200);
    Member ann("Ann", "1001", room);
    ann.join(service.port, caFile);
    ann.say("ann1");
    RawMember trudy(service.port, caFile); // takes the user's id once in
    ASSERT_EQ(trudy.createAccount("Trudy", "666").code, 201);
    ASSERT_EQ(trudy.join(room).code, 200);
    ASSERT_EQ(trudy.setProfile(true, "1001").code, 200);
    ASSERT_EQ(mallory.publish(room, "from Mallory").code, 202);
    ASSERT_EQ(trudy.publish(room, "from Trudy").code, 202);
    ASSERT_TRUE(ann.receives({"from Mallory", "from Trudy"}));
    for (const auto& message : ann.delegate->seen().received)
        EXPECT_EQ(message->senderAccount, MessageBody::kOtherAccount) << message->content;
    // Lists that name both as members stored before: where a member renames stored lines.
    ASSERT_TRUE(ann.refreshUntil([&] { return ann.memberNames().count("Trudy") == 1; }));
    ASSERT_TRUE(ann.refreshUntil([] { return true; }));
    ann.say("ann2");

    using Row = std::pair<std::string, uint64_t>;
    const std::map<std::string, Row> expected{{"ann1", {"Ann", MessageBody::kOwnAccount}},
                                              {"ann2", {"Ann", MessageBody::kOwnAccount}},
                                              {"from Mallory", {"Mallory", MessageBody::kOtherAccount}},
                                              {"from Trudy", {"Trudy", MessageBody::kOtherAccount}}};
    EXPECT_EQ(ann.storedRows(), expected);
    std::vector<std::shared_ptr<::HSGroupMemberInfo>> others;
    ASSERT_EQ(ann.facade->getConversationMemberList(room, false, others), 0);
    std::set<std::string> otherNames;
    for (const auto& member : others)
        otherNames.insert(member->name);
    EXPECT_EQ(otherNames, (std::set<std::string>{"Mallory", "Trudy"})) << "the user is not among the others";
}

// Two members giving one external id: a new message took the name of the last of them the
// history held, and each stored member renamed both members' lines, so both were stored under
// one name. Each keeps its own name on its own lines now.
TEST(HostileMembers, TwoMembersSharingAnExternalIdEachKeepTheirOwnNames) {
    test::SharedService& service = test::sharedService(true);
    ASSERT_NE(service.port, 0) << service.error;
    const std::string caFile = service.certificates.caFile();
    const std::string room = freshRoom();
    Member ann("Ann", "1001", room);
    Member bob("Bob", "2002", room);
    Member carol("Carol", "2002", room);
    for (Member* member : {&ann, &bob, &carol})
        member->join(service.port, caFile);
    // Once Ann's history holds all three: a sender's name is looked up there.
    ASSERT_TRUE(ann.refreshUntil([&] { return ann.memberNames().size() == 3; }));
    const auto fromBob = numbered("bob", 1, 3);
    const auto fromCarol = numbered("carol", 1, 3);
    for (int i = 0; i < 3; ++i) {
        bob.say(fromBob[i]);
        carol.say(fromCarol[i]);
    }
    ASSERT_TRUE(ann.receives(fromBob));
    ASSERT_TRUE(ann.receives(fromCarol));
    ASSERT_TRUE(ann.refreshUntil([] { return true; }));
    bool named = false;
    EXPECT_EQ(ann.storedOf(fromBob, "Bob", &named), 3u);
    EXPECT_TRUE(named) << "Bob's lines carry his name";
    EXPECT_EQ(ann.storedOf(fromCarol, "Carol", &named), 3u);
    EXPECT_TRUE(named) << "Carol's lines carry hers";
}

// A member who had left the room was in no member list: whoever joined later asked for the list
// that would name the sender of its lines, and stored them under no name. The service names the
// senders of the lines it keeps, and the library names each line by its sender's card.
TEST(HostileMembers, ASenderWhoLeftTheRoomNamesItsLinesForWhoeverJoinsLater) {
    test::SharedService& service = test::sharedService(true);
    ASSERT_NE(service.port, 0) << service.error;
    const std::string caFile = service.certificates.caFile();
    const std::string room = freshRoom();
    RawMember erin(service.port, caFile);
    ASSERT_EQ(erin.createAccount("Erin", "7000001").code, 201);
    ASSERT_EQ(erin.join(room).code, 200);
    ASSERT_EQ(erin.publish(room, "before leaving").code, 202);
    ASSERT_EQ(erin.leave(room).code, 200);
    Member ann("Ann", "1001", room);
    ann.join(service.port, caFile);
    ASSERT_TRUE(ann.receives({"before leaving"}));
    using Row = std::pair<std::string, uint64_t>;
    EXPECT_EQ(ann.storedRows(),
              (std::map<std::string, Row>{{"before leaving", {"Erin", MessageBody::kOtherAccount}}}));
    EXPECT_EQ(ann.memberNames().count("Erin"), 0u) << "a sender who has left is listed among those on line";
}

// A member that leaves and signs in again gets a new account with the same external id, and so
// does any other guest of the same conference service: the earlier lines took the new account's
// name once it was a stored member, so a guest's lines were relabelled with another guest's name.
// Lines stay with the account that sent them, under its name; the user's lines from each of its
// own sign-ins (a guest's new account each time) stay the user's.
TEST(HostileMembers, AnotherAccountWithTheSameExternalIdNeverTakesTheEarlierLines) {
    test::SharedService& service = test::sharedService(true);
    ASSERT_NE(service.port, 0) << service.error;
    const std::string caFile = service.certificates.caFile();
    const std::string room = freshRoom();
    Member ann("Ann", "1001", room);
    ann.join(service.port, caFile);
    ann.say("ann before");
    {
        Member bob("Bob", "2002", room);
        bob.join(service.port, caFile);
        bob.say("bob1");
        bob.say("bob2");
        ASSERT_TRUE(ann.receives({"bob1", "bob2"}));
        ASSERT_TRUE(ann.refreshUntil([&] { return ann.memberNames().count("Bob") == 1; }));
    } // Bob signs out
    ASSERT_TRUE(ann.refreshUntil([&] { return ann.memberNames().count("Bob") == 0; }))
        << "Bob is still online";

    // The user signs in again, as a guest does at each meeting: a new account.
    const std::string firstAccount = ann.facade->getUserInfo()->userId;
    ann.facade->logout();
    ASSERT_EQ(ann.facade->anonymousLogin("localhost", service.port, "Ann", "1001", 2, room), 0);
    ASSERT_TRUE(ann.delegate->waitFor([](const Seen& seen) { return seen.logins >= 2; }));
    ann.facade->joinNewConversation(room);
    ASSERT_TRUE(ann.delegate->waitFor([](const Seen& seen) { return seen.joined.size() >= 2; }));
    ASSERT_NE(ann.facade->getUserInfo()->userId, firstAccount);

    Member robert("Robert", "2002", room);
    robert.join(service.port, caFile);
    robert.say("robert1");
    ASSERT_TRUE(ann.receives({"robert1"}));
    ann.say("ann after");
    // Lists that name Robert as a member stored before: where a member renames stored lines.
    ASSERT_TRUE(ann.refreshUntil([&] { return ann.memberNames().count("Robert") == 1; }));
    ASSERT_TRUE(ann.refreshUntil([] { return true; }));
    using Row = std::pair<std::string, uint64_t>;
    const std::map<std::string, Row> expected{{"ann before", {"Ann", MessageBody::kOwnAccount}},
                                              {"ann after", {"Ann", MessageBody::kOwnAccount}},
                                              {"bob1", {"Bob", MessageBody::kOtherAccount}},
                                              {"bob2", {"Bob", MessageBody::kOtherAccount}},
                                              {"robert1", {"Robert", MessageBody::kOtherAccount}}};
    EXPECT_EQ(ann.storedRows(), expected);
}

} // namespace
} // namespace hs::engine
