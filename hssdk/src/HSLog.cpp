// Library logging: tagged free calls, level switches, and the collection into two rotating files
// packed with zlib's gzip writer. s_collectionMutex guards the open file, its size, the path and
// prefix, packing and reset; the console function always runs outside it. Lines that library
// threads held for a piece of work are handed to a writer thread, so the threads carrying
// messages do not wait for the file, unless the writer falls behind by more than a bound: a
// line may carry a received text whole, and a flood's copies must not pile up here. Lock order:
// s_collectionMutex, then the hand-over's mutex.
#include "HSLog.h"

#include "ConsoleDigest.h"
#include "StrPrintf.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace hs::engine {

namespace {

constexpr const char* kTag = "[hssdk::HSLog]";
constexpr const char* kDefaultPath = ".";
constexpr const char* kDefaultPrefix = "hssdk";
constexpr size_t kPackChunk = 131072;

struct FileClose {
    void operator()(FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileClose>;

std::atomic<HsLogFunc> s_consoleFunction{nullptr};
std::atomic<int> s_state{HS_LOG_COLLECTION_DISABLED};
std::atomic<int32_t> s_maxFileSize{10485760};
std::atomic<unsigned> s_consoleMask{60};

std::mutex s_collectionMutex;
std::optional<std::string> s_path;   // s_collectionMutex
std::optional<std::string> s_prefix; // s_collectionMutex
FilePtr s_file;                      // s_collectionMutex
int64_t s_fileSize = 0;              // s_collectionMutex

// Level plus every more severe level, as a mask; an unknown value is taken as a mask.
unsigned widenLevel(int level) {
    switch (level) {
    case 1:
    case 2:
        return static_cast<unsigned>(level) | 61U;
    case 4:
        return 4U | 60U;
    case 8:
        return 8U | 56U;
    case 16:
        return 16U | 48U;
    case 32:
        return 32U;
    default:
        return static_cast<unsigned>(level);
    }
}

// The following helpers need s_collectionMutex held.
std::string pathLocked() {
    return s_path.value_or(kDefaultPath);
}
std::string prefixLocked() {
    return s_prefix.value_or(kDefaultPrefix);
}
std::string halfFileLocked(int half) {
    return pathLocked() + "/" + prefixLocked() + std::to_string(half) + ".log";
}

// Opens `file` for appending, creating it readable by the owner only: the log holds chat
// contents and identities, whatever the process's umask.
FilePtr openOwnerOnlyForAppending(const std::string& file) {
    int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    FILE* stream = ::fdopen(fd, "a");
    if (!stream) ::close(fd);
    return FilePtr(stream);
}

// Opens the first half that still has room, or starts a new newer half when both are full.
void openCollectionFileLocked() {
    const int64_t maximum = s_maxFileSize.load();
    for (int half : {1, 2}) {
        FilePtr file = openOwnerOnlyForAppending(halfFileLocked(half));
        if (!file) continue;
        if (std::fseek(file.get(), 0, SEEK_END) != 0) continue;
        long size = std::ftell(file.get());
        if (size >= 0 && size <= maximum) {
            s_file = std::move(file);
            s_fileSize = size;
            return;
        }
    }
    std::remove(halfFileLocked(1).c_str());
    std::rename(halfFileLocked(2).c_str(), halfFileLocked(1).c_str());
    s_file = openOwnerOnlyForAppending(halfFileLocked(2));
    s_fileSize = 0;
}

// Puts one line into the file's buffer, rotating as each line passes the maximum size; the
// caller flushes once it has put its lines.
void putLineLocked(const std::string& line) {
    if (!s_file) openCollectionFileLocked();
    if (!s_file) return; // dropped; the next line tries to open again
    size_t written = std::fwrite(line.data(), 1, line.size(), s_file.get());
    if (written > 0) s_fileSize += static_cast<int64_t>(written);
    if (s_fileSize > s_maxFileSize.load()) {
        s_file.reset(); // flushes what this half holds
        s_fileSize = 0;
        openCollectionFileLocked();
    }
}

void flushFileLocked() {
    if (s_file) std::fflush(s_file.get());
}

// The lines a thread holds while a LineBatch lives on it.
struct ThreadLines {
    int depth = 0;
    std::vector<std::string> lines;
    size_t bytes = 0; // of lines
};
thread_local ThreadLines t_lines;
// Past either, a thread hands its lines over at once: a line may hold a text of a megabyte.
constexpr size_t kMaxHeldLines = 64;
constexpr size_t kMaxHeldBytes = size_t{1} << 20;

// Lines handed over by the threads that held them, in hand-over order, for the writer thread.
// The writer writes what it finds, then gathers for a few milliseconds before it looks again,
// so threads handing lines over while it gathers never wake it; only a writer that found
// nothing waits to be woken. A line is in the file a few milliseconds after its hand-over,
// and before any line written after it (every write first writes what was handed over).
constexpr auto kGatherTime = std::chrono::milliseconds(5);
// At most so many bytes of lines wait for the writer: past them a thread handing lines over waits
// until the writer has taken what waits (HSLog::handOverBytes sets another bound for tests).
constexpr size_t kMaxHandedBytes = size_t{8} << 20;
struct HandedLines {
    std::mutex mutex; // guards the fields below; taken after s_collectionMutex
    std::condition_variable wake;
    std::condition_variable room; // the writer took the lines, or the process ends
    std::vector<std::string> lines;
    size_t bytes = 0; // of lines
    size_t peakBytes = 0;
    uint64_t waits = 0;
    size_t maxBytes = kMaxHandedBytes;
    std::function<void()> writerGate; // tests: run by the writer thread before it takes lines
    bool writerStarted = false;
    bool writerIdle = false;  // the writer found nothing and waits to be woken
    bool wakePending = false; // a wake-up is on its way to the idle writer
    bool exiting = false;     // the writer takes nothing more
};

HandedLines& handedLines() {
    static HandedLines* handed = new HandedLines; // never destroyed: the writer runs until exit
    return *handed;
}

// s_collectionMutex held: puts every handed-over line into the file, in order.
void writeHandedLinesLocked() {
    HandedLines& handed = handedLines();
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> lock(handed.mutex);
        lines.swap(handed.lines);
        handed.bytes = 0;
    }
    handed.room.notify_all();
    for (const std::string& line : lines)
        putLineLocked(line);
}

bool s_exiting = false; // s_collectionMutex; the process is ending: the file is no longer ours

// s_collectionMutex held: the files are named anew (another path or prefix). What was handed
// over before goes into the file open now; the next line opens one under the new name, where
// the packing and whoever reads the log look.
void closeRenamedFileLocked() {
    if (!s_exiting) writeHandedLinesLocked();
    s_file.reset();
    s_fileSize = 0;
}

void writeHandedLines() {
    std::lock_guard<std::mutex> lock(s_collectionMutex);
    if (s_exiting) return;
    writeHandedLinesLocked();
    flushFileLocked();
}

void writerLoop() {
    HandedLines& handed = handedLines();
    for (;;) {
        std::function<void()> gate;
        {
            // Woken for lines that a line written at once took meanwhile, it waits again, and
            // the next hand-over wakes it again.
            std::unique_lock<std::mutex> lock(handed.mutex);
            while (handed.lines.empty()) {
                handed.writerIdle = true;
                handed.wakePending = false;
                handed.wake.wait(lock);
            }
            handed.writerIdle = false;
            gate = handed.writerGate;
        }
        if (gate) gate();
        writeHandedLines();
        std::this_thread::sleep_for(kGatherTime);
    }
}

// Lines still handed over when the process ends are written then; the writer, which may wake
// while the statics go, touches the file no more.
void writeHandedLinesAtExit() {
    std::lock_guard<std::mutex> lock(s_collectionMutex);
    writeHandedLinesLocked();
    flushFileLocked();
    s_exiting = true;
    HandedLines& handed = handedLines();
    {
        std::lock_guard<std::mutex> handing(handed.mutex);
        handed.exiting = true; // lines handed over from now on are not written: nobody waits
    }
    handed.room.notify_all();
}

// Takes this thread's held lines (`bytes` of them); wakes the writer only when it waits for
// work. While more than the bound waits for the writer, first waits for it to take what waits.
void handOver(std::vector<std::string>& lines, size_t bytes) {
    HandedLines& handed = handedLines();
    bool wake = false;
    {
        std::unique_lock<std::mutex> lock(handed.mutex);
        if (!handed.writerStarted) {
            handed.writerStarted = true;
            std::atexit(writeHandedLinesAtExit);
            std::thread(writerLoop).detach();
        }
        if (handed.bytes > handed.maxBytes && !handed.exiting) {
            ++handed.waits;
            // The writer was woken when the first of these lines came, and takes them all.
            handed.room.wait(lock, [&] { return handed.bytes <= handed.maxBytes || handed.exiting; });
        }
        if (handed.lines.empty()) {
            handed.lines.swap(lines);
        } else {
            for (std::string& line : lines)
                handed.lines.push_back(std::move(line));
        }
        handed.bytes += bytes;
        handed.peakBytes = std::max(handed.peakBytes, handed.bytes);
        wake = handed.writerIdle && !handed.wakePending;
        if (wake) handed.wakePending = true;
    }
    lines.clear();
    if (wake) handed.wake.notify_one();
}

struct PackResult {
    int64_t bytes = 0;
    bool failed = false;
};

// Copies one file into the gzip stream. A file that does not open packs 0 bytes.
PackResult packFile(gzFile gz, const std::string& file) {
    PackResult result;
    FilePtr in(std::fopen(file.c_str(), "rb"));
    if (!in) return result;
    std::vector<char> chunk(kPackChunk);
    for (;;) {
        size_t count = std::fread(chunk.data(), 1, chunk.size(), in.get());
        if (count == 0) break;
        int accepted = gzwrite(gz, chunk.data(), static_cast<unsigned>(count));
        if (accepted <= 0) {
            result.failed = true;
            return result;
        }
        result.bytes += accepted;
    }
    return result;
}

} // namespace

#define HS_FREE_LOG(level)                                                                                   \
    va_list arguments;                                                                                       \
    va_start(arguments, format);                                                                             \
    hs_logv(tag, (level), format, arguments);                                                                \
    va_end(arguments)

void hs_message(const char* tag, const char* format, ...) {
    HS_FREE_LOG(HS_LOG_LEVEL_MESSAGE);
}
void hs_warning(const char* tag, const char* format, ...) {
    HS_FREE_LOG(HS_LOG_LEVEL_WARNING);
}
void hs_error(const char* tag, const char* format, ...) {
    HS_FREE_LOG(HS_LOG_LEVEL_ERROR);
}
void hs_fatal(const char* tag, const char* format, ...) {
    HS_FREE_LOG(HS_LOG_LEVEL_FATAL);
}

#undef HS_FREE_LOG

void HSLog::init() {
    hs_init_logger();
}

void HSLog::uninit() {
    hs_uninit_logger();
}

void HSLog::set_log_level(int level) {
    hs_message(kTag, "Debug: set_log_level  = %d", level);
    hs_set_log_level_mask(nullptr, widenLevel(level));
}

void HSLog::set_console_log_level(int level) {
    hs_message(kTag, "Debug: set_console_log_level  = %d", level);
    s_consoleMask.store(widenLevel(level));
}

void HSLog::set_log_collection_path(const char* path) {
    if (path) hs_message(kTag, "%s: %s", "set_log_collection_path", path);
    std::lock_guard<std::mutex> lock(s_collectionMutex);
    std::optional<std::string> next = path ? std::optional<std::string>(path) : std::nullopt;
    if (next.value_or(kDefaultPath) != pathLocked()) closeRenamedFileLocked();
    s_path = std::move(next);
}

void HSLog::set_log_collection_prefix(const char* prefix) {
    if (prefix) hs_message(kTag, "%s: %s", "set_log_collection_prefix", prefix);
    std::lock_guard<std::mutex> lock(s_collectionMutex);
    std::optional<std::string> next = prefix ? std::optional<std::string>(prefix) : std::nullopt;
    if (next.value_or(kDefaultPrefix) != prefixLocked()) closeRenamedFileLocked();
    s_prefix = std::move(next);
}

void HSLog::set_log_collection_max_file_size(int32_t bytes) {
    hs_message(kTag, "%s: %d", "set_log_collection_max_file_size", bytes);
    s_maxFileSize.store(bytes);
}

std::string HSLog::get_log_collection_path() {
    std::lock_guard<std::mutex> lock(s_collectionMutex);
    return pathLocked();
}

std::string HSLog::get_log_collection_prefix() {
    std::lock_guard<std::mutex> lock(s_collectionMutex);
    return prefixLocked();
}

int32_t HSLog::get_log_collection_max_file_size() {
    return s_maxFileSize.load();
}

bool HSLog::collection_enabled() {
    return s_state.load() == HS_LOG_COLLECTION_ENABLED;
}

unsigned HSLog::console_log_mask() {
    return s_consoleMask.load();
}

void HSLog::enable_log_collection(int state) {
    if (state != HS_LOG_COLLECTION_DISABLED && state != HS_LOG_COLLECTION_ENABLED) {
        hs_warning(kTag, "%s unknown state: %d", "enable_log_collection", state);
        return;
    }
    if (state == s_state.load()) return;
    hs_message(kTag, "%s state: %d", "enable_log_collection", state);
    if (!s_consoleFunction.load()) {
        s_consoleFunction.store(hs_get_log_handler());
        hs_message(kTag, "%s log_func is null. get default from logging: %p", "enable_log_collection",
                   reinterpret_cast<void*>(s_consoleFunction.load()));
    }
    if (state == HS_LOG_COLLECTION_DISABLED) writeHandedLines(); // lines accepted so far are kept
    s_state.store(state);
    if (state == HS_LOG_COLLECTION_ENABLED) {
        s_consoleFunction.store(hs_get_log_handler());
        hs_message(kTag, "%s set collection_handler %p to logging", "enable_log_collection",
                   reinterpret_cast<void*>(&HSLog::collectionHandler));
        hs_set_log_handler(&HSLog::collectionHandler);
    } else {
        hs_set_log_handler(s_consoleFunction.load());
    }
}

char* HSLog::compress_log_collection() {
    if (!collection_enabled()) return nullptr;
    std::string prefix = get_log_collection_prefix();
    std::string name = prefix + "_log.gz";
    if (prepare_log_collection_file_to_upload(name.c_str()) <= 0) return nullptr;
    return hs_strdup_printf("%s/%s_log.%s", get_log_collection_path().c_str(), prefix.c_str(), "gz");
}

int64_t HSLog::prepare_log_collection_file_to_upload(const char* name) {
    if (!name) return 0;
    std::lock_guard<std::mutex> lock(s_collectionMutex);
    writeHandedLinesLocked(); // the upload holds every line logged before it
    flushFileLocked();
    std::string target = pathLocked() + "/" + name;
    // Created owner-only, like the logs it packs.
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return 0;
    gzFile gz = gzdopen(fd, "wb");
    if (!gz) {
        ::close(fd);
        return 0;
    }
    // The newer half counts only when the older one held lines; together they are the upload.
    PackResult older = packFile(gz, halfFileLocked(1));
    PackResult newer;
    if (!older.failed && older.bytes > 0) newer = packFile(gz, halfFileLocked(2));
    int closed = gzclose(gz);
    if (older.failed || newer.failed || closed != Z_OK) return 0;
    return older.bytes > 0 ? older.bytes + newer.bytes : 0;
}

void HSLog::set_log_handler(HsLogFunc function) {
    if (hs_get_log_handler() == &HSLog::collectionHandler) {
        hs_message(kTag, "%s There is already a log collection handler, keep it", "set_log_handler");
        s_consoleFunction.store(function);
        return;
    }
    hs_set_log_handler(function);
}

void HSLog::enable_logs_with_cb(HsLogFunc function) {
    hs_message(kTag, "%s set logfunc: %p", "enable_logs_with_cb", reinterpret_cast<void*>(function));
    set_log_level(HS_LOG_LEVEL_MESSAGE);
    set_log_handler(function);
}

void HSLog::disable_logs() {
    set_log_level(HS_LOG_LEVEL_ERROR);
}

void HSLog::reset_log_collection() {
    hs_message(kTag, "%s", "reset_log_collection");
    std::lock_guard<std::mutex> lock(s_collectionMutex);
    {
        // Lines handed over for the files being deleted go with them.
        HandedLines& handed = handedLines();
        std::lock_guard<std::mutex> handedLock(handed.mutex);
        handed.lines.clear();
    }
    std::remove((pathLocked() + "/" + prefixLocked() + "_log.gz").c_str());
    std::remove(halfFileLocked(1).c_str());
    std::remove(halfFileLocked(2).c_str());
    s_file.reset();
    s_fileSize = 0;
}

void HSLog::collectionHandler(const char* tag, int level, const char* format, va_list arguments) {
    std::string text = formatString(format, arguments);
    HsLogFunc console = s_consoleFunction.load();
    // The console (the program's process log) gets a digest: the files below keep every line.
    if (console && (static_cast<unsigned>(level) & s_consoleMask.load()) != 0)
        ConsoleDigest::pass(console, tag, level, format, text);
    LogStamp stamp = currentLogStamp();
    const char* levelName = logLevelName(LogLineStyle::file, level);
    if (!levelName) {
        hs_fatal(kTag, "Bad level !");
        return;
    }
    std::string line = formatLogLine(LogLineStyle::file, stamp, levelName, tag, text.c_str());
    const bool holdable = (static_cast<unsigned>(level) & (HS_LOG_LEVEL_DEBUG | HS_LOG_LEVEL_MESSAGE)) != 0;
    if (t_lines.depth > 0 && holdable) {
        t_lines.bytes += line.size();
        t_lines.lines.push_back(std::move(line));
        if (t_lines.lines.size() >= kMaxHeldLines || t_lines.bytes >= kMaxHeldBytes) flushThreadLines();
        return;
    }
    // Written here, after every line handed over before it and this thread's held ones.
    std::lock_guard<std::mutex> lock(s_collectionMutex);
    writeHandedLinesLocked();
    for (const std::string& held : t_lines.lines)
        putLineLocked(held);
    t_lines.lines.clear();
    t_lines.bytes = 0;
    putLineLocked(line);
    flushFileLocked();
}

void HSLog::flushThreadLines() {
    if (t_lines.lines.empty()) return;
    handOver(t_lines.lines, std::exchange(t_lines.bytes, 0));
}

HSLog::HandOverCounters HSLog::handOverCounters() {
    HandedLines& handed = handedLines();
    std::lock_guard<std::mutex> lock(handed.mutex);
    return HandOverCounters{handed.bytes, handed.peakBytes, handed.waits};
}

void HSLog::setHandOverBytes(size_t bytes) {
    HandedLines& handed = handedLines();
    {
        std::lock_guard<std::mutex> lock(handed.mutex);
        handed.maxBytes = bytes ? bytes : kMaxHandedBytes;
        handed.peakBytes = handed.bytes;
    }
    handed.room.notify_all();
}

void HSLog::setWriterGate(std::function<void()> gate) {
    HandedLines& handed = handedLines();
    std::lock_guard<std::mutex> lock(handed.mutex);
    handed.writerGate = std::move(gate);
}

void HSLog::writeHandedOverLines() {
    writeHandedLines();
}

HSLog::LineBatch::LineBatch() {
    ++t_lines.depth;
}

HSLog::LineBatch::~LineBatch() {
    if (--t_lines.depth == 0) flushThreadLines();
}

} // namespace hs::engine
