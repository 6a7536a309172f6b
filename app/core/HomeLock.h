// HomeLock: one running program per home folder. Two programs on one home would share its chat
// history, settings and logs, and each would show the other's messages as someone else's; the
// original platform keeps one running copy of an application, and here the first start on a
// home holds a lock on a file in it, QuorvaneEnterprise.lock, for the life of its process. A
// second start is told which process holds the home. The lock is a POSIX record lock, which
// the system lets go when its process ends however it ends, so a crashed run never locks its
// home out; and it names its holder, so the second start needs no file of ours to read it from.
#pragma once

#include <filesystem>
#include <string>

#include "platform/foundation/Result.h"

class HomeLock {
public:
    static constexpr const char* kFileName = "QuorvaneEnterprise.lock";

    // Locks `home` (an existing folder) for the rest of the process: the lock file is made when
    // missing (owner-only) and kept open, never closed. A symbolic link, a named pipe or the
    // like at its name is replaced by a regular file, never followed, and `warning` says so. A
    // home another live process holds is an error naming that process; nothing is written then.
    // `warning` gets a line for the person when the lock cannot be taken for another reason (a
    // file system without locks, a folder at the name): the program then runs unguarded rather
    // than not at all. Main thread, once, before anything else touches the home.
    static pf::Result<void> acquire(const std::filesystem::path& home, std::string& warning);
};
