// The fixture of the bridge tests: the application-core fixture (temporary Documents and
// Downloads, the real resources bundle, a memory keychain, the manual clock), a log capture, and
// a facade over its own recording engine whose simulated service is off, so only what a test
// pushes or calls happens.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/bridge/kpsdk.h"
#include "platform/kpsdk/KPEngineProbe.h"
#include "tests/app/core/CoreFixture.h"
#include "tests/app/core/LogCapture.h"

namespace bridgetest {

class BridgeTest : public coretest::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        m_engine = std::make_shared<KPEngineObj>(KPServiceConfig::defaults());
        probe().setServiceEnabled(false);
        m_sdk = kpsdk::create(m_engine);
    }
    void TearDown() override {
        m_sdk.reset();
        m_engine.reset();
        CoreTest::TearDown();
    }

    KPEngineProbe& probe() { return m_engine->probe(); }

    // Points the main bundle at a folder whose Info.plist holds just `keys` (text values).
    void useInfoDictionary(const std::vector<std::pair<std::string, std::string>>& keys) {
        std::string plist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n";
        for (const auto& [key, value] : keys) plist += "<key>" + key + "</key><string>" + value + "</string>\n";
        plist += "</dict></plist>\n";
        // A folder of its own each time: deployment keys are cached per bundle.
        std::string folder = "bundle" + std::to_string(++m_bundles);
        m_bundle.write(folder + "/Info.plist", plist);
        pf::Bundle::setMainPath(m_bundle.path() / folder);
    }
    std::vector<std::string> logLines() { return m_log.messages(); }
    // Log lines written since the last call.
    std::vector<std::string> newLogLines() {
        std::vector<std::string> all = m_log.messages();
        std::vector<std::string> fresh(all.begin() + static_cast<std::ptrdiff_t>(m_seen), all.end());
        m_seen = all.size();
        return fresh;
    }

    coretest::TempFolder m_bundle;
    int m_bundles = 0;
    coretest::LogCapture m_log;
    std::size_t m_seen = 0;
    std::shared_ptr<KPEngineObj> m_engine;
    std::shared_ptr<kpsdk> m_sdk;
};

} // namespace bridgetest
