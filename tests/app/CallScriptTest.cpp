// The main road's third step as a person takes it at the console, with the simulated service's
// defaults: signed in as demo, a link to meeting 1001 opens the join dialog, the join with video
// brings the in-call window in front with its duration counting on the program's clock, and the
// floating small-video window with the local name and microphone mark, which stays on screen
// when the in-call window is minimised.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/ProgramScript.h"

namespace {

using CallScript = programtest::ProgramScript;

// The seconds of the first `text: "HH:MM:SS"` in `inspected`; -1 without one.
int durationSeconds(const std::string& inspected) {
    const std::string marker = "text: \"";
    const auto at = inspected.find(marker);
    if (at == std::string::npos || inspected.size() < at + marker.size() + 8) return -1;
    const std::string clock = inspected.substr(at + marker.size(), 8);
    int seconds = 0;
    for (std::size_t i = 0; i < clock.size(); ++i) {
        if (i % 3 == 2) {
            if (clock[i] != ':') return -1;
            continue;
        }
        if (clock[i] < '0' || clock[i] > '9') return -1;
        if (i % 3 == 0) seconds = seconds * 60 + (clock[i] - '0') * 10;
        else seconds += clock[i] - '0';
    }
    return seconds;
}

TEST_F(CallScript, AMeetingLinkJoinedWithVideoCountsTheDurationAndFloatsTheSmallVideo) {
    const std::string out = runScript("click cloudBtn\n"
                                      "click loginBtn\n"
                                      "type accoutTf demo\n"
                                      "type passwordTf demo123\n"
                                      "click customButton\n"
                                      "wait for homeWindow\n"
                                      "open quorvane://127.0.0.1/?confid=1001\n"
                                      "type userTf Ann Demo\n"
                                      "click videoBtn\n"
                                      "wait for LocalVideoWC\n"
                                      "wait 1500\n"
                                      "windows\n"
                                      "inspect timerLb\n"
                                      "wait 2500\n"
                                      "inspect timerLb\n"
                                      "inspect localVideoView\n"
                                      "minimize \"Weekly review\"\n"
                                      "windows\n"
                                      "dock\n"
                                      "windows\n");

    EXPECT_NE(outputOf(out, "open quorvane://127.0.0.1/?confid=1001").find("Window \"JoinMeetingWindow\" key main"),
              std::string::npos)
        << out;
    const std::string windows = outputOf(out, "windows");
    ASSERT_NE(windows, "") << out;
    EXPECT_NE(windows.find("1. \"LocalVideoWC\"\n"), std::string::npos) << out; // floating, in front
    EXPECT_NE(windows.find("\"Weekly review\" key main"), std::string::npos) << out;
    EXPECT_EQ(windows.find("homeWindow"), std::string::npos) << out;
    EXPECT_EQ(windows.find("JoinMeetingWindow"), std::string::npos) << out;

    const int first = durationSeconds(outputOf(out, "inspect timerLb"));
    const auto later = out.find("> inspect timerLb", out.find("> wait 2500"));
    ASSERT_NE(later, std::string::npos) << out;
    const int second = durationSeconds(out.substr(later));
    EXPECT_GE(first, 1) << out;
    EXPECT_GT(second, first) << out;
    EXPECT_NE(outputOf(out, "wait 2500").find("TextField #timerLb \"00:00:"), std::string::npos) << out;

    const std::string local = outputOf(out, "inspect localVideoView");
    EXPECT_NE(local.find("RemoteVideo #localVideoView"), std::string::npos) << out;
    EXPECT_NE(local.find("hidden: no"), std::string::npos) << out;
    EXPECT_NE(local.find("name: Ann Demo"), std::string::npos) << out;
    EXPECT_NE(local.find("microphone: share_mic_"), std::string::npos) << out;

    // The in-call window minimised leaves the small-video window alone on screen; the Dock icon
    // brings the in-call window back.
    EXPECT_NE(out.find("> minimize \"Weekly review\"\nclosed: Window \"Weekly review\" key main\n> windows\n"
                       "1. \"LocalVideoWC\"\n> dock"),
              std::string::npos)
        << out;
    EXPECT_NE(out.substr(out.find("> dock")).find("\"Weekly review\" key main"), std::string::npos) << out;
}

} // namespace
