// Readers that fall behind and members that ask much: a member that asks again and again and
// never reads is cut once what waits for it would pass what a connection may hold, with a line in
// the service's log, while the others go on chatting and are answered between its requests; a
// member that asks faster than the service answers is read no faster than it is answered; a
// member that reads is given the largest answer the messaging client asks for whole.
#include "ChatTestSupport.h"

#include "tools/chatd/ChatServerConfig.h"

#include <memory>

namespace chatd::test {
namespace {

// A content whose data message, as delivered, stays within what the service delivers.
const std::string kLargeContent(kMaxMessageBytes - 4096, 'm');
// A photo just under the profile cap, as a hostile member may set it.
const std::string kLargePhoto(1000 * 1000, 'p');

class ChatSlowReaders : public ChatdTest {
protected:
    // Subscribes to `room` asking for nothing, so that a large history need not be read.
    static void attach(ChatClient& client, const std::string& room) {
        ASSERT_EQ(client.ctrlFor(client.send("sub", json_pack("{s:s}", "topic", room.c_str()))).code(), 200);
    }
    // Members with large photos, subscribed to `room`; they read nothing more.
    void addPhotoMembers(const std::string& room, int count) {
        for (int i = 0; i < count; ++i) {
            m_members.push_back(std::make_unique<ChatClient>(port()));
            m_members.back()->signInAnonymous("Photo" + std::to_string(i), kLargePhoto);
            attach(*m_members.back(), room);
        }
    }
    // `count` large messages stored in `room`.
    void storeLargeMessages(const std::string& room, int count) {
        ChatClient writer(port());
        writer.signInAnonymous("Writer");
        attach(writer, room);
        for (int i = 0; i < count; ++i) {
            std::string id = writer.send("pub", json_pack("{s:s, s:s, s:b}", "topic", room.c_str(), "content",
                                                          kLargeContent.c_str(), "noecho", 1));
            ASSERT_EQ(writer.ctrlFor(id).code(), 202);
        }
    }

    std::vector<std::unique_ptr<ChatClient>> m_members;
};

TEST_F(ChatSlowReaders, AMemberThatAsksAndNeverReadsIsCutWhileTheOthersChat) {
    struct Case {
        const char* name;
        int photoMembers;    // in the room, each making every member list about 1 MB longer
        int storedMessages;  // large messages in the room's history
        const char* request; // the get the hog sends again and again, after its topic
        int requests;        // unbounded, their answers would hold several times the bound
    };
    const Case cases[] = {
        {"member lists", 4, 0, R"("what": "sub")", 40},
        {"history pages", 0, 20, R"("what": "data", "data": {"limit": 100})", 8},
    };
    ServiceLog log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string room = "grpSlow" + std::to_string(&c - cases);
        addPhotoMembers(room, c.photoMembers);
        storeLargeMessages(room, c.storedMessages);
        ChatClient hog(port()), echo(port());
        const std::string hogId = hog.signInAnonymous("Hog");
        attach(hog, room);
        const std::string echoId = echo.signInAnonymous("Echo");
        attach(echo, room);

        // Every request of the hog is in the service's hands before the echo's publication.
        ASSERT_TRUE(m_server.holdService());
        for (int i = 0; i < c.requests; ++i)
            hog.sendRaw(R"({"get": {"id": "g)" + std::to_string(i) + R"(", "topic": ")" + room + R"(", )" +
                        c.request + "}}");
        echo.send("pub", json_pack("{s:s, s:s, s:b}", "topic", room.c_str(), "content", "still here", "noecho", 0));
        m_server.releaseService();
        EXPECT_EQ(echo.until([](const ServerMessage& m) { return m.kind == "data"; }).string("content"),
                  "still here");

        EXPECT_TRUE(hog.socket().waitClosed(qvtest::kPatience));
        ServerMessage off = echo.until([&](const ServerMessage& m) {
            return m.kind == "pres" && m.string("what") == "off" && m.string("src") == hogId;
        });
        EXPECT_TRUE(off) << "the others did not hear the hog leave";
        EXPECT_EQ(ServiceLog::count(hogId + ") cut for reading too slowly"), 1u);
        EXPECT_LE(m_server.queuedBytesPeak(), kMaxQueuedBytes);

        // What the echo waited for: the hog's requests taken up before its publication. Each
        // builds tens of MB; the hog gets its turn in the pass that reads the publication (and
        // one more should the publication reach the service's socket a moment late), not all
        // it sent.
        size_t hogBefore = 0;
        bool published = false;
        for (const ReceivedText& received : m_server.received()) {
            if (received.uid == echoId && received.text.find("still here") != std::string::npos) {
                published = true;
                break;
            }
            hogBefore += received.uid == hogId && received.text.find(R"("get")") != std::string::npos ? 1 : 0;
        }
        EXPECT_TRUE(published);
        EXPECT_LE(hogBefore, 2u) << "the echo's publication waited for the hog's requests";
    }
}

// A member that sends requests faster than the service answers them waits in its own socket:
// the service takes a bounded number of them at a time, and answers all in order.
TEST_F(ChatSlowReaders, AMemberThatAsksFasterThanTheServiceAnswersWaitsInItsOwnSocket) {
    const std::string room = "grpEager";
    ChatClient eager(port());
    eager.signInAnonymous("Eager");
    attach(eager, room);
    constexpr int kRequests = 100; // several reads' worth, all there at once
    ASSERT_TRUE(m_server.holdService());
    for (int i = 0; i < kRequests; ++i)
        eager.sendRaw(R"({"get": {"id": "d)" + std::to_string(i) + R"(", "topic": ")" + room +
                      R"(", "what": "desc"}})");
    m_server.releaseService();
    for (int i = 0; i < kRequests; ++i) {
        ServerMessage answer = eager.next();
        ASSERT_EQ(answer.kind, "meta") << answer.text;
        EXPECT_EQ(answer.string("id"), "d" + std::to_string(i));
    }
    EXPECT_LE(m_server.waitingRequestsPeak(), kMaxWaitingRequests);
}

