// A large meeting's member list in the chat history, against plain SQLite, at 5,000 and 50,000
// members, in one run:
// - a new meeting's list stored by the store (queued, then waited for) against raw prepared
//   inserts of the same rows, in one transaction, into the same table with the same indexes, on
//   a WAL file: goal <= 2x;
// - the same list again with one member's presence changed (each "on" asks for the list again):
//   shown as it is, beside a raw update of that one row;
// - the library itself: 61 lists of 5,000 members (one member going off and on line 60 times)
//   and one list of 60,000 handed to the engine's event thread as the service's answers would
//   be, then how long a delivery queued behind them waited, and how long leaving (logout) took.
// Files live in a folder under $TMPDIR (default /tmp, on disk as the history is), removed at exit.
// The ratios are printed after the table; the program exits non-zero when a benchmark fails or a
// figure is missing.
#include "bench/BenchReport.h"

#include "HSEngine.h"
#include "HSEngineManager.h"
#include "HSSqlite.h"
#include "IHSEventHandler.h"
#include "LogCore.h"
#include "MsgServer.h"
#include "Subscription.h"

#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using hs::engine::HSGroupMemberInfo;
using hs::engine::HSSqlite;
using Clock = std::chrono::steady_clock;

void check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

// A folder under $TMPDIR, removed with the object.
class BenchDir {
public:
    BenchDir() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = (std::filesystem::path(base ? base : "/tmp") / "hssdk_members_XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~BenchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

std::vector<HSGroupMemberInfo> meetingOf(int size, const std::string& group) {
    std::vector<HSGroupMemberInfo> members;
    members.reserve(static_cast<size_t>(size));
    for (int i = 0; i < size; ++i) {
        const std::string n = std::to_string(i);
        members.push_back({group, "Member " + n, "usrMember" + n, "ext" + n, "", 1});
    }
    return members;
}

std::string nextGroup() {
    static int s_groups = 0;
    return "grpBench" + std::to_string(++s_groups);
}

// The member table as the store makes it, with its indexes.
std::string createMembers(const std::string& group) {
    const std::string table = "\"member" + group + "\"";
    return "CREATE TABLE IF NOT EXISTS " + table +
           " (groupId             TEXT NOT NULL,name                TEXT NOT NULL,hsuserId            TEXT "
           "NOT NULL,kpuserId            TEXT NOT NULL,imageUrl            TEXT NOT NULL,online              "
           "INTEGER);CREATE INDEX IF NOT EXISTS \"idx_hsuserId_member" +
           group + "\" ON " + table + "(hsuserId);CREATE INDEX IF NOT EXISTS \"idx_kpuserId_member" + group +
           "\" ON " + table + "(kpuserId);";
}

// Yardstick: the rows of a new meeting's list inserted raw, prepared once, in one transaction,
// into the same table with the same indexes, on a WAL file opened as the store opens it.
void BM_RawMemberInserts(benchmark::State& state) {
    BenchDir dir;
    sqlite3* db = nullptr;
    check(sqlite3_open_v2((dir.path() + "/im.db").c_str(), &db,
                          SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr),
          db, "open");
    check(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr),
          db, "journal");
    const int size = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        const std::string group = nextGroup();
        const std::vector<HSGroupMemberInfo> members = meetingOf(size, group);
        state.ResumeTiming();
        check(
            sqlite3_exec(db, ("BEGIN IMMEDIATE;" + createMembers(group)).c_str(), nullptr, nullptr, nullptr),
            db, "create");
        sqlite3_stmt* insert = nullptr;
        check(sqlite3_prepare_v2(
                  db,
                  ("INSERT INTO \"member" + group +
                   "\"(groupId, name, hsuserId, kpuserId, imageUrl, online) VALUES(?,?,?,?,?,?);")
                      .c_str(),
                  -1, &insert, nullptr),
              db, "prepare");
        for (const HSGroupMemberInfo& member : members) {
            sqlite3_bind_text(insert, 1, member.groupId.c_str(), static_cast<int>(member.groupId.size()),
                              SQLITE_STATIC);
            sqlite3_bind_text(insert, 2, member.name.c_str(), static_cast<int>(member.name.size()),
                              SQLITE_STATIC);
            sqlite3_bind_text(insert, 3, member.hsuserId.c_str(), static_cast<int>(member.hsuserId.size()),
                              SQLITE_STATIC);
            sqlite3_bind_text(insert, 4, member.kpuserId.c_str(), static_cast<int>(member.kpuserId.size()),
                              SQLITE_STATIC);
            sqlite3_bind_text(insert, 5, member.imageUrl.c_str(), static_cast<int>(member.imageUrl.size()),
                              SQLITE_STATIC);
            sqlite3_bind_int(insert, 6, member.online);
            check(sqlite3_step(insert), db, "insert");
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        check(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr), db, "commit");
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * size);
}

