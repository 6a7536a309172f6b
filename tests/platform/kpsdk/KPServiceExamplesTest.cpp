// The example service files that let a person see the windows from the console: each loads
// through $KPSDK_SERVICE, and the in-call example plays its timeline at its times.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "tests/platform/kpsdk/EngineFixture.h"

namespace {

using std::chrono::milliseconds;

std::string example(const std::string& name) {
    return (std::filesystem::path(KPSDK_EXAMPLES_DIR) / name).string();
}

class KPServiceExamples : public ::testing::Test {
protected:
    void TearDown() override { unsetenv("KPSDK_SERVICE"); }
};

TEST_F(KPServiceExamples, EveryExampleLoadsThroughTheEnvironment) {
    const std::set<std::string> expected = {"in-call.json", "sharing.json", "statistics.json",
                                            "account.json"};
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(KPSDK_EXAMPLES_DIR)) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        found.insert(name);
        setenv("KPSDK_SERVICE", entry.path().c_str(), 1);
        KPServiceLoad load = KPServiceConfig::fromEnvironment();
        EXPECT_TRUE(load.config) << load.error;
        if (load.config) {
            EXPECT_NE(load.config->findAccount("demo"), nullptr); // a person can sign in as in the README
        }
    }
    EXPECT_EQ(found, expected);
}

// A session as a person has it at the console, on the manual clock: signed in and joined, the
// in-call example's caption, recording and warning come at their times, and the host ends the
// meeting with its code.
TEST_F(KPServiceExamples, InCallExamplePlaysItsTimelineAndEndsWithItsCode) {
    setenv("KPSDK_SERVICE", example("in-call.json").c_str(), 1);
    KPEngineObj engine;
    ASSERT_FALSE(engine.probe().serviceError()) << *engine.probe().serviceError();
    auto delegate = std::make_shared<RecordingDelegate>();
    engine.setDelegate(delegate);
    engine.probe().useManualClock();
    engine.probe().setCallbackDelay(milliseconds(0)); // answers due at once: no advance between steps
    engine.loginWithLocation("conf.example.com", 443, "demo",
                             engine.encryptPassword(KPEncryptType::ordinary, "demo123").value_or(""));
    ASSERT_TRUE(engine.probe().waitForPendingEvents());
    ASSERT_EQ(delegate->count("onLoginSucceed"), 1u);
    engine.joinConference("5501", "Demo", "", KPSvcCallType::conference);
    ASSERT_TRUE(engine.probe().waitForPendingEvents());
    ASSERT_EQ(delegate->count("onCallConnected"), 1u);
    EXPECT_EQ(delegate->waitFor("onParticipant").number, 20);
    EXPECT_EQ(delegate->waitFor("onPageInfo").as<KPPageInfo>()->pagesNumber,
              3); // 19 others on 9 tiles a page

    struct Moment {
        std::int32_t atMs;
        const char* event;
    };
    const Moment moments[] = {{5000, "onMessageOverlay"},
                              {10000, "onRecordingIndication"},
                              {15000, "onWarn"},
                              {180000, "onCallEnd"}};
    std::int32_t now = 0;
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.event);
        const auto before = delegate->count(m.event);
        ASSERT_TRUE(engine.probe().advance(milliseconds(m.atMs - now - 1)));
        EXPECT_EQ(delegate->count(m.event), before);
        ASSERT_TRUE(engine.probe().advance(milliseconds(1)));
        EXPECT_EQ(delegate->count(m.event), before + 1);
        now = m.atMs;
    }
    EXPECT_EQ(delegate->waitFor("onMessageOverlay").as<KPMessageOverlay>()->content,
              "Welcome to the all-hands meeting");
    EXPECT_FALSE(delegate->waitFor("onRecordingIndication").as<KPRecordingInfo>()->live);
    EXPECT_EQ(delegate->waitFor("onWarn").number, static_cast<std::int32_t>(KPWarnCode::networkPoor));
    KPEvent end = delegate->waitFor("onCallEnd");
    ASSERT_TRUE(end.call && end.call->err);
    EXPECT_EQ(end.call->err->code, KPCallCode::kCode2005);
}

} // namespace
