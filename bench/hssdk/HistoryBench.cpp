// The chat history store against plain SQLite on the same kind of im.db, in one run, at 10,000,
// 100,000 and 1,000,000 stored rows. Yardsticks and goals:
// - inserts: raw prepared inserts in transactions of 1000 on a WAL file, of the same rows each
//   path stores (a sent row; a received row, unread, with its seq); the store's queued inserts
//   (the send and receive paths), 1000 per flush, at >= 0.7x the raw row rate;
// - pages: 48 rows at random positions read from a connection opened for the benchmark (cold),
//   against a raw rowid-range read of the same rows on a connection opened the same way, <= 2x;
// - an acknowledgement of a message id that is not stored (every whiteboard publish) and the
//   first received message after opening (open, store one, written): flat from 10k to 1M;
// - the open alone, the file's check included, next to a raw open that reads the schema and one
//   that reads back every page: figures only.
// Each table size is built once per process in a folder under $TMPDIR (default /tmp, on disk as
// the history is), removed at exit; the opens have files of their own, which nothing grows. The
// ratios are printed after the table; the program exits non-zero when a benchmark fails or a
// figure is missing.
#include "bench/BenchReport.h"

#include "HSSqlite.h"
#include "LogCore.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using hs::engine::HSMessageBody;
using hs::engine::HSSqlite;

constexpr const char* kTable = "grpBench";
constexpr int kPage = 48;
constexpr int kBatch = 1000;
const std::string kContent =
    R"({"data": "a chat message of ordinary length", "data_version": 1, "type": "txt"})";

// The table exactly as the store creates it.
const char* kCreate =
    "CREATE TABLE IF NOT EXISTS \"grpBench\" (num                 INTEGER,groupId             TEXT NOT "
    "NULL,seq                 INTEGER,content             TEXT NOT NULL,userId              TEXT NOT "
    "NULL,time                TEXT NOT NULL,status              INTEGER,type                INTEGER,"
    "receiveId           TEXT NOT NULL,name                TEXT NOT NULL,msgId               TEXT NOT "
    "NULL,category            INTEGER,externalInfo        TEXT NOT NULL);";
const char* kInsert = "INSERT INTO \"grpBench\"(num, groupId, seq, content, userId, time, status, type, receiveId, "
                      "name, msgId, category, externalInfo) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?);";

void check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

