// The logger core: line formats, level masks per domain, lines held for a log thread, and the
// fatal line that always ends the process.
#include "HSBase.h"
#include "HSLog.h"
#include "LogCore.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace hs::engine {
namespace {

using test::LogCapture;

// One fixed stamp runs through a table of style, level and tag, and each whole line is compared,
// so a change in spacing, padding or level name shows up. The single-digit fields make missing
// zero padding visible.
TEST(LogLineFormat, ConsoleAndFileLayouts) {
    LogStamp stamp;
    stamp.year = 2026;
    stamp.month = 3;
    stamp.day = 7;
    stamp.hour = 9;
    stamp.minute = 5;
    stamp.second = 4;
    stamp.millisecond = 7;
    stamp.threadNumber = 42;
    struct Case {
        LogLineStyle style;
        int level;
        const char* tag;
        const char* line;
    };
    // A level is a bit value. The console style names only an exact single level, so 12 (4 + 8)
    // gives "badlevel", while the file style takes the lowest known bit and gives "MESSAGE". A
    // null tag leaves out both the tag and its space.
    const Case cases[] = {
        {LogLineStyle::console, 4, "[hssdk::HSEngine]",
         "2026-03-07 09:05:04:007 message    42 [hssdk::HSEngine] hi\n"},
        {LogLineStyle::console, 1, "[t]", "2026-03-07 09:05:04:007 debug    42 [t] hi\n"},
        {LogLineStyle::console, 8, nullptr, "2026-03-07 09:05:04:007 warning    42 hi\n"},
        {LogLineStyle::console, 16, "[t]", "2026-03-07 09:05:04:007 error    42 [t] hi\n"},
        {LogLineStyle::console, 32, "[t]", "2026-03-07 09:05:04:007 fatal    42 [t] hi\n"},
        {LogLineStyle::console, 2, "[t]", "2026-03-07 09:05:04:007 badlevel    42 [t] hi\n"},
        {LogLineStyle::console, 12, "[t]", "2026-03-07 09:05:04:007 badlevel    42 [t] hi\n"},
        {LogLineStyle::file, 4, "[hssdk::HSEngine]",
         "2026-03-07 09: 05: 04: 007 MESSAGE    42 [hssdk::HSEngine] hi\n"},
        {LogLineStyle::file, 16, nullptr, "2026-03-07 09: 05: 04: 007 ERROR    42 hi\n"},
        {LogLineStyle::file, 12, "[t]",
         "2026-03-07 09: 05: 04: 007 MESSAGE    42 [t] hi\n"}, // first bit wins
        {LogLineStyle::file, 32, "[t]", "2026-03-07 09: 05: 04: 007 FATAL    42 [t] hi\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(formatLogLine(c.style, stamp, logLevelName(c.style, c.level), c.tag, "hi"), c.line);
    }
    // The file style has no substitute name for an unknown level: it returns null where the
    // console returns "badlevel", so level 2 has no file row in the table.
    EXPECT_EQ(logLevelName(LogLineStyle::file, 2), nullptr);
    // Five digits fill the thread column, leaving only the separating space; 42 above gets three
    // more spaces of padding.
    stamp.threadNumber = 65535;
    EXPECT_EQ(formatLogLine(LogLineStyle::console, stamp, "error", nullptr, "x"),
              "2026-03-07 09:05:04:007 error 65535 x\n");
}

// The lines are written without printf; they must be what the printf layouts give, for any
// value a stamp can hold.
TEST(LogLineFormat, MatchesThePrintfLayoutsForAnyStamp) {
    struct Case {
        int year, month, day, hour, minute, second, millisecond;
        unsigned long threadNumber;
        const char* tag;
    };
    // The last row goes outside calendar ranges on purpose. Precision sets a minimum number of
    // digits, so month -1 prints as "-01" and hour 100 keeps all three, and thread 123456
    // overflows its five columns uncut.
    const Case cases[] = {
        {2026, 12, 31, 23, 59, 59, 999, 65535, "[hssdk::HSEngine]"},
        {1970, 1, 1, 0, 0, 0, 0, 0, nullptr},
        {999, 9, 9, 9, 9, 9, 9, 7, "[t]"},
        {12345, 10, 10, 10, 10, 10, 10, 12345, "[t]"},
        {-5, -1, 0, 100, 7, 60, 1000, 123456, "%d not a format"},
    };
    for (const Case& c : cases) {
        LogStamp stamp;
        stamp.year = c.year;
        stamp.month = c.month;
        stamp.day = c.day;
        stamp.hour = c.hour;
        stamp.minute = c.minute;
        stamp.second = c.second;
        stamp.millisecond = c.millisecond;
        stamp.threadNumber = c.threadNumber;
        for (LogLineStyle style : {LogLineStyle::console, LogLineStyle::file}) {
            const char* layout = style == LogLineStyle::console ? "%i-%.2i-%.2i %.2i:%.2i:%.2i:%.3i %s %5lu "
                                                                : "%i-%.2i-%.2i %.2i: %.2i: %.2i: %.3i %s %5lu ";
            // snprintf returns the full length even when it cuts the text, and the string below is
            // built from that length, so a new row must still fit in this buffer.
            char expected[256];
            int length = std::snprintf(expected, sizeof expected, layout, c.year, c.month, c.day, c.hour, c.minute,
                                       c.second, c.millisecond, "MESSAGE", c.threadNumber);
            std::string line(expected, static_cast<size_t>(length));
            // Tag and text are appended outside snprintf, so their percent signs are expected to
            // come out unchanged.
            if (c.tag) line += std::string(c.tag) + " ";
            line += "text %s\n";
            SCOPED_TRACE(line);
            EXPECT_EQ(formatLogLine(style, stamp, "MESSAGE", c.tag, "text %s"), line);
        }
    }
}

// Returns everything written to the file so far. Flushing comes before rewinding so that buffered
// output is included; the file stays open and still belongs to the caller.
std::string readFile(FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[512];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, count);
    return text;
}

TEST(LogCore, StandardPrinterWritesOneLinePerCall) {
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    hs_set_log_file(file);
    HsLogFunc previous = hs_get_log_handler();
    hs_set_log_handler(hs_logv_out);
    // 61 is 1 + 4 + 8 + 16 + 32, which lets the message below through; the default mask would drop
    // it.
    hs_set_log_level_mask(nullptr, 61);
    hs_message("[hssdk::Probe]", "%s: value %d", "probe", 5);
    hs_warning(nullptr, "100%% plain");
    // The logger is detached from the temporary file before that file is read and closed, so later
    // lines can't reach a closed stream.
    hs_set_log_level_mask(nullptr, kDefaultLogLevelMask);
    hs_set_log_handler(previous);
    hs_set_log_file(nullptr);
    std::istringstream lines(readFile(file));
    std::fclose(file);
    std::string first, second;
    ASSERT_TRUE(std::getline(lines, first));
    ASSERT_TRUE(std::getline(lines, second));
    // Time and thread number differ on each run, so only their shape is checked. The match covers
    // the whole line, so extra text before or after fails too.
    const char* tagged =
        R"([0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}:[0-9]{3} message [ 0-9]{5} \[hssdk::Probe\] probe: value 5)";
    const char* untagged =
        R"([0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}:[0-9]{3} warning [ 0-9]{5} 100% plain)";
    EXPECT_TRUE(test::matches(first, tagged)) << first;
    EXPECT_TRUE(test::matches(second, untagged)) << second;
}

// A domain's own mask replaces the global one in both directions: "[quiet]" loses a warning the
// global mask would pass, and "[chatty]" gains a message it would drop. A domain without a mask
// falls back to the global one.
TEST(LogCore, MasksFilterPerDomain) {
    LogCapture capture(kDefaultLogLevelMask);
    hs_set_log_level_mask("[quiet]", HS_LOG_LEVEL_ERROR);
    hs_set_log_level_mask("[chatty]", 63);
    EXPECT_EQ(hs_get_log_level_mask("[quiet]"), 16U);
    EXPECT_EQ(hs_get_log_level_mask("[unknown]"), kDefaultLogLevelMask);
    hs_warning("[quiet]", "dropped");
    hs_error("[quiet]", "kept error");
    hs_message("[chatty]", "kept message");
    hs_message("[unknown]", "dropped by the global mask");
    hs_warning("[unknown]", "kept warning");
    auto lines = LogCapture::lines();
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_EQ(lines[0].text, "kept error");
    EXPECT_EQ(lines[1].text, "kept message");
    EXPECT_EQ(lines[1].tag, "[chatty]");
    EXPECT_EQ(lines[2].text, "kept warning");
    // Setting a level, unlike setting a mask, admits that level and the ones above it: 8 + 16 + 32
    // = 56.
    hs_set_log_level("[quiet]", HS_LOG_LEVEL_WARNING);
    EXPECT_EQ(hs_get_log_level_mask("[quiet]"), 56U);
    hs_uninit_logger(); // forgets the domains
    EXPECT_EQ(hs_get_log_level_mask("[quiet]"), kDefaultLogLevelMask);
}

TEST(LogCore, MemberLoggingUsesTheNameTag) {
    LogCapture capture;
    HSBase base;
    base.hs_message("%s: one", "probe");
    base.setName("hssdk::HSEngine");
    base.hs_warning("%s: two", "probe");
    // The name must exceed 62 characters for the cut to happen. The opening bracket takes one of
    // the 63 places, so the closing bracket is lost.
    const std::string longName = "a-name-much-longer-than-sixty-four-characters-is-cut-to-fit-the-tag-buffer";
    base.setName(longName.c_str());
    EXPECT_EQ(std::string(base.name()), "[" + longName.substr(0, 62)); // cut to 63 characters
    base.setName(longName.substr(0, 61).c_str());
    EXPECT_EQ(std::string(base.name()), "[" + longName.substr(0, 61) + "]"); // the longest whole tag
    base.setName(nullptr);
    EXPECT_EQ(std::string(base.name()), "[hssdk::HSBase]");
    auto lines = LogCapture::lines();
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0].tag, "[hssdk::HSBase]");
    EXPECT_EQ(lines[1].tag, "[hssdk::HSEngine]");
    EXPECT_EQ(lines[1].level, HS_LOG_LEVEL_WARNING);
}

