// The joined conversation's unread count as the library's events and the window move it: the
// history's count at the join (after the markings under way), one more for each message the
// history keeps in the conversation's table, less what the window shows of that conversation, at
// once, whether or not the history's marking has landed.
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

TEST(UnreadCount, FollowsTheJoinedConversationsMessagesAndWhatTheWindowShows) {
    UnreadCount unread;
    EXPECT_FALSE(unread.count("grpA")) << "nothing joined yet";
    unread.received(message("grpA", MessageBody::kPublic));
    std::uint64_t countedAfter = 99;
    unread.joined("grpA", [&](std::uint64_t after) {
        countedAfter = after;
        return 5;
    });
    EXPECT_EQ(countedAfter, 0u) << "no marking under way: the whole history counts";
    struct Case {
        const char* what;
        std::function<void()> step;
        std::int64_t expected;
        std::uint64_t markingUpTo; // of grpA
    };
    const Case cases[] = {
        {"the history's count at the join", [] {}, 5, 0},
        {"a message of the group", [&] { unread.received(message("grpA", MessageBody::kPublic)); }, 6, 0},
        {"a private one, kept with the group's",
         [&] { unread.received(message("usrBob", MessageBody::kPrivate)); }, 7, 0},
        {"another group's", [&] { unread.received(message("grpB", MessageBody::kPublic)); }, 7, 0},
        {"shown: off at once, its marking under way", [&] { unread.shown("grpA", 10, 3); }, 4, 10},
        {"another group shown", [&] { unread.shown("grpB", 30, 2); }, 4, 10},
        {"a later showing", [&] { unread.shown("grpA", 12, 1); }, 3, 12},
        {"the first marking lands", [&] { unread.marked("grpA", 10); }, 3, 12},
        {"joined again meanwhile: counted after the marking under way",
         [&] { unread.joined("grpA", [&](std::uint64_t after) { return after == 12 ? 2 : 50; }); }, 2, 12},
        {"the second marking lands", [&] { unread.marked("grpA", 12); }, 2, 0},
        {"shown before the library told of three", [&] { unread.shown("grpA", 20, 5); }, 0, 20},
        {"the three told",
         [&] {
             for (int i = 0; i < 3; ++i)
                 unread.received(message("grpA", MessageBody::kPublic));
         },
         0, 20},
        {"one more", [&] { unread.received(message("grpA", MessageBody::kPublic)); }, 1, 20},
        {"a marking that failed ends too", [&] { unread.marked("grpA", 20); }, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.step();
        ASSERT_TRUE(unread.count("grpA"));
        EXPECT_EQ(*unread.count("grpA"), c.expected);
        EXPECT_EQ(unread.markingUpTo("grpA"), c.markingUpTo);
    }
    EXPECT_EQ(unread.markingUpTo("grpB"), 30u);
    EXPECT_FALSE(unread.count("grpB"));
    unread.joined("grpB", [](std::uint64_t after) { return after == 30 ? 0 : 9; });
    EXPECT_FALSE(unread.count("grpA")) << "another meeting's";
    EXPECT_EQ(unread.count("grpB"), 0);
}

} // namespace
