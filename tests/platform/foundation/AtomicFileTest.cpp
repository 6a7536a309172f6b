// Atomic writes that never replace a file: the first free name is taken, taken names keep
// their bytes, and nothing is left behind when every name is taken.
#include <gtest/gtest.h>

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
