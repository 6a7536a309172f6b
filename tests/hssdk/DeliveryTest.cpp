// How an acknowledged publication reaches the delegate, end to end through the loopback chat
// service: only after its row is committed (a client killed inside its first acknowledgement
// callback leaves that row delivered in im.db), and every callback of a session on one library
// thread, each acknowledgement once and in the order of the sends. What a run left sending goes
// out once after the next start joins: sent then, in order, or found taken by the service. A line
// whose answer was lost is its one row, delivered, once the service sends it back.
#include "LibraryRun.h"
#include "LogCapture.h"
#include "SharedChatService.h"
#include "hssdk/HSEngineObj.h"
#include "tests/main/Patience.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace hs::engine {
namespace {

using namespace std::chrono_literals;

std::string freshRoom(const char* prefix) {
    static std::atomic<int> s_rooms{0};
    return std::string(prefix) + std::to_string(++s_rooms) + "x" + std::to_string(::getpid());
}

// Runs the crash helper to its end; its standard output, and whether SIGKILL ended it. A helper
// still running after `patience` is killed and reported as not killed by itself. With killWhen,
// the helper holds on after sending ("hold") and is killed once killWhen(its output) holds,
// which is asked every 20 ms.
struct HelperRun {
    std::string output;
    bool killedItself = false;
    std::string why;
};

HelperRun runCrashHelper(const std::string& dir, int port, const std::string& room, int count,
                         std::chrono::seconds patience,
                         std::function<bool(const std::string& output)> killWhen = {}) {
    HelperRun result;
    int ends[2];
    if (::pipe(ends) != 0) return result.why = "no pipe", result;
    std::vector<std::string> arguments = {HSSDK_ACK_CRASH, dir, std::to_string(port), room,
                                          std::to_string(count)};
    if (killWhen) arguments.push_back("hold");
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0); // its log lines
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    posix_spawn_file_actions_addclose(&actions, ends[1]);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (spawned != 0) {
        ::close(ends[0]);
        return result.why = "the helper did not start", result;
    }
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= 0ms) {
            ::kill(pid, SIGKILL);
            result.why = "the helper was still running after " + std::to_string(patience.count()) + " s";
            break;
        }
        if (killWhen && killWhen(result.output)) {
            ::kill(pid, SIGKILL);
            killWhen = {};
        }
        pollfd watch{ends[0], POLLIN, 0};
        const int waitMs = static_cast<int>(killWhen ? std::min<long long>(left.count(), 20) : left.count());
        if (::poll(&watch, 1, waitMs) <= 0) continue;
        char buffer[256];
        const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
        if (got <= 0) break; // the helper's end closed: it has ended
        result.output.append(buffer, static_cast<size_t>(got));
    }
    ::close(ends[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.killedItself = result.why.empty() && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    if (result.why.empty() && !result.killedItself)
        result.why = WIFEXITED(status) ? "the helper exited with status " + std::to_string(WEXITSTATUS(status))
                                       : "the helper ended otherwise";
    return result;
}

// The status and seq of the newest row carrying msgId in the room's table, read by a fresh
// connection as the next start of the program would; status -1 when there is none.
std::pair<int, int> storedRow(const std::string& dir, const std::string& room, const std::string& msgId) {
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2((dir + "/im.db").c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close);
    if (opened != SQLITE_OK) return {-1, 0};
    const std::string sql = "SELECT status, seq FROM \"" + room + "\" WHERE msgId = ? ORDER BY rowid DESC LIMIT 1;";
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) return {-1, 0};
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> owned(statement, sqlite3_finalize);
    sqlite3_bind_text(statement, 1, msgId.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(statement) != SQLITE_ROW) return {-1, 0};
    return {sqlite3_column_int(statement, 0), sqlite3_column_int(statement, 1)};
}

class Delivery : public ::testing::Test {
protected:
    void SetUp() override {
        test::SharedService& service = test::sharedService(false);
        ASSERT_NE(service.port, 0) << service.error;
        m_port = service.port;
        service.server.clearFaults();
    }
    test::LogCapture m_log; // the library's lines stay out of the test output
    int m_port = 0;
};

