// The start-up routine in a build without the media engine's area: the core's own steps all
// run, in order, and each engine step it skips is named once in the log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/Parameter.h"
#include "tests/app/core/StartupFixture.h"

namespace {

using coretest::StartupTest;

TEST_F(StartupTest, WithoutAnEngineTheRoutineRunsTheRestAndNamesWhatItSkipped) {
    coretest::LogCapture log;
    recordTimeline();
    startUp();

    const std::vector<std::string>& steps = timeline();
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front(), "set canClickBackBtn=true");
    EXPECT_EQ(steps.back(), "post SHOWLOGINWINDOW");
    EXPECT_EQ(Parameter::getParameterWithString(Parameter::isFirstLaunchApp), "1");
    EXPECT_TRUE(std::filesystem::exists(documents() / "computerinfo.plist"));

    std::vector<std::string> skipped;
    for (const std::string& line : log.messages())
        if (line.starts_with("redirectNSLogToDocumentFolder: ")) skipped.push_back(line);
    EXPECT_EQ(skipped, (std::vector<std::string>{
                           "redirectNSLogToDocumentFolder: no engine for engine set-up",
                           "redirectNSLogToDocumentFolder: no engine for layout capacities",
                           "redirectNSLogToDocumentFolder: no engine for high frame rate",
                           "redirectNSLogToDocumentFolder: no engine for device settings",
                           "redirectNSLogToDocumentFolder: no engine for engine settings",
                           "redirectNSLogToDocumentFolder: no engine for automatic sign-in",
                       }));
}

// A settings file past the cap does not hold up the start: the routine runs with the defaults
// of a first launch, and the file is kept aside whole, not overwritten.
TEST_F(StartupTest, ASettingsFileOverTheCapStartsWithTheDefaultsAndIsKeptAsideWhole) {
    const std::string head = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                             "<key>isFirstLaunchApp</key><string>1</string>"
                             "<key>enableMicphone</key><true/><key>padding</key><string>";
    const std::string original = head + std::string(2'000'000, 'x') + "</string></dict></plist>";
    m_home.write("parameter.plist", original);
    startUp();

    EXPECT_EQ(Parameter::getParameterWithString(Parameter::isFirstLaunchApp), "1");
    EXPECT_FALSE(Parameter::getParameterWithBool(Parameter::enableMicphone)) << "the first launch's default";
    int aside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(documents()))
        if (entry.path().filename().string().starts_with("parameter.plist.corrupt-")) {
            ++aside;
            EXPECT_TRUE(coretest::readFile(entry.path()) == original) << "kept whole";
        }
    EXPECT_EQ(aside, 1);
}

} // namespace
