// The workspace records what it is asked to open, tells privacy panes apart, and hands http(s)
// links to xdg-open only when the setting asks, as one argument and without a shell.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/foundation/RunLoop.h"
#include "platform/web/Workspace.h"
#include "tests/platform/foundation/ProcessStateScope.h"

namespace pf {
namespace {

namespace fs = std::filesystem;
using Kind = Workspace::Kind;

// Workspace::shared() is one object for the whole process, so openings, launcher and settings made
// by one test would reach the next. The fixture pairs that shared object with a state scope and a
// scratch directory for each test.
class WorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running side by side out of each other's files. Tests
        // within one process get the same path, which is why TearDown removes the whole tree.
        m_dir = fs::temp_directory_path() / ("qv-workspace-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    static Workspace& workspace() { return Workspace::shared(); }

    pftest::ProcessStateScope m_processState; // no openings, the real launcher, links not opened
    fs::path m_dir;
};

TEST_F(WorkspaceTest, RecordsEveryUrlAndRefusesTextThatIsNotOne) {
    struct Case {
        const char* url;
        bool accepted;
        Kind kind;
    };
    // The scheme is matched without regard to case, and it must start with a letter, so "1http" is
    // refused. An escaped line break (%0A) passes while a raw space or newline does not. Refused
    // text is still expected to be recorded, with kind url.
    const Case cases[] = {
        {"mailto:someone@example.test?subject=Hi&body=line1%0Aline2", true, Kind::url},
        {"https://meet.example.test/about", true, Kind::url},
        {"x-apple.systempreferences:com.apple.preference.security?Privacy_Camera", true, Kind::privacyPane},
        {"X-Apple.SystemPreferences:com.apple.preference.security?Privacy_Microphone", true,
         Kind::privacyPane},
        {"", false, Kind::url},
        {"no scheme here", false, Kind::url},
        {"/Users/someone/file.txt", false, Kind::url},
        {"1http://digit.first", false, Kind::url},
        {"https://example.test/a b", false, Kind::url},
        {"https://example.test/\nnext", false, Kind::url},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // Without clearing, the size check and index 0 below would meet the openings of earlier
        // cases.
        workspace().clearOpenings();
        EXPECT_EQ(workspace().openURL(c.url), c.accepted);
        ASSERT_EQ(workspace().openings().size(), 1u);
        EXPECT_EQ(workspace().openings()[0], (Workspace::Opening{c.kind, c.url, c.accepted, false}));
    }
}

TEST_F(WorkspaceTest, LogNamesWhereALinkGoesButNotItsQuery) {
    // The process log goes to standard output in the test programs.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(workspace().openURL("https://self.example.test/service?token=secret-1#frag"));
    // This link has a fragment but no query. The log must cut at whichever of the two comes first,
    // and it marks both cuts with the same "?…".
    EXPECT_TRUE(workspace().openURL("https://self.example.test/plain#token=secret-2"));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.find("secret"), std::string::npos) << log;
    EXPECT_NE(log.find("Workspace: open URL https://self.example.test/service?…"), std::string::npos) << log;
    EXPECT_NE(log.find("Workspace: open URL https://self.example.test/plain?…"), std::string::npos) << log;
    // What is recorded for the caller stays whole.
    EXPECT_EQ(workspace().openings()[0].target, "https://self.example.test/service?token=secret-1#frag");
}

TEST_F(WorkspaceTest, LaunchesOnlyWebLinksAndOnlyWhenTheSettingAsks) {
    std::vector<std::vector<std::string>> launched;
    // The lambda holds a reference to the local vector, so it must not be called after this test
    // body returns.
    workspace().setLauncher([&](const std::vector<std::string>& argv) {
        launched.push_back(argv);
        return true;
    });
    // A shell would expand or split this text at $(...), ${IFS}, the semicolon and the quotes. It
    // holds no raw space, so it still counts as a URL.
    const std::string link = "https://example.test/?q=$(touch${IFS}/tmp/owned);x='1'";
    workspace().openURL(link);
    EXPECT_TRUE(launched.empty()); // the setting is off by default

    workspace().setOpensLinksInBrowser(true);
    workspace().openURL(link);
    workspace().openURL("mailto:someone@example.test");
    workspace().openURL("x-apple.systempreferences:com.apple.preference.security?Privacy_Camera");
    workspace().openURL("HTTP://example.test/upper");
    // Of the four openings made with the setting on, only the https and HTTP links reach the
    // launcher.
    ASSERT_EQ(launched.size(), 2u);
    EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", link})); // one argument, as is
    EXPECT_EQ(launched[1][1], "HTTP://example.test/upper");
    auto openings = workspace().openings();
    // One opening from before the setting was on plus four after it. Entries 0 and 1 hold the same
    // link and differ in whether it was launched.
    ASSERT_EQ(openings.size(), 5u);
    EXPECT_FALSE(openings[0].launched);
    EXPECT_TRUE(openings[1].launched);
    EXPECT_FALSE(openings[2].launched);
    EXPECT_FALSE(openings[3].launched);
}

// The real launcher, with a stand-in xdg-open on PATH that writes down its arguments.
TEST_F(WorkspaceTest, RealLauncherPassesTheLinkAsOneArgumentWithoutAShell) {
    auto argsFile = m_dir / "args";
    auto fake = m_dir / "xdg-open";
    // The script writes its argument count, then its first argument, so a link split in two would
    // show as a count other than 1. The temporary stream closes at the end of this statement,
    // leaving the script complete before it is run.
    std::ofstream(fake) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << argsFile.string() << "'\n";
    fs::permissions(fake, fs::perms::owner_all);
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (m_dir.string() + ":" + oldPath).c_str(), 1);

