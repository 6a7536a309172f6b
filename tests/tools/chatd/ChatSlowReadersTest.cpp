// Readers that fall behind and members that ask much: a member that asks again and again and
// never reads holds no more than the part of its answer being written and the next, and is cut
// once what the others send piles up past what a connection may hold, with a line in the
// service's log, while the others go on chatting; many such members together are held to what
// the service holds for all, the one holding the most cut first; a member that asks faster than
// the service answers is read no faster than it is answered; a member that reads is given an
// answer of any length, in parts as it takes them.
#include "ChatTestSupport.h"

#include "tools/chatd/ChatServerConfig.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <set>
#include <thread>

namespace chatd::test {
namespace {

// A content whose data message, as delivered, stays within what the service delivers.
const std::string kLargeContent(kMaxMessageBytes - 4096, 'm');
// A photo just under the profile cap, as a hostile member may set it.
const std::string kLargePhoto(1000 * 1000, 'p');

class ChatSlowReaders : public ChatdTest {
protected:
    // The service again, on a new port, with these bounds.
    void restartWithBounds(size_t maxQueuedBytes, size_t maxHeldBytes) {
        m_server.stop();
        m_config.maxQueuedBytes = maxQueuedBytes;
        m_config.maxHeldBytes = maxHeldBytes;
        Result<int> started = m_server.start(m_config);
        ASSERT_TRUE(started.ok()) << started.error().message;
    }
    // Subscribes to `room` asking for nothing, so that a large history need not be read.
    static void attach(ChatClient& client, const std::string& room) {
        ASSERT_EQ(client.ctrlFor(client.send("sub", json_pack("{s:s}", "topic", room.c_str()))).code(), 200);
    }
    // Members with large photos (or names), subscribed to `room`; they read nothing more.
    void addPhotoMembers(const std::string& room, int count, bool largeNames = false) {
        for (int i = 0; i < count; ++i) {
            m_members.push_back(std::make_unique<ChatClient>(port()));
            const std::string name = "Photo" + std::to_string(i);
            m_members.back()->signInAnonymous(largeNames ? name + kLargePhoto : name,
                                              largeNames ? "1" : kLargePhoto);
            attach(*m_members.back(), room);
        }
    }
    // Publishes a large message to `room` for the others; true once accepted.
    static bool publishLarge(ChatClient& writer, const std::string& room) {
        std::string id = writer.send("pub", json_pack("{s:s, s:s, s:b}", "topic", room.c_str(), "content",
                                                      kLargeContent.c_str(), "noecho", 1));
        return writer.ctrlFor(id).code() == 202;
    }
    // `count` large messages stored in `room`.
    void storeLargeMessages(const std::string& room, int count) {
        ChatClient writer(port());
        writer.signInAnonymous("Writer");
        attach(writer, room);
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(publishLarge(writer, room));
    }

    // The users the member list lists as `reader` joins `room`.
    static std::set<std::string> membersListedOnJoining(ChatClient& reader, const std::string& room) {
        std::set<std::string> listed;
        for (const ServerMessage& message : reader.join(room)) {
            size_t index = 0;
            const json_t* element = nullptr;
            json_array_foreach(message.member("sub"), index, element) {
                std::string user;
                readString(element, "user", user);
                listed.insert(user);
            }
        }
        return listed;
    }