// Requests that wait for their turn when their sender leaves are still acted on: a member's
// last publications reach the others.
TEST_F(ChatSlowReaders, PublicationsSentJustBeforeLeavingReachTheOthers) {
    const std::string room = "grpLeaving";
    ChatClient reader(port());
    reader.signInAnonymous("Reader");
    attach(reader, room);
    WsClientOptions compressed;
    compressed.deflate = true; // many large publications in one read, so some wait for a turn
    ChatClient leaving(port(), compressed);
    ASSERT_TRUE(leaving.socket().deflateAccepted());
    leaving.signInAnonymous("Leaving");
    attach(leaving, room);
    ASSERT_TRUE(reader.until([](const ServerMessage& m) { return m.kind == "pres"; }));

    constexpr int kPublications = 40;
    const std::string content(8000, 'x');
    ASSERT_TRUE(m_server.holdService());
    for (int i = 0; i < kPublications; ++i)
        leaving.send("pub", json_pack("{s:s, s:s, s:b}", "topic", room.c_str(), "content",
                                      (std::to_string(i) + content).c_str(), "noecho", 1));
    leaving.socket().sendClose(); // the connection closes right behind its publications
    m_server.releaseService();
    for (int i = 0; i < kPublications; ++i) {
        ServerMessage data = reader.until([](const ServerMessage& m) { return m.kind == "data"; });
        ASSERT_TRUE(data) << "publication " << i << " did not arrive";
        EXPECT_EQ(data.string("content"), std::to_string(i) + content);
    }
}

// The messaging client's page of 48 messages at the largest the service delivers, after a member
// list with large photos, is queued whole when asked for: a reader that reads it is not cut.
TEST_F(ChatSlowReaders, AReaderIsGivenTheLargestPageTheClientAsksForWhole) {
    ServiceLog log;
    const std::string room = "grpLargestPage";
    storeLargeMessages(room, 48);
    addPhotoMembers(room, 4);
    ChatClient reader(port());
    reader.signInAnonymous("Reader");
    const std::vector<ServerMessage> answer = reader.join(room); // desc, the list, then the page
    size_t data = 0, bytes = 0;
    for (const ServerMessage& message : answer) {
        data += message.kind == "data" ? 1 : 0;
        bytes += message.text.size();
    }
    EXPECT_EQ(data, 48u);
    EXPECT_EQ(answer.back().intParam("count"), 48);
    EXPECT_GT(bytes, 48 * kLargeContent.size());
    EXPECT_FALSE(reader.socket().isClosed());
    EXPECT_EQ(ServiceLog::count("cut for reading too slowly"), 0u);
}

} // namespace
} // namespace chatd::test
