// Log collection with real files: two rotating halves, the start-up choice of half, console
// and file levels, and packing both halves into one gzip file.
#include "ConsoleDigest.h"
#include "HSLog.h"
#include "Portability.h"

#include "LogCapture.h"
#include "tests/main/Patience.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

namespace hs::engine {
namespace {

using test::LogCapture;
namespace fs = std::filesystem;

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string gunzip(const std::string& path) {
    gzFile gz = gzopen(path.c_str(), "rb");
    if (!gz) return "(cannot open)";
    std::string text;
    char buffer[4096];
    int count;
    while ((count = gzread(gz, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(count));
    gzclose(gz);
    return text;
}

class HSLogCollection : public ::testing::Test {
protected:
    void SetUp() override {
        m_null = std::fopen("/dev/null", "w");
        hs_set_log_file(m_null); // the console share of the lines is not wanted in the test output
        hs_set_log_handler(hs_logv_out);
        // An engine of an earlier test may have left a collection open in its own folder.
        HSLog::enable_log_collection(HS_LOG_COLLECTION_DISABLED);
        HSLog::reset_log_collection();
        HSLog::set_log_collection_path(m_dir.path().c_str());
        HSLog::set_log_collection_prefix("hssdk");
        HSLog::set_log_level(HS_LOG_LEVEL_MESSAGE);
        ConsoleDigest::endRun(hs_logv_out); // a run an earlier test left on this thread ends here
    }
    void TearDown() override {
        HSLog::enable_log_collection(HS_LOG_COLLECTION_DISABLED);
        HSLog::reset_log_collection();
        HSLog::set_log_collection_path(nullptr);
        HSLog::set_log_collection_prefix(nullptr);
        HSLog::set_log_collection_max_file_size(10485760);
        HSLog::set_console_log_level(HS_LOG_LEVEL_MESSAGE);
        hs_set_log_handler(hs_logv_out);
        hs_set_log_level_mask(nullptr, kDefaultLogLevelMask);
        hs_set_log_file(nullptr);
        std::fclose(m_null);
    }
    std::string file(const char* name) const { return m_dir.path() + "/" + name; }

    test::TempDir m_dir;
    FILE* m_null = nullptr;
};

TEST_F(HSLogCollection, WritesFileFormatLinesUnderTheGivenDirectory) {
    HSLog::enable_log_collection(HS_LOG_COLLECTION_ENABLED);
    EXPECT_TRUE(HSLog::collection_enabled());
    hs_message("[hssdk::HSEngine]", "%s: collected", "probe");
    hs_error(nullptr, "untagged");
    std::istringstream lines(readText(file("hssdk1.log")));
    std::string first, second;
    ASSERT_TRUE(std::getline(lines, first));
    ASSERT_TRUE(std::getline(lines, second));
    EXPECT_TRUE(test::matches(
        first,
        R"([0-9]{4}-[0-9][0-9]-[0-9][0-9] [0-9][0-9]: [0-9][0-9]: [0-9][0-9]: [0-9]{3} MESSAGE [ 0-9]{5} \[hssdk::HSEngine\] probe: collected)"))
        << first;
    EXPECT_TRUE(test::matches(
        second,
        R"([0-9]{4}-[0-9][0-9]-[0-9][0-9] [0-9][0-9]: [0-9][0-9]: [0-9][0-9]: [0-9]{3} ERROR [ 0-9]{5} untagged)"))
        << second;
    EXPECT_FALSE(fs::exists(file("hssdk2.log")));
}

TEST_F(HSLogCollection, ConsoleGetsOnlyItsLevels) {
    LogCapture capture; // becomes the console function
    HSLog::set_log_level(HS_LOG_LEVEL_MESSAGE);
    HSLog::set_console_log_level(HS_LOG_LEVEL_ERROR);
    HSLog::enable_log_collection(HS_LOG_COLLECTION_ENABLED);
    LogCapture::clear();
    hs_message("[t]", "file only");
    hs_error("[t]", "file and console");
    auto lines = LogCapture::lines();
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0].text, "file and console");
    std::string collected = readText(file("hssdk1.log"));
    EXPECT_NE(collected.find("file only"), std::string::npos);
    EXPECT_NE(collected.find("file and console"), std::string::npos);

    // A new handler while collection runs becomes the console function; collection stays.
    HSLog::set_log_handler(hs_logv_out);
    hs_error("[t]", "after the swap");
    EXPECT_EQ(LogCapture::count("after the swap"), 0U);
    EXPECT_NE(readText(file("hssdk1.log")).find("after the swap"), std::string::npos);

    HSLog::enable_log_collection(HS_LOG_COLLECTION_DISABLED);
    EXPECT_EQ(hs_get_log_handler(), &hs_logv_out);
}

// One line from place 'A', 'B', 'C' or 'E' (each its own call, as members added and members
// updated are), numbered.
void logFrom(char place, int number) {
    switch (place) {
    case 'A':
        hs_message("[HSTopic]", "%s: add new sub user %d", "processSub", number);
        break;
    case 'B':
        hs_message("[HSTopic]", "%s: update sub fn %d", "processSub", number);
        break;
    case 'C':
        hs_message("[HSTopic]", "%s: other %d", "routeMetaSub", number);
        break;
    default:
        hs_message("[HSTopic]", "%s: end %d", "onSubsUpdated", number);
        break;
    }
}

// The console's lines in short: each stretch between counting lines as its places in order of
// appearance with their counts ("A10 B10"), each counting line as "+" and its count.
std::string consoleShape(const std::vector<LogCapture::Line>& lines) {
    std::string shape;
    std::vector<std::pair<char, int>> stretch;
    auto flush = [&] {
        for (const auto& [place, count] : stretch)
            shape += std::string(1, place) + std::to_string(count) + " ";
        stretch.clear();
    };
    const std::string counting = " more lines like the ones above are not shown here";
    for (const LogCapture::Line& line : lines) {
        if (line.text.ends_with(counting)) {
            flush();
            shape += "+" + line.text.substr(0, line.text.size() - counting.size()) + " ";
            continue;
        }
        const char place = line.text.find("add new") != std::string::npos  ? 'A'
                           : line.text.find("update") != std::string::npos ? 'B'
                           : line.text.find("other") != std::string::npos  ? 'C'
                                                                           : 'E';
        auto known = std::find_if(stretch.begin(), stretch.end(),
                                  [&](const auto& seen) { return seen.first == place; });
        if (known == stretch.end())
            stretch.emplace_back(place, 1);
        else
            ++known->second;
    }
    flush();
    if (!shape.empty()) shape.pop_back();
    return shape;
}

// Every line of a member list, and of each of its arrival's pieces, also went to the console
// (standard error, which the program keeps as its process log): 3,000 members coming and going
// wrote hundreds of MB there. The console now shows the first lines of each place of a run and
// counts the rest; the files still have every line.
TEST_F(HSLogCollection, ConsoleCountsLongRunsOfAlikeLinesWhileTheFilesKeepEveryLine) {
    LogCapture console; // becomes the console function
    HSLog::enable_log_collection(HS_LOG_COLLECTION_ENABLED);
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, int>> runs; // places (taking turns) and how many times
        const char* shape;
        int lines;
    };
    const Case cases[] = {
        {"a short list passes whole", {{"A", 10}, {"E", 1}}, "A10 E1", 11},
        {"one more than is shown", {{"A", 11}, {"E", 1}}, "A10 +1 E1", 12},
        {"a list of 3,000 members", {{"A", 3000}, {"E", 1}}, "A10 +2990 E1", 3001},
        {"members added and updated taking turns", {{"AB", 1000}, {"E", 1}}, "A10 B10 +1980 E1", 2001},
        {"a line from elsewhere ends the run",
         {{"A", 20}, {"C", 1}, {"A", 20}, {"E", 1}},
         "A10 +10 C1 A10 +10 E1",
         42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HSLog::reset_log_collection();
        LogCapture::clear();
        int number = 0;
        for (const auto& [places, times] : c.runs)
            for (int i = 0; i < times; ++i)
                for (char place : places)
                    logFrom(place, ++number);
        EXPECT_EQ(consoleShape(LogCapture::lines()), c.shape);
        HSLog::writeHandedOverLines();
        const std::string collected = readText(file("hssdk1.log"));
        EXPECT_EQ(std::count(collected.begin(), collected.end(), '\n'), c.lines);
    }
}

// Runs are per thread: lines of other threads do not break a member list's run, and a thread
// that ends in a run still gets its counting line.
TEST_F(HSLogCollection, EachThreadHasItsOwnRun) {
    LogCapture console;
    HSLog::enable_log_collection(HS_LOG_COLLECTION_ENABLED);
    LogCapture::clear();
    std::thread other([] {
        for (int i = 1; i <= 100; ++i)
            logFrom('A', i);
    });
    for (int i = 1; i <= 100; ++i)
        logFrom('B', i);
    other.join();
    ConsoleDigest::endRun(&LogCapture::handler);
    EXPECT_EQ(LogCapture::count("add new sub user"), 10U);
    EXPECT_EQ(LogCapture::count("update sub fn"), 10U);
    EXPECT_EQ(LogCapture::count("90 more lines like the ones above"), 2U);
}

// A warning or an error inside a run of alike lines (its format, "%s", serves lines of every
// level) was counted among them and never shown; and the counting line said those lines were in
// the library's own files, which may not have been written (here their folder is missing) or
// may have rolled over since. Warnings and errors now always pass whole, after the count of what
// was held back before them, the run going on; the counting line says only what is so.
TEST_F(HSLogCollection, WarningsAndErrorsPassWholeInsideARunOfAlikeLines) {
    LogCapture console;
    const std::string missing = m_dir.path() + "/missing";
    HSLog::set_log_collection_path(missing.c_str());
    HSLog::enable_log_collection(HS_LOG_COLLECTION_ENABLED);
    LogCapture::clear();
    static constexpr const char* kShared = "%s";
    auto members = [](int from, int to) {
        for (int i = from; i <= to; ++i)
            hs_message("[HSTopic]", kShared, ("member " + std::to_string(i)).c_str());
    };
    members(1, 20);
    hs_error("[HSTopic]", kShared, "the list is broken");
    members(21, 40);
    hs_warning("[HSTopic]", "%s: %s", "routeData", "a sender no list names");
    members(41, 41);
    ConsoleDigest::endRun(&LogCapture::handler);

    std::vector<std::string> expected;
    for (int i = 1; i <= ConsoleDigest::kShownOfARun; ++i)
        expected.push_back("member " + std::to_string(i));
    expected.insert(expected.end(),
                    {"10 more lines like the ones above are not shown here", "the list is broken",
                     "20 more lines like the ones above are not shown here",
                     "routeData: a sender no list names",
                     "1 more lines like the ones above are not shown here"});
    std::vector<std::string> shown;
    for (const LogCapture::Line& line : LogCapture::lines())
        shown.push_back(line.text);
    EXPECT_EQ(shown, expected);
    EXPECT_FALSE(fs::exists(missing + "/hssdk1.log"));
}

// A received text went to the console whole (a member list of 3,000 is about 300 KB); the
// console now shows its first kilobyte, not cutting a character, and the file keeps it whole.
TEST_F(HSLogCollection, ConsoleCutsLongTextsTheFileKeepsThemWhole) {
    LogCapture console;
    HSLog::enable_log_collection(HS_LOG_COLLECTION_ENABLED);
    const std::string head =
        "process: recv HS_MSG_WS_RECV_MSG: x"; // 35 bytes: the kilobyte ends inside a "é"
    struct Case {
        std::size_t characters; // "é" after the head, two bytes each
        std::size_t leftOut;    // bytes the console does not show; 0: the line is whole
    };
    const std::size_t shown = 1023; // the head and 494 whole characters
    for (const Case& c : {Case{494, 0}, Case{495, 2}, Case{150000, 35 + 300000 - shown}}) {
        SCOPED_TRACE(c.characters);
        LogCapture::clear();
        std::string line = head;
        for (std::size_t i = 0; i < c.characters; ++i)
            line += "é";
        hs_message("[hssdk::HSEngine]", "%s: recv HS_MSG_WS_RECV_MSG: x%s", "process",
                   line.c_str() + head.size());
        const auto lines = LogCapture::lines();
        ASSERT_EQ(lines.size(), 1U);
        const std::string expected = c.leftOut == 0
                                         ? line
                                         : line.substr(0, shown) + " ... (" + std::to_string(c.leftOut) +
                                               " more bytes not shown here)";
        const std::string& got = lines[0].text;
        EXPECT_TRUE(got == expected) << got.size() << " bytes shown, ending \""
                                     << got.substr(got.size() - std::min<std::size_t>(got.size(), 60))
                                     << "\"";
        HSLog::writeHandedOverLines();
        EXPECT_NE(readText(file("hssdk1.log")).find(line + "\n"), std::string::npos);
    }
}

// Lines are numbered so the halves can be checked to hold the most recent run of lines.
std::vector<int> lineNumbers(const std::string& text) {
    std::vector<int> numbers;
    const std::string marker = "line ";
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1))
        numbers.push_back(std::atoi(text.c_str() + at + marker.size()));
    return numbers;
}

