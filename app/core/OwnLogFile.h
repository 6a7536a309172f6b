// OwnLogFile: how a log of the program is opened by its name. Only a file of the log's own is
// written: a regular file with no other link. A symbolic link at the name would send the lines
// into whatever it leads to, a file linked from elsewhere too is someone else's file as well,
// and a named pipe hangs every writer once nobody reads it; anything of the kind is replaced by
// a new file of our own. The opening never follows a link and never waits for a pipe's other end.
#pragma once

#include <filesystem>
#include <string>

class OwnLogFile {
public:
    enum class WhenMissing { create, fail }; // fail: a missing log stays missing (ENOENT)

    struct Opened {
        int fd = -1;          // for reading and appending, blocking, close-on-exec; -1: errno says why
        std::string replaced; // what stood at the name and was replaced ("a named pipe"); "" none
    };

    // Opens `file` as above, creating it owner-only when it is missing and `whenMissing` allows.
    // A folder at the name is not replaced: the opening fails (EISDIR). The caller owns the
    // descriptor. Any thread.
    static Opened open(const std::filesystem::path& file, WhenMissing whenMissing);
};
