// ProcessLog: the process log Documents/Log/KPLOG.log, where standard output and standard error
// go, and its previous generation KPLOG2.log. It is rotated when larger than the rotation size at
// start-up and at every call start, and in between by a watcher thread that looks at its size
// twice a second: the messaging library writes there too, so what peers send can make it grow
// fast, and together the two files stay near twice the rotation size however much is written.
// A rotation renames the log aside and then points the streams at a new one, so a line written
// meanwhile by any thread lands whole in one file or the other. A log that cannot be renamed
// (a folder in the way) is kept up to twice the rotation size, then starts afresh; only a file of
// the log's own is written: never through a link at its name, into a file linked from elsewhere
// or into a named pipe.
#pragma once

#include <filesystem>

class ProcessLog {
public:
    // Rotates `log` (in its folder, KPLOG2.log beside it) when it is larger than the rotation
    // size, writing "Copied", or "Not Copied <reason>" and keeping it, to standard error (past
    // twice the rotation size, a log that cannot be moved is removed instead, and the new log
    // says so in one line); then points standard output and standard error at `log` (created
    // owner-only; anything there but a file of its own, such as a link or a named pipe, is
    // replaced by one, and the log says so) when `always` or when it rotated. Returns whether
    // the streams point at `log` now; when a rotated log could not be followed, the watcher
    // tries again, and the new log's line comes once it is followed. Main thread.
    enum class Reopen { always, whenRotated };
    static bool rotateAndReopen(const std::filesystem::path& log, Reopen reopen);

    // Starts the watcher for `log` (once; a call for another file moves it there). From then on,
    // whenever `log` has grown past the rotation size it is rotated at once, and only the
    // streams that were writing into it are pointed at the new log: a stream pointed elsewhere
    // since stays there. A rotation that fails ("Not Copied") is tried again once the log has
    // grown past twice the rotation size, when it starts afresh instead. Streams that a rotation
    // could not point at the new log are pointed there at the next look, and a line saying why
    // they could not, lost with a log that started afresh, is written there then. A second link
    // made to the log during the run (which no rotation moves) gets its name replaced by a file
    // of its own at the next look, as at the start; a log removed or moved away during the run
    // (also one whose name a link to another file took in one step) is started again at its
    // name at the next look, and the streams that wrote into it follow, with a line saying so.
    // Main thread.
    static void watch(const std::filesystem::path& log);
    // Looks at the watched log now, as the watcher does (tests; the watcher looks by itself).
    static void lookNow();
    // Tests: the next `count` openings of the log fail with `error`, as on a full disk.
    static void failOpeningsForTesting(int count, int error);
};