TEST(LogCore, LinesFromOtherThreadsWaitForTheLogThread) {
    LogCapture capture;
    pthread_t self = pthread_self();
    hs_set_log_thread_id(&self);
    std::thread other([] { hs_message("[worker]", "held %s", "50% done"); });
    // Joining first makes sure the call has finished, so an empty capture means the line was held
    // and not merely late.
    other.join();
    EXPECT_TRUE(LogCapture::lines().empty());
    hs_message("[main]", "own line");
    hs_set_log_thread_id(nullptr);
    auto lines = LogCapture::lines();
    // The held line comes out ahead of the log thread's own line, keeping the order in which they
    // were logged.
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0].tag, "[worker]");
    EXPECT_EQ(lines[0].text, "held 50% done"); // a '%' in a held line is not read as a conversion
    EXPECT_EQ(lines[1].text, "own line");
}

TEST(LogCoreDeathTest, FatalLineEndsTheProcessEvenWhenMasked) {
    // The threadsafe style runs the test binary afresh for the child instead of continuing from a
    // plain fork, which matters once other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statements run in a child process, so the handler and mask set there need no restoring.
    // The pattern may match anywhere in the error output, so the time is left out.
    EXPECT_DEATH(
        {
            hs_set_log_handler(hs_logv_out);
            hs_set_log_level_mask(nullptr, 61);
            hs_fatal("[hssdk::Probe]", "%s: cannot go on", "probe");
        },
        "fatal [ 0-9]{5} \\[hssdk::Probe\\] probe: cannot go on");
    // Mask 0 admits no level, yet the process must still end. Using hs_log shows that the level
    // decides this, not the hs_fatal call.
    EXPECT_DEATH(
        {
            hs_set_log_level_mask(nullptr, 0);
            hs_log(nullptr, HS_LOG_LEVEL_FATAL, "not shown");
        },
        "");
}

} // namespace
} // namespace hs::engine
