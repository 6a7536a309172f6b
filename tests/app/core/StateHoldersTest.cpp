// Process-wide state: the initial values of a fresh process and the raw-value rules of the
// shared enumerations.
#include <gtest/gtest.h>

#include "app/core/StateHolders.h"

// Exercises static holders whose state outlives a single test, so the tests that read BoolClass
// and StringClass reset them before looking. The first test resets enumClass as well; the second
// one changes its login type and resets it on the way out, which puts the cloud default back for
// later tests in the process. The last test keeps no state: it feeds raw integers at and just past
// the ends of the ranges to fromRawValue.
TEST(StateHolders, StartFromTheInitialValues) {
    BoolClass::resetForTesting();
    enumClass::resetForTesting();
    StringClass::resetForTesting();
    // The flags are joined into one expression, so a failure says that some flag starts set, not
    // which one.
    EXPECT_FALSE(BoolClass::getIsInMeeting() || BoolClass::getIsLogin() || BoolClass::getLoggedState() ||
                 BoolClass::getIsGetIMAdress() || BoolClass::getIMLoggedState() ||
                 BoolClass::getIsShareScreene() || BoolClass::getIsReceivedContent());
    EXPECT_EQ(enumClass::loginType(), LoginTypes::cloud);
    EXPECT_TRUE(enumClass::isLoginCloudType());
    EXPECT_EQ(enumClass::loginMethod(), LoginMethod::account);
    EXPECT_EQ(enumClass::ssoType(), SSOTypes::companyDomain);
    EXPECT_FALSE(StringClass::getWebJoinUrl());
    EXPECT_FALSE(StringClass::getGroupID());
}

TEST(StateHolders, EachSetterChangesWhatItsGetterReads) {
    BoolClass::resetForTesting();
    StringClass::resetForTesting();
    BoolClass::setIsShareScreene(true);
    EXPECT_TRUE(BoolClass::getIsShareScreene());
    BoolClass::setIsIMLogin(true);
    EXPECT_TRUE(BoolClass::getIMLoggedState());

    // The setter takes no argument and is called twice on purpose: the second call must leave the
    // flag set, so it cannot be a toggle.
    BoolClass::setIsLogged();
    BoolClass::setIsLogged();
    EXPECT_TRUE(BoolClass::getLoggedState());

    StringClass::saveGroupID("group-7");
    EXPECT_EQ(StringClass::getGroupID(), "group-7");
    StringClass::saveWebJoinUrl("quorvane://h?confid=1");
    StringClass::saveWebJoinUrl("quorvane://h?confid=2"); // a newer link replaces the pending one
    EXPECT_EQ(StringClass::getWebJoinUrl(), "quorvane://h?confid=2");
    // Passing nullopt is how a pending link is cleared; the getter then returns an empty optional.
    StringClass::saveWebJoinUrl(std::nullopt);
    EXPECT_FALSE(StringClass::getWebJoinUrl());

    enumClass::setLoginType(LoginTypes::privateServer);
    EXPECT_FALSE(enumClass::isLoginCloudType());
    enumClass::resetForTesting();
}

TEST(StateHolders, EnumerationsAcceptExactlyTheirRawRange) {
    EXPECT_EQ(fromRawValue<PromptCategory>(6), PromptCategory::leaveConference);
    EXPECT_TRUE(fromRawValue<PromptCategory>(4)); // an unnamed value of the range
    EXPECT_FALSE(fromRawValue<PromptCategory>(7));
    EXPECT_EQ(fromRawValue<WebTypes>(5), WebTypes::contacts);
    EXPECT_FALSE(fromRawValue<WebTypes>(6));
    EXPECT_EQ(fromRawValue<GeneralTableViewTypes>(0), GeneralTableViewTypes::language);
    // A negative value is refused too, so the range needs a lower bound as well as an upper one.
    EXPECT_FALSE(fromRawValue<GeneralTableViewTypes>(-1));
    EXPECT_EQ(fromRawValue<LoginMethod>(0), LoginMethod::mobile);
    EXPECT_FALSE(fromRawValue<LoginTypes>(2));
    EXPECT_FALSE(fromRawValue<HoldTypes>(2));
    EXPECT_EQ(fromRawValue<joinMeetingTypes>(1), joinMeetingTypes::join);
    EXPECT_EQ(rawValue(SSOTypes::companyDomain), 1);
}