    std::vector<std::unique_ptr<ChatClient>> m_members;
};

// A member asking again and again for answers of many MB while never reading made the service
// queue each answer whole. Now what waits for it is the part of its answer being written and the
// next one, its later requests wait in its socket, and the others are answered meanwhile; what
// they send waits behind its answer, and once that passes what a connection may hold it is cut.
TEST_F(ChatSlowReaders, AMemberThatAsksAndNeverReadsHoldsOnePartAndIsCutOnceTheOthersPileUpBehind) {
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
        restartWithBounds(kMinQueuedBytes, kMaxHeldBytes); // the peaks start afresh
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
        echo.send("pub",
                  json_pack("{s:s, s:s, s:b}", "topic", room.c_str(), "content", "still here", "noecho", 0));
        m_server.releaseService();
        EXPECT_EQ(echo.until([](const ServerMessage& m) { return m.kind == "data"; }).string("content"),
                  "still here");
        // The part being written and the next; the hog's other answers are not built.
        EXPECT_LE(m_server.queuedBytesPeak(), kAnswerLowWaterBytes + 2 * kMaxMessageBytes);

        // What the echo waited for: the hog's requests taken up before its publication. The
        // hog's first answer is unfinished, so its later requests wait; the publication is
        // handled in the pass that reads it (or the next, should it reach the service's socket
        // a moment late).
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

        // The others' large messages wait behind the hog's unfinished answer, until it is cut.
        // How much of the hog's answers its socket has taken by then is the system's affair (a
        // loopback socket takes tens of MB): they are sent until it is full and the bound passed.
        const int pastTheBound = static_cast<int>(kMinQueuedBytes / kLargeContent.size()) + 1;
        for (int i = 0; i < 100 * pastTheBound && m_server.cutCount() == 0; ++i)
            ASSERT_TRUE(publishLarge(echo, room)) << i;
        EXPECT_TRUE(hog.socket().waitClosed(qvtest::kPatience));
        ServerMessage off = echo.until([&](const ServerMessage& m) {
            return m.kind == "pres" && m.string("what") == "off" && m.string("src") == hogId;
        });
        EXPECT_TRUE(off) << "the others did not hear the hog leave";
        EXPECT_EQ(ServiceLog::count(hogId + ") cut for reading too slowly"), 1u);
        EXPECT_LE(m_server.queuedBytesPeak(), kMinQueuedBytes);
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
// list with large photos, is built as the reader takes it: a reader that reads it is given all of
// it through a connection that may hold a tenth of it, and is not cut.
TEST_F(ChatSlowReaders, AReaderIsGivenTheLargestPageTheClientAsksForWhole) {
    restartWithBounds(kMinQueuedBytes, kMaxHeldBytes);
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
    EXPECT_LE(m_server.queuedBytesPeak(), kAnswerLowWaterBytes + 2 * kMaxMessageBytes);
}

// The messaging client sends a receipt for each message of a page as it takes it, and pings when
// the line is quiet. Past 16 receipts waiting behind an unfinished page the service stopped
// reading the connection, its pings too, and the client hung up on a page of large messages over
// a slow link. Receipts are now taken while the page is written, and a ping is answered between
// its messages.
TEST_F(ChatSlowReaders, AReaderOfALongPageHasItsReceiptsTakenAndItsPingsAnsweredMeanwhile) {
    const std::string room = "grpReceipts";
    constexpr int kPage = 24; // past what waits before reading stops, and many times what is built ahead
    storeLargeMessages(room, kPage);
    ChatClient reader(port());
    reader.signInAnonymous("Reader");
    attach(reader, room);
    reader.sendRaw(R"({"get": {"id": "page", "topic": ")" + room + R"(", "what": "data"}})");
    for (int seq = 1; seq <= kPage; ++seq) // as the client would, ahead of its reading
        reader.sendRaw(R"({"note": {"id": "n)" + std::to_string(seq) + R"(", "topic": ")" + room +
                       R"(", "what": "recv", "seq": )" + std::to_string(seq) + "}}");
    ASSERT_TRUE(reader.socket().sendPing("still there?"));
    int data = 0, dataBeforePong = -1;
    ServerMessage end;
    while (!end) {
        ServerMessage message = reader.next();
        ASSERT_TRUE(message) << "the page stopped after " << data << " messages";
        if (dataBeforePong < 0 && reader.socket().pongs() > 0) dataBeforePong = data;
        if (message.kind == "data") {
            EXPECT_EQ(message.integer("seq"), ++data);
        }
        if (message.kind == "ctrl") end = std::move(message);
    }
    if (dataBeforePong < 0 && reader.socket().pongs() > 0) dataBeforePong = data;
    EXPECT_EQ(end.string("id"), "page") << end.text << ": a receipt was answered";
    EXPECT_EQ(end.intParam("count"), kPage);
    std::cout << "[ figure   ] the pong came after " << dataBeforePong << " of the page's " << kPage
              << " messages\n";
    EXPECT_GE(dataBeforePong, 0) << "no pong";
    EXPECT_LT(dataBeforePong, kPage) << "the pong waited for the whole page";
    // The receipts were recorded: the reader's marks in the room's description.
    std::string id = reader.send("get", json_pack("{s:s, s:s}", "topic", room.c_str(), "what", "desc"));
    ServerMessage desc = reader.until([&](const ServerMessage& m) { return m.string("id") == id; });
    long long recv = 0;
    readInteger(desc.member("desc"), "recv", recv);
    EXPECT_EQ(recv, kPage) << desc.text;
}

