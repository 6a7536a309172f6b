// A meeting on the simulated service for the statistics windows' tests: the program's facade
// signs demo in and joins meeting 1001, whose statistics rows the test programs, or leaves it.
#pragma once

#include <chrono>
#include <vector>

#include "app/bridge/kpsdk.h"
#include "app/core/StateHolders.h"
#include "platform/kpsdk/KPEngineProbe.h"
#include "platform/kpsdk/KPServiceConfig.h"
#include "tests/app/widgets/ApplicationWindowsFixture.h"

namespace calltest {

class StatsCallTest : public applicationtest::ApplicationWindowsTest {
protected:
    void SetUp() override {
        ApplicationWindowsTest::SetUp();
        probe().setServiceEnabled(true);
        probe().setCallbackDelay(std::chrono::milliseconds(0));
    }
    // The rows getStats answers during the call.
    static void programRows(std::vector<KPStreamStats> rows) {
        probe().configure([&](KPServiceConfig& config) { config.statistics.rows = std::move(rows); });
    }
    // Signs in and joins 1001; the meeting flag is set as the connected call's reaction would.
    static void joinMeeting() {
        auto& sdk = kpsdk::shared();
        sdk.kp_loginWithLocation("srv.example", 443, "demo", "demo123");
        ASSERT_TRUE(probe().waitForPendingEvents());
        sdk.kp_joinConference("1001", "Alice", "", KPSvcCallType::conference);
        ASSERT_TRUE(probe().waitForPendingEvents());
        pf::RunLoop::main().runUntilIdle();
        BoolClass::setIsInMeeting(true);
    }
    static void leaveMeeting() {
        kpsdk::shared().kp_leaveConference();
        ASSERT_TRUE(probe().waitForPendingEvents());
        pf::RunLoop::main().runUntilIdle();
        BoolClass::setIsInMeeting(false);
    }
    static KPStreamStats row(std::int32_t type, std::int32_t dir, std::int32_t width, std::int32_t height,
                             bool encrypted) {
        KPStreamStats stats;
        stats.type = type;
        stats.dir = dir;
        stats.payload_type = type == 0 ? "OPUS" : "H264";
        stats.resolution = {width, height};
        stats.fps = 30;
        stats.real_bandwidth = 48.25f;
        stats.detect_bandwidth = 64;
        stats.packet_loss_rate = 3;
        stats.cum_packet_loss = 12;
        stats.delay = 0.9f;
        stats.jitter = 1.0f;
        stats.is_encrypted = encrypted;
        return stats;
    }
};

} // namespace calltest
