// The main road's first step as a person takes it at the console, from a fresh home, with the
// simulated service's defaults: the login window on its server-kind page, the cloud chosen, a
// wrong password answered by the red warning with the attempts left, then the right one landing
// in the home window, with the profile, and no token, in the settings file. Then the same home
// started again, signing in by typing while the automatic sign-in is under way, and the
// second-factor page's resend countdown across the back step, in English and Chinese.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/PropertyList.h"
#include "tests/app/ProgramScript.h"

namespace {

using LoginScript = programtest::ProgramScript;

TEST_F(LoginScript, WrongPasswordWarnsThenTheRightOneOpensTheHomeWindow) {
    const std::string out = runScript("show\n"
                                      "click cloudBtn\n"
                                      "click loginBtn\n"
                                      "type accoutTf demo\n"
                                      "type passwordTf wrong\n"
                                      "click customButton\n"
                                      "wait for passwordErrAlertLb\n"
                                      "inspect passwordErrAlertLb\n"
                                      "type passwordTf demo123\n"
                                      "click customButton\n"
                                      "wait for homeWindow\n"
                                      "windows\n"
                                      "quit\n");
    const std::string start = outputOf(out, "show");
    EXPECT_NE(start.find("Window \"loginWindow\" key main"), std::string::npos) << out;
    EXPECT_NE(start.find("#cloudBtn"), std::string::npos) << out;
    EXPECT_NE(start.find("#privateBtn"), std::string::npos) << out;

    const std::string warning = outputOf(out, "inspect passwordErrAlertLb");
    EXPECT_NE(warning.find("hidden: no"), std::string::npos) << out;
    EXPECT_NE(warning.find("text color: #FF2F44"), std::string::npos) << out;
    EXPECT_NE(warning.find("you have 4 more opportunities"), std::string::npos) << out;

    const std::string windows = outputOf(out, "windows");
    EXPECT_NE(windows.find("\"homeWindow\" key main"), std::string::npos) << out;
    EXPECT_EQ(windows.find("loginWindow"), std::string::npos) << out; // ordered out

    auto settings = pf::PropertyList::readFile(m_home.path() / "parameter.plist");
    ASSERT_TRUE(settings.ok());
    ASSERT_NE(settings->asDictionary(), nullptr);
    EXPECT_EQ((*settings)["username"], pf::Value("demo"));
    EXPECT_EQ(settings->asDictionary()->find("token"), nullptr);
}

// The second start of one home: the automatic sign-in goes out at once with what the fields hold
// (nothing: the keychain kept nothing past the first run) and the service takes its time to
// answer, while the person signs in by typing. The person sees their own outcome only.
TEST_F(LoginScript, SigningInAgainWhileTheAutomaticSignInIsUnderWayShowsNoFalseError) {
    m_files.write("slow.json", R"({"callback_delay_ms": 1500})");
    pftest::ScopedEnv slow("KPSDK_SERVICE", (m_files.path() / "slow.json").string());
    const std::string first = runScript(programtest::kSignInAsDemo + "windows\nquit\n");
    ASSERT_NE(outputOf(first, "windows").find("\"homeWindow\" key main"), std::string::npos) << first;

    const std::string again = runScript(programtest::kSignInAsDemo + "windows\nquit\n");
    EXPECT_EQ(again.find("The account or verification code is invalid."), std::string::npos) << again;
    EXPECT_NE(outputOf(again, "windows").find("\"homeWindow\" key main"), std::string::npos) << again;
}

#ifdef QV_SOURCE_DIR // the simulated service's example files
// What each run of `command` printed, in order.
std::vector<std::string> outputsOf(const std::string& out, const std::string& command) {
    std::vector<std::string> blocks;
    for (std::size_t at = out.find("> " + command + "\n"); at != std::string::npos;
         at = out.find("> " + command + "\n", at + 1)) {
        const auto end = out.find("\n> ", at + 1);
        blocks.push_back(out.substr(at, end == std::string::npos ? std::string::npos : end - at));
    }
    return blocks;
}

// The second-factor page in both languages: its prompt names the phone the code goes to; the
// send button counts down, and the back step leaves it to that countdown, so the page shown again
// offers no second request until the countdown ends.
TEST_F(LoginScript, SecondFactorResendCountsDownOnceAcrossTheBackStep) {
    struct Case {
        const char* language;
        const char* prompt;
        const char* counting; // the send button's title during its first second
    };
    const Case cases[] = {
        {"en",
         "For your account security, two-factor authentication is required. Authentication Code will be "
         "sent to 139****0002.",
         "59s to resend"},
        {"zh_CN", "为了您的账号安全，将进行安全验证。验证码将发送至 +86 139****0002。", "59s后重新获取"},
    };
    pftest::ScopedEnv accounts("KPSDK_SERVICE",
                               std::string(QV_SOURCE_DIR) + "/platform/kpsdk/examples/account.json");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        std::filesystem::remove_all(m_home.path()); // a fresh home: no language chosen before
        std::filesystem::create_directories(m_home.path());
        pftest::ScopedEnv language("LANGUAGE", c.language);
        const std::string out = runScript("click cloudBtn\n"
                                          "click loginBtn\n"
                                          "type accoutTf ann\n"
                                          "type passwordTf Secret-ann1\n"
                                          "click customButton\n"
                                          "wait for twoFactorPrompt\n"
                                          "inspect twoFactorPrompt\n"
                                          "click sendBtn\n"
                                          "inspect sendBtn\n" // counting down
                                          "click backBtn\n"
                                          "inspect sendBtn\n" // the page hidden, the countdown on
                                          "click customButton\n"
                                          "wait for twoFactorPrompt\n"
                                          "inspect sendBtn\n" // the page again: still counting
                                          "quit\n");
        EXPECT_NE(outputOf(out, "inspect twoFactorPrompt").find(c.prompt), std::string::npos) << out;
        const std::vector<std::string> send = outputsOf(out, "inspect sendBtn");
        ASSERT_EQ(send.size(), 3u) << out;
        for (const std::string& shown : send) {
            EXPECT_NE(shown.find("state: disabled"), std::string::npos) << shown;
            EXPECT_NE(shown.find("enabled: no"), std::string::npos) << shown;
        }
        EXPECT_NE(send[0].find(std::string("title: \"") + c.counting + "\""), std::string::npos) << send[0];
    }
}
#endif

} // namespace
