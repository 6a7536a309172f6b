// The fixture of the application-core tests: the process-wide state reset on entry and exit
// (every singleton, registry and flag as in a fresh process, the main run loop on its manual
// clock), a temporary home (Documents) and Downloads, the real resources folder as the main
// bundle, a memory keychain, user defaults read from that home, and the local time zone UTC.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/core/LanguageTool.h"
#include "app/core/StateHolders.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DateFormat.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/security/Keychain.h"
#include "platform/security/MemoryKeychain.h"
#include "tests/platform/foundation/ProcessStateScope.h"
#include "tests/platform/foundation/TempFolder.h"

namespace coretest {

// Temporary folders, scoped environment variables and whole-file reads are shared with the
// platform tests.
using pftest::TempFolder;
using pftest::ScopedEnv;
using pftest::readFile;

// The last `count` bytes of a file (all of a shorter one): large logs are checked at their end.
inline std::string readTail(const std::filesystem::path& file, std::size_t count) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    auto size = static_cast<std::size_t>(in.tellg());
    std::size_t from = size > count ? size - count : 0;
    in.seekg(static_cast<std::streamoff>(from));
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The first `count` bytes of a file.
inline std::string readHead(const std::filesystem::path& file, std::size_t count) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes(count, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

class CoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        pf::Bundle::setMainPath(QV_RESOURCES_DIR);
        m_keychain = std::make_shared<pf::security::MemoryKeychain>();
        pf::security::Keychain::shared().setBackend(m_keychain);
        pf::UserDefaults::standard().reload();
        LanguageTool::resetForTesting();
        BoolClass::resetForTesting();
        enumClass::resetForTesting();
        StringClass::resetForTesting();
        pf::RunLoop::main().useManualClock();
        pf::setLocalTimeZone("UTC");
    }
    void TearDown() override {
        pf::RunLoop::main().reset();
        pf::security::Keychain::shared().setBackend(nullptr);
        LanguageTool::resetForTesting();
    }

    std::filesystem::path documents() const { return m_home.path(); }

    pftest::ProcessStateScope m_processState; // first: entered before, left after all the rest
    TempFolder m_home;
    TempFolder m_downloads;
    ScopedEnv m_homeEnv{"QUORVANE_HOME", m_home.path().string()};
    ScopedEnv m_downloadsEnv{"QUORVANE_DOWNLOADS", m_downloads.path().string()};
    ScopedEnv m_bundleEnv{"QUORVANE_BUNDLE", std::nullopt};
    std::shared_ptr<pf::security::MemoryKeychain> m_keychain;
};

} // namespace coretest