TEST_F(HSLogCollection, RotatesBetweenTwoHalvesOfTheMaximumSize) {
    constexpr int kMaximum = 4096;
    HSLog::set_log_collection_max_file_size(kMaximum);
    HSLog::enable_log_collection(HS_LOG_COLLECTION_ENABLED);
    const std::string padding(60, '.');
    constexpr int kLines = 400;
    for (int i = 0; i < kLines; ++i) {
        hs_message("[hssdk::Rotation]", "line %d %s", i, padding.c_str());
    }
    std::string older = readText(file("hssdk1.log"));
    std::string newer = readText(file("hssdk2.log"));
    EXPECT_LE(older.size(), static_cast<size_t>(kMaximum) + 128);
    EXPECT_LE(newer.size(), static_cast<size_t>(kMaximum) + 128);
    EXPECT_GT(older.size(), static_cast<size_t>(kMaximum)); // the older half filled before the switch
    std::vector<int> numbers = lineNumbers(older + newer);
    ASSERT_FALSE(numbers.empty());
    EXPECT_GT(numbers.front(), 0) << "the oldest lines are dropped";
    EXPECT_EQ(numbers.back(), kLines - 1);
    for (size_t i = 1; i < numbers.size(); ++i)
        ASSERT_EQ(numbers[i], numbers[i - 1] + 1) << "no gap, no repeat";
}

