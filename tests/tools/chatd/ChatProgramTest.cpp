// The chatd program: prints its port, serves, and ends cleanly on SIGTERM or SIGINT.
#include "ChatTestSupport.h"

#include "tests/main/ChildProgram.h"
#include "tests/platform/foundation/TempFolder.h"
#include "tests/tools/chatd/support/TestCertificates.h"

#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include <signal.h>
#include <sys/wait.h>

namespace chatd::test {
namespace {

std::string fileBytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The chatd program, with a pipe on its standard output.
struct Program : qvtest::ChildProgram {
    explicit Program(std::vector<std::string> arguments, const std::string& errorFile = "/dev/null")
        : ChildProgram(withProgram(std::move(arguments)), errorFile) {}
    static std::vector<std::string> withProgram(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), CHATD_PROGRAM);
        return arguments;
    }
    // Waits for the end it comes to by itself: the exit status, or -1 when it did not exit.
    int exitStatus() {
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST(ChatProgram, PrintsItsPortServesAndEndsCleanlyOnSignals) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        Program program({"--user", "ann:secret"});
        ASSERT_GT(program.pid, 0);
        int port = std::atoi(program.firstLine().c_str());
        ASSERT_GT(port, 0);
        ChatClient client(port);
        ASSERT_TRUE(client.isConnected()) << client.socket().error();
        EXPECT_EQ(client.ctrlFor(client.send("hi", nullptr)).code(), 201);
        EXPECT_EQ(program.stop(signal), 0);
    }
}

TEST(ChatProgram, RefusesBadOptionsWithUsage) {
    Program program({"--port", "http"});
    ASSERT_GT(program.pid, 0);
    EXPECT_EQ(program.firstLine(), "");
    int status = 0;
    ::waitpid(program.pid, &status, 0);
    program.pid = -1;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

// With --store the program keeps its rooms across runs, as a deployed service does, however it is
// told to stop; a store it cannot read ends it at once with status 1.
TEST(ChatProgram, KeepsItsRoomsInTheStoreAcrossRuns) {
    pftest::TempFolder folder;
    const std::string store = (folder / "chatd.db").string();
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        Program program({"--store", store});
        ASSERT_GT(program.pid, 0);
        int port = std::atoi(program.firstLine().c_str());
        ASSERT_GT(port, 0);
        ChatClient client(port);
        client.signInAnonymous(signal == SIGTERM ? "First" : "Second");
        client.join("grpRoom");
        ServerMessage accepted = client.ctrlFor(client.send(
            "pub", json_pack("{s:s, s:s, s:b}", "topic", "grpRoom", "content", "line", "noecho", 1)));
        EXPECT_EQ(accepted.intParam("seq"), signal == SIGTERM ? 1 : 2);
        EXPECT_EQ(program.stop(signal), 0);
    }

    folder.write("chatd.db", "{\"topics\":");
    Program program({"--store", store});
    ASSERT_GT(program.pid, 0);
    ASSERT_EQ(program.firstLine(), ""); // else it serves, and is killed at the end
    EXPECT_EQ(program.exitStatus(), 1);
}

