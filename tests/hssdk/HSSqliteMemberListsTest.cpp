// The history store's member lists on a real im.db: a large meeting's list queued and written
// behind the caller through the member table's indexes, a list asked for again touching only the
// member that changed, renames reaching the members' messages and the owner, the members of a
// list not yet written found by the lookups of one member, and an older file's member table.
#include "HistoryFixture.h"
#include "tests/main/Hold.h"
#include "tests/main/Patience.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace hs::engine::test {
namespace {

constexpr const char* kMeeting = "grpMeeting1"; // the fixture's current conversation

HSGroupMemberInfo numberedMember(int i, int online = 1) {
    return {kMeeting, "Member " + std::to_string(i), "usrM" + std::to_string(i), "k" + std::to_string(i), "",
            online};
}

std::vector<HSGroupMemberInfo> meeting(int size) {
    std::vector<HSGroupMemberInfo> members;
    for (int i = 0; i < size; ++i)
        members.push_back(numberedMember(i));
    return members;
}


using MemberLists = HistoryTest;

// How SQLite would run sql: the details of its plan, one after the other.
std::string queryPlan(RawDb& raw, const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    std::string plan;
    if (sqlite3_prepare_v2(raw.get(), ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &statement, nullptr) !=
        SQLITE_OK)
        return sqlite3_errmsg(raw.get());
    while (sqlite3_step(statement) == SQLITE_ROW)
        plan += reinterpret_cast<const char*>(sqlite3_column_text(statement, 3)) + std::string("; ");
    sqlite3_finalize(statement);
    return plan;
}

// Each member of a list cost a transaction and a scan of the whole member table, and a list asked
// for again (at every presence change) rewrote every row: 5,000 members and 60 presence changes
// froze the library's event thread for 30 s. A list is now written through the indexes, and a
// list asked for again writes only the member that changed.
TEST_F(MemberLists, AListIsStoredThroughItsIndexesAndAPresenceChangeTouchesOneRow) {
    constexpr int kMembers = 5000;
    std::vector<HSGroupMemberInfo> members = meeting(kMembers);
    ASSERT_EQ(m_store.im_queue_member_list(members), HS_SQLITE_OK);
    EXPECT_EQ(m_store.im_get_member_count(kGroup), kMembers);

    RawDb raw(dbPath());
    const std::string table = "\"member" + std::string(kGroup) + "\"";
    for (const char* lookup :
         {"SELECT kpuserId FROM %s WHERE hsuserId = 'usrM7'",
          "SELECT name FROM %s WHERE online = 1 AND kpuserId = 'k7' ORDER BY rowid DESC"}) {
        std::string sql = lookup;
        sql.replace(sql.find("%s"), 2, table);
        EXPECT_NE(queryPlan(raw, sql).find("USING INDEX"), std::string::npos)
            << sql << ": " << queryPlan(raw, sql);
    }

    // Every row the store writes from now on is counted, by the file itself.
    raw.exec("CREATE TABLE written(what TEXT);"
             "CREATE TRIGGER countInserts AFTER INSERT ON " +
             table +
             " BEGIN INSERT INTO written VALUES('insert ' || new.hsuserId); END;"
             "CREATE TRIGGER countUpdates AFTER UPDATE ON " +
             table + " BEGIN INSERT INTO written VALUES('update ' || new.hsuserId); END;");
    members[17].online = 0; // Member 17 went off line
    ASSERT_EQ(m_store.im_queue_member_list(members), HS_SQLITE_OK);
    members[17].online = 1; // and came back
    ASSERT_EQ(m_store.im_queue_member_list(members), HS_SQLITE_OK);
    ASSERT_EQ(m_store.im_queue_member_list(members), HS_SQLITE_OK); // nothing changed
    m_store.im_flush_member_lists();
    EXPECT_EQ(raw.column("SELECT what FROM written"),
              (std::vector<std::string>{"update usrM17", "update usrM17"}));
    std::vector<HSGroupMemberInfo> online;
    m_store.im_get_request_grp_member(kGroup, online);
    EXPECT_EQ(online.size(), static_cast<size_t>(kMembers));
    EXPECT_TRUE(m_owner.renamed().empty());
}

// Renames reach the owner, in order, and every stored message of the member, also the messages
// stored before the member was known (with no name), in one pass over the messages. A member off
// line (one who has left) names its messages as well: its card is the newest name its account has.
TEST_F(MemberLists, RenamesReachTheOwnerAndTheMembersMessages) {
    struct Sent {
        const char* from;
        const char* external;
        const char* name;
    };
    const Sent sent[] = {
        {"usrA", "0", ""}, {"usrB", "200", "b before"}, {"usrC", "300", "Cy"}, {"usrD", "400", "d before"}};
    int seq = 0;
    for (const Sent& s : sent) {
        HSMessageBody message = publicMessage(kGroup, textContent("hello"), HS_MESSAGE_STATUS_UNREAD, ++seq);
        message.from = s.from;
        message.external_info = s.external;
        message.name = s.name;
        store(message);
    }
    auto namesOfMessages = [&] {
        std::vector<HSMessageBody> page;
        m_store.im_get_request_grp_msg(kGroup, 0, 0, page);
        std::vector<std::string> names;
        for (const HSMessageBody& message : page)
            names.push_back(message.name);
        return names;
    };
    std::vector<HSGroupMemberInfo> members = {{kGroup, "Ann", "usrA", "0", "", 1},
                                              {kGroup, "Bob", "usrB", "200", "", 1},
                                              {kGroup, "Cy", "usrC", "300", "", 1},
                                              {kGroup, "Dee", "usrD", "400", "", 0}};
    struct Step {
        const char* name;
        std::vector<std::pair<size_t, const char*>> renames; // member, new name
        std::vector<std::string> messages;                   // the messages' names after it
        std::vector<std::string> reported;                   // all renames reported so far
    };
    const Step steps[] = {
        {"the first list: new members", {}, {"Ann", "Bob", "Cy", "Dee"}, {}},
        {"one member renamed", {{1, "Robert"}}, {"Ann", "Robert", "Cy", "Dee"}, {"Robert"}},
        {"three renamed, one off line",
         {{0, "Annie"}, {2, "Cyrus"}, {3, "Deirdre"}},
         {"Annie", "Robert", "Cyrus", "Deirdre"},
         {"Robert", "Annie", "Cyrus", "Deirdre"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        for (const auto& [member, name] : step.renames)
            members[member].name = name;
        ASSERT_EQ(m_store.im_queue_member_list(members), HS_SQLITE_OK);
        m_store.im_flush_member_lists();
        EXPECT_EQ(namesOfMessages(), step.messages);
        std::vector<std::string> reported;
        for (const HSGroupMemberInfo& member : m_owner.renamed())
            reported.push_back(member.name);
        EXPECT_EQ(reported, step.reported);
    }
}

// A list renamed the messages of every member new or changed in it, and of no member it found
// stored unchanged; storing the members one by one renamed those of every member found stored,
// and of no new one: the same members gave the history other names. Both now name alike: every
// member, new or stored before, on line or not, names the messages its messaging id sent, and
// only those: the external id a member gives itself names no other account's messages.
TEST_F(MemberLists, AListAndItsMembersStoredOneByOneNameTheMessagesAlike) {
    struct Sent {
        const char* from;
        const char* external;
        const char* name;     // stored with
        const char* expected; // once the members are stored
    };
    const Sent sent[] = {
        {"usrA", "0", "", "Ann"},                  // stored before, no external id: by its messaging id
        {"usrB", "0", "", "Bob"},                  // new, its message stored before anybody named it
        {"usrOld", "200", "b before", "b before"}, // another account's, with new member Cy's external id
        {"usrD", "400", "stale", "Dee"},           // stored before and unchanged
        {"usrE", "0", "", "Eve"},                  // new and off line
    };
    const std::vector<HSGroupMemberInfo> storedBefore = {{kGroup, "Ann", "usrA", "0", "", 1},
                                                         {kGroup, "Dee", "usrD", "400", "", 1}};
    const std::vector<HSGroupMemberInfo> list = {{kGroup, "Ann", "usrA", "0", "", 1},
                                                 {kGroup, "Bob", "usrB", "900", "", 1},
                                                 {kGroup, "Cy", "usrC", "200", "", 1},
                                                 {kGroup, "Dee", "usrD", "400", "", 1},
                                                 {kGroup, "Eve", "usrE", "0", "", 0}};
    for (MemberWrites way : {MemberWrites::oneByOne, MemberWrites::asAList}) {
        const std::string conversation = way == MemberWrites::oneByOne ? "grpOneByOne" : "grpAsAList";
        SCOPED_TRACE(conversation);
        m_store.im_set_conversationId(conversation);
        for (HSGroupMemberInfo member : storedBefore) {
            member.groupId = conversation;
            ASSERT_EQ(m_store.im_insert_member(member), HS_SQLITE_OK);
        }
        int seq = 0;
        for (const Sent& s : sent) {
            HSMessageBody message =
                publicMessage(conversation, textContent("hello"), HS_MESSAGE_STATUS_UNREAD, ++seq);
            message.from = s.from;
            message.external_info = s.external;
            message.name = s.name;
            store(message);
        }
        std::vector<HSGroupMemberInfo> members = list;
        for (HSGroupMemberInfo& member : members)
            member.groupId = conversation;
        storeMembers(members, way);
        std::vector<HSMessageBody> page;
        ASSERT_EQ(m_store.im_get_request_grp_msg(conversation, 0, 0, page), HS_SQLITE_OK);
        ASSERT_EQ(page.size(), std::size(sent));
        for (size_t i = 0; i < page.size(); ++i)
            EXPECT_EQ(page[i].name, sent[i].expected) << "the message of " << sent[i].from;
    }
    EXPECT_TRUE(m_owner.renamed().empty());
}

// The thread that delivers events queues a list and goes on; until the list is written, the
// lookups of one member that every message makes (a sender's external id and name, the own
// member) find its members, while the lists and counts wait for it.
TEST_F(MemberLists, AListNotYetWrittenIsFoundByTheLookupsOfOneMember) {
    ASSERT_EQ(m_store.im_queue_member_list({{kGroup, "Old name", "usrZ", "900", "", 1}}), HS_SQLITE_OK);
    m_store.im_flush_member_lists();
    auto gate = std::make_shared<qvtest::Hold>();
    struct ReleaseAtTheEnd {
        std::shared_ptr<qvtest::Hold> gate;
        ~ReleaseAtTheEnd() { gate->release(); } // the store waits for its member writer when it closes
    } releaseAtTheEnd{gate};
    m_store.setMemberWriteGate([gate] { gate->wait(); });
    ASSERT_EQ(m_store.im_queue_member_list({{kGroup, "Zed", "usrZ", "999", "", 1},
                                            {kGroup, "Me", "usrMe", "1001", "", 1},
                                            {kGroup, "Yan", "usrY", "0", "", 1},
                                            {kGroup, "Xi", "usrX", "800", "", 0}}),
              HS_SQLITE_OK);
    ASSERT_TRUE(gate->waitReached());

    struct Case {
        const char* user;
        const char* external; // as the file will hold it
        const char* name;     // the name a message of the user gets
    };
    const Case cases[] = {
        {"usrZ", "900", "Zed"}, // stored already: keeps its external id, takes the new name
        {"usrY", "0", "Yan"},   // known by its messaging id
        {"usrX", "800", "Xi"},  // off line: its card all the same
        {"usrNobody", "0", ""},
    };
    auto lookups = [&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.user);
            const std::string external = m_store.im_get_request_external_info(c.user);
            EXPECT_EQ(external, c.external);
            EXPECT_EQ(m_store.im_get_member_name(c.user), c.name);
        }
        HSGroupMemberInfo me;
        EXPECT_EQ(m_store.im_get_request_grp_member_me(kGroup, me), HS_SQLITE_OK);
        EXPECT_EQ(me.name, "Me");
    };
    {
        SCOPED_TRACE("while the list waits");
        lookups();
    }
    gate->release();
    EXPECT_EQ(m_store.im_get_member_count(kGroup), 4);
    {
        SCOPED_TRACE("once it is written");
        lookups();
    }
    EXPECT_EQ(m_owner.renamed().size(), 1u);
}

// A member table of an older build (no index, a member stored twice by two threads of it) gains
// its indexes at the next list and keeps every row; the file stays plain SQLite.
TEST_F(MemberLists, AnOlderFilesMemberTableGainsItsIndexesAndKeepsItsRows) {
    {
        RawDb raw(dbPath());
        raw.exec(
            "CREATE TABLE \"membergrpMeeting1\" (groupId TEXT NOT NULL,name TEXT NOT NULL,hsuserId TEXT NOT "
            "NULL,kpuserId TEXT NOT NULL,imageUrl TEXT NOT NULL,online INTEGER);"
            "INSERT INTO \"membergrpMeeting1\" VALUES('grpMeeting1','Ann','usrA','100','',1),"
            "('grpMeeting1','Ann','usrA','100','',1),('grpMeeting1','Gone','usrG','300','',0);");
    }
    ASSERT_EQ(m_store.im_queue_member_list(
                  {{kGroup, "Anna", "usrA", "100", "", 1}, {kGroup, "Bo", "usrB", "200", "", 1}}),
              HS_SQLITE_OK);
    EXPECT_EQ(m_store.im_get_member_count(kGroup), 4);
    RawDb raw(dbPath());
    EXPECT_EQ(
        raw.column("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'membergrpMeeting1' "
                   "ORDER BY name"),
        (std::vector<std::string>{"idx_hsuserId_membergrpMeeting1", "idx_kpuserId_membergrpMeeting1"}));
    EXPECT_EQ(raw.column("SELECT name FROM \"membergrpMeeting1\" ORDER BY rowid"),
              (std::vector<std::string>{"Anna", "Anna", "Gone", "Bo"}));
    EXPECT_EQ(raw.column("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    ASSERT_EQ(m_owner.renamed().size(), 1u);
    EXPECT_EQ(m_owner.renamed()[0].name, "Anna");
}

} // namespace
} // namespace hs::engine::test