// Lines held by a batch reach the file in their order, warnings included, with the same
// rotation as lines written one by one.
TEST_F(HSLogCollection, BatchedLinesKeepTheirOrderAndRotation) {
    constexpr int kMaximum = 4096;
    HSLog::set_log_collection_max_file_size(kMaximum);
    HSLog::enable_log_collection(HS_LOG_COLLECTION_ENABLED);
    const std::string padding(60, '.');
    constexpr int kLines = 400;
    {
        HSLog::LineBatch batch;
        for (int i = 0; i < kLines; ++i) {
            if (i % 50 == 49)
                hs_warning("[hssdk::Rotation]", "line %d %s", i, padding.c_str());
            else
                hs_message("[hssdk::Rotation]", "line %d %s", i, padding.c_str());
        }
    }
    HSLog::writeHandedOverLines(); // the batch's lines went to the writer thread
    std::string older = readText(file("hssdk1.log"));
    std::string newer = readText(file("hssdk2.log"));
    EXPECT_LE(older.size(), static_cast<size_t>(kMaximum) + 128);
    EXPECT_LE(newer.size(), static_cast<size_t>(kMaximum) + 128);
    std::vector<int> numbers = lineNumbers(older + newer);
    ASSERT_FALSE(numbers.empty());
    EXPECT_EQ(numbers.back(), kLines - 1);
    for (size_t i = 1; i < numbers.size(); ++i)
        ASSERT_EQ(numbers[i], numbers[i - 1] + 1) << "no gap, no repeat";
}

