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

} // namespace
