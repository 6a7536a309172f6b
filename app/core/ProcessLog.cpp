// The process log's rotation and the watcher that rotates it by size during the run.
#include "app/core/ProcessLog.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "app/core/LogFolders.h"
#include "app/core/OwnLogFile.h"
#include "platform/foundation/ResetHooks.h"

namespace fs = std::filesystem;

namespace {

constexpr auto kLookEvery = std::chrono::milliseconds(500);
// The bound of the two files together: past it the log starts afresh when its previous
// generation cannot be kept (a folder in the way of KPLOG2.log), rather than grow without end.
constexpr std::uint64_t kStartAfreshBytes = 2 * LogFolders::kRotationBytes;

// One rotation at a time: the main thread's at call start and the watcher's.
std::mutex& rotationMutex() {
    static std::mutex mutex;
    return mutex;
}

struct FileId {
    dev_t device;
    ino_t inode;
};

bool isFile(int fd, const FileId& file) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && info.st_dev == file.device && info.st_ino == file.inode;
}

// The file a rotation took from the log's name while the streams writing into it could not be
// pointed at the new log: the watcher points them there at its next look. rotationMutex().
std::optional<FileId>& streamsLeftBehind() {
    static std::optional<FileId> left;
    static const pf::ResetHook hook(pf::ResetStage::values, "process log streams left behind",
                                    [] { left.reset(); });
    return left;
}

// The file the streams were last pointed at, by its name then: a look that finds another file at
// the name, or none, while a stream still writes into this one knows the log was removed or
// moved away during the run. rotationMutex().
std::optional<FileId>& streamsFile() {
    static std::optional<FileId> file;
    static const pf::ResetHook hook(pf::ResetStage::values, "process log streams file", [] { file.reset(); });
    return file;
}

// The line a rotation left for the new log while the streams could not be pointed at it: written
// once they are, else it would land in the file that left. rotationMutex().
std::string& noteLeftBehind() {
    static std::string note;
    static const pf::ResetHook hook(pf::ResetStage::values, "process log note left behind",
                                    [] { note.clear(); });
    return note;
}

// Writes the line left behind, once the streams point at the new log. Caller holds rotationMutex().
void writeNoteLeftBehind() {
    std::string& note = noteLeftBehind();
    if (note.empty()) return;
    std::fprintf(stderr, "%s\n", note.c_str());
    note.clear();
}

// Openings of the log that fail on purpose (tests), as on a full disk. rotationMutex().
struct OpeningFaults {
    int count = 0;
    int error = 0;
};
OpeningFaults& openingFaults() {
    static OpeningFaults faults;
    static const pf::ResetHook hook(pf::ResetStage::values, "process log opening faults",
                                    [] { faults = {}; });
    return faults;
}

// What a rotation did: the file that left the log's name (moved aside, or removed when it could
// not be), and a line for the new log.
struct Rotation {
    std::optional<FileId> gone;
    std::string note;     // "" none
    bool removed = false; // started afresh: the file that left has no name, so what is written into it is lost
};