// A batch's lines go to the writer thread: they reach the file by themselves, and a line
// written at once (a warning, or one outside a batch) comes after every line handed over
// before it, whichever thread held them.
TEST_F(HSLogCollection, HandedOverLinesReachTheFileAndPrecedeLaterLinesWrittenAtOnce) {
    HSLog::enable_log_collection(HS_LOG_COLLECTION_ENABLED);
    auto heldOnAnotherThread = [](const char* first, const char* second) {
        std::thread worker([&] {
            HSLog::LineBatch batch;
            hs_message("[t]", "%s", first);
            hs_message("[t]", "%s", second);
        });
        worker.join();
    };
    auto writtenByTheWriter = [&](const std::string& line) {
        const auto deadline = std::chrono::steady_clock::now() + qvtest::kPatience;
        while (readText(file("hssdk1.log")).find(line) == std::string::npos &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return readText(file("hssdk1.log")).find(line) != std::string::npos;
    };
    heldOnAnotherThread("held one", "held two");
    EXPECT_TRUE(writtenByTheWriter("held two"));
    // A line written at once may take what the writer was woken for: the writer, woken for
    // nothing, must still be woken by the next hand-over.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        // Long enough for the writer to find nothing more and wait to be woken; the race below
        // needs that state, which nothing shows from outside.
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        {
            HSLog::LineBatch batch;
            hs_message("[t]", "round %d first", round);
        } // handed over: the idle writer is woken...
        hs_warning("[t]", "round %d at once", round); // ...and this takes the line before it looks
        heldOnAnotherThread(("round " + std::to_string(round) + " second").c_str(), "-");
        ASSERT_TRUE(writtenByTheWriter("round " + std::to_string(round) + " second"));
    }

    heldOnAnotherThread("held three", "held four");
    hs_warning("[t]", "warning at once");
    hs_message("[t]", "message at once");
    const std::string text = readText(file("hssdk1.log"));
    const size_t three = text.find("held three"), four = text.find("held four");
    const size_t warning = text.find("warning at once"), message = text.find("message at once");
    ASSERT_NE(message, std::string::npos);
    EXPECT_LT(three, four);
    EXPECT_LT(four, warning);
    EXPECT_LT(warning, message);
}

