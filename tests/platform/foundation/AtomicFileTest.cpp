// Whole-file reads of regular files only, up to a limit; atomic writes that never replace a
// file: the first free name is taken, taken names keep their bytes, and nothing is left behind
// when every name is taken.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/foundation/AtomicFile.h"
#include "tests/platform/foundation/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using pftest::readFile;
using pftest::TempFolder;

std::size_t entries(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// What lies in a file's place may be no file at all: a FIFO (a blocking open would wait for a
// writer for ever), a device without end, a folder; or a file larger than the caller reads.
// Each is refused at once, without reading.
TEST(AtomicFileTest, ReadsOnlyRegularFilesUpToTheLimit) {
    TempFolder folder;
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", folder / "zero");
    fs::create_directory(folder / "folder");
    folder.write("small", "12345");
    fs::create_symlink(folder / "small", folder / "link");
    struct Case {
        const char* name;
        std::size_t maxBytes;
        int code; // 0: read
    };
    const Case cases[] = {
        {"fifo", pf::kMaxReadBytes, EINVAL},
        {"zero", pf::kMaxReadBytes, EINVAL},
        {"folder", pf::kMaxReadBytes, EISDIR},
        {"missing", pf::kMaxReadBytes, ENOENT},
        {"small", 4, EFBIG},
        {"small", 5, 0},
        {"link", 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.maxBytes));
        auto read = pf::readWholeFile(folder / c.name, c.maxBytes);
        if (c.code == 0) {
            ASSERT_TRUE(read) << read.error().message;
            EXPECT_EQ(*read, "12345");
            continue;
        }
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().code, c.code);
        EXPECT_NE(read.error().message.find((folder / c.name).string()), std::string::npos);
    }
}

TEST(AtomicFileTest, NewFileTakesTheFirstFreeNameAndNeverReplaces) {
    TempFolder folder;
    auto name = [&folder](int n) { return folder / ("shot-" + std::to_string(n) + ".png"); };
    folder.write("shot-1.png", "old one");
    folder.write("shot-2.png", "old two");

    auto written = pf::writeNewFileAtomically(name, 3, "new");
    ASSERT_TRUE(written) << written.error().message;
    EXPECT_EQ(written.value(), name(3));
    EXPECT_EQ(readFile(name(3)), "new");
    EXPECT_EQ(readFile(name(1)), "old one");
    EXPECT_EQ(readFile(name(2)), "old two");

    auto full = pf::writeNewFileAtomically(name, 3, "lost");
    ASSERT_FALSE(full);
    EXPECT_EQ(full.error().code, EEXIST);
    EXPECT_EQ(readFile(name(3)), "new");
    EXPECT_EQ(entries(folder.path()), 3u); // no temporary file left

    auto missingFolder =
        pf::writeNewFileAtomically([&folder](int) { return folder / "absent" / "shot.png"; }, 3, "x");
    EXPECT_FALSE(missingFolder);
    EXPECT_EQ(entries(folder.path()), 3u);
}

} // namespace
