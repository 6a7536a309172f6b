// The program run on a console script, as a person's saved commands, in a fresh temporary home
// with the simulated service's defaults: its standard output, and the part of it that one
// command printed.
#pragma once

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/platform/foundation/TempFolder.h"

namespace programtest {

// A person signing in to the cloud service as the demo account at the console, up to the home
// window.
inline const std::string kSignInAsDemo = "click cloudBtn\n"
                                         "click loginBtn\n"
                                         "type accoutTf demo\n"
                                         "type passwordTf demo123\n"
                                         "click customButton\n"
                                         "wait for homeWindow\n";

class ProgramScript : public ::testing::Test {
protected:
    // Runs the program on `script` in the fresh home; its standard output. The program must
    // end with status 0 (every command done).
    std::string runScript(const std::string& script) {
        auto file = m_files.write("commands.script", script);
        const std::string out = (m_files.path() / "out.txt").string();
        const std::string command = std::string("'") + QV_PROGRAM + "' --script '" + file.string() +
                                    "' --home '" + m_home.path().string() + "' > '" + out + "' 2> /dev/null";
        const int raw = std::system(command.c_str());
        EXPECT_TRUE(raw != -1 && WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << pftest::readFile(out);
        return pftest::readFile(out);
    }

    // The output of `command`: from its line to the next line starting with "> " (the next command).
    static std::string outputOf(const std::string& out, const std::string& command) {
        const auto start = out.find("> " + command + "\n");
        if (start == std::string::npos) return {};
        const auto end = out.find("\n> ", start + 1);
        return out.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }

    pftest::TempFolder m_home;
    pftest::TempFolder m_files;
    pftest::ScopedEnv m_service{"KPSDK_SERVICE", std::nullopt};
    pftest::ScopedEnv m_language{"LANGUAGE", "en"};
    pftest::ScopedEnv m_bundle{"QUORVANE_BUNDLE", std::nullopt};
    pftest::ScopedEnv m_screens{"QUORVANE_SCREENS", std::nullopt};
};

} // namespace programtest
