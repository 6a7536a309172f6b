// The chat history file as the store opens it: whether a connection just opened on it can write
// it and finds it sound, and the keeping aside of a damaged file (with its journal files) as
// "im.db.corrupt-<yyyyMMdd-HHmmss>", so a new history can start without the old one being lost.
// Internal to HSSqlite; the caller serialises use of the connection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct sqlite3;

namespace hs::engine {

// Files up to this size (some 40,000 messages) have every page read back at open (PRAGMA
// quick_check: about 4 ms of CPU for 10,000 messages, 2 MB, growing with the file); a larger one
// only has its schema read there, so that a long history does not make every sign-in wait. Its
// damage shows when a write meets it (see isDamageCode).
inline constexpr int64_t kCheckedAtOpenBytes = int64_t{8} << 20;

enum class HistoryFileState {
    sound,    // can be written; its schema (and, up to kCheckedAtOpenBytes, every page) reads back
    readOnly, // SQLite could open it for reading only: nothing could be kept
    damaged,  // no database, or pages that do not read back as SQLite wrote them
    failed,   // it could not be read (an I/O error, a file held busy): not known to be damaged
};

struct HistoryFileCheck {
    HistoryFileState state = HistoryFileState::sound;
    std::string why; // in SQLite's words; "" when sound
};

// Checks db, just opened on the history file and not yet written to.
HistoryFileCheck checkHistoryFile(sqlite3* db);

// Whether a SQLite result code (primary or extended) says the file's content is damaged.
bool isDamageCode(int code);

// How many damaged files are kept aside at most: the newest, so a file damaged again and again
// does not fill the disk with copies.
inline constexpr std::size_t kKeptAsideCopies = 3;

// What the symbolic link at path leads to, as the link says it; "" when path is no link.
std::string symbolicLinkTarget(const std::string& path);

// Renames file, and its "-wal", "-shm" and "-journal" files when present, to
// "<file>.corrupt-<yyyyMMdd-HHmmss>" (local time; "-2", "-3" ... appended for later copies of
// the same second) followed by the same suffixes, so SQLite still opens the kept file with its journal.
// The copy's modification time becomes the time it was kept. Then kKeptAsideCopies copies of
// file stay: this one and the ones kept most recently before it, by that time (not by the stamps
// of their names, which a clock set back makes lie); older ones go with their journal files
// (regular files of exactly those names only; nothing else in the folder is touched).
// A symbolic link at file is itself what is kept aside: what it leads to stays as it is, where
// it is. No connection may have file open. Returns the new path, which exists; or "" with error set,
// in which case the file stays where it was (or, when something else removed the new copy at
// once, is gone).
std::string keepHistoryAside(const std::string& file, std::string& error);

} // namespace hs::engine
