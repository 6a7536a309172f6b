// The main road's third step as a person takes it at the console, with the simulated service's
// defaults: signed in as demo, a link to meeting 1001 opens the join dialog, the join with video
// brings the in-call window in front with its duration counting on the program's clock, and the
// floating small-video window with the local name and microphone mark, which stays on screen
// when the in-call window is minimised.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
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
    const std::string out = runScript(programtest::kSignInAsDemo +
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
    // The wait sees the duration count: printed, said to keep changing, or (once that was said
    // in an earlier wait) named as what alone changed.
    const std::string waited = outputOf(out, "wait 2500");
    EXPECT_TRUE(waited.find("TextField #timerLb \"00:00:") != std::string::npos ||
                waited.find("(TextField #timerLb keeps changing") != std::string::npos ||
                waited.find("(only what keeps changing changed: TextField #timerLb") != std::string::npos)
        << out;
    EXPECT_EQ(waited.find("(no change on screen)"), std::string::npos) << out;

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

// Muted in a meeting, a person changes the language in the settings window: the microphone stays
// off (the join forms that are not on screen re-title themselves and leave it alone), and the
// mute button's title, in the new language, and its picture both still say muted. The click on
// the mute button reaches it: the small-video window does not cover it.
TEST_F(CallScript, ALanguageChangeWhileMutedLeavesTheMicrophoneOffAndTheButtonSaysSo) {
    struct Case {
        const char* language;
        const char* row;        // the other language's row in the settings list
        const char* mute;       // the in-call mute button's title before muting
        const char* unmute;     // its title once muted
        const char* translated; // its title once muted, after the change
    };
    const Case cases[] = {
        {"en", "0", "Mute", "Unmute", "解除静音"},
        {"zh-Hans", "1", "静音", "解除静音", "Unmute"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        pftest::ScopedEnv language{"LANGUAGE", c.language};
        std::filesystem::remove_all(m_home.path()); // each language's road from an empty home
        std::filesystem::create_directories(m_home.path());
        const std::string out = runScript(std::string("click cloudBtn\n"
                                                      "click loginBtn\n"
                                                      "type accoutTf demo\n"
                                                      "type passwordTf demo123\n"
                                                      "click customButton\n"
                                                      "wait 2000\n"
                                                      "settingwindow\n"
                                                      "click micBtn\n" // join with the microphone on
                                                      "page webKit post callbackObj \"joinConf$1001&\"\n"
                                                      "click videoBtn\n"
                                                      "wait 2000\n"
                                                      "click muteBtn\n"
                                                      "settingwindow\n"
                                                      "click changeLanguageBtn\n"
                                                      "select tabView ") +
                                          c.row + "\n" + "inspect muteBtn\n");
        const std::string muting = std::string("-     QNSTAnswerButton #muteBtn \"") + c.mute +
                                   "\"\n+     QNSTAnswerButton #muteBtn \"" + c.unmute + "\"";
        EXPECT_NE(outputOf(out, "click muteBtn").find(muting), std::string::npos) << out;
        const std::string button = outputOf(out, "inspect muteBtn");
        EXPECT_NE(button.find(std::string("  title: \"") + c.translated + "\"\n"), std::string::npos) << out;
        EXPECT_NE(button.find("  image: share_mic_s\n"), std::string::npos) << out;

        // The engine was told nothing about the microphone after the person muted it.
        const std::string log = pftest::readFile(m_home.path() / "UILog" / "KPUILOG.log");
        const auto muted = log.find("[Info] 10019 user mute");
        ASSERT_NE(muted, std::string::npos) << log;
        EXPECT_EQ(log.find("kp_enableMic(_:)", muted), std::string::npos) << log.substr(muted);
        EXPECT_EQ(log.find("kp_enableCamera(_:)", muted), std::string::npos) << log.substr(muted);
    }
}

// In a call whose camera the person turned on, the join dialog (opened for the next meeting, or
// only opened and closed) hands the engine the stored choice for a join at once, as it always
// does: the camera goes off (a first start stores "camera off"), and the call's camera button
// says so; its next click turns the camera on and says that.
TEST_F(CallScript, TheJoinDialogDuringACallKeepsTheCameraButtonInStep) {
    const std::string out = runScript(programtest::kSignInAsDemo +
                                      "joindialog join 1001\n"
                                      "click videoBtn\n"
                                      "wait for LocalVideoWC\n"
                                      "click cameraBtn\n" // on
                                      "joindialog join 1002\n"
                                      "close JoinMeetingWindow\n"
                                      "inspect cameraBtn\n"
                                      "click cameraBtn\n" // on again
                                      "inspect cameraBtn\n");
    EXPECT_NE(outputOf(out, "click cameraBtn").find("+     QNSTAnswerButton #cameraBtn \"Stop Video\""),
              std::string::npos)
        << out;
    const auto opened = out.find("> joindialog join 1002\n");
    const auto first = out.find("> inspect cameraBtn\n", opened);
    const auto second = out.find("> inspect cameraBtn\n", first + 1);
    ASSERT_NE(opened, std::string::npos) << out;
    ASSERT_NE(first, std::string::npos) << out;
    ASSERT_NE(second, std::string::npos) << out;
    const std::string afterDialog = out.substr(first, second - first);
    EXPECT_NE(afterDialog.find("  title: \"Start Video\"\n"), std::string::npos) << afterDialog;
    EXPECT_NE(afterDialog.find("  image: share_camera_s\n"), std::string::npos) << afterDialog;
    const std::string afterClick = out.substr(second);
    EXPECT_NE(afterClick.find("  title: \"Stop Video\"\n"), std::string::npos) << afterClick;
    EXPECT_NE(afterClick.find("  image: share_camera_n\n"), std::string::npos) << afterClick;

    // The engine's camera went on, off with the dialog, and on with the button's second click.
    const std::string engine = pftest::readFile(m_home.path() / "Log" / "kpsdk.log");
    const auto on = engine.find("call enableCamera: true", engine.find("call joinConference:"));
    const auto off = engine.find("call enableCamera: false", on);
    ASSERT_NE(on, std::string::npos) << engine;
    ASSERT_NE(off, std::string::npos) << engine;
    EXPECT_NE(engine.find("call enableCamera: true", off), std::string::npos) << engine;
}

// The camera button looks selected exactly while the camera is on. A click toggled the look by
// itself, so after the join dialog had turned the camera off under it, "Stop Video" showed
// unselected, while the camera was on, for the rest of the call.
TEST_F(CallScript, TheCameraButtonLooksSelectedExactlyWhileTheCameraIsOn) {
    const std::string out = runScript(programtest::kSignInAsDemo + "joindialog join 1001\n"
                                                                   "click videoBtn\n"
                                                                   "wait for LocalVideoWC\n"
                                                                   "click cameraBtn\n" // on
                                                                   "joindialog join 1002\n"
                                                                   "close JoinMeetingWindow\n"
                                                                   "inspect cameraBtn\n"
                                                                   "click cameraBtn\n" // on again
                                                                   "inspect cameraBtn\n");
    const auto dialog = out.find("> joindialog join 1002\n");
    const auto off = out.find("> inspect cameraBtn\n", dialog);
    const auto on = out.find("> inspect cameraBtn\n", off == std::string::npos ? off : off + 1);
    ASSERT_NE(dialog, std::string::npos) << out;
    ASSERT_NE(off, std::string::npos) << out;
    ASSERT_NE(on, std::string::npos) << out;
    const std::string offShown = out.substr(off, on - off);
    EXPECT_NE(offShown.find("  title: \"Start Video\"\n"), std::string::npos) << offShown;
    EXPECT_NE(offShown.find("  look state: 0 normal\n"), std::string::npos) << offShown;
    const std::string onShown = out.substr(on);
    EXPECT_NE(onShown.find("  title: \"Stop Video\"\n"), std::string::npos) << onShown;
    EXPECT_NE(onShown.find("  look state: 3 selected\n"), std::string::npos) << onShown;
}

// The in-call tool bars hide ten seconds after they were last shown; pointing at the video area
// again, with no view boundary crossed, brings them back.
TEST_F(CallScript, ThePointerOverTheVideoAreaBringsTheHiddenToolBarsBack) {
    const std::string out = runScript("click cloudBtn\n"
                                      "click loginBtn\n"
                                      "type accoutTf demo\n"
                                      "type passwordTf demo123\n"
                                      "click customButton\n"
                                      "wait 1500\n"
                                      "open quorvane://127.0.0.1/?confid=1001\n"
                                      "click videoBtn\n"
                                      "wait 1500\n"
                                      "hover videoBg\n"
                                      "wait 10500\n"
                                      "hover videoBg\n");
    EXPECT_NE(outputOf(out, "wait 10500").find("(tool bars hidden: topViewBg, buttomViewBg)"), std::string::npos)
        << out;
    const auto again = out.rfind("> hover videoBg\n");
    ASSERT_NE(again, std::string::npos) << out;
    EXPECT_NE(out.find("(tool bars back: topViewBg, buttomViewBg)\n", again), std::string::npos) << out;
}

// The tool bars hiding and coming back are a line each: a click on the mute button after they hid
// prints the bars back, the button's and the small video's microphone change, and little else
// (the call's duration, which ran on meanwhile), not every control of the two bars.
TEST_F(CallScript, AClickOnMuteAfterTheToolBarsHidPrintsItsChangeAndLittleElse) {
    const std::string out = runScript(programtest::kSignInAsDemo +
                                      "open quorvane://127.0.0.1/?confid=1001\n"
                                      "click videoBtn\n"
                                      "wait for LocalVideoWC\n"
                                      "wait while buttomViewBg\n"
                                      "click muteBtn\n");
    const std::string hid = outputOf(out, "wait while buttomViewBg");
    EXPECT_NE(hid.find("(tool bars hidden: topViewBg, buttomViewBg)\n"), std::string::npos) << out;
    EXPECT_EQ(hid.find("-     QNSTAnswerButton"), std::string::npos) << out;

    const std::string clicked = outputOf(out, "click muteBtn");
    EXPECT_NE(clicked.find("(tool bars back: topViewBg, buttomViewBg)\n"), std::string::npos) << out;
    for (const char* changed : {"-     QNSTAnswerButton #muteBtn \"", "+     QNSTAnswerButton #muteBtn \"",
                                "-       ImageView #micImg \"share_mic_", "+       ImageView #micImg \"share_mic_"})
        EXPECT_NE(clicked.find(changed), std::string::npos) << changed << "\n" << out;
    // The call's duration ticks on the real clock, once or more while a loaded machine clicks:
    // its lines say nothing of what the click printed.
    std::size_t changedLines = 0;
    std::istringstream lines(clicked);
    for (std::string line; std::getline(lines, line);)
        if ((line.rfind("- ", 0) == 0 || line.rfind("+ ", 0) == 0) && line.find(" #timerLb ") == std::string::npos)
            ++changedLines;
    EXPECT_LE(changedLines, 6u) << out;
}

// A meeting after another shows only its own people: signed in as demo, a person joins 1001
// (Alice, Bob and Carol), leaves, and joins 1002, where only Dave is: no tile names anyone but
// Dave, and the tool bar counts the two people of 1002.
TEST_F(CallScript, TheNextMeetingsTilesNameOnlyItsOwnPeople) {
    const std::string out = runScript(programtest::kSignInAsDemo +
                                      "joindialog join 1001\n"
                                      "click videoBtn\n"
                                      "wait for \"Carol\"\n"
                                      "click callendBtn\n"
                                      "click thirdBtn\n"
                                      "wait for homeWindow\n"
                                      "joindialog join 1002*4321\n"
                                      "click videoBtn\n"
                                      "wait for \"Dave\"\n"
                                      "show\n");
    const std::string shown = outputOf(out, "show");
    ASSERT_NE(shown.find("Window \"Board meeting\" key main"), std::string::npos) << out;
    EXPECT_NE(shown.find("TextField #userName \"Dave\""), std::string::npos) << out;
    for (const char* earlier : {"Alice", "Bob", "Carol"})
        EXPECT_EQ(shown.find(earlier), std::string::npos) << earlier << " still shows:\n" << out;
    EXPECT_NE(shown.find("QNSTAnswerButton #meetingBtn \"Manage(2)\""), std::string::npos) << out;
}

// A meeting number of spaces only: the join buttons take it, the join removes the spaces and the
// service refuses the empty number with its notice alone, which takes the connecting window and
// leaves no window once it has gone. The console says so and names the command that brings one
// back, and that command does.
TEST_F(CallScript, ANumberOfSpacesOnlyLeavesNoWindowAndTheConsoleNamesTheWayBack) {
    const std::string out = runScript(programtest::kSignInAsDemo +
                                      "joindialog join\n"
                                      "type confNumTf \"   \"\n"
                                      "click videoBtn\n"
                                      "wait for \"Invalid parameter (5)\"\n"
                                      "wait while ProgressHUD\n"
                                      "windows\n"
                                      "dock\n"
                                      "quit\n");
    const std::string advice =
        "(no window on screen: type dock to bring the application's window back, as a click on its Dock icon does)\n";
    const std::string gone = outputOf(out, "wait while ProgressHUD");
    EXPECT_NE(gone.find("closed: Window \"ProgressHUD\"\n" + advice), std::string::npos) << out;
    EXPECT_EQ(outputOf(out, "windows") + "\n", "> windows\n" + advice) << out;
    EXPECT_NE(outputOf(out, "dock").find("opened:\nWindow \"homeWindow\" key main\n"), std::string::npos) << out;
}

} // namespace
