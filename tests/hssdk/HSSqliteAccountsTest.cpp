// The history's record of the accounts its user signed in with, on a real im.db: the reads tell
// the rows of those accounts from every other sender's, rows stored before the first account
// was recorded keep the external id's word, and the record outlives a close, a second account
// (a guest's next sign-in) and the drop of a conversation.
#include "HistoryFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace hs::engine::test {
namespace {

using OwnAccounts = HistoryTest;

HSMessageBody messageFrom(const std::string& from, const std::string& external, const std::string& text) {
    HSMessageBody message = publicMessage("grpMeeting1", textContent(text));
    message.from = from;
    message.external_info = external;
    return message;
}

// What the page read tells of each row's sender, by content.
std::map<std::string, int32_t> senders(HSSqlite& store, const std::string& table) {
    std::vector<HSMessageBody> page;
    EXPECT_EQ(store.im_get_request_grp_msg(table, 0, 0, page), HS_SQLITE_OK);
    std::map<std::string, int32_t> told;
    for (const HSMessageBody& row : page)
        told[row.content] = row.senderAccount;
    return told;
}

TEST_F(OwnAccounts, RowsFromTheRecordedAccountsAreOwnAndOlderRowsKeepTheExternalIdsWord) {
    // A history of an older build: nothing recorded, every row's sender unknown.
    store(messageFrom("usrMe", "1001", "mine before"));
    store(messageFrom("usrPoser", "1001", "posing before"));
    EXPECT_EQ(senders(m_store, kGroup),
              (std::map<std::string, int32_t>{{"mine before", HS_SENDER_ACCOUNT_UNKNOWN},
                                              {"posing before", HS_SENDER_ACCOUNT_UNKNOWN}}));

    ASSERT_TRUE(m_store.im_record_own_account("usrMe"));
    store(messageFrom("usrMe", "1001", "mine"));
    store(messageFrom("usrPoser", "1001", "posing"));
    m_store.im_set_conversationId("grpLater"); // a conversation begun under the record
    store(messageFrom("usrPoser", "1001", "posing later"));
    m_store.im_set_conversationId(kGroup);
    const std::map<std::string, int32_t> expected{{"mine before", HS_SENDER_ACCOUNT_UNKNOWN},
                                                  {"posing before", HS_SENDER_ACCOUNT_UNKNOWN},
                                                  {"mine", HS_SENDER_ACCOUNT_OWN},
                                                  {"posing", HS_SENDER_ACCOUNT_OTHER}};
    EXPECT_EQ(senders(m_store, kGroup), expected);
    EXPECT_EQ(senders(m_store, "grpLater"),
              (std::map<std::string, int32_t>{{"posing later", HS_SENDER_ACCOUNT_OTHER}}));
    HSMessageBody one;
    ASSERT_EQ(m_store.im_get_msg(kGroup, 3, one), HS_SQLITE_OK);
    EXPECT_EQ(one.senderAccount, HS_SENDER_ACCOUNT_OWN);
    ASSERT_EQ(m_store.im_get_last_msg(kGroup, one), HS_SQLITE_OK);
    EXPECT_EQ(one.senderAccount, HS_SENDER_ACCOUNT_OTHER);

    // Kept in the file: the next open (a guest's next sign-in, under a new account) knows both.
    m_store.im_sqlite_close();
    HSSqlite reopened(&m_owner);
    reopened.im_storage_init(m_dir.path());
    ASSERT_TRUE(reopened.im_sqlite_open());
    reopened.im_set_conversationId(kGroup);
    EXPECT_TRUE(reopened.isOwnAccount("usrMe"));
    EXPECT_FALSE(reopened.isOwnAccount("usrPoser"));
    ASSERT_TRUE(reopened.im_record_own_account("usrMeAgain"));
    ASSERT_EQ(reopened.im_insert_message(messageFrom("usrMeAgain", "1001", "mine again")), HS_SQLITE_OK);
    std::map<std::string, int32_t> again = expected;
    again["mine again"] = HS_SENDER_ACCOUNT_OWN;
    EXPECT_EQ(senders(reopened, kGroup), again);

    // A conversation dropped and begun again holds only rows stored under the record.
    ASSERT_EQ(reopened.im_delete_table(kGroup), HS_SQLITE_OK);
    ASSERT_EQ(reopened.im_insert_message(messageFrom("usrPoser", "1001", "posing anew")), HS_SQLITE_OK);
    EXPECT_EQ(senders(reopened, kGroup),
              (std::map<std::string, int32_t>{{"posing anew", HS_SENDER_ACCOUNT_OTHER}}));
    reopened.im_sqlite_close();
    ASSERT_TRUE(m_store.im_sqlite_open()); // for the fixture's close
}

TEST_F(OwnAccounts, AnAccountRecordedWhileTheHistoryIsClosedIsKnownForThisProcess) {
    m_store.im_sqlite_close();
    EXPECT_FALSE(m_store.im_record_own_account("usrMe"));
    EXPECT_TRUE(m_store.isOwnAccount("usrMe"));
    EXPECT_FALSE(m_store.im_record_own_account(""));
    EXPECT_FALSE(m_store.isOwnAccount(""));
    ASSERT_TRUE(m_store.im_sqlite_open());
    EXPECT_TRUE(m_store.isOwnAccount("usrMe"));
    // The file holds no record yet: its rows keep the external id's word.
    store(messageFrom("usrMe", "1001", "mine"));
    EXPECT_EQ(senders(m_store, kGroup),
              (std::map<std::string, int32_t>{{"mine", HS_SENDER_ACCOUNT_UNKNOWN}}));
}

// After an upgrade the rows the user stored before the record began name an account nobody
// recorded. An external id is no account (any member may give the user's, every guest of a
// service gives the same): such rows keep the name they were stored with, whoever claims their
// external id now, and the user's renames reach the rows of the accounts recorded.
TEST_F(OwnAccounts, RowsFromBeforeTheRecordKeepTheNameTheyWereStoredWith) {
    struct Case {
        const char* what;
        MemberWrites way;
        bool poser; // another member online with the user's external id
    };
    const Case cases[] = {
        {"a member list", MemberWrites::asAList, false},
        {"members stored one by one", MemberWrites::oneByOne, false},
        {"a poser online, a member list", MemberWrites::asAList, true},
        {"a poser online, one by one", MemberWrites::oneByOne, true},
    };
    auto group = [](size_t i) { return "grpUpgraded" + std::to_string(i); };
    auto storeIn = [&](const std::string& conversation, const char* from, const char* external,
                       const char* text, const char* name) {
        m_store.im_set_conversationId(conversation);
        HSMessageBody message = publicMessage(conversation, textContent(text));
        message.from = from;
        message.external_info = external;
        message.name = name;
        store(message);
    };
    // An older build's history: the user's rows under the account of the last sign-in.
    for (size_t i = 0; i < std::size(cases); ++i) {
        storeIn(group(i), "usrMeOld", "1001", "mine before", "Me before");
        storeIn(group(i), "usrAnnOld", "2002", "ann's before", "Ann before");
    }
    ASSERT_TRUE(m_store.im_record_own_account("usrMe"));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        storeIn(group(i), "usrMe", "1001", "mine", "Me");
        std::vector<HSGroupMemberInfo> known{{group(i), "Me", "usrMe", "1001", "", 1},
                                             {group(i), "Ann", "usrAnn", "2002", "", 1}};
        if (c.poser) known.push_back({group(i), "Mallory", "usrMal", "1001", "", 1});
        std::vector<HSGroupMemberInfo> renamed = known;
        renamed[0].name = "Me Renamed";
        storeMembers(known, c.way);
        storeMembers(renamed, c.way);
        std::vector<HSMessageBody> page;
        ASSERT_EQ(m_store.im_get_request_grp_msg(group(i), 0, 0, page), HS_SQLITE_OK);
        std::map<std::string, std::string> names;
        for (const HSMessageBody& row : page)
            names[row.content] = row.name;
        EXPECT_EQ(names,
                  (std::map<std::string, std::string>{
                      {"mine before", "Me before"}, {"ann's before", "Ann before"}, {"mine", "Me Renamed"}}));
    }
}

