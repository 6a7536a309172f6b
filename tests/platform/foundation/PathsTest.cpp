// The user's folders from the environment: created owner-only, never the filesystem root.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/foundation/Paths.h"
#include "TempFolder.h"

namespace {

using pf::Paths;
namespace fs = std::filesystem;

// These tests point HOME and the QUORVANE variables into a temporary folder, ask Paths for the
// user's folders, and check the returned path, the folder's mode or the error. This helper reads
// the mode with stat and masks it to the nine permission bits, so the file type does not disturb
// the comparison. The environment is process-wide, and the scoped guards put it back as they go
// out of scope.
unsigned modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
}

class PathsTest : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so this has to stay ahead of m_home, which
    // builds its value from it.
    pftest::TempFolder m_root;
    pftest::ScopedEnv m_home{"HOME", (m_root / "user").string()};
    pftest::ScopedEnv m_quorvaneHome{"QUORVANE_HOME", std::nullopt};
    pftest::ScopedEnv m_downloads{"QUORVANE_DOWNLOADS", std::nullopt};
};

TEST_F(PathsTest, FollowsTheEnvironmentOnEveryCallAndCreatesOwnerOnlyFolders) {
    EXPECT_EQ(Paths::documents().value(), m_root / "user/Documents");
    EXPECT_EQ(Paths::downloads().value(), m_root / "user/Downloads");
    EXPECT_EQ(Paths::preferences().value(), m_root / "user/Library/Preferences");
    // The parents created on the way are checked too, since an open parent would expose the names
    // below it.
    EXPECT_EQ(modeOf(m_root / "user"), 0700u);
    EXPECT_EQ(modeOf(m_root / "user/Library"), 0700u);
    EXPECT_EQ(modeOf(m_root / "user/Library/Preferences"), 0700u);

    // The trailing slash has to be dropped from the result, because std::filesystem treats
    // "sandbox/" and "sandbox" as different paths.
    pftest::ScopedEnv home("QUORVANE_HOME", (m_root / "sandbox/").string());
    pftest::ScopedEnv downloads("QUORVANE_DOWNLOADS", (m_root / "dl").string());
    EXPECT_EQ(Paths::home().value(), m_root / "sandbox");
    // With QUORVANE_HOME set, documents are the home folder itself, with no Documents below it.
    EXPECT_EQ(Paths::documents().value(), m_root / "sandbox");
    EXPECT_EQ(Paths::preferences().value(), m_root / "sandbox/Library/Preferences");
    EXPECT_EQ(Paths::downloads().value(), m_root / "dl");
    EXPECT_EQ(modeOf(m_root / "dl"), 0700u);
}

TEST_F(PathsTest, KeepsPermissionsOfExistingFoldersAndTreatsEmptyAsUnset) {
    fs::create_directories(m_root / "shared");
    // The mode is set explicitly because the one from creation depends on the umask.
    fs::permissions(m_root / "shared", fs::perms(0755));
    pftest::ScopedEnv downloads("QUORVANE_DOWNLOADS", (m_root / "shared").string());
    pftest::ScopedEnv home("QUORVANE_HOME", "");
    EXPECT_EQ(Paths::downloads().value(), m_root / "shared");
    EXPECT_EQ(modeOf(m_root / "shared"), 0755u);
    EXPECT_EQ(Paths::documents().value(), m_root / "user/Documents");
}

TEST_F(PathsTest, RefusesTheFilesystemRoot) {
    struct Case {
        const char* variable;
        const char* value;
    };
    // "/tmp/.." reaches the root only once it is resolved, so comparing the raw text with "/"
    // would miss it. The HOME row takes effect because the fixture leaves QUORVANE_HOME unset.
    const Case cases[] = {
        {"QUORVANE_HOME", "/"},
        {"QUORVANE_HOME", "//"},
        {"QUORVANE_HOME", "/tmp/.."},
        {"HOME", "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
        pftest::ScopedEnv set(c.variable, c.value);
        // Downloads has its own variable and is checked separately after the loop.
        for (auto folder : {Paths::home, Paths::documents, Paths::preferences}) {
            auto path = folder();
            ASSERT_FALSE(path) << path.value();
            EXPECT_NE(path.error().message.find("filesystem root"), std::string::npos)
                << path.error().message;
            // The message has to name the variable, so the user knows which setting to change.
            EXPECT_NE(path.error().message.find(c.variable), std::string::npos) << path.error().message;
        }
    }
    pftest::ScopedEnv downloads("QUORVANE_DOWNLOADS", "/");
    EXPECT_FALSE(Paths::downloads());
}

TEST_F(PathsTest, ReportsAFileInTheWay) {
    auto file = m_root.write("occupied", "x");
    // The path exists but is a regular file, so it can be neither used nor created as a folder.
    pftest::ScopedEnv home("QUORVANE_HOME", file.string());
    auto documents = Paths::documents();
    ASSERT_FALSE(documents);
    EXPECT_NE(documents.error().message.find("is not a folder"), std::string::npos)
        << documents.error().message;
}

} // namespace
