// The main-thread contract: feeding a subject or subscribing from another thread stops the
// program instead of racing.
#include "RxTestSupport.h"

#include <thread>

namespace {

using namespace pf::rx;

class RxDeathTest : public rxtest::RxTest {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        RxTest::SetUp();
    }
};

TEST_F(RxDeathTest, FeedingASubjectFromAnotherThreadStops) {
    PublishRelay<int> relay;
    EXPECT_DEATH(std::thread([&relay] { relay.accept(1); }).join(), "fed on the main thread");
}

TEST_F(RxDeathTest, SubscribingFromAnotherThreadStops) {
    PublishRelay<int> relay;
    EXPECT_DEATH(std::thread([&relay] { Disposable d = relay.subscribe([](int) {}); }).join(),
                 "subscribed on the main thread");
}

} // namespace
