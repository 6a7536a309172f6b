// The store's choice of what goes past the bound of stored messages, in turns the wire reaches
// only with several rooms of large messages: the topic holding the most gives its oldest, never
// the message just stored, and a group with no member that gives its last message is gone.
#include "tools/chatd/TopicStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace chatd {
namespace {

TextPart text(std::size_t bytes) {
    return std::make_shared<const std::string>(std::string(bytes, 'x'));
}

TEST(TopicStore, TheTopicHoldingTheMostGivesItsOldestNeverTheMessageJustStored) {
    TopicStore store(10 * 1000);
    Topic& lone = store.group("grpLone");
    store.join(lone, "usrA");
    store.append(lone, "usrA", text(4500));
    store.leave(lone, "usrA"); // its history keeps it
    ASSERT_NE(store.find("grpLone"), nullptr);
    Topic& other = store.group("grpOther");
    store.join(other, "usrB");
    store.append(other, "usrB", text(4000));
    Topic& third = store.group("grpThird");
    store.join(third, "usrB");
    store.append(third, "usrB", text(2000));
    // Past the bound: the largest gives its only message, and with no member it is gone.
    EXPECT_EQ(store.find("grpLone"), nullptr);
    EXPECT_EQ(other.messages.size(), 1u);
    EXPECT_EQ(third.messages.size(), 1u);

    // The largest now, the topic just stored to gives its oldest.
    const int seq = store.append(third, "usrB", text(5000));
    ASSERT_EQ(third.messages.size(), 1u);
    EXPECT_EQ(third.messages.front().seq, seq);
    // The largest with its one message just stored: the others give, down to nothing.
    Topic& big = store.group("grpBig");
    store.join(big, "usrB");
    store.append(big, "usrB", text(9000));
    EXPECT_EQ(big.messages.size(), 1u);
    EXPECT_TRUE(third.messages.empty());
    EXPECT_TRUE(other.messages.empty());
    EXPECT_NE(store.find("grpThird"), nullptr); // a member keeps it
    EXPECT_EQ(store.droppedCount(), 4u);
    EXPECT_LE(store.storedBytes(), 10u * 1000);
}

} // namespace
} // namespace chatd
