// The in-memory store: it keeps the user id and answers with fixed values; its topic map only
// gains empty entries.
#include "HSMEMStorage.h"

#include <gtest/gtest.h>

namespace hs::engine {
namespace {

// The id starts as the empty string and is then held by this object, so the second read gives back
// "usrA1" exactly.
TEST(HSMEMStorage, KeepsTheUserIdOnly) {
    HSMEMStorage storage;
    EXPECT_EQ(storage.getUID(), "");
    storage.setUID("usrA1");
    EXPECT_EQ(storage.getUID(), "usrA1");
}

// A return of 1 from topicAdd doesn't mean the topic can be found afterwards: the lookup that
// follows gives null.
TEST(HSMEMStorage, AddedTopicIsNotRecorded) {
    HSMEMStorage storage;
    HSTopic topic(nullptr, "grpQ3kf");
    EXPECT_EQ(storage.topicAdd(&topic), 1);
    // This lookup is itself what creates the entry, with the name as key and a null topic, so the
    // size checks must come after it.
    EXPECT_EQ(storage.getTopic("grpQ3kf"), nullptr);
    ASSERT_EQ(storage.getTopics().size(), 1U) << "the lookup added one empty entry";
    EXPECT_EQ(storage.getTopics().begin()->first, "grpQ3kf");
    EXPECT_EQ(storage.getTopics().begin()->second, nullptr);
    // The name now maps to null, so the update meets an entry with no topic to copy into: it still
    // answers 1 and leaves the map at one entry.
    EXPECT_EQ(storage.topicUpdate(&topic), 1);
    EXPECT_EQ(storage.getTopics().size(), 1U);
}

TEST(HSMEMStorage, UpdateCopiesTheDescriptionIntoAHeldTopic) {
    HSMEMStorage storage;
    // Placed straight into the map, which owns the topic, because topicAdd would not keep it.
    storage.getTopics()["grpQ3kf"] = std::make_unique<HSTopic>(nullptr, "grpQ3kf");
    HSTopic fresh(nullptr, "grpQ3kf");
    Description description;
    description.seq = 31;
    description.publicPart.fn = "Team";
    fresh.setDescription(description);
    storage.topicUpdate(&fresh);
    // The held topic is a separate object from fresh and was created without a description, so 31
    // and "Team" can only have arrived through topicUpdate.
    HSTopic* held = storage.getTopic("grpQ3kf");
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->description().seq, 31);
    EXPECT_EQ(held->description().publicPart.fn, "Team");
}

TEST(HSMEMStorage, FixedAnswers) {
    HSMEMStorage storage;
    HSTopic topic(nullptr, "usrB");
    Subscription subscription;
    EXPECT_EQ(storage.getCachedMessagesRange(&topic), std::make_pair(0, 0));
    EXPECT_TRUE(storage.topicDelete(&topic));
    EXPECT_TRUE(storage.setRead(&topic, 5));
    EXPECT_TRUE(storage.setRecv(&topic, 5));
    // The answers differ by call: subAdd and subNew give false while subUpdate and subDelete give
    // true, for the same topic and subscription.
    EXPECT_FALSE(storage.subAdd(&topic, subscription));
    EXPECT_TRUE(storage.subUpdate(&topic, subscription));
    EXPECT_FALSE(storage.subNew(&topic, subscription));
    EXPECT_TRUE(storage.subDelete(&topic, subscription));
    EXPECT_TRUE(storage.getSubscriptions(&topic).empty());
    EXPECT_EQ(storage.msgReceived(&topic, subscription, MsgServerData()), 0);
    EXPECT_TRUE(storage.msgSyncing(&topic, 1, true));
    EXPECT_TRUE(storage.msgDelivered(&topic, 1, "x", 2));
    // The empty map covers the calls above too: none of them leaves an entry for "usrB", as a
    // getTopic on a missing name would.
    storage.loadTopics(nullptr);
    EXPECT_TRUE(storage.getTopics().empty());
}

} // namespace
} // namespace hs::engine
