// Roads a new user takes at the console, in English and Chinese, from a fresh home: a click on a
// label is answered with the control beside it, pages under the one shown are marked covered
// and their controls are out of reach (the second-factor page's "loginBtn" is its own, not the
// join page's under it), a field is emptied by typing nothing, a disabled button says so once,
// and the share control window laid over screen 1 lets clicks and the pointer through to the
// settings window under it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/foundation/PropertyList.h"
#include "tests/app/ProgramScript.h"

namespace {

class ConsoleRoads : public programtest::ProgramScript {
protected:
    // Each language's road starts from an empty home, as the first did.
    void freshHome() {
        for (const auto& entry : std::filesystem::directory_iterator(m_home.path()))
            std::filesystem::remove_all(entry.path());
    }
};

// An account that asks for a second factor, and the code the simulated service accepts.
constexpr const char* kService = R"({
    "accounts": [{"username": "ann", "password": "Secret-ann1", "display_name": "Ann Lee",
                  "cellphone": "13900000002", "user_id": 10002, "two_factor": true}],
    "auth_code": "135790"
})";

TEST_F(ConsoleRoads, ASecondFactorSignInReachesTheControlsOfThePageShown) {
    struct Case {
        const char* language;
        const char* cloudLabel;   // the label beside the cloud button
        const char* codeHolder;   // the code field's placeholder
        const char* countingDown; // the send button after a code was sent (its output's last line)
    };
    const Case cases[] = {
        {"en", "Cloud service", "(Verification code)", "+     QNSTAnswerButton #sendBtn \"59s to resend\" disabled"},
        {"zh-Hans", "云服务", "(请输入验证码)", "+     QNSTAnswerButton #sendBtn \"59s后重新获取\" disabled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        pftest::ScopedEnv language{"LANGUAGE", c.language};
        pftest::ScopedEnv service{"KPSDK_SERVICE", m_files.write("service.json", kService).string()};
        freshHome();
        const std::string label = std::string("click \"") + c.cloudLabel + "\"";
        const std::string out = runScript(label + "\n"
                                          "click cloudBtn\n"
                                          "click loginBtn\n"
                                          "type accoutTf ann\n"
                                          "type passwordTf Secret-ann1\n"
                                          "click customButton\n"
                                          "wait for twoFactorPage\n"
                                          "show\n"
                                          "click sendBtn\n"
                                          "type verificationTf 999\n"
                                          "type verificationTf \"\"\n"
                                          "type verificationTf 135790\n"
                                          "click loginBtn\n"
                                          "wait for homeWindow\n"
                                          "windows\n");
        EXPECT_NE(outputOf(out, label)
                      .find(std::string("(no change on screen)\nnothing at TextField #cloudLb \"") + c.cloudLabel +
                            "\" reacts to a click; the nearest control that does: QNSTAnswerButton #cloudBtn"),
                  std::string::npos)
            << out;
        EXPECT_NE(outputOf(out, "click cloudBtn").find("+   LoginModes #loginModes covered (6 controls hidden under another view)\n"),
                  std::string::npos)
            << out;

        // The second-factor page over the sign-in page over the join page: only its controls show.
        const std::string page = outputOf(out, "show");
        EXPECT_NE(page.find("  JoinModes #joinModes covered (4 controls hidden under another view)\n"
                            "  LoginPage #loginPage covered (8 controls hidden under another view)\n"
                            "  TwoFactorPage #twoFactorPage\n"),
                  std::string::npos)
            << out;
        EXPECT_EQ(page.find("QNSTAnswerButton #joinBtn"), std::string::npos) << out;
        EXPECT_NE(outputOf(out, "click sendBtn").find(c.countingDown), std::string::npos) << out;
        EXPECT_EQ(out.find("disabled disabled"), std::string::npos) << out;
        EXPECT_NE(outputOf(out, "type verificationTf \"\"")
                      .find(std::string("+     TextField #verificationTf \"") + c.codeHolder + "\" focused"),
                  std::string::npos)
            << out;
        // The page's own sign-in button took the click: the code was sent and the home window came.
        EXPECT_NE(outputOf(out, "windows").find("1. \"homeWindow\" key main\n"), std::string::npos) << out;
    }
}

TEST_F(ConsoleRoads, TheShareControlWindowOverScreenOneLetsClicksThroughToTheSettingsWindow) {
    struct Case {
        const char* language;
        const char* stop;     // the bar's stop button
        const char* answer;   // the settings window's automatic-answer switch
        const char* shareBtn; // the picker's share button before a choice
    };
    const Case cases[] = {
        {"en", "Button #stopBtn \"Stop Sharing\"", "Answer incoming calls automatically",
         "QNSTAnswerButton #shareBtn \"Share\" disabled\n"},
        {"zh-Hans", "Button #stopBtn \"停止共享\"", "自动接听来电", "QNSTAnswerButton #shareBtn \"共享\" disabled\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        pftest::ScopedEnv language{"LANGUAGE", c.language};
        pftest::ScopedEnv screens{"QUORVANE_SCREENS", "1440x900,1920x1080"};
        freshHome();
        const std::string out = runScript(programtest::kSignInAsDemo +
                                          "page webKit post callbackObj \"joinConf$1001&\"\n"
                                          "click videoBtn\n"
                                          "wait for shareBtn\n"
                                          "click shareBtn\n"
                                          "select screenCollectionView 0\n"
                                          "click shareBtn\n"
                                          "wait for ShareContentWindow\n"
                                          "settingwindow\n"
                                          "click autoAnswerBtn\n"
                                          "click changeLanguageBtn\n"
                                          "windows\n");
        EXPECT_NE(outputOf(out, "click shareBtn").find(c.shareBtn), std::string::npos) << out;
        EXPECT_EQ(out.find("disabled disabled"), std::string::npos) << out;
        // The share control window opens while the click's work settles or during the wait for
        // it, as the machine's speed has it: what the two printed.
        const auto sharing = out.rfind("> click shareBtn\n");
        ASSERT_NE(sharing, std::string::npos) << out;
        const std::string shared = out.substr(sharing, out.find("> settingwindow\n", sharing) - sharing);
        EXPECT_NE(shared.find("Window \"ShareContentWindow\"\n"), std::string::npos) << out;
        EXPECT_NE(shared.find(c.stop), std::string::npos) << out;
        EXPECT_NE(shared.find("QNSTAnswerButton #shareAudioBtn \"共享声音\""), std::string::npos) << out;
        // The settings window lies under the share window's empty middle: the click reaches it.
        EXPECT_NE(outputOf(out, "click autoAnswerBtn")
                      .find(std::string("+       Button #autoAnswerBtn \"") + c.answer + "\" on"),
                  std::string::npos)
            << out;
        // The pointer passes there too: the language button, which takes a click only after the
        // pointer entered it, opens the language list.
        EXPECT_NE(outputOf(out, "click changeLanguageBtn").find("+       GeneralTableView #chooseLanguageView\n"),
                  std::string::npos)
            << out;
        EXPECT_NE(outputOf(out, "windows").find("1. \"ShareContentWindow\"\n"), std::string::npos) << out;
        auto settings = pf::PropertyList::readFile(m_home.path() / "parameter.plist");
        ASSERT_TRUE(settings.ok());
        EXPECT_EQ((*settings)["enableAutoAnswer"], pf::Value(true));
    }
}

} // namespace