// The store's path: a new meeting's list queued, then waited for until written.
void BM_MemberListStored(benchmark::State& state) {
    BenchDir dir;
    HSSqlite store(nullptr);
    store.im_storage_init(dir.path());
    if (!store.im_sqlite_open()) return state.SkipWithError("open failed");
    const int size = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        const std::string group = nextGroup();
        store.im_set_conversationId(group);
        std::vector<HSGroupMemberInfo> members = meetingOf(size, group);
        state.ResumeTiming();
        if (store.im_queue_member_list(std::move(members)) != 0) return state.SkipWithError("queue failed");
        store.im_flush_member_lists();
        state.PauseTiming();
        if (store.im_get_member_count(group) != size) return state.SkipWithError("members missing");
        state.ResumeTiming();
    }
    store.im_sqlite_close();
    state.SetItemsProcessed(state.iterations() * size);
}

// The same list again with one member gone off or back on line: what each presence change costs.
void BM_MemberListPresenceChange(benchmark::State& state) {
    BenchDir dir;
    HSSqlite store(nullptr);
    store.im_storage_init(dir.path());
    if (!store.im_sqlite_open()) return state.SkipWithError("open failed");
    const int size = static_cast<int>(state.range(0));
    const std::string group = nextGroup();
    store.im_set_conversationId(group);
    std::vector<HSGroupMemberInfo> members = meetingOf(size, group);
    store.im_queue_member_list(members);
    store.im_flush_member_lists();
    for (auto _ : state) {
        members[1].online = members[1].online ? 0 : 1;
        state.PauseTiming();
        std::vector<HSGroupMemberInfo> list = members;
        state.ResumeTiming();
        if (store.im_queue_member_list(std::move(list)) != 0) return state.SkipWithError("queue failed");
        store.im_flush_member_lists();
    }
    store.im_sqlite_close();
}

// Yardstick of the presence change: that one row updated raw, in its own transaction.
void BM_RawPresenceUpdate(benchmark::State& state) {
    BenchDir dir;
    sqlite3* db = nullptr;
    check(sqlite3_open_v2((dir.path() + "/im.db").c_str(), &db,
                          SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr),
          db, "open");
    check(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr),
          db, "journal");
    const std::string group = nextGroup();
    check(sqlite3_exec(db, createMembers(group).c_str(), nullptr, nullptr, nullptr), db, "create");
    check(sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr), db, "begin");
    for (const HSGroupMemberInfo& member : meetingOf(static_cast<int>(state.range(0)), group)) {
        const std::string row = "INSERT INTO \"member" + group + "\" VALUES('" + group + "','" + member.name +
                                "','" + member.hsuserId + "','" + member.kpuserId + "','',1);";
        check(sqlite3_exec(db, row.c_str(), nullptr, nullptr, nullptr), db, "insert");
    }
    check(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_stmt* update = nullptr;
    check(sqlite3_prepare_v2(
              db, ("UPDATE \"member" + group + "\" SET online = ? WHERE hsuserId = 'usrMember1';").c_str(),
              -1, &update, nullptr),
          db, "prepare");
    int online = 1;
    for (auto _ : state) {
        online = 1 - online;
        check(sqlite3_exec(db, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), db, "begin");
        sqlite3_bind_int(update, 1, online);
        check(sqlite3_step(update), db, "update");
        sqlite3_reset(update);
        check(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr), db, "commit");
    }
    sqlite3_finalize(update);
    sqlite3_close(db);
}

// Notes when the marker event reaches the handlers.
class MarkerHandler : public hs::engine::IHSEventHandler {
public:
    void onHSError(hs::engine::HSError& error) override {
        if (error.msgId != "marker") return;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_arrived = Clock::now();
        m_changed.notify_all();
    }
    // When the marker arrived, waiting for it as long as it takes.
    Clock::time_point waitArrived() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_arrived != Clock::time_point(); });
        return m_arrived;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    Clock::time_point m_arrived;
};

