// The history store's member tables, and hostile conversation ids, names and contents: every
// value is stored and read back unchanged and no statement of another table is touched.
#include "HistoryFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace hs::engine::test {
namespace {

std::vector<std::string> names(const std::vector<HSGroupMemberInfo>& members) {
    std::vector<std::string> result;
    for (const HSGroupMemberInfo& member : members)
        result.push_back(member.name);
    return result;
}

class MembersTest : public HistoryTest {
protected:
    void SetUp() override {
        HistoryTest::SetUp();
        EXPECT_EQ(m_store.im_insert_member({kGroup, "Me", "usrMe", "1001", "", 1}), HS_SQLITE_OK);
        EXPECT_EQ(m_store.im_insert_member({kGroup, "Ann", "usrAnn", "2002", "http://a/p.png", 1}),
                  HS_SQLITE_OK);
        EXPECT_EQ(m_store.im_insert_member({kGroup, "Bo", "usrBo", "0", "", 1}), HS_SQLITE_OK);
        EXPECT_EQ(m_store.im_insert_member({kGroup, "Gone", "usrGone", "3003", "", 0}), HS_SQLITE_OK);
    }
};

TEST_F(MembersTest, ListsShowOnlineMembersAndCountsAll) {
    EXPECT_EQ(m_store.im_get_member_count(kGroup), 4);
    EXPECT_EQ(m_store.im_get_member_count("grpNothingHere"), 0);
    std::vector<HSGroupMemberInfo> members;
    EXPECT_EQ(m_store.im_get_request_grp_member(kGroup, members), HS_SQLITE_OK);
    EXPECT_EQ(names(members), (std::vector<std::string>{"Me", "Ann", "Bo"}));
    EXPECT_EQ(members[1].imageUrl, "http://a/p.png");
    EXPECT_EQ(members[1].groupId, kGroup);
    EXPECT_EQ(m_store.im_get_request_grp_member_include_me(kGroup, false, members), HS_SQLITE_OK);
    EXPECT_EQ(names(members), (std::vector<std::string>{"Ann", "Bo"}));
    EXPECT_EQ(m_store.im_get_request_grp_member_include_me(kGroup, true, members), HS_SQLITE_OK);
    EXPECT_EQ(members.size(), 3U);
    EXPECT_EQ(m_store.im_get_request_grp_member("grpNothingHere", members), HS_SQLITE_OK);
    EXPECT_TRUE(members.empty());

    HSGroupMemberInfo me;
    EXPECT_EQ(m_store.im_get_request_grp_member_me(kGroup, me), HS_SQLITE_OK);
    EXPECT_EQ(me.hsuserId, "usrMe");
    HSUserInfo withoutExternal;
    withoutExternal.userId = "usrBo"; // matched by messaging id, since Bo's row has "0"
    m_owner.setUser(withoutExternal);
    EXPECT_EQ(m_store.im_get_request_grp_member_me(kGroup, me), HS_SQLITE_OK);
    EXPECT_EQ(me.name, "Bo");
    EXPECT_EQ(m_store.im_get_request_grp_member_me("grpNothingHere", me), HS_SQLITE_FAILED);

    HSGroupMemberInfo found;
    EXPECT_EQ(m_store.im_get_request_grp_member_name(kGroup, "2002", found), HS_SQLITE_OK);
    EXPECT_EQ(found.name, "Ann");
    HSGroupMemberInfo offline;
    EXPECT_EQ(m_store.im_get_request_grp_member_name(kGroup, "3003", offline), HS_SQLITE_OK);
    EXPECT_EQ(offline.name, "") << "offline members are never listed";

    EXPECT_EQ(m_store.im_get_request_external_info("usrAnn"), "2002");
    EXPECT_EQ(m_store.im_get_request_external_info("usrGone"), "3003") << "the online flag is not looked at";
    EXPECT_EQ(m_store.im_get_request_external_info("usrNobody"), "0");
}

// A member stored again under a new name renames its row and the messages its account sent,
// on line or off (the newest name its account has), and never those of another account that
// gives the same external id.
TEST_F(MembersTest, AKnownMemberIsUpdatedAndARenameReportedOnce) {
    HSMessageBody fromAnn = publicMessage(kGroup, textContent("hi"), HS_MESSAGE_STATUS_UNREAD, 1);
    fromAnn.from = "usrAnn";
    fromAnn.name = "Ann";
    fromAnn.external_info = "2002";
    store(fromAnn);
    HSMessageBody fromBo = publicMessage(kGroup, textContent("yo"), HS_MESSAGE_STATUS_UNREAD, 2);
    fromBo.from = "usrBo";
    fromBo.name = "Bo";
    store(fromBo);
    HSMessageBody fromAnother = publicMessage(kGroup, textContent("me too"), HS_MESSAGE_STATUS_UNREAD, 3);
    fromAnother.external_info = "2002"; // Ann's, given by another account
    store(fromAnother);

    EXPECT_EQ(m_store.im_insert_member({kGroup, "Ann", "usrAnn", "2002", "", 1}), HS_SQLITE_EXISTS);
    EXPECT_TRUE(m_owner.renamed().empty()) << "the same name is no rename";
    EXPECT_EQ(m_store.im_insert_member({kGroup, "Anna", "usrAnn", "2002", "", 1}), HS_SQLITE_EXISTS);
    EXPECT_EQ(m_store.im_insert_member({kGroup, "Bob", "usrBo", "0", "", 1}), HS_SQLITE_EXISTS);
    ASSERT_EQ(m_owner.renamed().size(), 2U);
    EXPECT_EQ(m_owner.renamed()[0].name, "Anna");
    EXPECT_EQ(m_store.im_get_member_count(kGroup), 4) << "nothing added";

    auto rowNames = [&] {
        std::vector<HSMessageBody> page;
        EXPECT_EQ(m_store.im_get_request_grp_msg(kGroup, 0, 0, page), HS_SQLITE_OK);
        std::vector<std::string> found;
        for (const HSMessageBody& message : page)
            found.push_back(message.name);
        return found;
    };
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"Anna", "Bob", "Sender"}));

    // Gone off line under a new name: the member and its messages take it.
    EXPECT_EQ(m_store.im_insert_member({kGroup, "Anne", "usrAnn", "2002", "", 0}), HS_SQLITE_EXISTS);
    EXPECT_EQ(m_owner.renamed().size(), 3U);
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"Anne", "Bob", "Sender"}));
    std::vector<HSGroupMemberInfo> members;
    m_store.im_get_request_grp_member(kGroup, members);
    EXPECT_EQ(names(members), (std::vector<std::string>{"Me", "Bob"}));
}

