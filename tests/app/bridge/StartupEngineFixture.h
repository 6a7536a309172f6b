// The start-up fixture with the media engine: the core's start-up fixture plus a facade over a
// recording engine whose simulated service is off, registered as the bridge (its engine hooks
// in the routine). The timeline then also lists the engine calls, "sdk <selector> <arguments>";
// the engine's own initialisation shows as the one entry "sdk init_kp_sdk".
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/bridge/BridgeArea.h"
#include "app/bridge/kpsdk.h"
#include "platform/kpsdk/KPEngineProbe.h"
#include "tests/app/core/StartupFixture.h"

namespace bridgetest {

class StartupEngineTest : public coretest::StartupTest {
protected:
    void SetUp() override {
        StartupTest::SetUp();
        m_engine = std::make_shared<KPEngineObj>(KPServiceConfig::defaults());
        m_engine->probe().setServiceEnabled(false);
        m_sdk = kpsdk::create(m_engine);
        registerBridgeArea(m_sdk);
    }
    void TearDown() override {
        m_sdk.reset();
        m_engine.reset();
        StartupTest::TearDown();
    }

    KPEngineProbe& probe() { return m_engine->probe(); }

    std::vector<std::string> newEngineCalls(std::string_view step) override {
        auto calls = probe().calls();
        std::vector<std::string> entries;
        if (step == "engine set-up" && calls.size() > m_seenCalls) entries.push_back("sdk init_kp_sdk");
        for (std::size_t i = m_seenCalls; i < calls.size() && step != "engine set-up" && !step.empty(); ++i) {
            std::string entry = "sdk " + calls[i].selector;
            for (const auto& argument : calls[i].arguments)
                entry += " " + argument;
            entries.push_back(entry);
        }
        m_seenCalls = calls.size();
        return entries;
    }

    std::shared_ptr<KPEngineObj> m_engine;
    std::shared_ptr<kpsdk> m_sdk;

private:
    std::size_t m_seenCalls = 0;
};

} // namespace bridgetest
