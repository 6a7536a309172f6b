// The process log's rotation and the watcher that rotates it by size during the run.
#include "app/core/ProcessLog.h"

#include <fcntl.h>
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
#include <thread>

#include "app/core/LogFolders.h"
#include "platform/foundation/ResetHooks.h"

namespace fs = std::filesystem;

namespace {

constexpr auto kLookEvery = std::chrono::milliseconds(500);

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

// Renames `log` to KPLOG2.log beside it (replacing the previous generation) when it is larger
// than `aboveBytes`. Reports like the copy of the start-up rotation always did: "Copied", or "Not
// Copied <reason>" with the log kept. The renamed file's identity when it moved; `size` gets the
// log's size. Caller holds rotationMutex().
std::optional<FileId> moveAside(const fs::path& log, std::uint64_t aboveBytes,
                                std::uint64_t* size = nullptr) {
    struct stat info {};
    if (::stat(log.c_str(), &info) != 0) return std::nullopt;
    if (size) *size = static_cast<std::uint64_t>(info.st_size);
    if (static_cast<std::uint64_t>(info.st_size) <= aboveBytes) return std::nullopt;
    // A rename, not a copy and a removal: the streams keep writing into the same file until they
    // are pointed at the new one, so no line falls between the two.
    if (::rename(log.c_str(), (log.parent_path() / "KPLOG2.log").c_str()) != 0) {
        std::fprintf(stderr, "Not Copied %s\n", std::strerror(errno));
        return std::nullopt;
    }
    std::fprintf(stderr, "Copied\n");
    return FileId{info.st_dev, info.st_ino};
}

// Points standard output and standard error at `log` (append, reading allowed, created
// owner-only): both, or with `onlyFrom` only those still writing into that file. dup2 replaces a
// descriptor in one step, so a write on another thread goes whole to the old file or the new.
bool pointStreams(const fs::path& log, const std::optional<FileId>& onlyFrom) {
    int fd = ::open(log.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::fprintf(stderr, "cannot open %s: %s\n", log.c_str(), std::strerror(errno));
        return false;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    bool moved = true;
    for (int stream : {STDOUT_FILENO, STDERR_FILENO})
        if (!onlyFrom || isFile(stream, *onlyFrom)) moved = ::dup2(fd, stream) >= 0 && moved;
    ::close(fd);
    return moved;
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

    // Rotates the log when it grew past the size, pointing at the new log the streams that wrote
    // into the old one. Any thread.
    void look() {
        std::lock_guard lock(rotationMutex());
        std::uint64_t size = 0;
        auto moved = moveAside(m_log, m_retryAboveBytes, &size);
        if (!moved) {
            // Not Copied: not again with every look (each report would grow the log), but once
            // it has grown by the rotation size again.
            if (size > m_retryAboveBytes) m_retryAboveBytes = size + LogFolders::kRotationBytes;
            return;
        }
        m_retryAboveBytes = LogFolders::kRotationBytes;
        (void)pointStreams(m_log, moved);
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
    const bool rotated = moveAside(log, LogFolders::kRotationBytes).has_value();
    if (reopen == Reopen::whenRotated && !rotated) return true;
    return pointStreams(log, std::nullopt);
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
