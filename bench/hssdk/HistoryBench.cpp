// The chat history store against plain SQLite on the same im.db, in one run. Goals: a stored
// message within 2x of a raw prepared insert (each its own transaction, as the store commits
// every message), and a page of 48 read in the same time at 10,000 and 1,000,000 rows. Each
// table size is built once per process, in one transaction, in a folder under $TMPDIR (default
// /tmp, so on a disk, as the history is) that is removed at exit. The raw page read with
// LIMIT/OFFSET shows what a page costs when it walks every earlier row.
#include <benchmark/benchmark.h>

#include "HSSqlite.h"
#include "LogCore.h"

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using hs::engine::HSMessageBody;
using hs::engine::HSSqlite;

constexpr const char* kTable = "grpBench";
constexpr int kPage = 48;
const std::string kContent =
    R"({"data": "a chat message of ordinary length", "data_version": 1, "type": "txt"})";

// The table exactly as the store creates it.
const char* kCreate =
    "CREATE TABLE IF NOT EXISTS \"grpBench\" (num                 INTEGER,groupId             TEXT NOT "
    "NULL,seq                 INTEGER,content             TEXT NOT NULL,userId              TEXT NOT "
    "NULL,time "
    "               TEXT NOT NULL,status              INTEGER,type                INTEGER,receiveId          "
    " "
    "TEXT NOT NULL,name                TEXT NOT NULL,msgId               TEXT NOT NULL,category            "
    "INTEGER,externalInfo        TEXT NOT NULL);";
const char* kInsert =
    "INSERT INTO \"grpBench\"(num, groupId, seq, content, userId, time, status, type, receiveId, "
    "name, msgId, category, externalInfo) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?);";

void check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

// A plain connection with one prepared insert of the store's row layout.
class RawHistory {
public:
    explicit RawHistory(const std::string& path) {
        check(sqlite3_open(path.c_str(), &m_db), m_db, "open");
        // The journal settings the store opens its file with, so both sides pay the same syncs.
        check(sqlite3_exec(m_db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr),
              m_db, "journal");
        check(sqlite3_exec(m_db, kCreate, nullptr, nullptr, nullptr), m_db, "create");
        check(sqlite3_prepare_v2(m_db, kInsert, -1, &m_insert, nullptr), m_db, "prepare");
    }
    ~RawHistory() {
        sqlite3_finalize(m_insert);
        sqlite3_close(m_db);
    }
    void insert(int num) {
        sqlite3_bind_int(m_insert, 1, num);
        sqlite3_bind_text(m_insert, 2, kTable, -1, SQLITE_STATIC);
        sqlite3_bind_int(m_insert, 3, num);
        sqlite3_bind_text(m_insert, 4, kContent.c_str(), static_cast<int>(kContent.size()), SQLITE_STATIC);
        sqlite3_bind_text(m_insert, 5, "usrSender", -1, SQLITE_STATIC);
        sqlite3_bind_text(m_insert, 6, "2026-12-13T10:00:00Z", -1, SQLITE_STATIC);
        sqlite3_bind_int(m_insert, 7, 0);
        sqlite3_bind_int(m_insert, 8, 0);
        sqlite3_bind_text(m_insert, 9, kTable, -1, SQLITE_STATIC);
        sqlite3_bind_text(m_insert, 10, "Sender", -1, SQLITE_STATIC);
        sqlite3_bind_text(m_insert, 11, "0", -1, SQLITE_STATIC);
        sqlite3_bind_int(m_insert, 12, 0);
        sqlite3_bind_text(m_insert, 13, "0", -1, SQLITE_STATIC);
        check(sqlite3_step(m_insert), m_db, "insert");
        sqlite3_reset(m_insert);
    }
    void exec(const char* sql) { check(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr), m_db, sql); }
    sqlite3* db() { return m_db; }

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_insert = nullptr;
};

HSMessageBody benchMessage(int seq) {
    HSMessageBody message;
    message.groupId = kTable;
    message.seq = seq;
    message.content = kContent;
    message.from = "usrSender";
    message.time = "2026-12-13T10:00:00Z";
    message.receiveId = kTable;
    message.status = seq == 0 ? 2 : 1;
    message.name = "Sender";
    // Built, then moved in: g++ 12 warns falsely (-Wrestrict) on assigning these short literals.
    message.msgId = std::string("0");
    message.external_info = std::string("0");
    return message;
}

