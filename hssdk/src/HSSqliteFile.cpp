// The history file's check at open and its keeping aside, on the SQLite C interface and POSIX
// renames.
#include "HSSqliteFile.h"

#include <sqlite3.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace hs::engine {

namespace {

// The rows of a check's answer are kept up to this many: enough to say what is wrong.
constexpr int kCheckLines = 3;

// A failed step or prepare as a check result: damage when SQLite says so.
HistoryFileCheck failure(sqlite3* db, int code) {
    return {isDamageCode(code) ? HistoryFileState::damaged : HistoryFileState::failed, sqlite3_errmsg(db)};
}

// The first integer of sql's first row; false with check filled when it does not run.
bool readInteger(sqlite3* db, const char* sql, int64_t& value, HistoryFileCheck& check) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(raw);
    if (rc == SQLITE_ROW) value = sqlite3_column_int64(raw, 0);
    sqlite3_finalize(raw);
    if (rc == SQLITE_ROW) return true;
    check = failure(db, rc);
    return false;
}

// Every page of the file read back: "ok", or what is wrong, in the check's own lines.
HistoryFileCheck quickCheck(sqlite3* db) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check(3);", -1, &raw, nullptr);
    std::string lines;
    int count = 0;
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(raw, 0);
            if (count++ < kCheckLines) {
                if (!lines.empty()) lines += "; ";
                lines += text ? reinterpret_cast<const char*>(text) : "";
            }
        }
    }
    sqlite3_finalize(raw);
    if (rc != SQLITE_DONE) return failure(db, rc);
    if (count == 1 && lines == "ok") return {};
    std::replace(lines.begin(), lines.end(), '\n', ' '); // one log line
    return {HistoryFileState::damaged, "database disk image is malformed: " + lines};
}

bool exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

std::string stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

} // namespace

bool isDamageCode(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

HistoryFileCheck checkHistoryFile(sqlite3* db) {
    // Asked first: a file that cannot be written is left as it is, sound or not.
    if (sqlite3_db_readonly(db, "main") == 1)
        return {HistoryFileState::readOnly, "the file can only be read, so nothing can be kept in it"};
    // SQLite opens a file that is no database without complaint and fails every statement
    // later; reading the schema tells at once, before any message is given to it.
    HistoryFileCheck check;
    int64_t pages = 0;
    int64_t pageSize = 0;
    if (!readInteger(db, "SELECT count(*) FROM sqlite_master;", pages, check)) return check;
    if (!readInteger(db, "PRAGMA page_count;", pages, check)) return check;
    if (!readInteger(db, "PRAGMA page_size;", pageSize, check)) return check;
    if (pages * pageSize > kCheckedAtOpenBytes) return {};
    return quickCheck(db);
}

std::string keepHistoryAside(const std::string& file, std::string& error) {
    const std::string base = file + ".corrupt-" + stamp();
    std::string aside = base;
    for (int n = 2; exists(aside); ++n)
        aside = base + "-" + std::to_string(n);
    // The journal files go with it: left behind, SQLite would play the old file's log into the
    // new one. What moved goes back when anything cannot, so the file stays whole.
    std::vector<std::string> moved;
    auto undo = [&] {
        for (auto name = moved.rbegin(); name != moved.rend(); ++name)
            std::rename((aside + *name).c_str(), (file + *name).c_str());
    };
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const std::string from = file + suffix;
        if (*suffix && !exists(from)) continue;
        if (std::rename(from.c_str(), (aside + suffix).c_str()) != 0) {
            error = "cannot keep " + from + " aside: " + std::strerror(errno);
            undo();
            return {};
        }
        moved.emplace_back(suffix);
    }
    return aside;
}

} // namespace hs::engine
