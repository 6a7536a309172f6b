// A service given a store file keeps its topics across runs: started again on the file, it goes
// on with each room's numbering and gives a newcomer the lines of the runs before, as a deployed
// service does. A file it cannot read stops the start, the file left as it was.
#include "ChatTestSupport.h"

#include "tests/platform/foundation/TempFolder.h"
#include "tools/chatd/TopicFile.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace chatd::test {
namespace {

std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ChatStoreFile : public ChatdTest {
protected:
    void SetUp() override { m_config.storeFile = (m_folder / "chatd.json").string(); }

    pftest::TempFolder m_folder;
};

// A new service numbered every room from 1 again: the members' copies took its first lines for
// ones they held and dropped them, and a newcomer saw nothing of what was said before. Each run
// here is a service of its own on the same file.
TEST_F(ChatStoreFile, EachRunGoesOnWithTheNumberingAndServesTheEarlierLines) {
    std::vector<std::string> said;
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE(run);
        ChatServer server;
        Result<int> port = server.start(m_config);
        ASSERT_TRUE(port.ok()) << port.error().message;
        ChatClient member(port.value());
        ASSERT_FALSE(member.signInAnonymous("Member " + std::to_string(run)).empty());
        std::vector<std::string> caughtUp;
        for (const ServerMessage& message : member.join("grpMeeting1001"))
            if (message.kind == "data") caughtUp.push_back(message.string("content"));
        EXPECT_EQ(caughtUp, said);
        said.push_back("line of run " + std::to_string(run));
        EXPECT_EQ(publish(member, "grpMeeting1001", said.back()), run);
        server.stop();
        EXPECT_FALSE(server.storeError()) << server.storeError()->message;
    }
}

// What is read back is what was written: a group's name, numbering, deletions count and members'
// marks, a person-to-person topic one side has left, and texts that JSON must escape.
TEST(TopicFile, WhatIsReadBackIsWhatWasWritten) {
    TopicStore store;
    Topic& group = store.group("grpRoom");
    group.fn = "Weekly \"review\"";
    Subscriber& ann = store.join(group, "usrAnn");
    store.join(group, "usrBob");
    for (const char* line : {"first\nline", "drop me", "\u00e9t\u00e9 \\ \t"})
        store.append(group, "usrAnn", jsonStringPart(line));
    ASSERT_EQ(store.erase(group, {{2, 3}}), 1);
    group.clearId = 1;
    ann.read = 3;
    ann.recv = 3;
    Topic& personal = store.personal("usrAnn", "usrCid");
    store.append(personal, "usrCid", jsonStringPart("hi"));
    store.leave(personal, "usrAnn");
    const std::string text = topicsText(store);

    TopicStore again;
    Result<void> read = readTopics(text, again);
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_EQ(topicsText(again), text);
    const Topic* room = again.find("grpRoom");
    ASSERT_TRUE(room);
    EXPECT_EQ(room->seq, 3);
    EXPECT_EQ(room->messages.size(), 2u);
    EXPECT_EQ(*room->messages.back().content, *jsonStringPart("\u00e9t\u00e9 \\ \t"));
    EXPECT_EQ(room->members.at("usrAnn").read, 3);
    EXPECT_EQ(again.storedBytes(), store.storedBytes());
    EXPECT_EQ(again.topicsOf("usrBob").size(), 1u);
    EXPECT_EQ(again.resolve("usrCid", "usrAnn"), again.find(personal.key));
}

// A file the service cannot make sense of is no empty store: starting empty would write over it
// at the stop and lose every conversation it holds. The start fails, saying what to do.
TEST_F(ChatStoreFile, AFileItCannotReadStopsTheStartAndIsLeftAsItWas) {
    const std::string group = R"("key":"grpA","kind":"group","fn":"A","created":"t","updated":"t")";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"cut short", R"({"topics":[{)" + group},
        {"no list", R"({"rooms":[]})"},
        {"no group name", R"({"topics":[{"key":"A","kind":"group","fn":"A","created":"t","updated":"t",)"
                          R"("seq":0,"clearId":0,"members":[],"messages":[]}]})"},
        {"a negative seq",
         R"({"topics":[{)" + group + R"(,"seq":-1,"clearId":0,"members":[],"messages":[]}]})"},
        {"a message past the seq", R"({"topics":[{)" + group +
                                       R"(,"seq":1,"clearId":0,"members":[],)"
                                       R"("messages":[{"seq":2,"from":"usrA","ts":"t","content":"x"}]}]})"},
        {"messages out of order",
         R"({"topics":[{)" + group +
             R"(,"seq":2,"clearId":0,"members":[],)"
             R"("messages":[{"seq":2,"from":"usrA","ts":"t"},{"seq":1,"from":"usrA","ts":"t"}]}]})"},
        {"a member twice",
         R"({"topics":[{)" + group +
             R"(,"seq":0,"clearId":0,"members":[)"
             R"({"user":"usrA","created":"t","updated":"t","read":0,"recv":0},)"
             R"({"user":"usrA","created":"t","updated":"t","read":0,"recv":0}],"messages":[]}]})"},
        {"a stranger in a personal topic",
         R"({"topics":[{"key":"p2p:usrA:usrB","kind":"personal","fn":"","created":"t","updated":"t",)"
         R"("seq":0,"clearId":0,"members":[{"user":"usrC","created":"t","updated":"t","read":0,"recv":0}],)"
         R"("messages":[]}]})"},
        {"a topic twice", R"({"topics":[{)" + group +
                              R"(,"seq":0,"clearId":0,"members":[],"messages":[]},{)" + group +
                              R"(,"seq":0,"clearId":0,"members":[],"messages":[]}]})"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        m_folder.write("chatd.json", text);
        ChatServer server;
        Result<int> port = server.start(m_config);
        ASSERT_FALSE(port.ok());
        EXPECT_NE(port.error().message.find(m_config.storeFile), std::string::npos) << port.error().message;
        EXPECT_NE(port.error().message.find("move it aside"), std::string::npos) << port.error().message;
        server.stop();
        EXPECT_EQ(contents(m_config.storeFile), text);
    }
}

// With no file yet, nor its folder (the program's home may not exist before its first start),
// the service starts with no topic. A stop that cannot write the file says so; the next one, once
// the folder is there, writes it, readable by its owner only.
TEST_F(ChatStoreFile, NoFileYetIsAnEmptyStoreAndAStopWritesIt) {
    const std::filesystem::path home = m_folder / "home";
    m_config.storeFile = (home / "chatd.json").string();
    ASSERT_TRUE(m_server.start(m_config).ok());
    ChatClient member(port());
    member.signInAnonymous("Member");
    member.join("grpRoom");
    ASSERT_EQ(publish(member, "grpRoom", "kept"), 1);
    m_server.stop();
    ASSERT_TRUE(m_server.storeError());
    EXPECT_NE(m_server.storeError()->message.find(m_config.storeFile), std::string::npos);

    std::filesystem::create_directories(home);
    ASSERT_TRUE(m_server.start(m_config).ok());
    m_server.stop();
    ASSERT_FALSE(m_server.storeError()) << m_server.storeError()->message;
    EXPECT_NE(contents(m_config.storeFile).find("\"content\":\"kept\""), std::string::npos);
    EXPECT_EQ(std::filesystem::status(m_config.storeFile).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home), {}), 1); // no temporary left
}

} // namespace
} // namespace chatd::test