// Two services on one store each wrote the rooms they held over the other's: the second's
// subscription wrote the room's numbering as 0 over the first's, its first message collided with
// the first's ("UNIQUE constraint failed"), and every later start was refused. A second start on
// a store in use now ends at once (status 1), naming the process that holds it, and reads or
// writes nothing of it; the first goes on numbering and keeping its lines, and once it ends,
// however it ends (here SIGKILL), the next start takes the store with every line.
TEST(ChatProgram, ASecondServiceOnAStoreInUseIsRefusedAndTheFirstGoesOn) {
    pftest::TempFolder folder;
    const std::string store = (folder / "chatd.db").string();
    const std::string said = (folder / "second.err").string();
    auto pub = [](ChatClient& client, const char* content) {
        return client
            .ctrlFor(client.send("pub", json_pack("{s:s, s:s, s:b}", "topic", "grpMeeting1001", "content",
                                                  content, "noecho", 1)))
            .intParam("seq");
    };
    auto lines = [](int port) {
        ChatClient reader(port);
        reader.signInAnonymous("Reader");
        std::vector<std::string> read;
        for (const ServerMessage& message : reader.join("grpMeeting1001"))
            if (message.kind == "data")
                read.push_back(std::to_string(message.integer("seq")) + " " + message.string("content"));
        return read;
    };
    auto first = std::make_unique<Program>(std::vector<std::string>{"--store", store});
    const int port = std::atoi(first->firstLine().c_str());
    ASSERT_GT(port, 0);
    ChatClient ann(port);
    ann.signInAnonymous("Ann");
    ann.join("grpMeeting1001");
    EXPECT_EQ(pub(ann, "one"), 1);
    const std::string before = fileBytes(store) + fileBytes(store + "-wal");

    Program second({"--store", store}, said);
    ASSERT_EQ(second.firstLine(), ""); // else it serves, and is killed at the end
    EXPECT_EQ(second.exitStatus(), 1);
    EXPECT_NE(fileBytes(said).find("chatd: the store " + store + " is in use by process " +
                                   std::to_string(first->pid) + " (chatd)"),
              std::string::npos)
        << fileBytes(said);
    EXPECT_EQ(fileBytes(store) + fileBytes(store + "-wal"), before);

    EXPECT_EQ(pub(ann, "two"), 2);
    EXPECT_EQ(lines(port), (std::vector<std::string>{"1 one", "2 two"}));
    ::kill(first->pid, SIGKILL);
    first.reset(); // waited for

    Program third({"--store", store});
    const int again = std::atoi(third.firstLine().c_str());
    ASSERT_GT(again, 0);
    EXPECT_EQ(lines(again), (std::vector<std::string>{"1 one", "2 two"}));
    ChatClient bob(again);
    bob.signInAnonymous("Bob");
    bob.join("grpMeeting1001");
    EXPECT_EQ(pub(bob, "three"), 3);
    EXPECT_EQ(third.stop(SIGTERM), 0);
}

// What a newcomer finds in a room: its lines by seq, and each member's read mark.
struct RoomState {
    std::map<long long, std::string> lines;
    std::map<std::string, long long> reads; // by user id
};

RoomState readRoom(ChatClient& client, const std::string& room) {
    RoomState state;
    // The latest page with the member list; then the earlier ones, a page at a time.
    long long before = 0;
    for (bool first = true;; first = false) {
        const std::string id =
            client.send(first ? "sub" : "get",
                        first ? json_pack("{s:s, s:{s:s, s:{s:i}}}", "topic", room.c_str(), "get", "what",
                                          "sub data", "data", "limit", 1000)
                              : json_pack("{s:s, s:s, s:{s:I, s:i}}", "topic", room.c_str(), "what", "data",
                                          "data", "before", static_cast<json_int_t>(before), "limit", 1000));
        std::vector<ServerMessage> answer;
        ServerMessage end = client.until(
            [&](const ServerMessage& m) {
                return m.kind == "ctrl" && m.string("id") == id && m.param("what") == "data";
            },
            &answer);
        if (!end) {
            ADD_FAILURE() << "the room's page did not come";
            return state;
        }
        size_t lines = 0;
        for (const ServerMessage& message : answer) {
            if (message.kind == "data") {
                const long long seq = message.integer("seq");
                before = before == 0 ? seq : std::min(before, seq);
                state.lines[seq] = message.string("content");
                ++lines;
            }
            const json_t* members = message.kind == "meta" ? message.member("sub") : nullptr;
            size_t index = 0;
            const json_t* member = nullptr;
            json_array_foreach(members, index, member) {
                long long read = 0;
                std::string uid;
                readString(member, "user", uid);
                readInteger(member, "read", read);
                state.reads[uid] = read;
            }
        }
        if (lines == 0 || before <= 1) return state;
    }
}