// A plain connection with the store's journal settings and one prepared insert of its layout.
class RawHistory {
public:
    explicit RawHistory(const std::string& path) {
        // The flags the store opens with: its own lock serialises the connection.
        check(sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                              nullptr),
              m_db, "open");
        check(sqlite3_exec(m_db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr),
              m_db, "journal");
        check(sqlite3_exec(m_db, kCreate, nullptr, nullptr, nullptr), m_db, "create");
        check(sqlite3_prepare_v2(m_db, kInsert, -1, &m_insert, nullptr), m_db, "prepare");
    }
    ~RawHistory() {
        sqlite3_finalize(m_insert);
        sqlite3_close(m_db);
    }
    // A row as benchMessage() below makes it; status 0 is read.
    void insert(int num, int seq, int status = 0, const char* msgId = "0") {
        sqlite3_bind_int(m_insert, 1, num);
        sqlite3_bind_text(m_insert, 2, kTable, -1, SQLITE_STATIC);
        sqlite3_bind_int(m_insert, 3, seq);
        sqlite3_bind_text(m_insert, 4, kContent.c_str(), static_cast<int>(kContent.size()), SQLITE_STATIC);
        sqlite3_bind_text(m_insert, 5, "usrSender", -1, SQLITE_STATIC);
        sqlite3_bind_text(m_insert, 6, "2026-12-13T10:00:00Z", -1, SQLITE_STATIC);
        sqlite3_bind_int(m_insert, 7, status);
        sqlite3_bind_int(m_insert, 8, 0);
        sqlite3_bind_text(m_insert, 9, kTable, -1, SQLITE_STATIC);
        sqlite3_bind_text(m_insert, 10, "Sender", -1, SQLITE_STATIC);
        sqlite3_bind_text(m_insert, 11, msgId, -1, SQLITE_STATIC);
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

HSMessageBody benchMessage(int seq, const std::string& msgId = "0") {
    HSMessageBody message;
    message.groupId = kTable;
    message.seq = seq;
    message.content = kContent;
    message.from = "usrSender";
    message.time = "2026-12-13T10:00:00Z";
    message.receiveId = kTable;
    message.status = seq == 0 ? 2 : 1;
    message.name = "Sender";
    message.msgId = msgId;
    message.external_info = std::string("0");
    return message;
}

// One im.db per table size, filled once (rows 1..size, seq = num, all read), then opened once by
// the store so that its indexes exist before anything is timed.
class BenchHistory {
public:
    explicit BenchHistory(int rows) : m_rows(rows) {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = (std::filesystem::path(base ? base : "/tmp") / "hssdk_bench_XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        m_dir = pattern;
        {
            RawHistory raw(path());
            raw.exec("BEGIN;");
            for (int num = 1; num <= rows; ++num)
                raw.insert(num, num);
            raw.exec("COMMIT;");
        }
        HSSqlite store(nullptr);
        store.im_storage_init(m_dir);
        if (!store.im_sqlite_open()) throw std::runtime_error("open failed");
        store.im_sqlite_close();
    }
    ~BenchHistory() {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    std::string path() const { return m_dir + "/im.db"; }
    const std::string& dir() const { return m_dir; }
    int rows() const { return m_rows; }
    // The store on this file, opened on first use.
    HSSqlite& store() {
        if (!m_store) {
            m_store = std::make_unique<HSSqlite>(nullptr);
            m_store->im_storage_init(m_dir);
            if (!m_store->im_sqlite_open()) throw std::runtime_error("open failed");
            m_store->im_set_conversationId(kTable);
        }
        return *m_store;
    }
    // Every size shares one seq counter, so received messages stay new across benchmark runs.
    int nextSeq() { return ++m_seq; }
    // Before pages are timed, the same file for both readers (the page benchmarks run after the
    // insert ones): the rows the inserts received marked read, since a page marks its whole table
    // read, and the write-ahead log that this left copied back and emptied.
    void settleForPages() {
        if (m_settledForPages) return;
        store().im_update_msg_status(kTable);
        RawHistory raw(path());
        sqlite3_busy_timeout(raw.db(), 5000);
        raw.exec("PRAGMA wal_checkpoint(TRUNCATE);");
        m_settledForPages = true;
    }

    static BenchHistory& withRows(int rows) {
        static std::map<int, std::unique_ptr<BenchHistory>> s_histories;
        std::unique_ptr<BenchHistory>& history = s_histories[rows];
        if (!history) history = std::make_unique<BenchHistory>(rows);
        return *history;
    }
    // A file of its own, which the insert benchmarks do not grow: exactly `rows` rows.
    static BenchHistory& unwritten(int rows) {
        static std::map<int, std::unique_ptr<BenchHistory>> s_histories;
        std::unique_ptr<BenchHistory>& history = s_histories[rows];
        if (!history) history = std::make_unique<BenchHistory>(rows);
        return *history;
    }

private:
    std::string m_dir;
    int m_rows = 0;
    int m_seq = 100'000'000;
    bool m_settledForPages = false;
    std::unique_ptr<HSSqlite> m_store;
};

long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// Yardsticks: raw prepared inserts, 1000 to a transaction, of the rows each path stores: a sent
// row (seq 0, status sent, its message id) and a received one (the next seq, unread, so it also
// enters the unread index, as the store's received rows do).
void rawInserts(benchmark::State& state, bool received) {
    BenchHistory& history = BenchHistory::withRows(static_cast<int>(state.range(0)));
    const HSMessageBody sent = benchMessage(0, "7");
    RawHistory raw(history.path());
    static int num = 500'000'000;
    for (auto _ : state) {
        raw.exec("BEGIN;");
        for (int i = 0; i < kBatch; ++i) {
            if (received)
                raw.insert(++num, history.nextSeq(), 1);
            else
                raw.insert(++num, 0, sent.status, sent.msgId.c_str());
        }
        raw.exec("COMMIT;");
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_RawInsertSent(benchmark::State& state) {
    rawInserts(state, false);
}

void BM_RawInsertReceived(benchmark::State& state) {
    rawInserts(state, true);
}

// The send path: sent messages queued, then written by group commit; a batch ends written.
void BM_HistoryQueueSent(benchmark::State& state) {
    HSSqlite& store = BenchHistory::withRows(static_cast<int>(state.range(0))).store();
    const HSMessageBody message = benchMessage(0, "7");
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            if (store.im_queue_sent_message(message) != 0) return state.SkipWithError("queue failed");
        store.im_flush();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// The receive path: each message checked for a stored copy through the index, then queued.
void BM_HistoryQueueReceived(benchmark::State& state) {
    BenchHistory& history = BenchHistory::withRows(static_cast<int>(state.range(0)));
    HSSqlite& store = history.store();
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            if (store.im_queue_received_message(benchMessage(history.nextSeq())) != 0)
                return state.SkipWithError("queue failed");
        store.im_flush();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// One message stored and waited for alone: what a lone message costs (its own transaction).
void BM_HistoryInsertOneWritten(benchmark::State& state) {
    BenchHistory& history = BenchHistory::withRows(static_cast<int>(state.range(0)));
    HSSqlite& store = history.store();
    for (auto _ : state)
        if (store.im_insert_message(benchMessage(history.nextSeq())) != 0) return state.SkipWithError("insert failed");
    state.SetItemsProcessed(state.iterations());
}

// Random page positions, the same sequence for the store and the raw read.
std::vector<int> pagePositions(int rows) {
    std::mt19937 random(42);
    std::uniform_int_distribution<int> position(kPage, rows);
    std::vector<int> positions(4096);
    for (int& p : positions)
        p = position(random);
    return positions;
}

// Pages of 48 at random positions, from a store opened for this run.
void BM_HistoryPageRandomCold(benchmark::State& state) {
    BenchHistory& history = BenchHistory::withRows(static_cast<int>(state.range(0)));
    history.settleForPages();
    const std::vector<int> positions = pagePositions(history.rows());
    HSSqlite store(nullptr);
    store.im_storage_init(history.dir());
    if (!store.im_sqlite_open()) return state.SkipWithError("open failed");
    store.im_set_conversationId(kTable);
    std::vector<HSMessageBody> page;
    size_t next = 0;
    for (auto _ : state) {
        store.im_get_request_grp_msg(kTable, positions[next++ % positions.size()], kPage, page);
        if (page.size() != kPage) return state.SkipWithError("short page");
        benchmark::DoNotOptimize(page.data());
    }
    store.im_sqlite_close();
}

// Yardstick: the same rows by rowid range on a raw connection opened for this run, every column
// fetched as text (not copied).
void BM_RawPageRandomCold(benchmark::State& state) {
    BenchHistory& history = BenchHistory::withRows(static_cast<int>(state.range(0)));
    history.settleForPages();
    const std::vector<int> positions = pagePositions(history.rows());
    RawHistory raw(history.path());
    sqlite3_stmt* statement = nullptr;
    check(sqlite3_prepare_v2(raw.db(),
                             "SELECT num, groupId, seq, content, userId, time, status, type, receiveId, name, "
                             "msgId, category, externalInfo FROM \"grpBench\" WHERE rowid > ? AND rowid <= ? "
                             "ORDER BY rowid;",
                             -1, &statement, nullptr),
          raw.db(), "prepare");
    size_t next = 0;
    for (auto _ : state) {
        const int seq = positions[next++ % positions.size()];
        sqlite3_bind_int(statement, 1, seq - kPage);
        sqlite3_bind_int(statement, 2, seq);
        int read = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            // Every column fetched, as a reader of the rows would.
            for (int column = 0; column < 13; ++column)
                benchmark::DoNotOptimize(sqlite3_column_text(statement, column));
            ++read;
        }
        sqlite3_reset(statement);
        if (read != kPage) return state.SkipWithError("short page");
    }
    sqlite3_finalize(statement);
}

// The acknowledgement of a message id that has no row: the update and the row number lookup.
void BM_HistoryAckNotStored(benchmark::State& state) {
    HSSqlite& store = BenchHistory::withRows(static_cast<int>(state.range(0))).store();
    for (auto _ : state) {
        store.im_update_send_msg_status("no-such-id", 0, 5, 0);
        if (store.im_request_msg_uuid("no-such-id") != 0) return state.SkipWithError("found a row");
    }
}

// Opening the file and storing the first received message, written.
void BM_HistoryFirstReceivedAfterOpen(benchmark::State& state) {
    BenchHistory& history = BenchHistory::withRows(static_cast<int>(state.range(0)));
    long grown = 0;
    for (auto _ : state) {
        const long before = residentKiB();
        HSSqlite store(nullptr);
        store.im_storage_init(history.dir());
        if (!store.im_sqlite_open()) return state.SkipWithError("open failed");
        store.im_set_conversationId(kTable);
        if (store.im_queue_received_message(benchMessage(history.nextSeq())) != 0)
            return state.SkipWithError("not stored");
        store.im_flush();
        grown = std::max(grown, residentKiB() - before);
        state.PauseTiming();
        store.im_sqlite_close();
        state.ResumeTiming();
    }
    state.counters["rss_growth_KiB"] = static_cast<double>(grown);
}

// Opening a stored history, as every sign-in does (the file's check included), closed untimed.
void BM_HistoryOpen(benchmark::State& state) {
    BenchHistory& history = BenchHistory::unwritten(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        HSSqlite store(nullptr);
        store.im_storage_init(history.dir());
        if (!store.im_sqlite_open()) return state.SkipWithError("open failed");
        state.PauseTiming();
        store.im_sqlite_close();
        state.ResumeTiming();
    }
}

// Yardsticks of the open: a raw connection that reads the schema, and one that reads back
// every page (PRAGMA quick_check), each opened and closed.
void rawOpen(benchmark::State& state, const char* sql) {
    BenchHistory& history = BenchHistory::unwritten(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        sqlite3* db = nullptr;
        int rc = sqlite3_open_v2(history.path().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        sqlite3_stmt* statement = nullptr;
        if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
        while (rc == SQLITE_OK && (rc = sqlite3_step(statement)) == SQLITE_ROW)
            rc = SQLITE_OK;
        sqlite3_finalize(statement);
        sqlite3_close(db);
        if (rc != SQLITE_DONE) return state.SkipWithError("raw open failed");
    }
}

void BM_RawOpenSchema(benchmark::State& state) {
    rawOpen(state, "SELECT count(*) FROM sqlite_master;");
}

void BM_RawQuickCheck(benchmark::State& state) {
    rawOpen(state, "PRAGMA quick_check;");
}

void sizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond)->UseRealTime();
}

BENCHMARK(BM_RawInsertSent)->Apply(sizes)->MinTime(0.5);
BENCHMARK(BM_RawInsertReceived)->Apply(sizes)->MinTime(0.5);
BENCHMARK(BM_HistoryQueueSent)->Apply(sizes)->MinTime(0.5);
BENCHMARK(BM_HistoryQueueReceived)->Apply(sizes)->MinTime(0.5);
BENCHMARK(BM_HistoryInsertOneWritten)->Apply(sizes)->MinTime(0.5);
BENCHMARK(BM_RawPageRandomCold)->Apply(sizes);
BENCHMARK(BM_HistoryPageRandomCold)->Apply(sizes);
BENCHMARK(BM_HistoryAckNotStored)->Apply(sizes);
BENCHMARK(BM_HistoryFirstReceivedAfterOpen)->Apply(sizes)->Iterations(20);
BENCHMARK(BM_RawOpenSchema)->Apply(sizes);
BENCHMARK(BM_RawQuickCheck)->Apply(sizes);
BENCHMARK(BM_HistoryOpen)->Apply(sizes);

} // namespace

int main(int argc, char** argv) {
    hs::engine::hs_set_log_level_mask(nullptr, 16); // errors only: the store logs every page read
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    bench::BenchReport report;
    benchmark::RunSpecifiedBenchmarks(&report);
    std::printf("\nHistory store against raw SQLite (rows/s: higher is better; us: lower is better)\n");
    for (const char* rows : {"10000", "100000", "1000000"}) {
        const std::string at = std::string("/") + rows;
        auto rate = [&](const char* name) -> std::optional<double> {
            auto ns = report.nanoseconds(name + at);
            if (!ns) return std::nullopt;
            return kBatch / (*ns / 1e9);
        };
        auto micros = [&](const char* name) -> std::optional<double> {
            auto ns = report.nanoseconds(name + at);
            if (!ns) return std::nullopt;
            return *ns / 1e3;
        };
        const std::string label = std::string(" at ") + rows + " rows";
        report.ratio("sent inserts" + label, rate("BM_HistoryQueueSent"), rate("BM_RawInsertSent"), 0.7,
                     bench::Better::higher, "rows/s");
        report.ratio("received inserts" + label, rate("BM_HistoryQueueReceived"), rate("BM_RawInsertReceived"), 0.7,
                     bench::Better::higher, "rows/s");
        report.ratio("page of 48, random, cold" + label, micros("BM_HistoryPageRandomCold"),
                     micros("BM_RawPageRandomCold"), 2.0, bench::Better::lower, "us");
        report.figure("one message written alone" + label, micros("BM_HistoryInsertOneWritten"), "us");
        // What a sign-in's open costs, the file's check included (every page up to 8 MiB).
        report.figure("open" + label, micros("BM_HistoryOpen"), "us");
        report.figure("raw open reading the schema" + label, micros("BM_RawOpenSchema"), "us");
        report.figure("raw open reading every page" + label, micros("BM_RawQuickCheck"), "us");
    }
    auto flat = [&](const char* label, const char* name) {
        report.ratio(std::string(label) + ", 1M rows against 10k", report.nanoseconds(std::string(name) + "/1000000"),
                     report.nanoseconds(std::string(name) + "/10000"), 1.5, bench::Better::lower, "ns");
    };
    flat("acknowledgement of an id not stored", "BM_HistoryAckNotStored");
    flat("first received message after opening", "BM_HistoryFirstReceivedAfterOpen");
    for (const char* rows : {"10000", "1000000"})
        report.figure(std::string("first received message: memory growth at ") + rows + " rows",
                      report.counter(std::string("BM_HistoryFirstReceivedAfterOpen/") + rows,
                                     "rss_growth_KiB"),
                      "KiB");
    benchmark::Shutdown();
    return report.failed() ? 1 : 0;
}