// A member list longer than a connection may hold was queued whole, so every reader that asked
// for it was cut, however fast it read (the messaging client asks at each arrival, so it was cut
// again and again). The list is now built as the reader takes it, and what the others send
// meanwhile follows it, in the order it was sent: the client takes a list that comes after a
// message and does not name its sender as saying that the sender is unknown.
TEST_F(ChatSlowReaders, AReaderIsGivenAListLongerThanItsBoundWithWhatCameMeanwhileAfterIt) {
    restartWithBounds(kMinQueuedBytes, kMaxHeldBytes);
    ServiceLog log;
    const std::string room = "grpLongList";
    constexpr size_t kPhotoMembers = 6; // about 6 MB of list, past the bound
    addPhotoMembers(room, kPhotoMembers);
    ChatClient reader(port()), writer(port());
    reader.signInAnonymous("Reader");
    attach(reader, room);
    writer.signInAnonymous("Writer");
    attach(writer, room);

    // The publication is handled while the list is being written.
    ASSERT_TRUE(m_server.holdService());
    const std::string listId =
        reader.send("get", json_pack("{s:s, s:s}", "topic", room.c_str(), "what", "sub"));
    writer.send("pub",
                json_pack("{s:s, s:s, s:b}", "topic", room.c_str(), "content", "meanwhile", "noecho", 1));
    m_server.releaseService();
    size_t listed = 0, parts = 0;
    bool dataInside = false;
    while (listed < kPhotoMembers + 2) {
        ServerMessage message = reader.next();
        ASSERT_TRUE(message) << "the list stopped after " << listed << " members";
        if (message.kind == "meta" && message.string("id") == listId) {
            listed += json_array_size(message.member("sub"));
            ++parts;
        }
        dataInside = dataInside || message.kind == "data";
    }
    EXPECT_GE(parts, kPhotoMembers);
    EXPECT_FALSE(dataInside) << "a message sent meanwhile came inside the list";
    EXPECT_EQ(reader.until([](const ServerMessage& m) { return m.kind == "data"; }).string("content"),
              "meanwhile");
    EXPECT_FALSE(reader.socket().isClosed());
    EXPECT_EQ(ServiceLog::count("cut for reading too slowly"), 0u);
    EXPECT_LE(m_server.queuedBytesPeak(), kAnswerLowWaterBytes + 2 * kMaxMessageBytes);
}

// Connections that each asked for a page of stored messages and never read were each counted
// for their page's contents, though those are stored once and shared, and past the bound the one
// holding the most was cut: a member that took a member list of large photos as it came, holding
// a few MB for a moment, was cut again and again. A shared part is now counted once, and the one
// cut is the one that has read nothing for the longest.
TEST_F(ChatSlowReaders, HoldersOfAPageCountItsContentsOnceAndAReaderAmongThemIsNeverCut) {
    constexpr size_t kHeld = 2 * kMinQueuedBytes; // all connections together
    constexpr int kHolders = 60;                  // each writing a frame of 100 KB it never reads
    constexpr int kStored = 100;                  // a page of 10 MB: more than a socket takes unread
    restartWithBounds(kMinQueuedBytes, kHeld);
    ServiceLog log;
    const std::string store = "grpStored", meeting = "grpPhotos";
    {
        ChatClient writer(port());
        writer.signInAnonymous("Writer");
        attach(writer, store);
        const std::string content(100 * 1000, 'm');
        for (int i = 0; i < kStored; ++i) {
            std::string id = writer.send("pub", json_pack("{s:s, s:s, s:b}", "topic", store.c_str(), "content",
                                                          content.c_str(), "noecho", 1));
            ASSERT_EQ(writer.ctrlFor(id).code(), 202);
        }
    }
    addPhotoMembers(meeting, 3); // a list of some 3 MB
    std::vector<std::unique_ptr<ChatClient>> holders;
    std::set<std::string> holderIds;
    for (int i = 0; i < kHolders; ++i) {
        holders.push_back(std::make_unique<ChatClient>(port()));
        holderIds.insert(holders.back()->signInAnonymous("Holder" + std::to_string(i)));
        holders.back()->sendRaw(R"({"sub": {"id": "h", "topic": ")" + store +
                                R"(", "get": {"what": "data", "data": {"limit": 100}}}})");
    }
    ASSERT_TRUE(m_server.waitForReceived(
        [&](const std::vector<ReceivedText>& received) {
            return std::count_if(received.begin(), received.end(), [&](const ReceivedText& r) {
                       return holderIds.count(r.uid) && r.text.find(R"("limit")") != std::string::npos;
                   }) == kHolders;
        },
        qvtest::kPatience));

    ChatClient reader(port());
    const std::string readerId = reader.signInAnonymous("Reader");
    const std::set<std::string> listed = membersListedOnJoining(reader, meeting);
    std::cout << "[ figure   ] " << m_server.cutCount() << " of " << kHolders
              << " holders cut; held at most " << m_server.heldBytesPeak() << " of " << kHeld << " bytes\n";
    EXPECT_FALSE(reader.socket().isClosed());
    EXPECT_EQ(listed.size(), 4u) << "the photo members and the reader";
    EXPECT_EQ(ServiceLog::count(readerId + ") cut"), 0u);
    EXPECT_LE(m_server.heldBytesPeak(), kHeld);
    EXPECT_LT(m_server.cutCount(), static_cast<size_t>(kHolders)) << "a page's contents counted for each holder";
}

