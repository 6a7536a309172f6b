// The checks a store file passes before the service reads it: it is a regular file (or a link to
// one), looked at without blocking, so that a named pipe or a device at its path cannot hang the
// start; it is within a size, so that what is read stays bounded; and nothing written to it can
// reach a file under another name (a second hard link to the store, or to a file SQLite keeps
// beside it).
#pragma once

#include "tools/chatd/Result.h"

#include <cstdint>
#include <string>

namespace chatd {

struct ChatServerConfig;

// The most bytes a store file (or a conversation file of earlier versions) may hold for a service
// of these bounds: a few times what its messages and accounts may hold together, which leaves the
// file's own overhead room and still bounds what a start reads.
std::uint64_t maxStoreFileBytes(const ChatServerConfig& config);

// Opens `path` for reading once it is known to be a regular file of at most `maxBytes` bytes: the
// descriptor, blocking again, for the caller to close; -1 when there is nothing at the path (nor
// its folder). An error names the path and what it is instead ("chatd: the store PATH is a named
// pipe, not a regular file").
Result<int> openStoreInput(const std::string& path, std::uint64_t maxBytes);

// The store itself, opened for reading and writing after the same checks: the descriptor, for the
// caller to close; -1 when there is none. Nothing is read or written.
Result<int> openStoreFile(const std::string& path, std::uint64_t maxBytes);

// The same, the store made (empty, readable by its owner only: SQLite gives its journals the
// store's own mode) when there is none; a link to nothing is followed, so the store is made where
// it leads.
Result<int> makeStoreFile(const std::string& path, std::uint64_t maxBytes);

// The opened store has no name but `path`. Under a second name (a hard link) what the service
// writes would change that file too, and the journal SQLite keeps beside one name would not be
// found from the other, so a start there would read the store without its last changes.
Result<void> checkStoreNames(int fd, const std::string& path);

// The files SQLite keeps beside the store (its journal, write-ahead log and shared index, beside
// the file the store's links lead to): none, or regular files of at most `maxBytes` with no other
// name. A second hard link there would have SQLite write through it into another file; a symbolic
// link there SQLite refuses to open, and the store could not be read. SQLite makes these files
// itself, so neither is ever its own. Looked at without opening them.
Result<void> checkBesideStore(const std::string& path, std::uint64_t maxBytes);

// Whether a refusal leaves the store sound where it stands: held by a running service, or reached
// under names that are not its own. The advice to move it aside, which loses its rooms, is not
// for these: their messages say what to do instead.
bool refusesASoundStore(const Error& error);

} // namespace chatd