// A library signed in nowhere, its history open and its meeting joined, to whose event thread
// member lists are handed as the service's answers would reach it.
class Library {
public:
    Library() {
        if (m_manager.initialize(m_dir.path().c_str(), nullptr) != 0 || !m_manager.sqlite().im_sqlite_open())
            throw std::runtime_error("the library did not start");
        // It logs to its file as the application's library does; the console shows errors only.
        m_manager.setConsoleLog(hs::engine::HS_LOG_ERROR);
        m_manager.joinNewConversation(kRoom);
        m_manager.registerEventHandler(&m_handler);
    }
    ~Library() {
        if (!m_loggedOut) m_manager.logout();
        m_manager.unregisterEventHandler(nullptr);
        m_manager.release();
    }
    // lists member lists of size members, member 1 going off and on line from one to the next.
    void handLists(int lists, int size) {
        hs::engine::MsgServerMeta meta;
        meta.topic = kRoom;
        meta.setMsgType(hs::engine::CTRL_MSG_TYPE_SUB);
        for (int i = 0; i < size; ++i) {
            hs::engine::Subscription member;
            member.user = "usrMember" + std::to_string(i);
            member.online = true;
            member.publicPart.fn = "Member " + std::to_string(i);
            member.publicPart.photo.values["data"] = "ext" + std::to_string(i);
            meta.subscriptions.push_back(std::move(member));
        }
        for (int list = 0; list < lists; ++list) {
            std::next(meta.subscriptions.begin())->online = list % 2 == 0;
            m_manager.engine().postMsg(hs::engine::HS_MSG_NOTIFIER_TOPIC_SUBS_INFO,
                                       std::make_shared<hs::engine::MsgServerMeta>(meta));
        }
    }
    // Posts an event behind what was handed over; how long it took to reach the handlers.
    double deliveryDelaySeconds() {
        hs::engine::HSError marker;
        marker.msgId = "marker";
        const Clock::time_point posted = Clock::now();
        m_manager.engine().postMsg(hs::engine::HS_MSG_NOTIFIER_ERROR_INFO,
                                   std::make_shared<hs::engine::HSEventErrorInfo>(marker));
        return std::chrono::duration<double>(m_handler.waitArrived() - posted).count();
    }
    // How long leaving takes.
    double logoutSeconds() {
        const Clock::time_point begun = Clock::now();
        m_manager.logout();
        m_loggedOut = true;
        return std::chrono::duration<double>(Clock::now() - begun).count();
    }

private:
    static constexpr const char* kRoom = "grpLargeMeeting";
    BenchDir m_dir;
    hs::engine::HSEngineManager m_manager;
    MarkerHandler m_handler;
    bool m_loggedOut = false;
};

// One member going off and on line 60 times in a meeting of 5,000 (61 lists), or one list of
// 60,000 from a hostile service: (what) how long a delivery queued behind them waited, or how long
// leaving took right after them. One iteration each: the figure is the time itself.
void leaving(benchmark::State& state, bool measureDelivery) {
    const int lists = static_cast<int>(state.range(0));
    const int size = static_cast<int>(state.range(1));
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Library library;
        library.handLists(lists, size);
        seconds = measureDelivery ? library.deliveryDelaySeconds() : library.logoutSeconds();
        state.ResumeTiming();
    }
    state.counters["seconds"] = seconds;
}

void BM_DeliveryBehindMemberLists(benchmark::State& state) {
    leaving(state, true);
}

void BM_LeaveAfterMemberLists(benchmark::State& state) {
    leaving(state, false);
}

void sizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(5'000)->Arg(50'000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_RawMemberInserts)->Apply(sizes)->MinTime(1.0);
BENCHMARK(BM_MemberListStored)->Apply(sizes)->MinTime(1.0);
BENCHMARK(BM_RawPresenceUpdate)->Apply(sizes)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_MemberListPresenceChange)->Apply(sizes)->MinTime(1.0);
BENCHMARK(BM_DeliveryBehindMemberLists)
    ->Args({61, 5'000})
    ->Args({1, 60'000})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_LeaveAfterMemberLists)
    ->Args({61, 5'000})
    ->Args({1, 60'000})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    hs::engine::hs_set_log_level_mask(nullptr, 16); // errors only
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    bench::BenchReport report;
    benchmark::RunSpecifiedBenchmarks(&report);
    std::printf("\nMember lists against raw SQLite (ms: lower is better)\n");
    for (const char* size : {"5000", "50000"}) {
        const std::string at = std::string("/") + size;
        auto millis = [&](const char* name) -> std::optional<double> {
            auto ns = report.nanoseconds(name + at);
            if (!ns) return std::nullopt;
            return *ns / 1e6;
        };
        const std::string label = std::string(" of ") + size;
        report.ratio("new meeting's list" + label, millis("BM_MemberListStored"),
                     millis("BM_RawMemberInserts"), 2.0, bench::Better::lower, "ms");
        // The list is compared whole (the service sends it whole); one row is written.
        report.figure("presence change in a list" + label, millis("BM_MemberListPresenceChange"), "ms");
        report.figure("  that one row updated raw" + label, millis("BM_RawPresenceUpdate"), "ms");
    }
    for (const char* args : {"61/5000", "1/60000"}) {
        const std::string label = std::string(args) == "61/5000" ? "61 lists of 5,000" : "1 list of 60,000";
        report.limit("delivery queued behind " + label,
                     report.counter(std::string("BM_DeliveryBehindMemberLists/") + args, "seconds"), 0.5,
                     bench::Better::lower, "s");
        // Leaving writes the lists still queued before the history closes: nothing is lost.
        report.limit("leaving right after " + label,
                     report.counter(std::string("BM_LeaveAfterMemberLists/") + args, "seconds"), 2.0,
                     bench::Better::lower, "s");
    }
    benchmark::Shutdown();
    return report.failed() ? 1 : 0;
}