// Readers that each stayed under their own bound were never cut: 80 of them asking for member
// lists of long names and never reading took the service past its memory, and it ended, cutting
// everyone. What all connections hold together is now bounded: past it the one holding the most
// is cut, with a line in the log, and a member that reads is still answered.
TEST_F(ChatSlowReaders, ManyReadersEachUnderTheirBoundAreHeldToWhatTheServiceHoldsForAll) {
    constexpr size_t kQueued = 2 * kMinQueuedBytes; // a connection
    constexpr size_t kHeld = kQueued; // all of them together: less than the frames they hold
    constexpr int kReaders = 10;                    // each holding most of kQueued
    constexpr int kPushes = 5;                      // large messages waiting for each reader
    static_assert(kAnswerLowWaterBytes + 2 * kMaxMessageBytes + kPushes * kMaxMessageBytes <= kQueued);
    restartWithBounds(kQueued, kHeld);
    ServiceLog log;
    const std::string room = "grpMany";
    addPhotoMembers(room, 8, true); // names near the profile cap, in every list
    m_members.clear();              // gone off line, still in the room

    std::vector<std::unique_ptr<ChatClient>> readers;
    std::set<std::string> readerIds;
    for (int i = 0; i < kReaders; ++i) {
        readers.push_back(std::make_unique<ChatClient>(port()));
        readerIds.insert(readers.back()->signInAnonymous("Reader" + std::to_string(i)));
        attach(*readers.back(), room);
        for (int list = 0; list < 7; ++list)
            readers.back()->sendRaw(R"({"get": {"id": "l)" + std::to_string(list) + R"(", "topic": ")" +
                                    room + R"(", "what": "sub"}})");
    }
    ChatClient writer(port()), echo(port());
    const std::string writerId = writer.signInAnonymous("Writer");
    attach(writer, room);
    for (int i = 0; i < kPushes; ++i)
        ASSERT_TRUE(publishLarge(writer, room)) << i;
    const std::string echoId = echo.signInAnonymous("Echo");
    attach(echo, room);

    const auto sent = std::chrono::steady_clock::now();
    echo.send("pub",
              json_pack("{s:s, s:s, s:b}", "topic", room.c_str(), "content", "still here", "noecho", 0));
    EXPECT_EQ(echo.until([](const ServerMessage& m) { return m.kind == "data"; }).string("content"),
              "still here");
    const auto echoMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent)
            .count();
    std::cout << "[ figure   ] echo among " << kReaders << " readers that never read: " << echoMs
              << " ms; held at most " << m_server.heldBytesPeak() << " of " << kHeld << " bytes\n";

    EXPECT_TRUE(m_server.isRunning());
    EXPECT_LE(m_server.heldBytesPeak(), kHeld);
    EXPECT_GE(ServiceLog::count(") cut for reading nothing for the longest"), 1u);
    EXPECT_EQ(ServiceLog::count(") cut for reading too slowly"), 0u)
        << "each reader stays under its own bound";
    for (const std::string& member : {writerId, echoId})
        EXPECT_EQ(ServiceLog::count(member + ") cut"), 0u) << "a member that reads was cut";
    for (const std::string& reader : readerIds)
        EXPECT_LE(ServiceLog::count(reader + ") cut"), 1u) << "one line for each";
}