    workspace().setOpensLinksInBrowser(true);
    const std::string link = "https://example.test/a;echo${IFS}owned|cat&b=`id`";
    EXPECT_TRUE(workspace().openURL(link));
    // The arguments file is complete only once the child has ended, so the wait comes before both
    // reading it and restoring PATH.
    waitForGlobalIdle(); // the launcher's child has been reaped
    setenv("PATH", oldPath.c_str(), 1);

    std::stringstream written;
    // If the script never ran there is nothing to copy, and the comparison below fails against an
    // empty string.
    written << std::ifstream(argsFile).rdbuf();
    EXPECT_EQ(written.str(), "1\n" + link + "\n");
    ASSERT_EQ(workspace().openings().size(), 1u);
    EXPECT_TRUE(workspace().openings()[0].launched);
}

TEST_F(WorkspaceTest, OpensExistingFilesAndRevealsSelections) {
    auto file = m_dir / "QuorvaneEnterprise.pkg";
    std::ofstream(file) << "x";
    EXPECT_TRUE(workspace().openFile(file));
    EXPECT_FALSE(workspace().openFile(m_dir / "missing.pkg"));
    EXPECT_FALSE(workspace().openFile(""));
    // Each selected path gets its own opening, even log.zip, which is never created. The empty
    // selection that follows adds none, so the total is 3 + 2 + 0 = 5.
    workspace().activateFileViewerSelecting({file, m_dir / "log.zip"});
    workspace().activateFileViewerSelecting({});

    auto openings = workspace().openings();
    ASSERT_EQ(openings.size(), 5u);
    EXPECT_EQ(openings[0], (Workspace::Opening{Kind::file, file.string(), true, false}));
    EXPECT_FALSE(openings[1].accepted);
    EXPECT_FALSE(openings[2].accepted);
    EXPECT_EQ(openings[3], (Workspace::Opening{Kind::reveal, file.string(), true, false}));
    EXPECT_EQ(openings[4].target, (m_dir / "log.zip").string());
}

} // namespace
} // namespace pf
