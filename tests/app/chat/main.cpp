// The meeting-chat tests' entry point. The messaging library keeps writing its log to the file it
// has open, for the whole process, and opens the next one (once that one is full) in the folder it
// was given last; several tests read that log in chattest::messagingHome(), while others start
// the library in a home of their own and then give it that folder again
// (chattest::logInMessagingHome). So that no order of the tests (a shuffled run) sends the log
// elsewhere, the library is started there once before the first test.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/app/chat/ChatServiceFixture.h"
#include "tests/main/StandardStreams.h"
#include "tests/platform/foundation/ProcessStateScope.h"

namespace {

class MessagingLogInItsHome : public ::testing::Environment {
public:
    void SetUp() override {
        pftest::ProcessStateScope scope; // what the start leaves behind is reset, as after a test
        { chattest::StartedWrapper started; }
        const std::filesystem::path log = chattest::messagingHome() / "log";
        EXPECT_TRUE(std::filesystem::exists(log / "hssdk1.log") ||
                    std::filesystem::exists(log / "hssdk2.log"))
            << "the messaging library wrote no log in " << log;
    }
};

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qvtest::keepStandardStreams();
    ::testing::AddGlobalTestEnvironment(new MessagingLogInItsHome); // gtest owns it
    return RUN_ALL_TESTS();
}
