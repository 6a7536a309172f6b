// The engine's settings before and after initialisation: the checks of an uninitialised engine,
// log sizes and levels, the password encoder and the fixed answers.
#include "HSEngine.h"
#include "HSLog.h"
#include "HSWebsocketClient.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

namespace hs::engine {
namespace {

using test::LogCapture;

// Each test drives an engine over a websocket client that it never asks to connect, so the
// evidence is return codes, getters and captured log lines. The engine moves between uninitialised
// and initialised through initialize and release, and the first test walks that cycle in order.
// The log size and level mask are read back through static or free functions, not through the
// engine, so a value set by one test can outlive it.
TEST(EngineSettings, OperationsNeedingAnInitialisedEngineAnswerOne) {
    LogCapture log;
    HSWebsocketClient client;
    HSEngine engine(&client);
    EXPECT_EQ(engine.checkCore(), 1);
    EXPECT_EQ(engine.setRootCA("/nowhere/rootca.pem"), 1);
    EXPECT_EQ(engine.enableSecure(true), 1);
    EXPECT_EQ(engine.release(), 1);
    EXPECT_EQ(LogCapture::count("setRootCA: checkCore: 1"), 1u);
    EXPECT_EQ(engine.getLocalIP(), "192.168.0.1");

    // A null config file is logged but doesn't fail initialisation.
    ASSERT_EQ(engine.initialize(nullptr, nullptr), 0);
    EXPECT_EQ(LogCapture::count("initialize: config_file is not existed: NULL"), 1u);
    EXPECT_EQ(engine.initialize(nullptr, nullptr), 1);
    EXPECT_EQ(LogCapture::count("initialize kpengine has initialized before. igore."), 1u);
    // Once initialised, a missing file still answers 0; only the log line tells of it.
    EXPECT_EQ(engine.setRootCA("/nowhere/rootca.pem"), 0);
    EXPECT_EQ(LogCapture::count("setRootCA: rootca is not existed: /nowhere/rootca.pem"), 1u);
    EXPECT_EQ(engine.enableSecure(false), 0);
    EXPECT_EQ(engine.getDisplayName(), "");
    EXPECT_EQ(engine.getLocalIP(), "192.168.0.1");
    EXPECT_EQ(engine.release(), 0);
    EXPECT_EQ(engine.checkCore(), 1);
    EXPECT_EQ(engine.initialize(nullptr, nullptr), 0) << "initialise again after a release";
}

TEST(EngineSettings, LogSizeOutsideItsRangeTakesTheDefault) {
    LogCapture log;
    const int32_t before = HSLog::get_log_collection_max_file_size();
    HSWebsocketClient client;
    HSEngine engine(&client);
    struct Case {
        uint32_t given;
        int32_t taken;
    };
    // Both bounds are exclusive: 0x100000 and 0x20000000 take the default 0x1400000 (20 MiB),
    // while 0x100001 and 0x1FFFFFFF are kept.
    const Case cases[] = {{0, 0x1400000},          {0x100000, 0x1400000},   {0x100001, 0x100001},
                          {0x1FFFFFFF, 0x1FFFFFFF}, {0x20000000, 0x1400000}, {0xFFFFFFFF, 0x1400000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        engine.setLog(1, nullptr, nullptr, c.given);
        EXPECT_EQ(HSLog::get_log_collection_max_file_size(), c.taken);
    }
    // An unknown level is the message level.
    engine.setLog(1, nullptr, nullptr, 0);
    const unsigned messageMask = hs_get_log_level_mask(nullptr);
    engine.setLog(7, nullptr, nullptr, 0);
    EXPECT_EQ(hs_get_log_level_mask(nullptr), messageMask);
    // A level with a different mask shows that the equality above isn't just a mask that never
    // changes.
    engine.setLog(3, nullptr, nullptr, 0);
    EXPECT_NE(hs_get_log_level_mask(nullptr), messageMask);
    EXPECT_EQ(LogCapture::count("setLog: level: 7, log_path: NULL, log_file_name: NULL, max_file_size: 0"), 1u);
    // Puts back the process-wide size for later tests.
    HSLog::set_log_collection_max_file_size(before);
}

TEST(EngineSettings, PasswordEncoderByType) {
    HSWebsocketClient client;
    HSEngine engine(&client);
    const std::string sha1 = "e5e9fa1ba31ecd1ae84f75caaa474f3a663f05f4";
    EXPECT_EQ(engine.encryptPassword(0, "secret"), sha1);
    // An unlisted type gives the same SHA-1 hex digest as type 0.
    EXPECT_EQ(engine.encryptPassword(7, "secret"), sha1);
    // AES-128-CBC under the default key and vector, zero padded, base64.
    EXPECT_EQ(engine.encryptPassword(1, "secret"), "paeTAvguC7I5O/CAW/qPNt==");
}

} // namespace
} // namespace hs::engine
