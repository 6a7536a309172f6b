// The simulated service's configuration: a malformed file is refused whole with the file and
// the problem named; the environment chooses the file and the chat address.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/platform/kpsdk/EngineFixture.h"

namespace {

std::string writeFile(const std::string& name, const std::string& text) {
    auto path = uniqueTempPath(name);
    std::ofstream(path) << text;
    return path;
}

TEST(KPServiceConfig, MalformedFilesAreRefusedNamingFileAndProblem) {
    struct Case { const char* text; const char* problem; };
    const Case cases[] = {
        {"{\"accounts\": [", "not valid JSON"},
        {"[]", "expected an object"},
        {"{\"chat_adr\": \"ws://x\"}", "unknown key \"chat_adr\""},
        {"{\"chat_addr\": 5}", "\"chat_addr\": expected a string, got number"},
        {"{\"callback_delay_ms\": -1}", "\"callback_delay_ms\": must lie between 0 and 60000"},
        {"{\"accounts\": [{\"username\": \"a\"}]}", "accounts[0]: missing \"password\""},
        {"{\"accounts\": [{\"username\": \"a\", \"password\": \"p\", \"features\": {\"p2pCall\": 1}}]}",
         "accounts[0].\"features\".\"p2pCall\": expected true or false"},
        {"{\"meetings\": [{\"number\": \"1\"}, {\"number\": \"1\"}]}", "meetings[1]: duplicate \"1\""},
        {"{\"meetings\": [{\"number\": \"1*2\"}]}", "must be a non-empty number without '*'"},
        {"{\"meetings\": [{\"number\": \"1\", \"participants\": [\"a\", 2]}]}", "\"participants\"[1]: expected a string"},
        {"{\"frame_width\": 321}", "must be even"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string path = writeFile("kpsdk-service-bad.json", c.text);
        KPServiceLoad load = KPServiceConfig::loadFile(path);
        EXPECT_FALSE(load.config);
        EXPECT_EQ(load.error.rfind(path + ": ", 0), 0u) << load.error;
        EXPECT_NE(load.error.find(c.problem), std::string::npos) << load.error;
        std::filesystem::remove(path);
    }
    EXPECT_NE(KPServiceConfig::loadFile("/nonexistent/service.json").error.find("cannot be read"), std::string::npos);
}

TEST(KPServiceConfig, FileSectionsReplaceTheDefaults) {
    KPServiceLoad load = KPServiceConfig::parse(R"({
        "chat_addr": "wss://chat.example.com:9443",
        "accounts": [{"username": "ann", "password": "pw", "two_factor": true}],
        "invitations": [{"number": "1001", "from": "Bob", "after_ms": 5}]
    })", "inline");
    ASSERT_TRUE(load.config) << load.error;
    EXPECT_EQ(load.config->chatAddr, "wss://chat.example.com:9443");
    ASSERT_EQ(load.config->accounts.size(), 1u);
    EXPECT_TRUE(load.config->accounts[0].twoFactor);
    EXPECT_TRUE(load.config->accounts[0].features.chatInConference); // features default on
    EXPECT_NE(load.config->findMeeting("1002"), nullptr);             // meetings kept from the defaults
}

class KPServiceFromEnvironment : public ::testing::Test {
protected:
    void TearDown() override {
        unsetenv("KPSDK_SERVICE");
        unsetenv("KPSDK_CHAT_ADDR");
    }
};

TEST_F(KPServiceFromEnvironment, RefusedFileLeavesAnEngineThatSaysWhyAndReachesNoServer) {
    const std::string path = writeFile("kpsdk-service-env.json", "{\"accounts\": 3}");
    setenv("KPSDK_SERVICE", path.c_str(), 1);
    KPEngineObj engine;
    auto delegate = std::make_shared<RecordingDelegate>();
    engine.setDelegate(delegate);
    ASSERT_TRUE(engine.probe().serviceError());
    EXPECT_NE(engine.probe().serviceError()->find(path), std::string::npos);
    EXPECT_NE(engine.probe().serviceError()->find("\"accounts\": expected a list"), std::string::npos);
    engine.loginWithLocation("conf.example.com", 443, "demo", engine.encryptPassword(KPEncryptType::ordinary, "demo123").value_or(""));
    KPEvent e = delegate->waitFor("onError");
    ASSERT_TRUE(e.error);
    EXPECT_EQ(e.error->code, 8); // server unreachable
    std::filesystem::remove(path);
}

TEST_F(KPServiceFromEnvironment, ChatAddressComesFromTheFileOrTheOverride) {
    const std::string path = writeFile("kpsdk-service-chat.json", R"({"chat_addr": "ws://10.0.0.1:1", "callback_delay_ms": 1})");
    setenv("KPSDK_SERVICE", path.c_str(), 1);
    struct Case { const char* override; const char* expected; };
    const Case cases[] = {{nullptr, "ws://10.0.0.1:1"}, {"ws://127.0.0.1:45678", "ws://127.0.0.1:45678"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        if (c.override) setenv("KPSDK_CHAT_ADDR", c.override, 1);
        KPEngineObj engine;
        auto delegate = std::make_shared<RecordingDelegate>();
        engine.setDelegate(delegate);
        engine.loginWithLocation("s", 1, "demo", engine.encryptPassword(KPEncryptType::ordinary, "demo123").value_or(""));
        ASSERT_EQ(delegate->waitFor("onLoginSucceed").name, "onLoginSucceed");
        engine.joinConference("1001", "Me", "", KPSvcCallType::conference);
        EXPECT_EQ(delegate->waitFor("onNotifyChatInfo").chat->chat_addr, c.expected);
    }
    std::filesystem::remove(path);
}

} // namespace