// A line may carry a received text whole, and a flood's lines were handed to the writer without
// end while it was behind (a busy disk): each a copy of a text the library had let go. While
// more than the hand-over's bound waits for the writer, a thread handing lines over now waits
// for it, and every line still reaches the file, in order.
TEST_F(HSLogCollection, AWriterBehindHoldsTheThreadsHandingLinesOverAndLosesNone) {
    constexpr size_t kBound = 64 * 1024;
    constexpr size_t kLineBytes = 16 * 1024;
    constexpr int kLines = 40; // ten times the bound
    HSLog::set_log_collection_max_file_size(64 * 1024 * 1024);
    HSLog::enable_log_collection(HS_LOG_COLLECTION_ENABLED);
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool released = false; // mutex
    };
    auto gate = std::make_shared<Gate>();
    HSLog::writeHandedOverLines(); // what earlier tests handed over is not this test's
    HSLog::setHandOverBytes(kBound);
    HSLog::setWriterGate([gate] {
        std::unique_lock<std::mutex> lock(gate->mutex);
        gate->changed.wait_for(lock, qvtest::kPatience, [&] { return gate->released; });
    });
    const uint64_t waitsBefore = HSLog::handOverCounters().waits;
    std::atomic<int> handed{0};
    std::thread library([&] {
        for (int n = 0; n < kLines; ++n) {
            HSLog::LineBatch batch; // one piece of work each, as a library thread's
            hs_message("[t]", "line %d %s", n, std::string(kLineBytes, 'x').c_str());
            ++handed;
        }
    });
    // Held: the thread waits once more than the bound waits for the writer.
    const auto deadline = std::chrono::steady_clock::now() + qvtest::kPatience;
    while (HSLog::handOverCounters().waits == waitsBefore && handed < kLines &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const HSLog::HandOverCounters whileHeld = HSLog::handOverCounters();
    EXPECT_GT(whileHeld.waits, waitsBefore) << "no thread waited for the writer";
    EXPECT_LT(handed.load(), kLines);
    // One hand-over more than the bound at most: it goes while less waits.
    EXPECT_LE(whileHeld.peakWaitingBytes, kBound + 2 * kLineBytes);
    {
        std::lock_guard<std::mutex> lock(gate->mutex);
        gate->released = true;
    }
    gate->changed.notify_all();
    library.join();
    HSLog::setWriterGate(nullptr);
    HSLog::writeHandedOverLines();
    EXPECT_LE(HSLog::handOverCounters().peakWaitingBytes, kBound + 2 * kLineBytes);
    HSLog::setHandOverBytes(0);
    const std::string text = readText(file("hssdk1.log"));
    size_t at = 0;
    for (int n = 0; n < kLines; ++n) {
        SCOPED_TRACE(n);
        at = text.find("line " + std::to_string(n) + " x", at);
        ASSERT_NE(at, std::string::npos) << "lost, or out of order";
    }
}

