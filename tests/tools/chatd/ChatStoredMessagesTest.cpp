// The topics' stored messages stay within their bound together: past it the topic holding the
// most gives its oldest as new ones come, with one line in the log, so that a flood in one room
// costs that room's history and not the others'; the numbering goes on and the members chat on;
// a deleted message frees its room at once.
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
};

// Every message published was kept for the service's life: members publishing without end took
// all of its memory. With room for three messages of 600 KB, a room holding three of 500 KB gives
// its oldest for the first of another room's 600 KB ones; from then on the newer room holds the
// most, and gives its own oldest for each of its next. The older room's numbering goes on.
TEST_F(ChatStoredMessages, PastTheBoundTheRoomHoldingTheMostGivesItsOldest) {
    restartWithStoredBytes(kMinStoredBytes);
    ServiceLog log;
    ChatClient writer(port());
    writer.signInAnonymous("Writer");
    writer.join("grpOld");
    writer.join("grpNew");
    for (int i = 1; i <= 3; ++i)
        ASSERT_EQ(publish(writer, "grpOld", std::string(500 * 1000, 'o') + std::to_string(i)), i);
    EXPECT_EQ(storedSeqs("grpOld"), (std::vector<long long>{1, 2, 3}));
    EXPECT_EQ(ServiceLog::count("chatd: the stored messages reached their bound"), 0u);
    for (int i = 1; i <= 3; ++i)
        ASSERT_EQ(publish(writer, "grpNew", std::string(600 * 1000, 'n') + std::to_string(i)), i);

    EXPECT_EQ(storedSeqs("grpOld"), (std::vector<long long>{2, 3}));
    EXPECT_EQ(storedSeqs("grpNew"), std::vector<long long>{3});
    EXPECT_EQ(ServiceLog::count("chatd: the stored messages reached their bound"), 1u);
    EXPECT_EQ(publish(writer, "grpOld", "small"), 4);
    EXPECT_EQ(storedSeqs("grpOld"), (std::vector<long long>{2, 3, 4}));
    EXPECT_EQ(ServiceLog::count("chatd: the stored messages reached their bound"), 1u);
}

// One pool over all rooms, oldest first: a member's flood of large messages in a room of its own
// pushed out the lines said earlier in a meeting's room, and a late member got "no content". Now
// the flooded room gives its own oldest, and the meeting keeps every line.
TEST_F(ChatStoredMessages, AFloodInOneRoomCostsThatRoomsOldestNotAnothersLines) {
    restartWithStoredBytes(kMinStoredBytes);
    ChatClient speaker(port()), flooder(port());
    speaker.signInAnonymous("Speaker");
    flooder.signInAnonymous("Flooder");
    speaker.join("grpMeeting1001");
    flooder.join("grpFlood");
    std::vector<long long> lines;
    for (int i = 1; i <= 30; ++i) {
        ASSERT_EQ(publish(speaker, "grpMeeting1001", "line " + std::to_string(i)), i);
        lines.push_back(i);
    }
    for (int i = 1; i <= 10; ++i)
        ASSERT_EQ(publish(flooder, "grpFlood", std::string(600 * 1000, 'f')), i);

    EXPECT_EQ(storedSeqs("grpMeeting1001"), lines);
    // Room for three of the flood beside the lines; its numbering goes on.
    EXPECT_EQ(storedSeqs("grpFlood"), (std::vector<long long>{8, 9, 10}));
    ASSERT_EQ(publish(flooder, "grpFlood", "after"), 11);
    EXPECT_EQ(storedSeqs("grpFlood"), (std::vector<long long>{8, 9, 10, 11}));
    EXPECT_EQ(storedSeqs("grpMeeting1001"), lines);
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