// Nothing is reported as sent before its row is durable: a process killed in the callback that
// reports it, before anything else can run, has the row delivered (status 0, the service's seq).
// A burst gives a first callback inside a run of acknowledgements stored together.
TEST_F(Delivery, AProcessKilledInsideItsFirstAcknowledgementHasThatRowCommitted) {
    struct Case {
        const char* name;
        int count;
    };
    const Case cases[] = {{"one message", 1}, {"a burst of 40", 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const std::string room = freshRoom("grpCrash");
        HelperRun run = runCrashHelper(dir.path(), m_port, room, c.count, 120s);
        ASSERT_TRUE(run.killedItself) << run.why << "; output: " << run.output;
        std::istringstream line(run.output);
        std::string word, msgId;
        int seq = 0;
        ASSERT_TRUE(line >> word >> msgId >> seq) << run.output;
        ASSERT_EQ(word, "acked");
        EXPECT_GE(seq, 1);
        const auto [status, storedSeq] = storedRow(dir.path(), room, msgId);
        EXPECT_EQ(status, 0) << "the acknowledged row is delivered in the file";
        EXPECT_EQ(storedSeq, seq);
    }
}

// What a delegate sees of one session: every callback's thread, and the acknowledgements.
class ThreadRecorder : public HSEngineDelegate {
public:
    void onLoginSucceed() override { note("login"); }
    void onJoinConversationSucceed(std::shared_ptr<HSConverSationInfo>) override { note("join"); }
    void onMessageReciveData(std::shared_ptr<MessageBody> message) override {
        note("received", [&] { receivedSeqs.push_back(message->seq); });
    }
    void onAllMessagesReceived(std::shared_ptr<MessageReceived>) override { note("all"); }
    void onMessageSendSucceed(std::shared_ptr<MessageState> state) override {
        note("sent", [&] { sent.push_back({state->msgId, state->seq}); });
    }
    void onGroupMemberInfo(std::shared_ptr<::HSGroupMemberInfo>) override { note("member"); }
    void onHSError(std::shared_ptr<::HSError> error) override {
        note("error", [&] { errors.push_back(error->code); });
    }

    template <typename Condition> bool waitFor(Condition condition) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, qvtest::kPatience, [&] { return condition(); });
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::thread::id> threads; // mutex; one per callback
    std::vector<std::pair<std::string, uint64_t>> sent;
    std::vector<uint64_t> receivedSeqs;
    std::vector<int> errors;
    int logins = 0;
    int joins = 0;

private:
    template <typename Extra = void (*)()> void note(const char* what, Extra extra = [] {}) {
        std::lock_guard<std::mutex> lock(mutex);
        threads.push_back(std::this_thread::get_id());
        if (std::string(what) == "login") ++logins;
        if (std::string(what) == "join") ++joins;
        extra();
        changed.notify_all();
    }
};

struct Session {
    std::shared_ptr<HSEngineObj> facade = HSEngineObj::create();
    std::shared_ptr<ThreadRecorder> recorder = std::make_shared<ThreadRecorder>();
    test::TempDir dir;
    std::string home = dir.path(); // where its history is: another session's, for its next start
    ~Session() {
        facade->logout();
        facade->close();
    }
    bool join(int port, const std::string& name, const std::string& room) {
        if (facade->initialize(home, "hsconfig") != 0) return false;
        facade->setDelegate(recorder);
        facade->anonymousLogin("localhost", static_cast<unsigned>(port), name, "7", 2, room);
        if (!recorder->waitFor([&] { return recorder->logins > 0; })) return false;
        facade->joinNewConversation(room);
        return recorder->waitFor([&] { return recorder->joins > 0; });
    }
};

// The stored texts of room, oldest first, with their status and seq, as the next start reads them.
struct StoredText {
    std::string text;
    uint64_t status = 0;
    uint64_t seq = 0;
};
std::vector<StoredText> storedTexts(HSEngineObj& facade, const std::string& room) {
    std::vector<std::shared_ptr<MessageBody>> rows;
    std::vector<StoredText> texts;
    if (facade.getConversationMessage(room, 0, 0, rows, HSEngineObj::ReadMark::keepUnread) != 0) return texts;
    for (const auto& row : rows)
        texts.push_back({row->content, row->status, row->seq});
    return texts;
}