// The member picker asks for the members without the user: an earlier account of the user's still
// online (a connection left from before a restart, a guest's last account) was listed as another
// member under the user's name.
TEST_F(OwnAccounts, MembersWithoutTheUserLeaveOutEveryOwnAccount) {
    ASSERT_TRUE(m_store.im_record_own_account("usrGuestBefore"));
    ASSERT_TRUE(m_store.im_record_own_account("usrMeOld"));
    ASSERT_TRUE(m_store.im_record_own_account("usrMe"));
    storeMembers({{kGroup, "Me", "usrMe", "1001", "", 1},
                  {kGroup, "Me", "usrMeOld", "1001", "", 1},
                  {kGroup, "Guest", "usrGuestBefore", "5005", "", 1},
                  {kGroup, "Ann", "usrAnn", "2002", "", 1},
                  {kGroup, "Mallory", "usrMal", "1001", "", 1}}, // gives the user's id: another member
                 MemberWrites::asAList);
    auto ids = [&](bool includeMe) {
        std::vector<HSGroupMemberInfo> members;
        EXPECT_EQ(m_store.im_get_request_grp_member_include_me(kGroup, includeMe, members), HS_SQLITE_OK);
        std::vector<std::string> told;
        for (const HSGroupMemberInfo& member : members)
            told.push_back(member.hsuserId);
        std::sort(told.begin(), told.end());
        return told;
    };
    EXPECT_EQ(ids(false), (std::vector<std::string>{"usrAnn", "usrMal"}));
    EXPECT_EQ(ids(true),
              (std::vector<std::string>{"usrAnn", "usrGuestBefore", "usrMal", "usrMe", "usrMeOld"}));
}

} // namespace
} // namespace hs::engine::test