// One im.db per table size, filled once: the rows 1..size, every one read.
class BenchHistory {
public:
    explicit BenchHistory(int rows) {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = (std::filesystem::path(base ? base : "/tmp") / "hssdk_bench_XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        m_dir = pattern;
        {
            RawHistory raw(path());
            raw.exec("BEGIN;");
            for (int num = 1; num <= rows; ++num)
                raw.insert(num);
            raw.exec("COMMIT;");
        }
        m_store.im_storage_init(m_dir);
        if (!m_store.im_sqlite_open()) throw std::runtime_error("open failed");
        m_store.im_set_conversationId(kTable);
    }
    ~BenchHistory() {
        m_store.im_sqlite_close();
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    std::string path() const { return m_dir + "/im.db"; }
    HSSqlite& store() { return m_store; }

    static BenchHistory& withRows(int rows) {
        static std::map<int, std::unique_ptr<BenchHistory>> s_histories;
        std::unique_ptr<BenchHistory>& history = s_histories[rows];
        if (!history) history = std::make_unique<BenchHistory>(rows);
        return *history;
    }

private:
    std::string m_dir;
    HSSqlite m_store{nullptr};
};

void BM_RawPreparedInsert(benchmark::State& state) {
    BenchHistory& history = BenchHistory::withRows(static_cast<int>(state.range(0)));
    RawHistory raw(history.path());
    int num = 0;
    for (auto _ : state)
        raw.insert(++num); // autocommit: one transaction per row
    state.SetItemsProcessed(state.iterations());
}

void BM_HistoryInsertSent(benchmark::State& state) {
    BenchHistory& history = BenchHistory::withRows(static_cast<int>(state.range(0)));
    const HSMessageBody message = benchMessage(0);
    for (auto _ : state) {
        if (history.store().im_insert_message(message) != 0) state.SkipWithError("insert failed");
    }
    state.SetItemsProcessed(state.iterations());
}

// A received message is first looked for by its seq among those the store keeps per table.
void BM_HistoryInsertReceived(benchmark::State& state) {
    BenchHistory& history = BenchHistory::withRows(static_cast<int>(state.range(0)));
    static int s_seq = 10'000'000; // the benchmark runs more than once; every seq must be new
    history.store().im_insert_message(benchMessage(++s_seq)); // the first one reads the table's seqs
    for (auto _ : state) {
        if (history.store().im_insert_message(benchMessage(++s_seq)) != 0)
            state.SkipWithError("insert failed");
    }
    state.SetItemsProcessed(state.iterations());
}

// A sent message's whole road through the history: stored awaiting, given its request id,
// acknowledged with its seq, and looked up by id for the report.
void BM_HistorySendRoad(benchmark::State& state) {
    BenchHistory& history = BenchHistory::withRows(static_cast<int>(state.range(0)));
    HSSqlite& store = history.store();
    const HSMessageBody message = benchMessage(0);
    static int s_request = 0;                         // request ids stay unique over the benchmark's runs
    for (auto _ : state) {
        int32_t num = 0;
        const std::string msgId = std::to_string(++s_request);
        store.im_insert_message(message, &num);
        store.im_update_send_msg_status(msgId, num, 0, 2);
        store.im_update_send_msg_status(msgId, 0, 20'000'000 + s_request, 0);
        if (store.im_request_msg_uuid(msgId) != num) state.SkipWithError("acknowledged row not found");
    }
    state.SetItemsProcessed(state.iterations());
}

// The newest page of the rows built at start, as the chat window asks for it.
void BM_HistoryPageRead(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    BenchHistory& history = BenchHistory::withRows(rows);
    std::vector<HSMessageBody> page;
    history.store().im_get_request_grp_msg(kTable, rows, kPage, page); // learns the table is read
    for (auto _ : state) {
        history.store().im_get_request_grp_msg(kTable, rows, kPage, page);
        if (page.size() != kPage) state.SkipWithError("short page");
        benchmark::DoNotOptimize(page.data());
    }
}

// The oldest page: the same cost wherever the page lies.
void BM_HistoryPageReadOldest(benchmark::State& state) {
    BenchHistory& history = BenchHistory::withRows(static_cast<int>(state.range(0)));
    std::vector<HSMessageBody> page;
    for (auto _ : state) {
        history.store().im_get_request_grp_msg(kTable, kPage, kPage, page);
        benchmark::DoNotOptimize(page.data());
    }
}

// The newest page fetched with LIMIT/OFFSET on a plain connection, rows only.
void BM_RawOffsetPageRead(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    BenchHistory& history = BenchHistory::withRows(rows);
    RawHistory raw(history.path());
    sqlite3_stmt* statement = nullptr;
    check(
        sqlite3_prepare_v2(raw.db(), "SELECT * FROM \"grpBench\" LIMIT ? OFFSET ?;", -1, &statement, nullptr),
        raw.db(), "prepare");
    for (auto _ : state) {
        sqlite3_bind_int(statement, 1, kPage);
        sqlite3_bind_int(statement, 2, rows - kPage);
        int read = 0;
        while (sqlite3_step(statement) == SQLITE_ROW)
            ++read;
        sqlite3_reset(statement);
        if (read != kPage) state.SkipWithError("short page");
    }
    sqlite3_finalize(statement);
}

void sizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_HistoryPageRead)->Apply(sizes);
BENCHMARK(BM_HistoryPageReadOldest)->Apply(sizes);
BENCHMARK(BM_RawOffsetPageRead)->Apply(sizes);
BENCHMARK(BM_RawPreparedInsert)->Apply(sizes)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_HistoryInsertSent)->Apply(sizes)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_HistoryInsertReceived)->Apply(sizes)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_HistorySendRoad)->Apply(sizes)->MinTime(1.0)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    hs::engine::hs_set_log_level_mask(nullptr, 16); // errors only: the store logs every page read
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