// Renames `log` to KPLOG2.log beside it (replacing the previous generation) when it is a file
// larger than `aboveBytes`. Reports like the copy of the start-up rotation always did: "Copied",
// or "Not Copied <reason>" with the log kept; but a log past kStartAfreshBytes that cannot be
// moved is removed, and the note says so once, for the new log. `size` gets the log's size.
// Caller holds rotationMutex().
Rotation rotate(const fs::path& log, std::uint64_t aboveBytes, std::uint64_t* size = nullptr) {
    struct stat info {};
    // Only a file of the log's own: never what a link at its name leads to, nor a file linked
    // from elsewhere too (moving that name aside would keep someone else's file as our log).
    if (::lstat(log.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1) return {};
    const auto bytes = static_cast<std::uint64_t>(info.st_size);
    if (size) *size = bytes;
    if (bytes <= aboveBytes) return {};
    // A rename, not a copy and a removal: the streams keep writing into the same file until they
    // are pointed at the new one, so no line falls between the two.
    if (::rename(log.c_str(), (log.parent_path() / "KPLOG2.log").c_str()) == 0) {
        std::fprintf(stderr, "Copied\n");
        return {FileId{info.st_dev, info.st_ino}, {}};
    }
    const std::string notCopied = std::string("Not Copied ") + std::strerror(errno);
    if (bytes <= kStartAfreshBytes || ::unlink(log.c_str()) != 0) {
        std::fprintf(stderr, "%s\n", notCopied.c_str());
        return {};
    }
    const std::string afresh = "; " + log.filename().string() + " was past " +
                               std::to_string(kStartAfreshBytes) + " bytes and starts afresh";
    return {FileId{info.st_dev, info.st_ino}, notCopied + afresh, true};
}

// The log when a second link was made to it during the run: a rotation never moves such a file
// (see rotate), so it would be looked past for the rest of the run and the size limit with it.
// Its name is replaced as at the start instead. Nothing when the log is a file of its own.
std::optional<FileId> linkedFromElsewhere(const fs::path& log) {
    struct stat info {};
    if (::lstat(log.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink == 1) return std::nullopt;
    return FileId{info.st_dev, info.st_ino};
}

// The file the streams write into when the log's name no longer leads to it (removed, or moved
// away, during the run): it has no size limit any more, since every look goes by the name, and a
// removed one fills the disk unseen. `note` says what happened, for the new log. Nothing while
// the name still leads to it, when no stream writes into it, or when the name cannot be looked at.
std::optional<FileId> leftByItsName(const fs::path& log, std::string& note) {
    const std::optional<FileId>& file = streamsFile();
    if (!file) return std::nullopt;
    int writing = -1;
    for (int stream : {STDOUT_FILENO, STDERR_FILENO})
        if (isFile(stream, *file)) writing = stream;
    if (writing < 0) return std::nullopt;
    struct stat atName {};
    if (::lstat(log.c_str(), &atName) == 0) {
        if (atName.st_dev == file->device && atName.st_ino == file->inode) return std::nullopt;
    } else if (errno != ENOENT) {
        return std::nullopt;
    }
    struct stat open {};
    const bool removed = ::fstat(writing, &open) == 0 && open.st_nlink == 0;
    note = log.filename().string() + (removed ? " was removed" : " was moved away") +
           " during the run; the output goes on in a new one";
    return file;
}

// Opens the log (append, reading allowed, created owner-only) only when what is at its name is a
// file of its own (OwnLogFile): a link at its name, or a file linked from elsewhere, would send
// the process's output into someone else's file, and a named pipe would hang every thread that
// writes to the streams once nobody reads it. Anything else is replaced by a file of our own, and
// `note` says so. -1 with errno on failure.
int openLog(const fs::path& log, std::string& note) {
    OpeningFaults& faults = openingFaults();
    if (faults.count > 0) {
        --faults.count;
        errno = faults.error;
        return -1;
    }
    const OwnLogFile::Opened opened = OwnLogFile::open(log, OwnLogFile::WhenMissing::create);
    if (opened.fd >= 0 && !opened.replaced.empty())
        note = log.filename().string() + " was " + opened.replaced + "; a file of its own replaces it";
    return opened.fd;
}

// Points standard output and standard error at `log`: both, or with `onlyFrom` only those still
// writing into that file. dup2 replaces a descriptor in one step, so a write on another thread
// goes whole to the old file or the new. Returns "" or why it could not.
std::string pointStreams(const fs::path& log, const std::optional<FileId>& onlyFrom) {
    std::string note;
    const int fd = openLog(log, note);
    if (fd < 0) return "cannot open " + log.string() + ": " + std::strerror(errno);
    std::fflush(stdout);
    std::fflush(stderr);
    std::string why;
    bool moved = false;
    for (int stream : {STDOUT_FILENO, STDERR_FILENO}) {
        if (onlyFrom && !isFile(stream, *onlyFrom)) continue;
        if (::dup2(fd, stream) >= 0)
            moved = true;
        else if (why.empty())
            why = "cannot point the standard streams at " + log.string() + ": " + std::strerror(errno);
    }
    // Only a file a stream now writes into is the streams' file: should none have moved (the
    // name was taken from under them), the file they still write into stays the one watched.
    if (struct stat info {}; moved && why.empty() && ::fstat(fd, &info) == 0)
        streamsFile() = FileId{info.st_dev, info.st_ino};
    ::close(fd);
    if (!note.empty()) std::fprintf(stderr, "%s\n", note.c_str());
    return why;
}

// Points the streams at the new log after `rotation`: all of them, or with `onlyMoved` those
// that wrote into the file that left. When that cannot be done it says why, and the watcher
// tries again. Caller holds rotationMutex().
bool pointAfter(const fs::path& log, const Rotation& rotation, bool onlyMoved) {
    const std::string why = pointStreams(log, onlyMoved ? rotation.gone : std::nullopt);
    if (why.empty()) {
        if (!onlyMoved) streamsLeftBehind().reset();
        writeNoteLeftBehind();
        if (!rotation.note.empty()) std::fprintf(stderr, "%s\n", rotation.note.c_str());
        return true;
    }
    std::fprintf(stderr, "%s\n", why.c_str()); // kept in the file that left, unless it was removed
    if (rotation.gone) streamsLeftBehind() = rotation.gone;
    std::string& note = noteLeftBehind();
    for (const std::string& line : {rotation.removed ? why : std::string(), rotation.note})
        if (!line.empty()) note += (note.empty() ? "" : "\n") + line;
    return false;
}

// The watcher: a thread that looks at the log's size every kLookEvery until stopped.
class Watcher {
public:
    explicit Watcher(fs::path log) : m_log(std::move(log)), m_thread([this] { run(); }) {}
    ~Watcher() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    const fs::path& log() const { return m_log; }

    // Points the streams a rotation left behind at the log (said once, when it failed), then
    // rotates the log when it grew past the size, pointing at the new log the streams that
    // wrote into the old one. A log linked from elsewhere meanwhile is replaced by a file of its
    // own at once, as at the start, and the streams that wrote into it follow; so do streams
    // whose log was removed or moved away meanwhile, to a new log at the name. Any thread.
    void look() {
        std::lock_guard lock(rotationMutex());
        if (std::optional<FileId>& left = streamsLeftBehind()) {
            if (!pointStreams(m_log, left).empty()) return;
            left.reset();
            writeNoteLeftBehind();
        }
        if (const std::optional<FileId> shared = linkedFromElsewhere(m_log)) {
            // The opening replaces the name. A link put over the log's own name in one step
            // (ln -f) left the streams in a file without a name: they follow it below.
            if (!pointAfter(m_log, Rotation{shared, {}}, true)) return;
        }
        if (std::string note; const std::optional<FileId> left = leftByItsName(m_log, note)) {
            (void)pointAfter(m_log, Rotation{left, note}, true);
            return;
        }
        std::uint64_t size = 0;
        if (const Rotation rotation = rotate(m_log, m_retryAboveBytes, &size); rotation.gone) {
            m_retryAboveBytes = LogFolders::kRotationBytes;
            (void)pointAfter(m_log, rotation, true);
            return;
        }
        // Not Copied: not again with every look (each report would grow the log), but once it is
        // past the bound, when it starts afresh instead; should even that fail, once it has grown
        // by the rotation size again.
        if (size > m_retryAboveBytes)
            m_retryAboveBytes = size <= kStartAfreshBytes ? kStartAfreshBytes : size + LogFolders::kRotationBytes;
    }

private:
    void run() {
        std::unique_lock lock(m_mutex);
        while (!m_wake.wait_for(lock, kLookEvery, [this] { return m_stopping; })) {
            lock.unlock();
            look();
            lock.lock();
        }
    }

    const fs::path m_log;
    std::uint64_t m_retryAboveBytes = LogFolders::kRotationBytes; // rotationMutex()
    std::mutex m_mutex;                                           // guards m_stopping
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread; // last: starts once the fields above are made
};

// The running watcher. Never destroyed in the program: the thread looks until the process ends.
// Tests stop it with the other threads.
std::unique_ptr<Watcher>& watcher() {
    static auto* running = new std::unique_ptr<Watcher>;
    static const pf::ResetHook hook(pf::ResetStage::threads, "process log watcher", [] { running->reset(); });
    return *running;
}

} // namespace

bool ProcessLog::rotateAndReopen(const fs::path& log, Reopen reopen) {
    std::lock_guard lock(rotationMutex());
    const Rotation rotation = rotate(log, LogFolders::kRotationBytes);
    if (reopen == Reopen::whenRotated && !rotation.gone) return true;
    return pointAfter(log, rotation, false);
}

void ProcessLog::watch(const fs::path& log) {
    auto& running = watcher();
    if (running && running->log() == log) return;
    running.reset(); // joins the watcher of another log
    running = std::make_unique<Watcher>(log);
}

void ProcessLog::lookNow() {
    if (auto& running = watcher()) running->look();
}

void ProcessLog::failOpeningsForTesting(int count, int error) {
    std::lock_guard lock(rotationMutex());
    openingFaults() = {count, error};
}
