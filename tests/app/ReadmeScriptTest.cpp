// README's "First steps at the console" run as a script beside the program's own chat service,
// read from README.md: as they stand, comments and all; and with pauses in the call long enough
// for its tool bars to hide (a slow machine, a person reading the screen), after which the chat
// and leave buttons are reached as a person's hand reaches them.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/ProgramScript.h"
#include "tests/app/ReadmeSteps.h"
#include "tests/platform/foundation/TempFolder.h"

namespace {

class ReadmeScript : public programtest::ProgramScript {
protected:
    // Runs `lines` as a script beside the chat service; its output, and its exit status in
    // `status` (-1 when it did not exit normally).
    std::string runWithChat(const std::vector<std::string>& lines, int& status) {
        std::string script;
        for (const auto& line : lines)
            script += line + "\n";
        auto file = m_files.write("steps.script", script);
        const std::string out = (m_files.path() / "out.txt").string();
        const int raw =
            std::system((programtest::withChatService("--script '" + file.string() + "' --home '" +
                                                      m_home.path().string() + "'") +
                         " > '" + out + "' 2> /dev/null")
                            .c_str());
        status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return pftest::readFile(out);
    }

    pftest::ScopedEnv m_chat{"KPSDK_CHAT_ADDR", std::nullopt};
};

TEST_F(ReadmeScript, TheFirstStepsRunAsTheyStand) {
    const auto steps = programtest::readmeFirstSteps();
    ASSERT_GE(steps.size(), 10u) << "README's first-steps block was not found";
    ASSERT_TRUE(std::any_of(steps.begin(), steps.end(), [](auto& l) {
        return l.find("  # ") != std::string::npos;
    })) << "the block's lines end in comments";
    int status = -1;
    const std::string out = runWithChat(steps, status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out.find("error:"), std::string::npos) << out;
    // Each line ran as the command before its comment.
    EXPECT_NE(out.find("> click cloudBtn\n"), std::string::npos) << out;
    EXPECT_NE(outputOf(out, "key return").find("TableView #mainTab rows=1"), std::string::npos) << out;
    // The first screen is shown at the start, and the join dialog as it opens.
    const auto firstCommand = out.find("> click cloudBtn\n");
    ASSERT_NE(firstCommand, std::string::npos) << out;
    EXPECT_NE(out.substr(0, firstCommand).find("opened:\nWindow "), std::string::npos) << out;
    EXPECT_NE(outputOf(out, "joindialog join 1001").find("#videoBtn"), std::string::npos) << out;
}

TEST_F(ReadmeScript, TheFirstStepsPassWhenTheCallsToolBarsHideBeforeChatAndLeave) {
    std::vector<std::string> steps;
    for (const auto& line : programtest::readmeFirstSteps()) {
        if (line.rfind("click chatBtn", 0) == 0 || line.rfind("click callendBtn", 0) == 0)
            steps.push_back("wait 12000"); // the bars hide 10 s after the pointer last moved
        steps.push_back(line);
    }
    ASSERT_EQ(std::count(steps.begin(), steps.end(), "wait 12000"), 2)
        << "the block clicks chatBtn and callendBtn";
    int status = -1;
    const std::string out = runWithChat(steps, status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out.find("error:"), std::string::npos) << out;
    // The bars hid during each pause; the chat opened, and leaving asked first and left.
    const auto firstPause = out.find("> wait 12000\n");
    ASSERT_NE(firstPause, std::string::npos) << out;
    EXPECT_NE(out.find("(tool bars hidden: topViewBg, buttomViewBg)", firstPause), std::string::npos) << out;
    EXPECT_NE(outputOf(out, "click chatBtn").find("Window \"chatWindow\" key main"), std::string::npos)
        << out;
    EXPECT_NE(outputOf(out, "key return").find("TableView #mainTab rows=1"), std::string::npos) << out;
    EXPECT_NE(outputOf(out, "click thirdBtn").find("closed: Window"), std::string::npos) << out;
}

} // namespace