// Lines typed while the chat service was away wait in the history as sending; the program ended
// before it came back. They were never sent: the next start listed them as if delivered. Now the
// next join sends them, once and in their order, and their rows are delivered.
TEST_F(Delivery, LinesLeftSendingAreSentOnceInOrderAfterTheNextStartJoins) {
    chatd::ChatServer service;
    chatd::Result<int> port = service.start(chatd::ChatServerConfig{});
    ASSERT_TRUE(port.ok()) << port.error().message;
    const std::string room = freshRoom("grpUnsent");
    test::TempDir home;
    const char* lines[] = {"one", "two", "three"};
    {
        Session first;
        first.home = home.path();
        ASSERT_TRUE(first.join(port.value(), "Ann", room));
        service.stop();
        ASSERT_TRUE(first.recorder->waitFor([&] { return !first.recorder->errors.empty(); })); // the loss
        for (const char* line : lines)
            EXPECT_FALSE(first.facade->sendMessage(0, room, line).empty());
        const auto stored = storedTexts(*first.facade, room);
        ASSERT_EQ(stored.size(), 3u);
        for (const StoredText& row : stored)
            EXPECT_EQ(row.status, 2u) << row.text; // sending
    }                                              // the program ends while the service is away

    ASSERT_TRUE(service.restart(chatd::KeepState::yes).ok());
    Session next;
    next.home = home.path();
    ASSERT_TRUE(next.join(port.value(), "Ann", room));
    ASSERT_TRUE(next.recorder->waitFor([&] { return next.recorder->sent.size() >= 3; }));
    const auto stored = storedTexts(*next.facade, room);
    ASSERT_EQ(stored.size(), 3u);
    for (size_t i = 0; i < stored.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        EXPECT_EQ(stored[i].text, lines[i]);
        EXPECT_EQ(stored[i].status, 0u) << "delivered";
        EXPECT_EQ(test::publishedCount(service, room, lines[i]), 1);
        if (i > 0) {
            EXPECT_GT(stored[i].seq, stored[i - 1].seq) << "in their order";
        }
    }
    service.stop();
}

// The rows of room at status `status` in dir's im.db, read beside the program that writes it.
int rowsWithStatus(const std::string& dir, const std::string& room, int status) {
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2((dir + "/im.db").c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close);
    if (opened != SQLITE_OK) return 0;
    const std::string sql = "SELECT count(*) FROM \"" + room + "\" WHERE status = ?;";
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) return 0;
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> owned(statement, sqlite3_finalize);
    sqlite3_bind_int(statement, 1, status);
    return sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : 0;
}

// Lines the service took while their answers had not come yet, and the program died: their rows
// were left sending. The next join's catch-up brings the service's copies, which deliver those
// rows, and nothing is sent twice.
TEST_F(Delivery, LinesTheServiceTookBeforeTheProgramDiedAreNotSentAgain) {
    constexpr int kBurst = 5;
    test::TempDir home;
    const std::string room = freshRoom("grpTaken");
    test::SharedService& service = test::sharedService(false);
    const auto line = [](int i) { return "message " + std::to_string(i); };
    auto taken = [&] {
        for (int i = 0; i < kBurst; ++i)
            if (test::publishedCount(service.server, room, line(i)) == 0) return false;
        return true;
    };
    // Taken, unanswered: the program dies once the service has them all and they are stored.
    service.server.injectFault("pub", chatd::FaultAction::withholdReply, kBurst);
    HelperRun run = runCrashHelper(home.path(), m_port, room, kBurst, 120s, [&](const std::string& output) {
        return output.find("sent") != std::string::npos && taken() &&
               rowsWithStatus(home.path(), room, 2) == kBurst;
    });
    service.server.clearFaults();
    ASSERT_TRUE(run.killedItself) << run.why << "; output: " << run.output;

    Session next;
    next.home = home.path();
    ASSERT_TRUE(next.join(m_port, "Crash", room));
    ASSERT_TRUE(next.recorder->waitFor([&] { return next.recorder->sent.size() >= kBurst; }))
        << "rows left sending";
    const auto stored = storedTexts(*next.facade, room);
    ASSERT_EQ(stored.size(), static_cast<size_t>(kBurst)) << "a copy stored beside its row";
    for (int i = 0; i < kBurst; ++i) {
        SCOPED_TRACE(line(i));
        EXPECT_EQ(stored[static_cast<size_t>(i)].text, line(i));
        EXPECT_EQ(stored[static_cast<size_t>(i)].status, 0u);
        EXPECT_EQ(stored[static_cast<size_t>(i)].seq, static_cast<uint64_t>(i + 1)) << "the service's seq";
        EXPECT_EQ(test::publishedCount(service.server, room, line(i)), 1) << "sent again";
    }
}

