// The topics' stored messages stay within their bound together: past it the oldest of all topics
// go as new ones come, with one line in the log, while the numbering goes on and the members
// chat on; a deleted message frees its room at once.
#include "ChatTestSupport.h"

#include "tools/chatd/ChatServerConfig.h"

#include <string>
#include <vector>

namespace chatd::test {
namespace {

class ChatStoredMessages : public ChatdTest {
protected:
    void restartWithStoredBytes(size_t bytes) {
        m_server.stop();
        m_config.maxStoredBytes = bytes;
        Result<int> started = m_server.start(m_config);
        ASSERT_TRUE(started.ok()) << started.error().message;
    }
    static int publish(ChatClient& client, const std::string& room, const std::string& content) {
        ServerMessage accepted = client.ctrlFor(client.send(
            "pub", json_pack("{s:s, s:s%, s:b}", "topic", room.c_str(), "content", content.data(), content.size(),
                             "noecho", 1)));
        return accepted.code() == 202 ? static_cast<int>(accepted.intParam("seq")) : -1;
    }
    // The seqs of the messages a newcomer is given on joining `room`.
    std::vector<long long> storedSeqs(const std::string& room) {
        ChatClient reader(port());
        reader.signInAnonymous("Reader");
        std::vector<long long> seqs;
        for (const ServerMessage& message : reader.join(room))
            if (message.kind == "data") seqs.push_back(message.integer("seq"));
        return seqs;
    }
};

// Every message published was kept for the service's life: members publishing without end took
// all of its memory. With room for three messages of 600 KB, six published in two rooms leave the
// newest three; the oldest room's numbering goes on.
TEST_F(ChatStoredMessages, PastTheBoundTheOldestMessagesOfAllGo) {
    restartWithStoredBytes(kMinStoredBytes);
    ServiceLog log;
    ChatClient writer(port());
    writer.signInAnonymous("Writer");
    writer.join("grpOld");
    writer.join("grpNew");
    const std::string large(600 * 1000, 'm');
    for (int i = 1; i <= 3; ++i)
        ASSERT_EQ(publish(writer, "grpOld", large + std::to_string(i)), i);
    EXPECT_EQ(storedSeqs("grpOld"), (std::vector<long long>{1, 2, 3}));
    EXPECT_EQ(ServiceLog::count("chatd: the stored messages reached their bound"), 0u);
    for (int i = 1; i <= 3; ++i)
        ASSERT_EQ(publish(writer, "grpNew", large + std::to_string(i)), i);

    EXPECT_EQ(storedSeqs("grpOld"), std::vector<long long>{});
    EXPECT_EQ(storedSeqs("grpNew"), (std::vector<long long>{1, 2, 3}));
    EXPECT_EQ(ServiceLog::count("chatd: the stored messages reached their bound"), 1u);
    EXPECT_EQ(publish(writer, "grpOld", "small"), 4);
    EXPECT_EQ(storedSeqs("grpOld"), std::vector<long long>{4});
    EXPECT_EQ(ServiceLog::count("chatd: the stored messages reached their bound"), 1u);
}

// A deleted message's room is free at once: publishing after it drops nothing older.
TEST_F(ChatStoredMessages, ADeletedMessageFreesItsRoom) {
    restartWithStoredBytes(kMinStoredBytes);
    ChatClient writer(port());
    writer.signInAnonymous("Writer");
    writer.join("grpRoom");
    const std::string large(600 * 1000, 'm');
    for (int i = 1; i <= 3; ++i)
        ASSERT_EQ(publish(writer, "grpRoom", large), i);
    ASSERT_EQ(writer.ctrlFor(writer.send("del", json_pack("{s:s, s:s, s:b, s:[{s:i}]}", "topic", "grpRoom", "what",
                                                          "msg", "hard", 1, "delseq", "low", 2)))
                  .code(),
              200);
    ASSERT_EQ(publish(writer, "grpRoom", large), 4);
    EXPECT_EQ(storedSeqs("grpRoom"), (std::vector<long long>{1, 3, 4}));
}

} // namespace
} // namespace chatd::test
