// The elements of member lists and topic lists, and data messages, are written as text, the long
// texts of cards and the contents shared: they must be the very bytes of the jansson trees the
// service built for them before (made here member by member, as it made them), for every kind of
// account and content.
#include "tools/chatd/ServerTexts.h"
#include "tools/chatd/TopicViews.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace chatd {
namespace {

// A member list's element as a tree: marks, online flag and the account's public card.
std::string memberTree(const std::string& uid, const Subscriber& member, const User* user, bool online) {
    JsonPtr element(json_object());
    setString(element.get(), "user", uid);
    setString(element.get(), "created", member.created);
    setString(element.get(), "updated", member.updated);
    json_object_set_new(element.get(), "online", json_boolean(online));
    setInteger(element.get(), "read", member.read);
    setInteger(element.get(), "recv", member.recv);
    json_object_set_new(element.get(), "public", publicCard(user).release());
    return dumpJson(element.get());
}

// An element of the topic list of "me" as a tree.
std::string topicTree(const Topic& topic, const std::string& viewer, const UserDirectory& users,
                      bool online) {
    const Subscriber& own = topic.members.at(viewer);
    JsonPtr element(json_object());
    setString(element.get(), "topic", topic.nameFor(viewer));
    setString(element.get(), "created", own.created);
    setString(element.get(), "updated", topic.updated);
    json_object_set_new(element.get(), "online", json_boolean(online));
    setInteger(element.get(), "seq", topic.seq);
    setInteger(element.get(), "read", own.read);
    setInteger(element.get(), "recv", own.recv);
    JsonPtr card = publicCard(users.find(topic.peerOf(viewer)));
    if (topic.kind == TopicKind::group) {
        card.reset(json_object());
        setString(card.get(), "fn", topic.fn);
    }
    json_object_set_new(element.get(), "public", card.release());
    return dumpJson(element.get());
}

std::string dataTree(const Topic& topic, const StoredMessage& message, const std::string& viewer,
                     const std::string& content) {
    JsonPtr data(json_object());
    setString(data.get(), "topic", topic.nameFor(viewer));
    setString(data.get(), "from", message.from);
    setString(data.get(), "ts", message.ts);
    setInteger(data.get(), "seq", message.seq);
    setString(data.get(), "content", content);
    return serverText("data", std::move(data));
}

// Long texts are made in the loops from a length: g++ 12 takes copies of long strings out of a
// table for reads past its end (-Warray-bounds, under TSan's instrumentation).
struct Account {
    const char* name;
    std::string fn;
    std::string photoData; // after photoPadding bytes 'p'
    std::string photoType;
    size_t photoPadding = 0;
};

const Account kAccounts[] = {
    {"name only", "Ann", "", ""},
    {"empty name", "", "", ""},
    {"photo", "Bo \"B\" \\ \xE5\xBC\xA0", "\n\x01", "zrt", 20000},
    {"photo type only", "Cy", "", "uid"},
    {"photo data only", "Di", "12345", ""},
    {"a name jansson refuses (not UTF-8)", "\xC3(", "1", "zrt"},
    {"photo data jansson refuses", "Ed", "\xFF", "zrt"},
};

TEST(TopicViews, ListElementsAreTheTextsOfTheirTrees) {
    UserDirectory users;
    const User& viewer = *users.createAnonymous("Viewer", {}, "", "");
    for (const Account& account : kAccounts) {
        SCOPED_TRACE(account.name);
        const User& user = *users.createAnonymous(
            account.fn, std::string(account.photoPadding, 'p') + account.photoData, account.photoType, "");
        Subscriber member;
        member.read = 3;
        member.recv = 7;
        member.created = "2026-12-15T10:00:00.000Z";
        member.updated = "2026-12-15T10:00:01.000Z";
        for (bool online : {false, true}) {
            SharedText out;
            appendMemberElement(out, user.uid, member, &user, online);
            EXPECT_EQ(out.flat(), memberTree(user.uid, member, &user, online));
        }
        SharedText unknown;
        appendMemberElement(unknown, "usrGone", member, nullptr, false);
        EXPECT_EQ(unknown.flat(), memberTree("usrGone", member, nullptr, false));

        Topic personal;
        personal.key = "p2p:" + viewer.uid + ":" + user.uid;
        personal.kind = TopicKind::personal;
        personal.updated = "2026-12-15T11:00:00.000Z";
        personal.seq = 12;
        personal.addMember(viewer.uid).read = 5;
        personal.addMember(user.uid);
        Topic group = personal;
        group.key = "grpRoom";
        group.kind = TopicKind::group;
        group.fn = account.fn;
        for (const Topic* topic : {&personal, &group}) {
            SharedText out;
            appendTopicElement(out, *topic, viewer.uid, users, true);
            EXPECT_EQ(out.flat(), topicTree(*topic, viewer.uid, users, true));
        }
    }
}

// Every member list carries every member's card, each text up to the profile cap: a long name,
// photo or photo type is shared by every element that carries it, not copied into each (30
// readers asking for lists of eight names near the cap, and never reading, held 1.7 GB).
TEST(TopicViews, ElementsShareTheLongTextsOfACard) {
    UserDirectory users;
    const std::string longText(100 * 1000, 'n');
    const User& viewer = *users.createAnonymous("Viewer", {}, "", "");
    const User& user = *users.createAnonymous(longText, longText, longText, "");
    Topic personal;
    personal.key = "p2p:" + viewer.uid + ":" + user.uid;
    personal.kind = TopicKind::personal;
    personal.addMember(viewer.uid);
    personal.addMember(user.uid);
    std::vector<SharedText> texts(3);
    for (SharedText& text : texts)
        appendMemberElement(text, user.uid, personal.members[user.uid], &user, true);
    SharedText topics; // the topic list of "me" carries the other side's card
    appendTopicElement(topics, personal, viewer.uid, users, true);
    for (const JsonString* text : {&user.fn, &user.photoData, &user.photoType})
        EXPECT_EQ(text->json().use_count(), 1 + static_cast<long>(texts.size()) + 1);
    EXPECT_EQ(texts[0].flat(), memberTree(user.uid, personal.members[user.uid], &user, true));
    EXPECT_EQ(topics.flat(), topicTree(personal, viewer.uid, users, true));
}

TEST(TopicViews, DataMessagesAreTheTextsOfTheirTrees) {
    struct Case {
        const char* name;
        std::string content; // after padding bytes 'm'
        size_t padding = 0;
    };
    const Case cases[] = {
        {"empty", ""},
        {"the messaging client's content", R"({"data": "hello", "data_version": 1, "type": "txt"})"},
        {"control characters and non-ASCII", std::string("a\x00\x1f\t\xE2\x80\xA8z", 9)},
        {"large", "\"end\"", 1 << 20},
        {"not UTF-8 (left out, as jansson leaves it out)", "\xC3("},
    };
    Topic group;
    group.key = "grp\"Room\"";
    group.kind = TopicKind::group;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string content = std::string(c.padding, 'm') + c.content;
        StoredMessage message{2147483647, "usrSender", "2026-12-15T12:00:00.000Z", jsonStringPart(content)};
        SharedText text = dataText(group, message, "usrViewer");
        EXPECT_EQ(text.flat(), dataTree(group, message, "usrViewer", content));
        EXPECT_EQ(text.size(), text.flat().size());
    }
}

} // namespace
} // namespace chatd