// The member reads every message asks are answered from memory between member writes: a
// write of ours, or one of another connection (noticed by our next batch), is seen at once.
TEST_F(MembersTest, MemberReadsFollowEveryMemberWrite) {
    HSGroupMemberInfo me;
    ASSERT_EQ(m_store.im_get_request_grp_member_me(kGroup, me), HS_SQLITE_OK);
    EXPECT_EQ(me.name, "Me");
    EXPECT_EQ(m_store.im_get_request_external_info("usrAnn"), "2002");
    EXPECT_EQ(m_store.im_get_member_name("usrAnn"), "Ann");

    EXPECT_EQ(m_store.im_insert_member({kGroup, "Myself", "usrMe", "1001", "", 1}), HS_SQLITE_EXISTS);
    EXPECT_EQ(m_store.im_insert_member({kGroup, "Anna", "usrAnn", "2002", "", 1}), HS_SQLITE_EXISTS);
    ASSERT_EQ(m_store.im_get_request_grp_member_me(kGroup, me), HS_SQLITE_OK);
    EXPECT_EQ(me.name, "Myself");
    EXPECT_EQ(m_store.im_get_member_name("usrAnn"), "Anna");

    const auto writeABatch = [&] {
        ASSERT_EQ(m_store.im_queue_sent_message(publicMessage(kGroup, textContent("x"), HS_MESSAGE_STATUS_SENDING)),
                  HS_SQLITE_OK);
        m_store.im_flush();
    };
    writeABatch();
    EXPECT_EQ(m_store.im_get_request_external_info("usrAnn"), "2002");
    RawDb(dbPath()).exec("UPDATE membergrpMeeting1 SET kpuserId = '4004' WHERE hsuserId = 'usrAnn'");
    writeABatch();
    EXPECT_EQ(m_store.im_get_request_external_info("usrAnn"), "4004");
    EXPECT_EQ(m_store.im_get_member_name("usrAnn"), "Anna");
}

