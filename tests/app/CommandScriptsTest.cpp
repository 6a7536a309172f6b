// scripts/test and scripts/run themselves, run from a copy in a temporary tree beside stand-ins
// for what they call (scripts/deps, cmake, ctest, scripts/run-with-chat), so no real build or
// test run starts: their options, the build's jobs and the test command's closing count.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/platform/foundation/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using pftest::readFile;
using pftest::ScopedEnv;
using pftest::TempFolder;

// ctest's full log of three programs and a run of a demo: one program green with 3 cases (one
// of them skipped), one with a failed case of 2, a third that crashed before its count, and the
// demo (one case) green by the pattern its output had to show.
const char* const kLastTestLog = R"(Start testing: Dec 15 10:00 UTC
----------------------------------------------------------
1/3 Testing: alpha_tests:all
1/3 Test: alpha_tests:all
Command: "/b/alpha_tests"
Output:
----------------------------------------------------------
[==========] Running 3 tests from 2 test suites.
[==========] 3 tests from 2 test suites ran. (5 ms total)
[  PASSED  ] 2 tests.
[  SKIPPED ] 1 test, listed below:
[  SKIPPED ] Alpha.NeedsAKeyring
<end of output>
Test Passed.
----------------------------------------------------------
2/3 Testing: beta_tests:all
2/3 Test: beta_tests:all
Output:
----------------------------------------------------------
[==========] 2 tests from 1 test suite ran. (3 ms total)
[  PASSED  ] 1 test.
[  FAILED  ] 1 test, listed below:
[  FAILED  ] Beta.Counts
 1 FAILED TEST
<end of output>
Test Failed.
----------------------------------------------------------
3/3 Testing: gamma_tests:all
3/3 Test: gamma_tests:all
Output:
----------------------------------------------------------
[==========] Running 1200 tests from 9 test suites.
AddressSanitizer: heap-use-after-free
<end of output>
Test Failed.
----------------------------------------------------------
4/4 Testing: Demo.RunsAScriptFile
4/4 Test: Demo.RunsAScriptFile
Output:
----------------------------------------------------------
> show
<end of output>
Test Pass Reason:
Required regular expression found. Regex=[> show]
)";

class CommandScripts : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(m_tree.path() / "scripts");
        for (const char* script : {"test", "run"})
            fs::copy_file(fs::path(QV_SOURCE_DIR) / "scripts" / script, m_tree.path() / "scripts" / script);
        m_tree.write("ctest-log.txt", kLastTestLog);
        stub("scripts/deps", "echo deps >> calls.txt\n");
        stub("scripts/run-with-chat", "echo \"run-with-chat $*\" >> calls.txt\n");
        // cmake and ctest, found first on the PATH; ctest leaves its full log as ctest does.
        stub("bin/cmake", "echo \"cmake $*\" >> calls.txt\n");
        stub("bin/ctest", "echo \"ctest $*\" >> calls.txt\n"
                          "mkdir -p build/asan/Testing/Temporary\n"
                          "cp ctest-log.txt build/asan/Testing/Temporary/LastTest.log\n"
                          "exit 8\n");
    }

    // Runs scripts/NAME with `arguments` in the tree; its exit status, and its output in m_out.
    int run(const std::string& name, const std::string& arguments) {
        const std::string command = "cd '" + m_tree.path().string() + "' && PATH='" +
                                    (m_tree.path() / "bin").string() + ":'\"$PATH\" scripts/" + name + " " +
                                    arguments + " > out.txt 2>&1";
        const int raw = std::system(command.c_str());
        m_out = readFile(m_tree.path() / "out.txt");
        return raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    std::string calls() const { return readFile(m_tree.path() / "calls.txt"); }

    void stub(const std::string& relative, const std::string& body) {
        auto file = m_tree.write(relative, "#!/usr/bin/env bash\n" + body);
        fs::permissions(file, fs::perms::owner_all);
    }

    TempFolder m_tree;
    std::string m_out;
    ScopedEnv m_jobs{"QV_JOBS", std::nullopt};
};

// --help prints the usage and starts nothing; an unknown argument is refused before anything
// starts. Before, both started a whole build and test run.
TEST_F(CommandScripts, TheTestCommandsHelpAndUnknownArgumentsStartNothing) {
    EXPECT_EQ(run("test", "--help"), 0) << m_out;
    EXPECT_TRUE(m_out.starts_with("usage: scripts/test")) << m_out;
    EXPECT_NE(m_out.find("--gtest_filter"), std::string::npos) << m_out;
    EXPECT_EQ(run("test", "--fast"), 2) << m_out;
    EXPECT_NE(m_out.find("scripts/test: unknown argument \"--fast\""), std::string::npos) << m_out;
    EXPECT_EQ(calls(), "");
}

// The closing line counts programs and the cases they ran, from the programs' own output; the
// program that crashed before its count is said to have.
TEST_F(CommandScripts, TheTestCommandsLastLineCountsProgramsAndCases) {
    ScopedEnv jobs("QV_JOBS", "3");
    EXPECT_EQ(run("test", ""), 1) << m_out;
    std::string last = m_out.substr(0, m_out.size() - 1);
    last = last.substr(last.rfind('\n') + 1);
    EXPECT_EQ(last, "scripts/test: 4 test programs, 4 cases passed, 2 failed (1 program(s) ended before "
                    "counting their cases)");
    EXPECT_NE(m_out.find("ASan+UBSan: Beta.Counts"), std::string::npos) << m_out;
    EXPECT_NE(calls().find("cmake --build --preset asan -j 3"), std::string::npos) << calls();
}

// QV_JOBS sets the run command's build jobs as it does the test command's; without it, the cores.
TEST_F(CommandScripts, TheRunCommandHonoursQvJobs) {
    struct Case {
        std::optional<std::string> jobs;
        std::string expected;
    };
    ASSERT_EQ(std::system(("nproc > '" + (m_tree.path() / "nproc.txt").string() + "'").c_str()), 0);
    std::string cores = readFile(m_tree.path() / "nproc.txt");
    cores.pop_back(); // its line end
    const Case cases[] = {{"2", "-j 2"}, {std::nullopt, "-j " + cores}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        fs::remove(m_tree.path() / "calls.txt");
        ScopedEnv jobs("QV_JOBS", c.jobs);
        EXPECT_EQ(run("run", "--script x.script"), 0) << m_out;
        EXPECT_NE(calls().find("cmake --build --preset default " + c.expected + "\n"), std::string::npos)
            << calls();
        EXPECT_NE(
            calls().find("run-with-chat build/default --script " + m_tree.path().string() + "/x.script"),
            std::string::npos)
            << calls();
    }
}

} // namespace
