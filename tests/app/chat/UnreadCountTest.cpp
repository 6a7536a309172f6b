// The joined conversation's unread count as the library's events and the window's markings move
// it: the history's count at the join, one more for each message the history keeps in the
// conversation's table, less what a marking marked of that conversation.
#include <gtest/gtest.h>

#include "app/chat/UnreadCount.h"
#include "hssdk/HSModels.h"

namespace {

MessageBody message(const std::string& groupId, std::uint64_t type) {
    MessageBody body;
    body.groupId = groupId;
    body.type = type;
    return body;
}

TEST(UnreadCount, FollowsTheJoinedConversationsMessagesAndMarkings) {
    UnreadCount unread;
    EXPECT_FALSE(unread.count("grpA")) << "nothing joined yet";
    unread.received(message("grpA", MessageBody::kPublic));
    unread.joined("grpA", [] { return 5; });
    struct Case {
        const char* what;
        std::function<void()> step;
        std::int64_t expected;
    };
    const Case cases[] = {
        {"the history's count at the join", [] {}, 5},
        {"a message of the group", [&] { unread.received(message("grpA", MessageBody::kPublic)); }, 6},
        {"a private one, kept with the group's", [&] { unread.received(message("usrBob", MessageBody::kPrivate)); }, 7},
        {"another group's", [&] { unread.received(message("grpB", MessageBody::kPublic)); }, 7},
        {"a marking of the group", [&] { unread.markRead("grpA", [] { return 3; }); }, 4},
        {"a marking of another group", [&] { unread.markRead("grpB", [] { return 2; }); }, 4},
        {"a failed marking", [&] { unread.markRead("grpA", [] { return -1; }); }, 4},
        {"more marked than counted", [&] { unread.markRead("grpA", [] { return 9; }); }, 0},
        {"joined again: the history's count", [&] { unread.joined("grpA", [] { return 2; }); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.step();
        ASSERT_TRUE(unread.count("grpA"));
        EXPECT_EQ(*unread.count("grpA"), c.expected);
    }
    EXPECT_FALSE(unread.count("grpB"));
    unread.joined("grpB", [] { return 0; });
    EXPECT_FALSE(unread.count("grpA")) << "another meeting's";
    EXPECT_EQ(unread.count("grpB"), 0);
}

} // namespace