// Any member may write any external id into its photo data: the user's, or another member's, and
// every guest of one conference service gives the same device id. Stored members renamed rows of
// their external id and a message took the name of a member with its sender's: a member giving
// the user's id renamed the user's rows, and a guest's lines took another guest's new name once
// the first had left. The messaging id, which the service vouches for, alone names a row now: a
// row keeps its account's name, on line or not, whoever else gives its external id.
TEST_F(HistoryTest, ARowIsNamedByItsSendersAccountAlone) {
    ASSERT_TRUE(m_store.im_record_own_account("usrMeOld")); // the user's last sign-in
    ASSERT_TRUE(m_store.im_record_own_account("usrMe"));
    struct Row {
        const char* from;
        const char* external;
        const char* text;
        const char* name;
    };
    const Row rows[] = {{"usrMe", "1001", "mine", "Me"},
                        {"usrMeOld", "1001", "mine before", "Me before"},
                        {"usrAnn", "2002", "ann's", "Ann"},
                        {"usrEve", "2002", "eve's", "Eve"},
                        {"usrGone", "3003", "gone's", "Gone"}};
    const HSGroupMemberInfo me{"", "Me", "usrMe", "1001", "", 1};
    const HSGroupMemberInfo ann{"", "Ann", "usrAnn", "2002", "", 1};
    const HSGroupMemberInfo mallory{"", "Mallory", "usrMal", "1001", "", 1}; // gives the user's id
    const HSGroupMemberInfo eve{"", "Eve", "usrEve", "2002", "", 1};         // gives Ann's
    const HSGroupMemberInfo gina{"", "Gina", "usrGina", "3003", "", 1};      // Gone, back
    struct Case {
        const char* what;
        MemberWrites way;
        bool reversed; // the list in the other order
        bool userOnline;
        std::map<std::string, std::string> names;    // by text: the name the row shows after
        std::map<std::string, std::string> newNames; // by sender: the name a new message takes
    };
    // Every row keeps or takes the name of its own account's member: the user's earlier account,
    // which no list names, keeps the name it was stored with, and Gone, who has left, keeps his
    // whatever Gina, with his external id, is called.
    const std::map<std::string, std::string> named{
        {"mine", "Me"}, {"mine before", "Me before"}, {"ann's", "Ann"}, {"eve's", "Eve"}, {"gone's", "Gone"}};
    const std::map<std::string, std::string> newNamed{{"usrMe", "Me"},     {"usrMal", "Mallory"},
                                                      {"usrAnn", "Ann"},   {"usrEve", "Eve"},
                                                      {"usrGone", "Gone"}, {"usrGina", "Gina"}};
    const Case cases[] = {
        {"a member list", MemberWrites::asAList, false, true, named, newNamed},
        {"the list the other way round", MemberWrites::asAList, true, true, named, newNamed},
        {"members stored one by one", MemberWrites::oneByOne, false, true, named, newNamed},
        {"the user gone, the poser the only one with the user's id", MemberWrites::asAList, false, false,
         named, newNamed},
    };
    int conversation = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string group = "grpPosing" + std::to_string(++conversation);
        m_store.im_set_conversationId(group);
        for (const Row& row : rows) {
            HSMessageBody message = publicMessage(group, textContent(row.text));
            message.from = row.from;
            message.external_info = row.external;
            message.name = row.name;
            store(message);
        }
        // Known before: the user, Ann, Eve, and Gone, who has left.
        std::vector<HSGroupMemberInfo> known{me, ann, eve, {"", "Gone", "usrGone", "3003", "", 0}};
        if (!c.userOnline) known[0].online = 0;
        std::vector<HSGroupMemberInfo> now{me, ann, mallory, eve, gina};
        if (!c.userOnline) now[0].online = 0;
        if (c.reversed) std::reverse(now.begin(), now.end());
        for (auto* list : {&known, &now})
            for (HSGroupMemberInfo& member : *list)
                member.groupId = group;
        // Twice: a member stored before renames; the first list stores the newcomers.
        for (const auto& list : {known, now, now})
            storeMembers(list, c.way);
        std::vector<HSMessageBody> page;
        ASSERT_EQ(m_store.im_get_request_grp_msg(group, 0, 0, page), HS_SQLITE_OK);
        std::map<std::string, std::string> names;
        for (const HSMessageBody& row : page)
            names[row.content] = row.name;
        EXPECT_EQ(names, c.names);
        for (const auto& [sender, name] : c.newNames)
            EXPECT_EQ(m_store.im_get_member_name(sender), name) << "a new message of " << sender;
        if (!c.userOnline) continue;
        // The user's own row is the one of the user's account, whichever comes last.
        HSGroupMemberInfo own;
        ASSERT_EQ(m_store.im_get_request_grp_member_me(group, own), HS_SQLITE_OK);
        EXPECT_EQ(own.hsuserId, "usrMe");
        std::vector<HSGroupMemberInfo> others;
        ASSERT_EQ(m_store.im_get_request_grp_member_include_me(group, false, others), HS_SQLITE_OK);
        std::vector<std::string> ids;
        for (const HSGroupMemberInfo& member : others)
            ids.push_back(member.hsuserId);
        EXPECT_NE(std::find(ids.begin(), ids.end(), "usrMal"), ids.end()) << "the poser is one of the others";
        EXPECT_EQ(std::find(ids.begin(), ids.end(), "usrMe"), ids.end());
    }
}

