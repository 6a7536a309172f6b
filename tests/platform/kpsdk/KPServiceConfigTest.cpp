// The simulated service's configuration: a malformed file is refused whole with the file and
// the problem named, a file that is no plain file is not read; the environment chooses the file
// and the chat address.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/platform/kpsdk/EngineFixture.h"

namespace {

// Feeds configuration text to KPServiceConfig as files, as inline text, as a single event and
// through the environment, then checks either the refusal or the values read. Cases that need a
// path write a temporary file with this helper, load it and remove it once checked. A refusal is
// checked in pieces: no config, an error that begins with the source's name, and a fragment naming
// the problem. The last two tests go through a whole engine instead, so they set the environment
// variables before constructing it, and their fixture clears the variables afterwards.
std::string writeFile(const std::string& name, const std::string& text) {
    auto path = uniqueTempPath(name);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file, so a caller can load the path at once.
    std::ofstream(path) << text;
    return path;
}

TEST(KPServiceConfig, MalformedFilesAreRefusedNamingFileAndProblem) {
    // The problem is a fragment looked for anywhere in the error, so a row can give the full key
    // path or only its distinctive end.
    struct Case { const char* text; const char* problem; };
    // Indexes in the expected texts count from zero: with two meetings both numbered "1", the
    // error names meetings[1], the second one, as the duplicate.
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
        {"{\"meetings\": [{\"number\": \"1\", \"participants\": [\"a\", 2]}]}",
         "\"participants\"[1]: expected a name or an object"},
        {"{\"frame_width\": 321}", "must be even"},
        {"{\"stats_interval_ms\": 0}", "\"stats_interval_ms\": must lie between 10 and 600000"},
        {R"({"meetings": [{"number": "1", "timeline": [{"at_ms": 5, "event": "onWarn", "args": {"code": "x"}}]}]})",
         "meetings[0].\"timeline\"[0].\"args\".\"code\": expected an integer, got string"},
        {R"({"meetings": [{"number": "1", "timeline": [{"event": "onFoo"}]}]})",
         "meetings[0].\"timeline\"[0].\"event\": unknown event \"onFoo\""},
        {R"({"meetings": [{"number": "1", "timeline": [{"at_ms": 5}]}]})", "[0]: missing \"event\""},
        {R"({"meetings": [{"number": "1", "participants": [{"name": "a", "muted": true}]}]})",
         "meetings[0].\"participants\"[0]: unknown key \"muted\""},
        {R"({"meetings": [{"number": "1", "remote_content": {"after_ms": 5}}]})",
         "\"remote_content\": missing \"sender\""},
        {R"({"meetings": [{"number": "1", "end_after_ms": -1}]})",
         "\"end_after_ms\": must lie between 0 and"},
        {R"({"devices": {"camera": [{"id": 1, "name": "a"}, {"id": 1, "name": "b"}]}})",
         "\"devices\".\"camera\"[1]: duplicate id 1"},
        {R"({"devices": {"printer": []}})", "\"devices\": unknown key \"printer\""},
        {R"({"statistics": {"rows": [{"type": 5, "dir": 0}]}})",
         "\"statistics\".\"rows\"[0].\"type\": must lie between 0 and 2"},
        {R"({"statistics": {"network_quality": 6}})", "\"statistics\".\"network_quality\": must lie between"},
        {R"({"server_list": [{"port": 443}]})", "server_list[0]: missing \"address\""},
        {R"({"peers": [{"number": ""}]})", "peers[0].\"number\": must not be empty"},
        {R"({"password_policy": {"special_characters": true, "special_chars": ""}})",
         "needs \"special_chars\""},
    };
    // Built by hand because the limit needs 201 participants, one more than the 200 allowed: "p0"
    // to "p200".
    std::string crowd = R"({"meetings": [{"number": "1", "participants": [)";
    // Every name but the first brings its own leading comma, so the list has no trailing comma and
    // stays valid JSON; otherwise the case would fail as a syntax error, not on the limit.
    for (int i = 0; i < 201; ++i)
        crowd += (i ? ",\"p" : "\"p") + std::to_string(i) + "\"";
    // Closes, in order, the participants list, the meeting, the meetings list and the outer
    // object.
    crowd += "]}]}";
    std::vector<Case> all(std::begin(cases), std::end(cases));
    // The case keeps only a pointer into crowd, so crowd must not be changed or destroyed while
    // the loop below runs.
    all.push_back({crowd.c_str(), "\"participants\": at most 200 entries"});
    for (const Case& c : all) {
        SCOPED_TRACE(c.text);
        const std::string path = writeFile("kpsdk-service-bad.json", c.text);
        KPServiceLoad load = KPServiceConfig::loadFile(path);
        EXPECT_FALSE(load.config);
        // rfind with position 0 can match only at the very start, so this is a "begins with"
        // check: the error must open with the path, a colon and a blank.
        EXPECT_EQ(load.error.rfind(path + ": ", 0), 0u) << load.error;
        EXPECT_NE(load.error.find(c.problem), std::string::npos) << load.error;
        // The checks above are EXPECTs, which carry on after a failure, so the file is removed for
        // a failing case too.
        std::filesystem::remove(path);
    }
    EXPECT_NE(KPServiceConfig::loadFile("/nonexistent/service.json").error.find("cannot be read"), std::string::npos);
}

