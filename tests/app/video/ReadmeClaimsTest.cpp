// What the READMEs tell a person to type or expect, held against the program: the buttons that
// answer quit's question in a meeting, the server a meeting link names, and the names the
// settings give the simulated devices. Read from the files a person reads, so they cannot drift.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/AppDelegate.h"
#include "app/widgets/DeviceDisplayName.h"
#include "platform/foundation/PropertyList.h"
#include "platform/kpsdk/KPServiceConfig.h"
#include "platform/ui/Application.h"
#include "tests/app/video/InCallFixture.h"
#include "tests/platform/foundation/TempFolder.h"

namespace incalltest {
namespace {

std::string sourceFile(const std::string& relative) {
    return pftest::readFile(std::string(QV_RESOURCES_DIR) + "/../../" + relative);
}

// The paragraph of `text` that holds `start`, as one line.
std::string paragraphAt(const std::string& text, const std::string& start) {
    const auto begin = text.find(start);
    if (begin == std::string::npos) return {};
    auto end = text.find("\n\n", begin);
    std::string paragraph = text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    for (auto& c : paragraph)
        if (c == '\n') c = ' ';
    return paragraph;
}

// "`click X` leaves" and its like, in the order the text gives them.
std::vector<std::pair<std::string, std::string>> clicksAndWhatTheyDo(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> found;
    const std::string opening = "`click ";
    for (auto at = text.find(opening); at != std::string::npos; at = text.find(opening, at + 1)) {
        const auto close = text.find('`', at + opening.size());
        if (close == std::string::npos) break;
        const std::string button = text.substr(at + opening.size(), close - at - opening.size());
        for (const char* effect : {"leaves", "stays", "ends the meeting for everyone"})
            if (text.compare(close + 2, std::string(effect).size(), effect) == 0 && text[close + 1] == ' ')
                found.emplace_back(button, effect);
    }
    return found;
}

// Where each "(1001" or "(1002" stands in `text`, in order.
std::vector<std::pair<std::string, std::size_t>> meetingsNamed(const std::string& text) {
    std::vector<std::pair<std::string, std::size_t>> found;
    for (auto at = text.find("(100"); at != std::string::npos; at = text.find("(100", at + 1))
        if (const std::string number = text.substr(at + 1, 4); number == "1001" || number == "1002")
            found.emplace_back(number, at);
    return found;
}

class ReadmeQuit : public InCallEndToEndTest {
protected:
    void SetUp() override {
        InCallEndToEndTest::SetUp();
        m_delegate = AppDelegate::create();
        pf::ui::Application::shared().setDelegate(m_delegate);
    }
    void TearDown() override {
        pf::ui::Application::shared().setDelegate({});
        m_delegate.reset();
        InCallEndToEndTest::TearDown();
    }
    std::shared_ptr<AppDelegate> m_delegate;
};

// Each meeting README names, with the clicks it gives for quit's question there: joined, "quit"
// asks (the program's console asks the application, which refuses in a meeting), and the click
// does what README says.
TEST_F(ReadmeQuit, TheClicksReadmeGivesForQuitInAMeetingDoWhatItSays) {
    const std::string paragraph = paragraphAt(sourceFile("README.md"), "`quit` at the console ends the program");
    ASSERT_FALSE(paragraph.empty()) << "README's paragraph on quit was not found";
    const auto meetings = meetingsNamed(paragraph);
    ASSERT_EQ(meetings.size(), 2u) << "README names the question in 1001 and in 1002: " << paragraph;

    for (std::size_t m = 0; m < meetings.size(); ++m) {
        const auto from = meetings[m].second;
        const auto to = m + 1 < meetings.size() ? meetings[m + 1].second : paragraph.size();
        const auto clicks = clicksAndWhatTheyDo(paragraph.substr(from, to - from));
        ASSERT_GE(clicks.size(), 2u) << meetings[m].first << ": " << paragraph;
        for (const auto& [button, effect] : clicks) {
            SCOPED_TRACE(meetings[m].first + ": click " + button + " " + effect);
            probe().clearCalls();
            join(meetings[m].first == "1002" ? "1002*4321" : meetings[m].first); // 1002 asks for its password
            ASSERT_TRUE(BoolClass::getIsInMeeting());
            pf::ui::Application::shared().terminate();
            EXPECT_FALSE(pf::ui::Application::shared().isTerminated());
            const std::string answered = console("click " + button);
            EXPECT_EQ(answered.find("error:"), std::string::npos) << answered;
            const bool left = probe().callCount("leaveConference") == 1;
            const bool ended = probe().callCount("terminateConference") == 1;
            EXPECT_EQ(left, effect == "leaves");
            EXPECT_EQ(ended, effect == "ends the meeting for everyone");
            if (left || ended) {
                ASSERT_TRUE(probe().waitForPendingEvents(qvtest::kPatience));
                settle();
            } else {
                EXPECT_TRUE(BoolClass::getIsInMeeting());
                kpsdk::shared().kp_leaveConference();
                ASSERT_TRUE(probe().waitForPendingEvents(qvtest::kPatience));
                settle();
            }
            ASSERT_FALSE(BoolClass::getIsInMeeting());
        }
    }
}

// The link README shows names the server the bundled deployment signs in to.
TEST(ReadmeLink, TheServerOfReadmesLinkIsTheBundledDeploymentsServer) {
    const std::string paragraph = paragraphAt(sourceFile("README.md"), "A meeting link (`--open URL`");
    ASSERT_FALSE(paragraph.empty()) << "README's paragraph on meeting links was not found";
    const auto scheme = paragraph.find("`quorvane://");
    ASSERT_NE(scheme, std::string::npos) << paragraph;
    const auto hostStart = scheme + std::string("`quorvane://").size();
    const std::string host = paragraph.substr(hostStart, paragraph.find('/', hostStart) - hostStart);
    EXPECT_EQ(paragraph.compare(hostStart + host.size(), 9, "/?confid="), 0) << paragraph;
    const auto info = pf::PropertyList::readFile(std::string(QV_RESOURCES_DIR) + "/Info.plist");
    ASSERT_TRUE(info.ok()) << info.error().message;
    const pf::Dictionary* keys = info.value().asDictionary();
    ASSERT_NE(keys, nullptr);
    const pf::Value* server = keys->find("CLOUD_LOCATION_SERVER_ADDRESS");
    ASSERT_NE(server, nullptr);
    ASSERT_NE(server->asString(), nullptr);
    EXPECT_EQ(host, *server->asString());
    EXPECT_NE(paragraph.find("`" + host + "`"), std::string::npos) << "README names the server itself";
}

// Every built-in device that the settings show under another name than the service's is named
// in the SDK's README with the name the settings show.
TEST_F(InCallTest, TheSimulatedDevicesAreNamedInTheSdksReadmeAsTheSettingsShowThem) {
    std::string readme = sourceFile("platform/kpsdk/README.md");
    for (auto& c : readme)
        if (c == '\n') c = ' ';
    const KPServiceConfig config = KPServiceConfig::defaults();
    int renamed = 0;
    for (const auto& [type, devices] : config.devices) {
        for (const auto& device : devices) {
            const std::string name = device.name.value_or("");
            const std::string shown = deviceDisplayName(type, device);
            const std::string id = std::to_string(device.id);
            if (shown == name) {
                EXPECT_NE(readme.find("\"" + name + "\" (" + id), std::string::npos) << name;
                continue;
            }
            ++renamed;
            const std::string said = "\"" + name + "\" (" + id + ", shown in the settings as \"" + shown + "\")";
            EXPECT_NE(readme.find(said), std::string::npos) << "README should say " << said;
        }
    }
    EXPECT_GE(renamed, 1); // the built-in speaker
}

} // namespace
} // namespace incalltest