TEST_F(HistoryTest, HostileIdsNamesAndContentsStayData) {
    const std::string megabyte(1 << 20, 'q');
    struct Case {
        std::string conversationId;
        std::string text;  // the content
        std::string label; // names, ids, time and message id
    };
    const Case cases[] = {
        {"grp'quoted", "it's 'quoted'", "O'Brien"},
        {"grp\"double\"", "say \"hi\"", "\"quoted\""},
        {"grp'; DROP TABLE grpMeeting1; --", "'; DROP TABLE grpMeeting1; --",
         "x'); DROP TABLE grpMeeting1; --"},
        {"grp\"; DROP TABLE \"grpMeeting1", "\"); DELETE FROM grpMeeting1; --",
         "\"; DELETE FROM grpMeeting1; --"},
        {"grp😀会议", "emoji 😀 and 中文", "名字😀"},
        {"grpBig", megabyte, "big"},
    };
    store(publicMessage(kGroup, textContent("keep me")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.conversationId);
        m_store.im_set_conversationId(c.conversationId);
        HSGroupMemberInfo member{c.conversationId, c.label, "usr" + c.label, c.label, c.label, 1};
        ASSERT_EQ(m_store.im_insert_member(member), HS_SQLITE_OK);
        ASSERT_EQ(m_store.im_insert_member(member), HS_SQLITE_EXISTS);
        HSMessageBody message =
            publicMessage(c.conversationId, textContent(c.text), HS_MESSAGE_STATUS_UNREAD, 3);
        message.from = member.hsuserId;
        message.name = c.label;
        message.time = c.label;
        message.msgId = c.label;
        message.external_info = c.label;
        ASSERT_EQ(store(message), 1);
        EXPECT_EQ(m_store.im_insert_message(message), HS_SQLITE_EXISTS);
        HSMessageBody plain = message;
        plain.seq = 0;
        plain.content = c.text; // stored as received, without the document around it
        EXPECT_EQ(store(plain), 2);

        EXPECT_EQ(m_store.im_get_unread_msg_count(c.conversationId), 2);
        std::vector<HSMessageBody> page;
        ASSERT_EQ(m_store.im_get_request_grp_msg(c.conversationId, 2, 2, page), HS_SQLITE_OK);
        ASSERT_EQ(page.size(), 2U);
        for (const HSMessageBody& read : page) {
            EXPECT_EQ(read.content, c.text);
            EXPECT_EQ(read.name, c.label);
            EXPECT_EQ(read.msgId, c.label);
            EXPECT_EQ(read.from, member.hsuserId);
            EXPECT_EQ(read.groupId, c.conversationId);
        }
        EXPECT_EQ(m_store.im_request_msg_uuid(c.label), 2);
        EXPECT_EQ(m_store.im_get_request_external_info(member.hsuserId), c.label);
        std::vector<HSGroupMemberInfo> members;
        m_store.im_get_request_grp_member(c.conversationId, members);
        ASSERT_EQ(members.size(), 1U);
        EXPECT_EQ(members[0].name, c.label);
        EXPECT_EQ(members[0].imageUrl, c.label);
        EXPECT_EQ(m_store.im_get_member_count(c.conversationId), 1);
        EXPECT_EQ(m_store.im_get_table_count(kGroup), 1) << "the other conversation is untouched";
    }
    RawDb raw(dbPath());
    EXPECT_EQ(raw.column("SELECT count(*) FROM sqlite_master WHERE type = 'table'").at(0), "13");
    // The name a conversation's table has is the id itself, as older files have it.
    EXPECT_EQ(raw.column("SELECT count(*) FROM sqlite_master WHERE name = 'grp''quoted'").at(0), "1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.conversationId);
        EXPECT_EQ(m_store.im_delete_table(c.conversationId), HS_SQLITE_OK);
    }
    EXPECT_EQ(m_store.im_get_table_count(kGroup), 1);
}

} // namespace
} // namespace hs::engine::test