// Connections that announced a text of 1 MB, sent most of it and stopped (no sign-in needed) held
// what they sent without being behind in anything, so past what the service holds for all it cut
// the signed-in reader that had a part of a member list waiting: the program was cut at most of
// its sign-ins. The one that has sat the longest on part of a text is cut first now, and the
// reader takes its whole list.
TEST_F(ChatSlowReaders, HoldersOfUnfinishedTextsAreCutBeforeAReaderTakingItsList) {
    constexpr size_t kHeld = 2 * kMinQueuedBytes; // all connections together
    constexpr int kHolders = 9;                   // 900 KB each: nearly all of kHeld
    constexpr size_t kSent = 900 * 1000;
    restartWithBounds(kMinQueuedBytes, kHeld);
    ServiceLog log;
    const std::string meeting = "grpUnfinished";
    addPhotoMembers(meeting, 4); // a list of some 4 MB
    const std::string frame = WsTestClient::textFrame(std::string(1000 * 1000, 'u'));
    std::vector<std::unique_ptr<WsTestClient>> holders;
    for (int i = 0; i < kHolders; ++i) {
        holders.push_back(std::make_unique<WsTestClient>());
        ASSERT_TRUE(holders.back()->connect(port())) << holders.back()->error();
        ASSERT_TRUE(holders.back()->sendBytes(frame.substr(0, kSent)));
    }
    // All of it is in the service's hands before the reader comes.
    const auto deadline = std::chrono::steady_clock::now() + qvtest::kPatience;
    while (m_server.heldBytesPeak() < kHolders * (kSent - 64 * 1024) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GE(m_server.heldBytesPeak(), kHolders * (kSent - 64 * 1024));

    ChatClient reader(port());
    const std::string readerId = reader.signInAnonymous("Reader");
    const std::set<std::string> listed = membersListedOnJoining(reader, meeting);
    std::cout << "[ figure   ] " << m_server.cutCount() << " of " << kHolders << " holders cut; held at most "
              << m_server.heldBytesPeak() << " of " << kHeld << " bytes\n";
    EXPECT_FALSE(reader.socket().isClosed());
    EXPECT_EQ(listed.size(), 5u) << "the photo members and the reader";
    EXPECT_EQ(ServiceLog::count(readerId + ") cut"), 0u);
    EXPECT_GE(ServiceLog::count(") cut for sitting on a text it does not finish"), 1u);
    EXPECT_LE(m_server.heldBytesPeak(), kHeld);
}

// A text that does not arrive whole in its time cuts its sender, whether it stopped or sends a
// byte now and then; the others chat on, and a text that came in pieces but whole is taken.
TEST_F(ChatSlowReaders, ATextNotWholeInItsTimeCutsItsSender) {
    m_server.stop();
    m_config.partialTextTimeout = std::chrono::seconds(1);
    ASSERT_TRUE(m_server.start(m_config).ok());
    ServiceLog log;
    const std::string room = "grpTimely";
    ChatClient member(port());
    member.signInAnonymous("Member");
    attach(member, room);
    const std::string publication = R"({"pub": {"id": "p", "topic": ")" + room + R"(", "content": ")" +
                                    std::string(100 * 1000, 'x') + R"("}})";
    const std::string frame = WsTestClient::textFrame(publication);

    struct Case {
        const char* name;
        bool trickles; // a byte every 100 ms after the first part
    };
    for (const Case& c : {Case{"stops", false}, Case{"trickles", true}}) {
        SCOPED_TRACE(c.name);
        ChatClient sender(port());
        const std::string senderId = sender.signInAnonymous(c.name);
        attach(sender, room);
        ASSERT_TRUE(sender.socket().sendBytes(frame.substr(0, frame.size() / 2)));
        bool closed = false;
        const auto deadline = std::chrono::steady_clock::now() + qvtest::kPatience;
        for (size_t at = frame.size() / 2; !closed && std::chrono::steady_clock::now() < deadline; ++at) {
            if (c.trickles && at + 1 < frame.size()) (void)sender.socket().sendBytes(frame.substr(at, 1));
            closed = sender.socket().waitClosed(std::chrono::milliseconds(100));
        }
        EXPECT_TRUE(closed);
        EXPECT_EQ(ServiceLog::count(senderId + ") cut for sending a text it does not finish"), 1u);
    }
    // In two pieces, right after each other: whole in its time, and answered.
    ASSERT_TRUE(member.socket().sendBytes(frame.substr(0, frame.size() / 2)));
    ASSERT_TRUE(member.socket().sendBytes(frame.substr(frame.size() / 2)));
    EXPECT_EQ(member.ctrlFor("p").code(), 202);
    EXPECT_FALSE(member.socket().isClosed());
}

} // namespace
} // namespace chatd::test