// A service that keeps its rooms only at a clean stop set its numbering back when it was killed:
// the lines it had acknowledged were gone, and it numbered the next ones with their seqs again.
// Here a member floods a room over TLS and the program is killed (SIGKILL) at a random moment, four
// times, each time started again on the same store: every line it acknowledged is there with its
// seq, the numbering goes on after what it holds, and the read marks noted before an
// acknowledged line are kept.
TEST(ChatProgram, KeepsWhatItAcknowledgedWhenKilledAtAnyMoment) {
    TestCertificates certificates;
    ASSERT_TRUE(certificates.ok());
    pftest::TempFolder folder;
    const std::string store = (folder / "chatd.db").string();
    const std::string room = "grpFlood";
    std::mt19937 random(static_cast<unsigned>(::testing::UnitTest::GetInstance()->random_seed()));
    std::map<long long, std::string> acknowledged;
    std::set<std::string> sent;             // every line sent
    std::map<std::string, long long> marks; // by user id: the read mark an acknowledged line followed
    for (int run = 1; run <= 5; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        Program program(
            {"--cert", certificates.certFile(), "--key", certificates.keyFile(), "--store", store});
        ASSERT_GT(program.pid, 0);
        const int port = std::atoi(program.firstLine().c_str());
        ASSERT_GT(port, 0);
        ChatClient member(port, WsClientOptions::trusting(certificates.caFile()));
        ASSERT_TRUE(member.isConnected()) << member.socket().error();
        const std::string uid = member.signInAnonymous("Member " + std::to_string(run));
        ASSERT_FALSE(uid.empty());
        const RoomState found = readRoom(member, room);
        size_t missing = 0;
        for (const auto& [seq, content] : acknowledged) {
            auto line = found.lines.find(seq);
            missing += line == found.lines.end() || line->second != content ? 1 : 0;
        }
        EXPECT_EQ(missing, 0u) << "of " << acknowledged.size() << " acknowledged lines";
        for (const auto& [seq, content] : found.lines)
            EXPECT_TRUE(sent.count(content)) << "seq " << seq << " holds a line never sent: " << content;
        for (const auto& [who, mark] : marks) {
            auto read = found.reads.find(who);
            EXPECT_TRUE(read != found.reads.end() && read->second >= mark) << who << " had read " << mark;
        }
        if (run == 5) break;

        // The flood, and a kill somewhere in it.
        const long long held = found.lines.empty() ? 0 : found.lines.rbegin()->first;
        const int delayMs = std::uniform_int_distribution<int>(0, 400)(random);
        SCOPED_TRACE("killed " + std::to_string(delayMs) + " ms into the flood");
        std::thread killer([&program, delayMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            ::kill(program.pid, SIGKILL);
        });
        long long firstSeq = 0, pendingMark = 0;
        bool open = true;
        for (int line = 0; open;) {
            std::map<std::string, std::string> batch; // id -> content
            for (int i = 0; i < 25; ++i, ++line) {
                const std::string content = "run " + std::to_string(run) + " line " + std::to_string(line);
                sent.insert(content);
                batch[member.send("pub", json_pack("{s:s, s:s, s:b}", "topic", room.c_str(), "content",
                                                   content.c_str(), "noecho", 1))] = content;
            }
            for (size_t answered = 0; answered < batch.size();) {
                ServerMessage message = member.next();
                if (!message) {
                    open = false; // killed
                    break;
                }
                if (message.kind != "ctrl" || !batch.count(message.string("id"))) continue;
                ++answered;
                ASSERT_EQ(message.code(), 202) << message.text;
                const long long seq = message.intParam("seq");
                if (firstSeq == 0) firstSeq = seq;
                acknowledged[seq] = batch[message.string("id")];
                // The note went before this line, on the same connection.
                if (pendingMark > 0) marks[uid] = pendingMark;
            }
            if (open && !acknowledged.empty()) {
                pendingMark = acknowledged.rbegin()->first;
                member.send("note", json_pack("{s:s, s:s, s:I}", "topic", room.c_str(), "what", "read", "seq",
                                              static_cast<json_int_t>(pendingMark)));
            }
        }
        killer.join();
        int status = 0;
        ::waitpid(program.pid, &status, 0);
        program.pid = -1;
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        if (firstSeq != 0) {
            EXPECT_EQ(firstSeq, held + 1) << "the numbering goes on after what the room held";
        }
    }
}

} // namespace
} // namespace chatd::test
