// A fresh engine per test with a fast simulated service (short delays, no visitors), a
// recording delegate, and helpers for the common roads.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/kpsdk/KPEngineObj.h"
#include "platform/kpsdk/KPEngineProbe.h"
#include "tests/platform/kpsdk/RecordingDelegate.h"

// A path in the temporary folder that no other test process (or parallel run) uses.
inline std::string uniqueTempPath(const std::string& name) {
    static std::atomic<int> next{0};
    return (std::filesystem::temp_directory_path() /
            (std::to_string(::getpid()) + "-" + std::to_string(next++) + "-" + name))
        .string();
}

// A folder of its own for one test, removed with everything in it.
class TempDir {
public:
    TempDir() {
        m_path = uniqueTempPath("kpsdk-files");
        std::filesystem::create_directories(m_path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    std::string file(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

class EngineFixture : public ::testing::Test {
protected:
    static KPServiceConfig fastConfig() {
        KPServiceConfig config = KPServiceConfig::defaults();
        config.callbackDelayMs = 2;
        config.frameIntervalMs = 3;
        config.statsIntervalMs = 10;
        config.peerAnswerMs = 20;
        for (auto& meeting : config.meetings) meeting.churnMs = 0;
        return config;
    }
    virtual KPServiceConfig config() { return fastConfig(); }

    void SetUp() override {
        engine = std::make_shared<KPEngineObj>(config());
        delegate = std::make_shared<RecordingDelegate>();
        engine->setDelegate(delegate);
    }

    void signIn(const std::string& user = "demo", const std::string& password = "demo123") {
        engine->loginWithLocation("conf.example.com", 443, user,
                                  engine->encryptPassword(KPEncryptType::ordinary, password).value_or(""));
        ASSERT_EQ(delegate->waitFor("onLoginSucceed").name, "onLoginSucceed");
    }
    void join(const std::string& number = "1001", const std::string& password = "") {
        engine->joinConference(number, "Demo", password, KPSvcCallType::conference);
        ASSERT_EQ(delegate->waitFor("onCallConnected").name, "onCallConnected");
        ASSERT_TRUE(probe().waitForPendingEvents()); // the rest of the connect's events too
    }
    KPEngineProbe& probe() { return engine->probe(); }

    std::shared_ptr<KPEngineObj> engine;
    std::shared_ptr<RecordingDelegate> delegate;
};

// The same on the engine's manual clock: nothing happens until the test advances it, and every
// answer has arrived when advance() returns.
class ManualClockFixture : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        probe().useManualClock();
    }
    // One callback delay: the answer to a request made just now.
    void answer() { ASSERT_TRUE(probe().advance(std::chrono::milliseconds(config().callbackDelayMs))); }
    void signIn(const std::string& user = "demo", const std::string& password = "demo123") {
        engine->loginWithLocation("conf.example.com", 443, user,
                                  engine->encryptPassword(KPEncryptType::ordinary, password).value_or(""));
        answer();
        ASSERT_EQ(delegate->count("onLoginSucceed"), 1u);
    }
    void join(const std::string& number = "1001", const std::string& password = "") {
        engine->joinConference(number, "Demo", password, KPSvcCallType::conference);
        answer();
        ASSERT_EQ(delegate->count("onCallConnected"), 1u);
    }
};
