// The main road's first step as a person takes it at the console, from a fresh home, with the
// simulated service's defaults: the login window on its server-kind page, the cloud chosen, a
// wrong password answered by the red warning with the attempts left, then the right one landing
// in the home window, with the profile, and no token, in the settings file.
#include <gtest/gtest.h>

#include <string>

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
                                      "wait 2000\n"
                                      "inspect passwordErrAlertLb\n"
                                      "type passwordTf demo123\n"
                                      "click customButton\n"
                                      "wait 2000\n"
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

} // namespace