// The rows of room holding text, as the next read of the history gives them (the window shows them).
std::vector<std::shared_ptr<MessageBody>> rowsSaying(HSEngineObj& facade, const std::string& room,
                                                     const std::string& text) {
    std::vector<std::shared_ptr<MessageBody>> rows, saying;
    facade.getConversationMessage(room, 0, 0, rows, HSEngineObj::ReadMark::keepUnread);
    for (const auto& row : rows)
        if (row->content == text) saying.push_back(row);
    return saying;
}

// The service stored a line but its answer never came: the connection dropped in that round trip
// (as on a network change or a laptop's sleep), so the row was marked failed, and the catch-up of
// the sign-in again brought the line back. Where another member had spoken before it, the history
// held it twice and the window showed it twice, one "Not sent"; where nobody had, its one row took
// the seq but stayed failed: "Not sent" for good although every member had it. Now it is one row,
// delivered, in the run and after the next start, and the service holds it once.
TEST_F(Delivery, ALineWhoseAnswerWasLostIsItsOneRowDeliveredInTheRunAndAfterTheNextStart) {
    test::SharedService& service = test::sharedService(true);
    ASSERT_NE(service.port, 0) << service.error;
    using test::Wire;
    for (const bool memberFirst : {true, false}) {
        SCOPED_TRACE(memberFirst ? "a member spoke before the line" : "nobody spoke before the line");
        test::TempDir home;
        const std::string room = freshRoom("grpLost");
        const std::string line = memberFirst ? "after Sam" : "the first word";
        // One row of the line, delivered with the service's seq; never handed on as received.
        const auto oneDeliveredRow = [&](test::LibraryRun& run) {
            const auto rows = rowsSaying(*run.facade, room, line);
            ASSERT_EQ(rows.size(), 1u) << "the line's rows";
            EXPECT_EQ(rows.front()->status, 0u) << "delivered, not \"Not sent\"";
            EXPECT_GE(rows.front()->seq, 1u);
            EXPECT_EQ(test::occurrences(run.shown(), line), 0) << "shown again as received";
        };
        {
            test::LibraryRun lena(home.path(), room);
            ASSERT_TRUE(lena.signIn(service.port, Wire::tls));
            ASSERT_TRUE(lena.join());
            if (memberFirst) {
                // Twice, the second once the first is written: a message checked against the
                // room's table as it stands, as in any conversation under way.
                test::Talker sam(service.port, Wire::tls, room);
                ASSERT_TRUE(sam.say(room, "Sam first"));
                ASSERT_TRUE(lena.waitShown({"Sam first"}));
                ASSERT_EQ(lena.history().size(), 1u);
                ASSERT_TRUE(sam.say(room, "Sam again"));
                ASSERT_TRUE(lena.waitShown({"Sam again"}));
            }
            // The service takes the line and stores it; its answer is lost with the connection.
            service.server.injectFault("pub", chatd::FaultAction::withholdReply, 1);
            const int logins = lena.delegate->seen().logins;
            ASSERT_FALSE(lena.facade->sendMessage(HSEngineObj::kTextMessage, room, line).empty());
            ASSERT_TRUE(service.server.waitForReceived(
                [&](const std::vector<chatd::ReceivedText>& texts) {
                    return test::publishedCount(texts, room, line) == 1;
                },
                qvtest::kPatience));
            service.server.dropConnections();
            service.server.clearFaults();
            ASSERT_TRUE(lena.waitForLogins(logins + 1)) << "the library did not sign in again by itself";
            ASSERT_TRUE(lena.join());
            test::Talker max(service.port, Wire::tls, room, "Max");
            ASSERT_TRUE(max.say(room, "Max after the cut"));
            ASSERT_TRUE(lena.waitShown({"Max after the cut"})); // the catch-up before it is in
            oneDeliveredRow(lena);
        } // the program ends
        test::LibraryRun next(home.path(), room);
        ASSERT_TRUE(next.signIn(service.port, Wire::tls));
        ASSERT_TRUE(next.join());
        test::Talker max(service.port, Wire::tls, room, "Max");
        ASSERT_TRUE(max.say(room, "Max after the start"));
        ASSERT_TRUE(next.waitShown({"Max after the start"}));
        oneDeliveredRow(next);
        EXPECT_EQ(test::publishedCount(service.server, room, line), 1) << "published again";
    }
}

