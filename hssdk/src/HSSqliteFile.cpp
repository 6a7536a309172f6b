// The history file's check at open and its keeping aside, on the SQLite C interface and POSIX
// renames.
#include "HSSqliteFile.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <tuple>
#include <utility>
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

// The journal files SQLite may keep beside a database, by suffix.
constexpr const char* kJournalSuffixes[] = {"-wal", "-shm", "-journal"};

// A copy of a damaged file kept aside: "<file>.corrupt-<stamp>", followed by "-<number>" from
// the second copy made in one second on. Copies are told apart by when they were kept (their
// modification time, set as each is kept), not by the stamp in their names: a clock set back, a
// restored machine or a move westwards makes an older copy's stamp the later one.
struct KeptCopy {
    std::string stamp; // yyyyMMdd-HHmmss
    long number = 1;
    std::string name; // in the file's folder
    timespec keptAt{};
    bool operator<(const KeptCopy& other) const {
        // Copies kept within the clock's resolution keep the order of their names.
        return std::tie(keptAt.tv_sec, keptAt.tv_nsec, stamp, number) <
               std::tie(other.keptAt.tv_sec, other.keptAt.tv_nsec, other.stamp, other.number);
    }
};

// The stamp and number of a copy from its name after "<file>.corrupt-"; nothing for a name that
// is no copy's.
std::optional<KeptCopy> parseCopy(const std::string& rest) {
    const auto digits = [&](std::size_t from, std::size_t count) {
        return from + count <= rest.size() && std::all_of(rest.begin() + from, rest.begin() + from + count,
                                                          [](char c) { return c >= '0' && c <= '9'; });
    };
    constexpr std::size_t kStamp = 15; // yyyyMMdd-HHmmss
    if (!digits(0, 8) || rest.size() < kStamp || rest[8] != '-' || !digits(9, 6)) return std::nullopt;
    if (rest.size() == kStamp) return KeptCopy{rest, 1, {}, {}};
    const std::size_t count = rest.size() - kStamp - 1;
    if (rest[kStamp] != '-' || count == 0 || count > 9 || !digits(kStamp + 1, count)) return std::nullopt;
    return KeptCopy{rest.substr(0, kStamp), std::stol(rest.substr(kStamp + 1)), {}, {}};
}

bool isRegularFile(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool isLink(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// The copies of file kept aside so far: regular files of a copy's name, oldest kept first.
std::vector<KeptCopy> keptCopies(const std::string& file) {
    namespace fs = std::filesystem;
    const fs::path path(file);
    const std::string prefix = path.filename().string() + ".corrupt-";
    std::vector<KeptCopy> copies;
    std::error_code ec;
    for (fs::directory_iterator entry(path.parent_path(), ec), end; !ec && entry != end;
         entry.increment(ec)) {
        const std::string name = entry->path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        struct stat info {};
        if (::lstat(entry->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        if (auto copy = parseCopy(name.substr(prefix.size()))) {
            copy->name = name;
            copy->keptAt = info.st_mtim;
            copies.push_back(std::move(*copy));
        }
    }
    std::sort(copies.begin(), copies.end());
    return copies;
}

// Removes every kept copy of file (and its journal files) but `justKept` and the newest others,
// `keep` copies in all: the copy just made is the one the person is told of.
void removeOlderCopies(const std::string& file, const std::string& justKept, std::size_t keep) {
    const std::filesystem::path folder = std::filesystem::path(file).parent_path();
    const std::string justKeptName = std::filesystem::path(justKept).filename().string();
    std::vector<KeptCopy> others = keptCopies(file);
    std::erase_if(others, [&](const KeptCopy& copy) { return copy.name == justKeptName; });
    const std::size_t keepOthers = keep > 0 ? keep - 1 : 0;
    for (std::size_t i = 0; i + keepOthers < others.size(); ++i) {
        const std::string old = (folder / others[i].name).string();
        std::remove(old.c_str());
        for (const char* suffix : kJournalSuffixes)
            if (isRegularFile(old + suffix)) std::remove((old + suffix).c_str());
    }
}

// The name for a copy made now: after every copy of the same second, even when an older one of
// that second has gone, so no two copies made in one second share a name.
std::string nextCopyName(const std::string& file, const std::string& now) {
    long number = 1;
    for (const KeptCopy& copy : keptCopies(file))
        if (copy.stamp == now) number = std::max(number, copy.number + 1);
    const std::string base = file + ".corrupt-" + now;
    std::string aside = number == 1 ? base : base + "-" + std::to_string(number);
    while (exists(aside)) // a name taken by something that is no copy
        aside = base + "-" + std::to_string(++number);
    return aside;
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

std::string symbolicLinkTarget(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::read_symlink(path, ec);
    return ec ? std::string() : target.string();
}

std::string keepHistoryAside(const std::string& file, std::string& error) {
    const bool link = isLink(file);
    const std::string aside = nextCopyName(file, stamp());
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
    // Its time becomes when it was kept, which orders the copies (should it fail, the time of
    // the damaged file's last write stays: nearly as good).
    (void)::utimensat(AT_FDCWD, aside.c_str(), nullptr, AT_SYMLINK_NOFOLLOW);
    removeOlderCopies(file, aside, kKeptAsideCopies);
    // Only a copy that is there is named to the person: the file, or the link that stood at its
    // name (which the file's rules never take for a copy of theirs to remove).
    if (!(link ? isLink(aside) : isRegularFile(aside))) {
        error = aside + " was kept aside but is gone";
        return {};
    }
    return aside;
}

} // namespace hs::engine
