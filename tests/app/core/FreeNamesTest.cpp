// Names that never replace a file, as the screen capture writes them and as the media engine's
// snapshots are given them, and the login name of the person running the program.
#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "CoreFixture.h"
#include "app/core/FreeFileName.h"
#include "app/core/UtilsClass.h"

namespace {

namespace fs = std::filesystem;
using coretest::CoreTest;

TEST(FreeFileName, NumbersGoBeforeTheExtension) {
    struct Case {
        const char* file;
        int n;
        const char* expected;
    };
    const Case cases[] = {
        {"/d/shot.png", 1, "/d/shot.png"},
        {"/d/shot.png", 2, "/d/shot (2).png"},
        {"/d/2024-01-02 10:11:12-ScreenCapture.png", 10, "/d/2024-01-02 10:11:12-ScreenCapture (10).png"},
        {"/d/archive.tar.gz", 3, "/d/archive.tar (3).gz"},
        {"/d/notes", 2, "/d/notes (2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(FreeFileName::numbered(c.file, c.n), fs::path(c.expected));
    }
}

class FreeNamesTest : public CoreTest {};

TEST_F(FreeNamesTest, PickTakesTheFirstNameNothingHolds) {
    const fs::path shot = documents() / "shot.png";
    EXPECT_EQ(FreeFileName::pick(shot, 3).value(), shot);
    m_home.write("shot.png", "first");
    fs::create_symlink(documents() / "gone.png",
                       documents() / "shot (2).png"); // a dangling link holds it too
    EXPECT_EQ(FreeFileName::pick(shot, 3).value(), documents() / "shot (3).png");
    m_home.write("shot (3).png", "third");
    auto full = FreeFileName::pick(shot, 3);
    ASSERT_FALSE(full.ok());
    EXPECT_EQ(full.error().code, EEXIST);
    EXPECT_EQ(coretest::readFile(shot), "first"); // picking writes nothing
}

TEST(LoginName, ComesFromTheUserDatabaseNotTheEnvironment) {
    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    coretest::ScopedEnv user("USER", "someone-else");
    coretest::ScopedEnv logname("LOGNAME", "someone-else");
    EXPECT_EQ(UtilsClass::loginName(), entry->pw_name);
}

} // namespace