// A number beyond a double's range anywhere, or nesting deeper than a service file needs, is
// refused like any other bad file (it used to abort the start, or overflow the stack): from a
// file, and as a single event for the probe to play.
TEST(KPServiceConfig, HugeNumbersAndDeepNestingAreRefusedLikeOtherBadFiles) {
    // Wraps the inner text in the given number of lists: nested(2, "1") gives [[1]], and an empty
    // inner text leaves the innermost list empty.
    auto nested = [](int levels, const std::string& inner) {
        return std::string(levels, '[') + inner + std::string(levels, ']');
    };
    // Takes the args object as raw JSON text, braces included, because a value such as 1e400 has
    // to reach the parser exactly as written.
    auto timeline = [](const std::string& args) {
        return R"({"meetings": [{"number": "1", "timeline": [{"event": "onNetworkQuality", "args": )" + args +
               "}]}]}";
    };
    struct Case {
        // The trace shows this short name and not the text, which for some cases is 200,000
        // brackets long.
        const char* name;
        std::string text;
        const char* problem;
    };
    // Two different limits are at work. 1e400 exceeds even a double (about 1.8e308) and fails
    // while the JSON is parsed; 1e39 fits a double but not a float (about 3.4e38), so it parses
    // and is refused later, as an argument. For depth, the outer object counts as a level: 1 + 63
    // lists makes 64 and is read, 1 + 64 makes 65 and is refused.
    const Case cases[] = {
        {"1e400 at the top", R"({"callback_delay_ms": 1e400})", "not valid JSON: "},
        {"-1e400 in a timeline's args", timeline(R"({"quality": -1e400})"),
         "number overflow parsing '-1e400'"},
        {"1e400 under an unknown key", R"({"x": [1, 1e400]})", "number overflow parsing '1e400'"},
        {"a float argument beyond a float", timeline(R"({"quality": 1e39})"),
         "\"args\".\"quality\": must lie within a float's range"},
        {"args 100,000 deep", timeline(R"({"quality": )" + nested(100'000, "1") + "}"),
         "not valid JSON: nested deeper than 64 levels"},
        {"a list 100,000 deep", nested(100'000, ""), "not valid JSON: nested deeper than 64 levels"},
        {"64 levels: read, then refused for its type", R"({"chat_addr": )" + nested(63, "") + "}",
         "\"chat_addr\": expected a string, got array"},
        {"65 levels", R"({"chat_addr": )" + nested(64, "") + "}",
         "not valid JSON: nested deeper than 64 levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = writeFile("kpsdk-service-hostile.json", c.text);
        KPServiceLoad load = KPServiceConfig::loadFile(path);
        EXPECT_FALSE(load.config);
        EXPECT_EQ(load.error.rfind(path + ": ", 0), 0u) << load.error;
        EXPECT_NE(load.error.find(c.problem), std::string::npos) << load.error;
        std::filesystem::remove(path);
    }

    struct EventCase {
        std::string text;
        const char* problem;
    };
    // A null problem marks an event that must be accepted; the last row shows that an ordinary
    // fraction such as 1.5 still passes.
    const EventCase events[] = {
        {R"({"event": "onWarn", "args": {"code": 1e400}})", "playEvent: not valid JSON: "},
        {R"({"event": "onWarn", "args": {"code": )" + nested(100'000, "") + "}}",
         "playEvent: not valid JSON: nested deeper than 64 levels"},
        {R"({"event": "onNetworkQuality", "args": {"quality": 1.5}})", nullptr},
    };
    for (const EventCase& c : events) {
        // Only the first 60 characters go into the trace, since one of these texts is 100,000
        // levels deep.
        SCOPED_TRACE(c.text.substr(0, 60));
        std::string error;
        // The second argument takes the place a path has for files: it is the name that opens the
        // error text.
        auto event = KPServiceConfig::parseEvent(c.text, "playEvent", error);
        EXPECT_EQ(event.has_value(), c.problem == nullptr) << error;
        if (c.problem) {
            // Stricter than the file cases: the error has to begin with the expected problem,
            // source name included.
            EXPECT_EQ(error.rfind(c.problem, 0), 0u) << error;
        }
    }
}

// Only a regular file of a sensible size is read, as the settings reader does: a FIFO named by
// KPSDK_SERVICE must not hold the start until some writer comes.
TEST(KPServiceConfig, ServiceFilesThatAreNoPlainFileAreRefusedWithoutWaiting) {
    TempDir dir;
    // An ASSERT, because without the FIFO the first case would be testing a missing file. The call
    // returns 0 on success.
    ASSERT_EQ(::mkfifo(dir.file("fifo.json").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.file("folder.json"));
    { std::ofstream(dir.file("huge.json")) << "{}"; }
    // 16 << 20 is 16777216, the limit quoted in the expected error, so this file is a single byte
    // too large. The writing stream was closed by its own block first, so nothing is written after
    // the resize.
    std::filesystem::resize_file(dir.file("huge.json"), (std::size_t{16} << 20) + 1); // sparse
    struct Case {
        const char* name;
        const char* problem;
    };
    const Case cases[] = {{"fifo.json", ": not a regular file, not read"},
                          {"folder.json", ": not a regular file, not read"},
                          {"huge.json", ": larger than 16777216 bytes, not read"},
                          {"missing.json", ": cannot be read"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KPServiceLoad load = KPServiceConfig::loadFile(dir.file(c.name));
        EXPECT_FALSE(load.config);
        // Path and problem are joined into one prefix, so nothing may stand between them.
        EXPECT_EQ(load.error.rfind(dir.file(c.name) + c.problem, 0), 0u) << load.error;
    }
}

TEST(KPServiceConfig, FileSectionsReplaceTheDefaults) {
    // Only three sections are given here, so the checks can tell a replaced section (one account,
    // "ann") from one that was left out and keeps its defaults (meetings).
    KPServiceLoad load = KPServiceConfig::parse(R"({
        "chat_addr": "wss://chat.example.com:9443",
        "accounts": [{"username": "ann", "password": "pw", "two_factor": true}],
        "invitations": [{"number": "1001", "from": "Bob", "after_ms": 5}]
    })", "inline");
    // Must stop the test on failure, since every check below reads through load.config.
    ASSERT_TRUE(load.config) << load.error;
    EXPECT_EQ(load.config->chatAddr, "wss://chat.example.com:9443");
    ASSERT_EQ(load.config->accounts.size(), 1u);
    EXPECT_TRUE(load.config->accounts[0].twoFactor);
    EXPECT_TRUE(load.config->accounts[0].features.chatInConference); // features default on
    EXPECT_NE(load.config->findMeeting("1002"), nullptr);             // meetings kept from the defaults
}

TEST(KPServiceConfig, MeetingsListsAndAnswersReadFromAFile) {
    // The two participants use the two accepted forms, a bare name and an object, and both must
    // end up as entries of the same list.
    KPServiceLoad load = KPServiceConfig::parse(R"({
        "meetings": [{"number": "5", "participants": ["Ann", {"name": "Ben", "remote_muted": true,
                                                              "image_url": "https://p.example/ben.png"}],
                      "on_hold": true, "end_after_ms": 9000, "end_code": 2005, "h323": false,
                      "remote_content": {"sender": "Ann", "after_ms": 100},
                      "timeline": [{"at_ms": 50, "event": "onNetworkQuality", "args": {"quality": 1.5}}]}],
        "server_list": [{"address": "a.example.com", "port": 443}, {"address": "b.example.com"}],
        "devices": {"camera": [{"id": 7, "name": "Desk camera", "category": 1}]},
        "statistics": {"rows": [{"type": 1, "dir": 1, "payload_type": "VP8", "width": 640, "height": 360}]}
    })",
                                                "inline");
    ASSERT_TRUE(load.config) << load.error;
    // Refers into load, which therefore has to stay alive for the rest of the test.
    const KPServiceConfig& c = *load.config;
    const KPServiceMeeting& m = c.meetings.at(0);
    ASSERT_EQ(m.participants.size(), 2u);
    EXPECT_TRUE(m.participants[1].remoteMuted);
    EXPECT_EQ(m.participants[1].imageUrl, "https://p.example/ben.png");
    EXPECT_TRUE(m.onHold);
    EXPECT_EQ(m.endCode, 2005);
    EXPECT_FALSE(m.h323);
    EXPECT_EQ(m.contentSender, "Ann");
    EXPECT_EQ(m.contentForMs, 0); // until the call ends
    ASSERT_EQ(m.timeline.size(), 1u);
    // std::get throws unless the argument is held as a double, so this checks the stored type as
    // well as the value.
    EXPECT_EQ(std::get<double>(m.timeline[0].args.at("quality")), 1.5);
    ASSERT_EQ(c.serverList.size(), 2u);
    // The second server was written without a port, which reads as 0.
    EXPECT_EQ(c.serverList[1].port, 0);
    EXPECT_EQ(c.devices.at(KPDeviceType::camera).at(0).name, "Desk camera");
    EXPECT_EQ(c.devices.at(KPDeviceType::microphone).size(), 2u); // kinds not given keep the defaults
    EXPECT_EQ(c.statistics.rows.at(0).payload_type, "VP8");
}

// The environment belongs to the whole process, so a variable left set would reach later tests.
// TearDown runs even when an ASSERT ends a test early, which an unsetenv at the end of the test
// body would not.
class KPServiceFromEnvironment : public ::testing::Test {
protected:
    void TearDown() override {
        unsetenv("KPSDK_SERVICE");
        unsetenv("KPSDK_CHAT_ADDR");
    }
};

TEST_F(KPServiceFromEnvironment, RefusedFileLeavesAnEngineThatSaysWhyAndReachesNoServer) {
    const std::string path = writeFile("kpsdk-service-env.json", "{\"accounts\": 3}");
    // Set before the engine is constructed, so that the engine starts with the refused file.
    setenv("KPSDK_SERVICE", path.c_str(), 1);
    KPEngineObj engine;
    auto delegate = std::make_shared<RecordingDelegate>();
    engine.setDelegate(delegate);
    ASSERT_TRUE(engine.probe().serviceError());
    EXPECT_NE(engine.probe().serviceError()->find(path), std::string::npos);
    EXPECT_NE(engine.probe().serviceError()->find("\"accounts\": expected a list"), std::string::npos);
    engine.loginWithLocation("conf.example.com", 443, "demo", engine.encryptPassword(KPEncryptType::ordinary, "demo123").value_or(""));
    KPEvent e = delegate->waitFor("onError");
    // waitFor returns an empty event on a time-out, and its error is then null; stopping here
    // keeps the next line from dereferencing it.
    ASSERT_TRUE(e.error);
    EXPECT_EQ(e.error->code, 8); // server unreachable
    std::filesystem::remove(path);
}

TEST_F(KPServiceFromEnvironment, ChatAddressComesFromTheFileOrTheOverride) {
    // The file lists no accounts, so the "demo" login below relies on the default ones. The 1 ms
    // delay keeps the answers quick.
    const std::string path = writeFile("kpsdk-service-chat.json", R"({"chat_addr": "ws://10.0.0.1:1", "callback_delay_ms": 1})");
    setenv("KPSDK_SERVICE", path.c_str(), 1);
    struct Case { const char* override; const char* expected; };
    // The order matters: nothing in the loop unsets KPSDK_CHAT_ADDR, so the case without an
    // override has to run before the one that sets it.
    const Case cases[] = {{nullptr, "ws://10.0.0.1:1"}, {"ws://127.0.0.1:45678", "ws://127.0.0.1:45678"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        if (c.override) setenv("KPSDK_CHAT_ADDR", c.override, 1);
        // Each case gets a new engine, constructed after the environment is in place for it.
        KPEngineObj engine;
        auto delegate = std::make_shared<RecordingDelegate>();
        engine.setDelegate(delegate);
        engine.loginWithLocation("s", 1, "demo", engine.encryptPassword(KPEncryptType::ordinary, "demo123").value_or(""));
        // Comparing the name catches a time-out, for which waitFor returns an event with an empty
        // name.
        ASSERT_EQ(delegate->waitFor("onLoginSucceed").name, "onLoginSucceed");
        engine.joinConference("1001", "Me", "", KPSvcCallType::conference);
        EXPECT_EQ(delegate->waitFor("onNotifyChatInfo").chat->chat_addr, c.expected);
    }
    std::filesystem::remove(path);
}

} // namespace