// Two members send bursts at once: each one's callbacks (sign-in, join, receipts, every
// acknowledgement) come on one thread that is none of the callers', each acknowledgement once
// and in the order of the sends, with the service's seq rising.
TEST_F(Delivery, EveryCallbackOfASessionComesOnOneLibraryThreadAcknowledgementsInOrderOnce) {
    const std::string room = freshRoom("grpOrder");
    Session alice, bob;
    ASSERT_TRUE(alice.join(m_port, "Alice", room));
    ASSERT_TRUE(bob.join(m_port, "Bob", room));
    constexpr int kEach = 30;
    std::vector<std::string> aliceIds, bobIds;
    std::thread bobSends([&] {
        for (int i = 0; i < kEach; ++i)
            bobIds.push_back(bob.facade->sendMessage(0, room, "from Bob " + std::to_string(i)));
    });
    for (int i = 0; i < kEach; ++i)
        aliceIds.push_back(alice.facade->sendMessage(0, room, "from Alice " + std::to_string(i)));
    bobSends.join();

    for (Session* session : {&alice, &bob}) {
        ThreadRecorder& recorder = *session->recorder;
        ASSERT_TRUE(recorder.waitFor([&] {
            return recorder.sent.size() >= static_cast<size_t>(kEach) &&
                   recorder.receivedSeqs.size() >= static_cast<size_t>(kEach);
        }));
    }
    for (auto [session, ids] : {std::pair{&alice, &aliceIds}, std::pair{&bob, &bobIds}}) {
        ThreadRecorder& recorder = *session->recorder;
        std::lock_guard<std::mutex> lock(recorder.mutex);
        ASSERT_EQ(recorder.sent.size(), static_cast<size_t>(kEach)) << "each acknowledgement once";
        for (size_t i = 0; i < recorder.sent.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(recorder.sent[i].first, (*ids)[i]) << "in the order of the sends";
            if (i > 0) {
                EXPECT_GT(recorder.sent[i].second, recorder.sent[i - 1].second);
            }
        }
        for (size_t i = 1; i < recorder.receivedSeqs.size(); ++i) {
            EXPECT_GT(recorder.receivedSeqs[i], recorder.receivedSeqs[i - 1]) << "receipts in seq order";
        }
        ASSERT_FALSE(recorder.threads.empty());
        for (const std::thread::id& thread : recorder.threads) {
            EXPECT_EQ(thread, recorder.threads.front()) << "one thread for every callback";
            EXPECT_NE(thread, std::this_thread::get_id());
        }
        EXPECT_TRUE(recorder.errors.empty());
    }
    EXPECT_NE(alice.recorder->threads.front(), bob.recorder->threads.front()) << "a thread per session";
}

} // namespace
} // namespace hs::engine
