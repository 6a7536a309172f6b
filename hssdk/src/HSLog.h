// Library logging: the free tagged logging calls, and HSLog, the process-wide switch board of
// levels and log collection. With collection on, every line is written to a pair of rotating
// files path/prefix1.log and path/prefix2.log (each at most about the maximum size), and the lines
// wanted on the console still go to the previous log function, as a digest (ConsoleDigest: long
// runs of alike lines counted, long texts cut), since the files have them whole. HSLog also packs
// both files into path/prefix_log.gz. Any thread may log; set-up calls are made once, at start-up.
#pragma once

#include "LogCore.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace hs::engine {

// printf-style lines with a tag (may be null) at message, warning, error and fatal level; a
// fatal line ends the process.
void hs_message(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));
void hs_warning(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));
void hs_error(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));
void hs_fatal(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));

enum _HsLogCollectionState { HS_LOG_COLLECTION_DISABLED = 0, HS_LOG_COLLECTION_ENABLED = 1 };

class HSLog {
public:
    static void init();
    static void uninit();

    // Sets the global mask to level and every more severe level (1 and 2 also keep bit 2).
    static void set_log_level(int level);
    // The same widening, for the lines the console function receives while collection runs.
    static void set_console_log_level(int level);

    // Null leaves the value unset (defaults "." and "hssdk").
    static void set_log_collection_path(const char* path);
    static void set_log_collection_prefix(const char* prefix);
    static void set_log_collection_max_file_size(int32_t bytes);
    static std::string get_log_collection_path();
    static std::string get_log_collection_prefix();
    static int32_t get_log_collection_max_file_size();
    static bool collection_enabled();
    static unsigned console_log_mask();

    // 1 installs the collection handler (the current log function becomes the console function);
    // 0 installs the console function again. The same state twice does nothing.
    static void enable_log_collection(int state);
    // Packs both files into path/prefix_log.gz. Returns that path (hs_malloc; release with
    // hs_free), or null when collection is off or nothing was packed.
    static char* compress_log_collection();
    // Packs path/prefix1.log, then path/prefix2.log, into the gzip file path/name. Returns the
    // bytes packed; 0 when the gzip file cannot be made, prefix1.log is missing or empty, or a
    // write fails.
    static int64_t prepare_log_collection_file_to_upload(const char* name);

    // Installs function as the log function, or as the console function while collection runs.
    static void set_log_handler(HsLogFunc function);
    static void enable_logs_with_cb(HsLogFunc function);
    static void disable_logs();
    // Deletes the three files and closes the open one.
    static void reset_log_collection();

    // While a LineBatch lives on a thread, that thread's file lines below warning level are held
    // and handed over together when it ends (or when flushThreadLines runs), to a writer thread
    // that puts them into the file within a few milliseconds, in hand-over order and with the
    // same rotation: the thread doing the work never waits for the file. Library threads hold
    // one around each piece of work and hand over before anything another thread or the
    // application can see (a post, a handler call), so the file keeps the order in which
    // things happened. A line of warning level or above, or one logged outside a batch, is
    // written at once, after every line handed over before it. Nests.
    class LineBatch {
    public:
        LineBatch();
        ~LineBatch();
        LineBatch(const LineBatch&) = delete;
        LineBatch& operator=(const LineBatch&) = delete;
    };
    // Hands the lines this thread holds to the writer; nothing when it holds none. While the
    // writer is behind by more than the hand-over's bound (8 MiB of lines), waits for it first:
    // a flood's texts, which the lines carry, wait in the service rather than here.
    static void flushThreadLines();
    // The lines handed over and not yet taken by the writer, for tests.
    struct HandOverCounters {
        size_t waitingBytes = 0;
        size_t peakWaitingBytes = 0; // since the bound was last set
        uint64_t waits = 0;          // times a thread waited for the writer
    };
    static HandOverCounters handOverCounters();
    // Tests: another bound of the hand-over (0: the usual one), and a gate the writer thread runs
    // before it takes lines, which may hold it there (null: none).
    static void setHandOverBytes(size_t bytes);
    static void setWriterGate(std::function<void()> gate);
    // Returns once every line handed over so far is in the file (tests; packing does it itself).
    static void writeHandedOverLines();

private:
    static void collectionHandler(const char* tag, int level, const char* format, va_list arguments);
};

} // namespace hs::engine