TEST_F(HSLogCollection, StartUpPicksTheHalfWithRoom) {
    struct Case {
        const char* name;
        size_t olderSize; // 0: no file
        size_t newerSize; // 0: no file
        bool newerBecomesOlder;
        const char* written; // the half that gets the new line
    };
    constexpr int kMaximum = 2000;
    const Case cases[] = {
        {"older has room", 100, 0, false, "hssdk1.log"},
        {"older full", kMaximum + 1, 0, false, "hssdk2.log"},
        {"older full, newer has room", kMaximum + 1, 10, false, "hssdk2.log"},
        {"both full", kMaximum + 1, kMaximum + 5, true, "hssdk2.log"},
    };
    HSLog::set_log_collection_max_file_size(kMaximum);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HSLog::reset_log_collection();
        if (c.olderSize) std::ofstream(file("hssdk1.log")) << std::string(c.olderSize, 'o');
        if (c.newerSize) std::ofstream(file("hssdk2.log")) << std::string(c.newerSize, 'n');
        HSLog::enable_log_collection(HS_LOG_COLLECTION_ENABLED);
        hs_message("[t]", "fresh line");
        HSLog::enable_log_collection(HS_LOG_COLLECTION_DISABLED);
        std::string written = readText(file(c.written));
        EXPECT_NE(written.find("fresh line"), std::string::npos);
        if (c.newerBecomesOlder) {
            EXPECT_EQ(readText(file("hssdk1.log")), std::string(c.newerSize, 'n'));
            EXPECT_EQ(written.find("nnnn"), std::string::npos) << "the new newer half starts empty";
        }
    }
}

