// The facade's conversions without a service: history reads append after what the caller's array
// holds and leave it (or the single message) untouched on failure; events reach the delegate as
// model objects carrying exactly the fields they define.
#include "FacadeDelegate.h"
#include "HSEngineManager.h"
#include "HSEngineObjAccess.h"
#include "LogCapture.h"
#include "hssdk/HSEngineObj.h"

#include <gtest/gtest.h>

namespace hs::engine {
namespace {

constexpr const char* kRoom = "grpReads";

// Plays the service's part by raising events straight on the manager behind the facade, so each
// test starts with one joined conversation of two stored messages, "m1" and "m2".
class FacadeReads : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(m_facade->initialize(m_dir.path(), "hsconfig"), 0);
        // Set before any message is fed, so the delegate also sees the two below;
        // EventsCarryTheFieldsTheyDefine counts on them.
        m_facade->setDelegate(m_delegate);
        // No sign-in happens here to open im.db, so it is opened by hand; without it the messages
        // would reach the delegate but leave no rows to read.
        ASSERT_TRUE(manager().sqlite().im_sqlite_open());
        ASSERT_EQ(manager().joinNewConversation(kRoom), 0);
        for (int seq : {1, 2}) {
            HSMessageBody message;
            message.groupId = kRoom;
            message.seq = seq;
            // Only a JSON text of data_version 1 and type "txt" is stored, and as its bare data:
            // seq 1 gives a row whose content is "m1".
            message.content =
                R"({"data": "m)" + std::to_string(seq) + R"(", "data_version": 1, "type": "txt"})";
            message.from = "usrBob";
            message.status = HS_MESSAGE_STATUS_UNREAD;
            message.msgId = "0";
            manager().onMessageReciveData(message);
        }
    }
    void TearDown() override {
        m_facade->logout();
        m_facade->close();
    }
    HSEngineManager& manager() { return HSEngineObjAccess::manager(*m_facade); }

    test::LogCapture m_log;
    test::TempDir m_dir;
    // Declared after m_dir, so the facade is destroyed before the folder that holds its im.db.
    std::shared_ptr<HSEngineObj> m_facade = HSEngineObj::create();
    std::shared_ptr<test::FacadeDelegate> m_delegate = std::make_shared<test::FacadeDelegate>();
};

TEST_F(FacadeReads, AppendAfterWhatTheCallerHoldsAndLeaveItOnFailure) {
    auto kept = std::make_shared<MessageBody>();
    kept->content = "already here";
    std::vector<std::shared_ptr<MessageBody>> messages{kept};
    ASSERT_EQ(m_facade->getConversationMessage(kRoom, 0, 0, messages), 0);
    ASSERT_EQ(messages.size(), 3u);
    // Compares pointers: the caller's own object must stay in front, not a copy of it.
    EXPECT_EQ(messages[0], kept);
    EXPECT_EQ(messages[1]->content, "m1");
    EXPECT_EQ(messages[2]->content, "m2");
    // uuId is the row's number within the conversation, counted from 1, so the second stored
    // message has 2.
    EXPECT_EQ(messages[2]->uuId, 2u);

    // A conversation without history: a non-zero result and nothing touched.
    EXPECT_NE(m_facade->getConversationMessage("grpEmpty", 0, 0, messages), 0);
    EXPECT_EQ(messages.size(), 3u);
    // Starts out non-null so that a failed read that reset or replaced the pointer would show.
    std::shared_ptr<MessageBody> last = kept;
    EXPECT_NE(m_facade->getConversationLastMessage("grpEmpty", last), 0);
    EXPECT_EQ(last, kept);

    ASSERT_EQ(m_facade->getConversationLastMessage(kRoom, last), 0);
    EXPECT_EQ(last->content, "m2");
    std::shared_ptr<MessageBody> one;
    // Picks the row by its number, the same value uuId carries, not by its place in the array
    // above.
    ASSERT_EQ(m_facade->getOneConversationMessage(kRoom, 1, one), 0);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->content, "m1");
    EXPECT_EQ(m_facade->setPageLength(50), 0);
    // 50 is the longest page accepted; one more is refused with 3.
    EXPECT_EQ(m_facade->setPageLength(51), 3);
}

TEST_F(FacadeReads, EventsCarryTheFieldsTheyDefine) {
    // A member event never carries a picture; the stored list keeps it.
    HSGroupMemberInfo member{"", "Bob", "usrBob", "1002", "https://pictures.test/bob.png", 1};
    // The member's groupId is left empty, yet the event names kRoom, the conversation joined in
    // SetUp.
    manager().onGroupMemberInfo(member);
    // Name, type 4 and the online flag are all set to non-default values, so the empty name, 0 and
    // false expected below prove that the event passes on the id alone.
    HSConversationInfo joined{"Meeting", kRoom, 4, true};
    manager().onJoinConversationSucceed(joined);

    // Read without waiting, since events raised directly reach the delegate before the call
    // returns.
    const test::FacadeDelegate::Seen seen = m_delegate->seen();
    ASSERT_EQ(seen.members.size(), 1u);
    EXPECT_EQ(seen.members[0]->imageUrl, "");
    EXPECT_EQ(seen.members[0]->groupId, kRoom);
    EXPECT_TRUE(seen.members[0]->on_line);
    ASSERT_EQ(seen.joinedInfo.size(), 1u);
    EXPECT_EQ(seen.joinedInfo[0]->converSationId, kRoom);
    EXPECT_EQ(seen.joinedInfo[0]->converSationName, "");
    EXPECT_EQ(seen.joinedInfo[0]->groupType, 0u);
    EXPECT_FALSE(seen.joinedInfo[0]->on_line);
    ASSERT_EQ(seen.received.size(), 2u);
    EXPECT_EQ(seen.received[0]->content, "m1");

    std::vector<std::shared_ptr<::HSGroupMemberInfo>> members;
    // True asks for the signed-in user as well; nobody is signed in here, so Bob is the only
    // member.
    ASSERT_EQ(m_facade->getConversationMemberList(kRoom, true, members), 0);
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0]->imageUrl, "https://pictures.test/bob.png");
}

} // namespace
} // namespace hs::engine
