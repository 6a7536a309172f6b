// The chatd program's command line.
#include "tools/chatd/ChatOptions.h"

#include <gtest/gtest.h>

namespace chatd {
namespace {

TEST(ChatOptions, ReadsSettingsAndRejectsBadOnesWithAReason) {
    struct Case {
        std::vector<std::string> arguments;
        const char* error; // part of the message; nullptr: accepted
        int port;
        size_t users;
        bool orFreePort = false;
    };
    // 65535 and 65536 straddle the highest port taken. In refused rows the port and user count are
    // placeholders, since the loop moves on before comparing them.
    const Case cases[] = {
        {{}, nullptr, 0, 0},
        {{"--port", "6060", "--user", "ann:secret:Ann Lee", "--user", "bo:pw"}, nullptr, 6060, 2},
        {{"--port", "65535"}, nullptr, 65535, 0},
        {{"--port", "65536"}, "--port", 0, 0},
        {{"--port", "80x"}, "--port", 0, 0},
        {{"--port"}, "needs a value", 0, 0},
        {{"--prefer-port", "44341"}, nullptr, 44341, 0, true},
        {{"--prefer-port", "-1"}, "--prefer-port must be a number", 0, 0},
        {{"--cert", "server.pem"}, "together", 0, 0},
        {{"--user", "nopassword"}, "LOGIN:PASSWORD", 0, 0},
        {{"--user", ":pw"}, "LOGIN:PASSWORD", 0, 0},
        {{"--api-key", ""}, "--api-key", 0, 0},
        {{"--verbose"}, "unknown option", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        Result<ChatServerConfig> config = parseChatOptions(c.arguments);
        // Stops the whole test on a mismatch, so a null `c.error` never reaches `find` below and
        // `value()` is read only from an accepted result.
        ASSERT_EQ(config.ok(), c.error == nullptr);
        if (!config) {
            EXPECT_NE(config.error().message.find(c.error), std::string::npos) << config.error().message;
            // A refusal needs a non-zero code, because 0 is what `--help` reports.
            EXPECT_NE(config.error().code, 0);
            continue;
        }
        EXPECT_EQ(config.value().port, c.port);
        EXPECT_EQ(config.value().users.size(), c.users);
        EXPECT_EQ(config.value().orFreePort, c.orFreePort);
        // No accepted row passes `--api-key`, so each must end up with the default.
        EXPECT_EQ(config.value().apiKey, kDefaultApiKey);
    }
    // Only the first two colons separate: "ann", then "se", and the rest, "cret:x", stays whole as
    // the name.
    Result<ChatServerConfig> named = parseChatOptions({"--user", "ann:se:cret:x"});
    ASSERT_TRUE(named.ok());
    EXPECT_EQ(named.value().users[0].password, "se");
    EXPECT_EQ(named.value().users[0].fn, "cret:x");
    // Help also comes back as an error result, told apart by its code 0.
    Result<ChatServerConfig> help = parseChatOptions({"--help"});
    ASSERT_FALSE(help.ok());
    EXPECT_EQ(help.error().code, 0);
}

} // namespace
} // namespace chatd