TEST_F(HSLogCollection, PacksBothHalvesIntoOneGzipFile) {
    constexpr int kMaximum = 4096;
    HSLog::set_log_collection_max_file_size(kMaximum);
    HSLog::enable_log_collection(HS_LOG_COLLECTION_ENABLED);
    hs_message("[t]", "only line");
    char* packed = HSLog::compress_log_collection();
    ASSERT_NE(packed, nullptr) << "one half with lines is worth packing";
    EXPECT_EQ(std::string(packed), file("hssdk_log.gz"));
    EXPECT_EQ(gunzip(packed), readText(file("hssdk1.log")));
    hs_free(packed);

    for (int i = 0; i < 100; ++i)
        hs_message("[t]", "line %d %s", i, std::string(60, '.').c_str());
    ASSERT_TRUE(fs::exists(file("hssdk2.log")));
    packed = HSLog::compress_log_collection();
    ASSERT_NE(packed, nullptr);
    EXPECT_EQ(gunzip(packed), readText(file("hssdk1.log")) + readText(file("hssdk2.log")));
    hs_free(packed);
}

// The logs hold chat contents and identities: both halves and the packed file are the owner's
// alone, whatever umask the process runs with.
TEST_F(HSLogCollection, FilesAreCreatedOwnerOnly) {
    const mode_t previous = ::umask(022);
    HSLog::set_log_collection_max_file_size(1024);
    HSLog::enable_log_collection(HS_LOG_COLLECTION_ENABLED);
    for (int i = 0; i < 40; ++i)
        hs_message("[t]", "line %d %s", i, std::string(60, '.').c_str());
    char* packed = HSLog::compress_log_collection();
    ::umask(previous);
    ASSERT_NE(packed, nullptr);
    hs_free(packed);
    for (const char* name : {"hssdk1.log", "hssdk2.log", "hssdk_log.gz"}) {
        SCOPED_TRACE(name);
        struct stat info {};
        ASSERT_EQ(::stat(file(name).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
}

TEST_F(HSLogCollection, FileNamesFollowThePrefix) {
    HSLog::set_log_collection_prefix("chat");
    EXPECT_EQ(HSLog::get_log_collection_prefix(), "chat");
    HSLog::enable_log_collection(HS_LOG_COLLECTION_ENABLED);
    hs_message("[t]", "prefixed");
    EXPECT_NE(readText(file("chat1.log")).find("prefixed"), std::string::npos);
    char* packed = HSLog::compress_log_collection();
    ASSERT_NE(packed, nullptr);
    EXPECT_EQ(std::string(packed), file("chat_log.gz"));
    hs_free(packed);
    HSLog::reset_log_collection();
    EXPECT_FALSE(fs::exists(file("chat1.log")));
    EXPECT_FALSE(fs::exists(file("chat_log.gz")));
}

// A folder or prefix given while a file was open left the lines going into that file, under the
// old name, until it filled: the packing, which reads the new names, missed them, and so did
// whoever looked in the new folder (a test's folder removed meanwhile took them with it). The
// next line now goes under the new name; the earlier ones stay where they were written.
TEST_F(HSLogCollection, ANewFolderOrPrefixTakesTheNextLine) {
    const std::string other = m_dir.path() + "/other";
    fs::create_directory(other);
    HSLog::enable_log_collection(HS_LOG_COLLECTION_ENABLED);
    hs_message("[t]", "before the move");
    HSLog::set_log_collection_path(other.c_str());
    hs_message("[t]", "after the move");
    HSLog::set_log_collection_prefix("chat");
    hs_message("[t]", "after the new prefix");
    HSLog::set_log_collection_path(m_dir.path().c_str()); // the same names again change nothing
    HSLog::set_log_collection_prefix("chat");
    HSLog::set_log_collection_path(other.c_str());
    hs_message("[t]", "back in the other folder");

    struct Case {
        std::string file;
        std::vector<std::string> holds;
        std::vector<std::string> lacks;
    };
    const Case cases[] = {
        {file("hssdk1.log"), {"before the move"}, {"after the move"}},
        {other + "/hssdk1.log", {"after the move"}, {"before the move", "after the new prefix"}},
        {other + "/chat1.log", {"after the new prefix", "back in the other folder"}, {"after the move"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string text = readText(c.file);
        for (const std::string& line : c.holds)
            EXPECT_NE(text.find(line), std::string::npos) << line;
        for (const std::string& line : c.lacks)
            EXPECT_EQ(text.find(line), std::string::npos) << line;
    }
    char* packed = HSLog::compress_log_collection();
    ASSERT_NE(packed, nullptr);
    EXPECT_NE(gunzip(packed).find("back in the other folder"), std::string::npos);
    hs_free(packed);
}

TEST_F(HSLogCollection, NothingToPackGivesNull) {
    EXPECT_EQ(HSLog::compress_log_collection(), nullptr) << "collection is off";
    std::ofstream(file("hssdk2.log")) << "newer lines\n";
    HSLog::enable_log_collection(HS_LOG_COLLECTION_ENABLED);
    EXPECT_EQ(HSLog::compress_log_collection(), nullptr) << "no older half";
    std::ofstream(file("hssdk1.log")).flush();
    EXPECT_EQ(HSLog::compress_log_collection(), nullptr) << "empty older half";
    EXPECT_EQ(gunzip(file("hssdk_log.gz")), "") << "the newer half is not packed";
}

TEST_F(HSLogCollection, UnwritableDirectoryDropsLinesAndRetries) {
    std::string missing = m_dir.path() + "/later";
    HSLog::set_log_collection_path(missing.c_str());
    HSLog::enable_log_collection(HS_LOG_COLLECTION_ENABLED);
    hs_message("[t]", "dropped");
    fs::create_directory(missing);
    hs_message("[t]", "kept");
    std::string collected = readText(missing + "/hssdk1.log");
    EXPECT_EQ(collected.find("dropped"), std::string::npos);
    EXPECT_NE(collected.find("kept"), std::string::npos);
}

TEST(HSLogLevels, LevelsWidenIntoMasks) {
    struct Case {
        int level;
        unsigned mask;
    };
    const Case cases[] = {{1, 61}, {2, 63}, {4, 60}, {8, 56}, {16, 48}, {32, 32}, {7, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        HSLog::set_log_level(c.level);
        EXPECT_EQ(hs_get_log_level_mask(nullptr), c.mask);
        HSLog::set_console_log_level(c.level);
        EXPECT_EQ(HSLog::console_log_mask(), c.mask);
    }
    HSLog::set_log_level(HS_LOG_LEVEL_WARNING);
    HSLog::set_console_log_level(HS_LOG_LEVEL_MESSAGE);
    // An engine of an earlier test may have set both; unset, they read as their defaults.
    HSLog::set_log_collection_path(nullptr);
    HSLog::set_log_collection_prefix(nullptr);
    EXPECT_EQ(HSLog::get_log_collection_path(), ".");
    EXPECT_EQ(HSLog::get_log_collection_prefix(), "hssdk");
}

TEST(HSLogDeathTest, FatalLineIsCollectedThenEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child re-runs this body, so the folder must have the same name in both processes: the
    // parent names it after itself and the child inherits the name through the environment.
    // Another run of the suite at the same time gets its own folder.
    const std::string own = ::testing::TempDir() + "hssdk_fatal_collection_" + std::to_string(::getpid());
    ::setenv("HSSDK_TEST_FATAL_DIR", own.c_str(), 0);
    const std::string dir = ::getenv("HSSDK_TEST_FATAL_DIR");
    fs::remove_all(dir);
    fs::create_directories(dir);
    EXPECT_DEATH(
        {
            HSLog::set_log_collection_path(dir.c_str());
            HSLog::enable_log_collection(HS_LOG_COLLECTION_ENABLED);
            hs_fatal("[t]", "%s: last words", "probe");
        },
        "");
    EXPECT_NE(readText(dir + "/hssdk1.log").find("FATAL"), std::string::npos);
    EXPECT_NE(readText(dir + "/hssdk1.log").find("probe: last words"), std::string::npos);
    fs::remove_all(dir);
}

} // namespace
} // namespace hs::engine
