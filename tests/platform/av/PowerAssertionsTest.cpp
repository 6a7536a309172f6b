// The display-sleep power assertion: held until released, recorded either way.
#include <gtest/gtest.h>

#include "platform/av/PowerAssertions.h"

namespace pf::av {
namespace {

// Creates and releases power assertions on the shared, process-wide object and checks what it
// reports. A new assertion is listed as held and in the history; releasing it empties the first
// list, while the history entry stays, marked as no longer held. The fixture resets the object
// after each test, or leftovers would upset the next test's counts.
class PowerAssertionsTest : public ::testing::Test {
protected:
    void TearDown() override { assertions().reset(); }
    static PowerAssertions& assertions() { return PowerAssertions::shared(); }
};

TEST_F(PowerAssertionsTest, DisplayStaysAwakeWhileTheAssertionIsHeld) {
    EXPECT_FALSE(assertions().preventsDisplaySleep());
    auto id = assertions().createWithName(kIOPMAssertionTypeNoDisplaySleep, kIOPMAssertionLevelOn,
                                          "Describe Activity Type");
    ASSERT_TRUE(id.ok());
    EXPECT_NE(id.value(), 0u);
    EXPECT_TRUE(assertions().preventsDisplaySleep());
    ASSERT_EQ(assertions().held().size(), 1u);
    EXPECT_EQ(assertions().held()[0].name, "Describe Activity Type");

    ASSERT_TRUE(assertions().release(id.value()).ok());
    EXPECT_FALSE(assertions().preventsDisplaySleep());
    EXPECT_TRUE(assertions().held().empty());
    ASSERT_EQ(assertions().history().size(), 1u);
    EXPECT_FALSE(assertions().history()[0].held);

    // Releasing the same id twice is an error, not a silent success.
    auto again = assertions().release(id.value());
    ASSERT_FALSE(again.ok());
    EXPECT_NE(again.error().message.find("not held"), std::string::npos);
}

TEST_F(PowerAssertionsTest, OnlyAnOnAssertionAgainstDisplaySleepKeepsTheDisplayAwake) {
    // Both assertions are held, yet neither counts: the first has the right type at the off level,
    // the second is on but concerns system sleep.
    ASSERT_TRUE(
        assertions().createWithName(kIOPMAssertionTypeNoDisplaySleep, kIOPMAssertionLevelOff, "off").ok());
    ASSERT_TRUE(
        assertions()
            .createWithName(kIOPMAssertionTypePreventUserIdleSystemSleep, kIOPMAssertionLevelOn, "system")
            .ok());
    EXPECT_FALSE(assertions().preventsDisplaySleep());
    EXPECT_EQ(assertions().held().size(), 2u);
}

TEST_F(PowerAssertionsTest, RefusesUnknownTypesAndLevels) {
    EXPECT_FALSE(assertions().createWithName("NoSleepPlease", kIOPMAssertionLevelOn, "x").ok());
    // The level is not a truth value: 1 is neither of the two named levels and is refused.
    EXPECT_FALSE(assertions().createWithName(kIOPMAssertionTypeNoDisplaySleep, 1, "x").ok());
    // A refused request leaves no trace, not even in the history.
    EXPECT_TRUE(assertions().history().empty());
}

} // namespace
} // namespace pf::av
