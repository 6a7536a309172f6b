// The network test as a person runs it: the line row from the SDK stand-in's server lines, the
// 15-second test on the run loop's clock (with the stand-in's measuring time on its own engine
// clock, moved alongside), the report's verdict, and the texts following the language.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ApplicationWindowsFixture.h"
#include "app/core/LogFolders.h"
#include "app/core/Notifications.h"
#include "app/core/Parameter.h"
#include "app/core/StateHolders.h"
#include "app/core/toolsFile.h"
#include "app/widgets/NetworkTestView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Automation.h"
#include "tests/app/core/LogCapture.h"

namespace {

namespace automation = pf::ui::automation;
using State = QNSTAnswerButtonState;

class NetworkTestViewTest : public applicationtest::ApplicationWindowsTest {
protected:
    void SetUp() override {
        ApplicationWindowsTest::SetUp();
        // From here the engine's time stands still unless advance moves it, so a test's progress
        // depends on no real waiting.
        probe().useManualClock();
        // The kind of login decides how the lines are asked for; the cloud one is the starting
        // point, and one test changes to a private server.
        enumClass::setLoginType(LoginTypes::cloud);
        m_testWindow = pf::ui::Window::create({0, 0, 560, 440});
        m_test = NetworkTestView::create({0, 0, 520, 400});
        m_test->setIdentifier("networkTestView");
        m_testWindow->contentView()->addSubview(m_test);
        m_testWindow->makeKeyAndOrderFront();
        drain(); // drawn: the buttons are bound
    }
    void TearDown() override {
        probe().configure([](KPServiceConfig& config) { config.serverList.clear(); });
        m_test.reset();
        m_testWindow.reset();
        ApplicationWindowsTest::TearDown();
    }

    static void useLines(std::vector<KPServerInfo> lines) {
        // Only the configuration changes; the view learns of the lines at its next getServerList,
        // so this has to come first.
        probe().configure([&](KPServiceConfig& config) { config.serverList = std::move(lines); });
    }
    // Both clocks: the app's ticks and the stand-in's measuring time.
    static void advance(int ms) {
        // The engine's clock moves first, so that by the tick that asks for the report the
        // measuring time has already passed. A failed assertion leaves only this helper, not the
        // test that called it.
        ASSERT_TRUE(probe().advance(std::chrono::milliseconds(ms)));
        pf::RunLoop::main().advance(ms);
        drain();
    }
    // Lines fetched, the start button clicked and 15 seconds passed.
    void runTest() {
        m_test->getServerList();
        ASSERT_TRUE(automation::click("startBtn").ok());
        // The product is the whole run: 100 ticks, which at 15 seconds makes 150 ms a tick.
        advance(NetworkTestView::kTickMs * NetworkTestView::kTicks);
    }
    // Which panel shows: "start", "result" or "failed" (and "start testing" while a test runs).
    std::string panel() const {
        // The names are appended one after another, so two panels showing together give a text
        // such as "startresult", which matches no expected name. An empty text means that none
        // shows.
        std::string shown;
        if (!m_test->startView()->isHidden())
            shown += m_test->startView()->startBtn()->isHidden() ? "start testing" : "start";
        if (!m_test->resultView()->isHidden()) shown += "result";
        if (!m_test->faildedView()->isHidden()) shown += "failed";
        return shown;
    }
    std::string progress() const { return m_test->startView()->progressValue()->stringValue(); }
    static std::string network(const char* key) { return LanguageTool::localizedString(key, "Network"); }

    std::shared_ptr<pf::ui::Window> m_testWindow;
    std::shared_ptr<NetworkTestView> m_test;
};

TEST_F(NetworkTestViewTest, ShowsTheFirstLineAndTestsItWhateverLineIsChosen) {
    useLines({{"line-a.example", 443}, {"line-b.example", 8443}, {"line-c.example", 9443}});
    m_test->getServerList();
    drain();
    // For a cloud login the lines are asked for with this fixed address, port and type, each
    // recorded as text.
    EXPECT_EQ(callsOf("getServerList:port:type:"),
              (std::vector<std::vector<std::string>>{{"127.0.0.1", "443", "0"}}));
    EXPECT_EQ(m_test->lineValueLb()->stringValue(), "line-a.example");
    EXPECT_EQ(m_test->startView()->startBtn()->buttonState(), State::normal);
    EXPECT_TRUE(m_test->chooseLineBtn()->isEnabled());

    // The list opens with the three lines, 32 points each plus 8; the second is chosen.
    ASSERT_TRUE(automation::click("chooseLineBtn").ok());
    EXPECT_FALSE(m_test->lineView()->isHidden());
    EXPECT_EQ(m_test->lineView()->listArr().size(), 3u);
    EXPECT_EQ(m_test->lineConstraint()->constant(), 3 * 32 + 8);
    // The index counts from 0, so this is the second row.
    ASSERT_TRUE(automation::click("chooseBtn[1]").ok());
    EXPECT_TRUE(m_test->lineView()->isHidden());
    EXPECT_EQ(m_test->lineValueLb()->stringValue(), "line-b.example");

    // The fetch is wiped from the record, leaving only what the start click brings about.
    probe().clearCalls();
    ASSERT_TRUE(automation::click("startBtn").ok());
    EXPECT_EQ(callsOf("nettoolInit:port:"),
              (std::vector<std::vector<std::string>>{{"line-a.example", "443"}}));
    EXPECT_EQ(callsOf("nettoolSetDiskfileDir:"),
              (std::vector<std::vector<std::string>>{{toolsFile::getDocumentsFailePath() + "/log"}}));
    EXPECT_EQ(probe().callCount("nettoolTestStart"), 1u);
    EXPECT_FALSE(m_test->chooseLineBtn()->isEnabled());
    EXPECT_EQ(panel(), "start testing");

    // A drawing in the middle of the test leaves the line button off, and after it on.
    m_test->setNeedsDisplay();
    drain();
    EXPECT_FALSE(m_test->chooseLineBtn()->isEnabled());
    // The full 15 seconds in one step: the ticks that fall due within it finish the test and free
    // the line button.
    advance(15000);
    m_test->setNeedsDisplay();
    drain();
    EXPECT_TRUE(m_test->chooseLineBtn()->isEnabled());
}

TEST_F(NetworkTestViewTest, WithoutLinesStartIsOffAndAPrivateServerWithoutAddressChangesNothing) {
    useLines({{"line-a.example", 443}});
    // A good fetch comes first on purpose: it puts a line on show and into serverInfo, so the
    // empty answer that follows has something to replace.
    m_test->getServerList();
    probe().programAbsent("getServerList:port:type:");
    m_test->getServerList();
    drain();
    EXPECT_EQ(m_test->lineValueLb()->stringValue(), network("net_noRoute"));
    EXPECT_EQ(m_test->startView()->startBtn()->buttonState(), State::disabled);
    EXPECT_FALSE(m_test->chooseLineBtn()->isEnabled());
    EXPECT_FALSE(automation::click("startBtn").ok()) << "a disabled start refuses the click";
    // This goes to the button itself, past the automation's own refusal of a disabled control, and
    // must still start nothing.
    m_test->startView()->startBtn()->performClick();
    drain();
    EXPECT_EQ(probe().callCount("nettoolInit:port:"), 0u) << "no line: nothing starts";

    // A private server without an address: nothing is asked, and what shows stays.
    enumClass::setLoginType(LoginTypes::privateServer);
    // An empty address is the case under test; with it the fetch must stop before it reaches the
    // engine.
    Parameter::saveParameterWithString("", Parameter::privateAddress);
    probe().clearCalls();
    m_test->getServerList();
    EXPECT_EQ(probe().callCount("getServerList:port:type:"), 0u);
    EXPECT_EQ(m_test->lineValueLb()->stringValue(), network("net_noRoute"));
    EXPECT_TRUE(m_test->serverList().empty());
    EXPECT_EQ(m_test->serverInfo()->address.value_or(""), "line-a.example")
        << "the line tested before is kept";
}

TEST_F(NetworkTestViewTest, FifteenSecondsOfTicksThenOneReportAndUninit) {
    m_test->getServerList();
    // Capturing starts after the fetch, so the messages checked at the end come from the start
    // click onwards.
    coretest::LogCapture log;
    ASSERT_TRUE(automation::click("startBtn").ok());
    // One tick is one per cent, so five ticks read "5 %" and the counter stands at 5.
    advance(5 * NetworkTestView::kTickMs);
    EXPECT_EQ(progress(), "5 %");
    EXPECT_EQ(m_test->second(), 5);
    // Emptied while the test is running, so the list compared after the last tick holds only the
    // calls that end it.
    probe().clearCalls();

    // 5 + 94 = 99 ticks: one short of the end, so nothing may have been fetched yet.
    advance(94 * NetworkTestView::kTickMs);
    EXPECT_EQ(progress(), "99 %");
    EXPECT_EQ(probe().callCount("nettoolGetReport"), 0u);
    EXPECT_TRUE(m_test->isTesting());
    // The hundredth tick ends the run. The order matters as well as the calls: the report is
    // fetched before the tool is shut down.
    advance(NetworkTestView::kTickMs);
    EXPECT_EQ(probe().selectors(), (std::vector<std::string>{"nettoolGetReport", "nettoolunInit"}));
    EXPECT_FALSE(m_test->isTesting());
    EXPECT_EQ(panel(), "result");
    EXPECT_EQ(progress(), "0 %");
    // Ten more ticks pass with no test running; a timer still alive would go on counting and fetch
    // again.
    advance(10 * NetworkTestView::kTickMs);
    EXPECT_EQ(probe().callCount("nettoolGetReport"), 1u) << "the timer stopped";

    // The stand-in's values arrived.
    EXPECT_EQ(m_test->resultView()->field("bandWidthValue")->stringValue(), "2048k");
    EXPECT_EQ(m_test->resultView()->field("send_bandWidthValue")->stringValue(), "1024k");
    EXPECT_EQ(m_test->resultView()->field("jitterValue")->stringValue(), "12.3ms");
    const auto lines = log.messages();
    for (const char* expected :
         {"kpsdk.shared.kp_nettoolInit() begin", "kpsdk.shared.kp_nettoolTestStart() end",
          "kpsdk.shared.kp_nettoolGetReport() start", "kpsdk.shared.kp_nettoolunInit() end"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;

    // The result panel's re-check starts again from the start panel, counting from 0.
    probe().clearCalls();
    ASSERT_TRUE(automation::click("reCheckBtn").ok());
    EXPECT_EQ(panel(), "start testing");
    EXPECT_EQ(probe().callCount("nettoolTestStart"), 1u);
    // The counter must be back at 0 before the first tick of the second run, or the progress would
    // go on from the old value.
    EXPECT_EQ(m_test->second(), 0);
    advance(NetworkTestView::kTickMs);
    EXPECT_EQ(progress(), "1 %");
}

// The report's copy lands beside the messaging library's log, in the folder the start-up makes:
// both are the owner's alone, whatever the umask, also over a report an earlier test left open.
TEST_F(NetworkTestViewTest, TheReportAndItsFolderAreTheOwnersAlone) {
    const std::filesystem::path folder = documents() / "log";
    const std::filesystem::path report = folder / "nettool_report.json";
    // Under this mask a folder made with the usual mode would end as 0755 and a file as 0644, so
    // the narrower modes expected below have to be asked for by the code itself.
    const mode_t umaskBefore = ::umask(022); // the usual umask, which leaves new files open to all
    ASSERT_TRUE(LogFolders::ensureMessagingLogFolder().ok());
    runTest();
    ::umask(umaskBefore);
    ASSERT_EQ(panel(), "result");
    struct Case {
        std::filesystem::path path;
        unsigned mode;
    };
    for (const Case& c : {Case{folder, 0700u}, Case{report, 0600u}}) {
        SCOPED_TRACE(c.path.string());
        // The word struct is needed, because stat is also the name of the function called on the
        // next line.
        struct stat info {};
        ASSERT_EQ(::stat(c.path.c_str(), &info), 0);
        // The mask drops the file type and keeps the permission bits together with the set-id and
        // sticky bits, so a stray one of those would fail too.
        EXPECT_EQ(info.st_mode & 07777, c.mode);
    }

    // A creation mode applies only to a file that does not exist yet. Opened to 0644 first, the
    // report must be narrowed again when the second run writes over it.
    ASSERT_EQ(::chmod(report.c_str(), 0644), 0);
    ASSERT_TRUE(automation::click("reCheckBtn").ok());
    advance(NetworkTestView::kTickMs * NetworkTestView::kTicks);
    struct stat info {};
    ASSERT_EQ(::stat(report.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST_F(NetworkTestViewTest, TheReportDecidesThePanel) {
    // One direction that the result panel accepts; the cases put it in once or twice, so that a
    // refusal comes from the part that differs.
    const std::string direction =
        R"({"net_quality": 1, "bits_per_second": 2048, "bits_per_second_level": 1, "lost_percent": 0.5,
            "lost_percent_level": 1, "jitter_ms": 12.34, "jitter_ms_level": 1, "round_trip_time": 35,
            "round_trip_time_level": 1, "out_of_order": 1, "out_of_order_level": 1})";
    struct Case {
        const char* what;
        std::string report;
        const char* panel;
    };
    // Success needs err_code to be the number 0 and the report to be a list: the text "0", a
    // missing code or an object in the list's place all end in the failed panel. An empty list is
    // the exception and leads back to the start panel. A list with entries must also pass the
    // result panel's own check, so one direction alone fails.
    const Case cases[] = {
        {"empty", "", "failed"},
        {"not JSON", "{err_code: 0", "failed"},
        {"a failure code", R"({"err_code": 3})", "failed"},
        {"no code", R"({"report": [)" + direction + "," + direction + "]}", "failed"},
        {"a code of another type", R"({"err_code": "0", "report": []})", "failed"},
        {"not an object", "[0]", "failed"},
        {"success without a list", R"({"err_code": 0})", "failed"},
        {"a list of another type", R"({"err_code": 0, "report": {}})", "failed"},
        {"an empty list", R"({"err_code": 0, "report": []})", "start"},
        {"one direction", R"({"err_code": 0, "report": [)" + direction + "]}", "failed"},
        {"no objects", R"({"err_code": 0, "report": [1, 2]})", "failed"},
        {"a level that is text",
         R"({"err_code": 0, "report": [)" + direction + "," +
             R"({"net_quality": 1, "bits_per_second_level": "1"}]})",
         "failed"},
        {"two directions", R"({"err_code": 0, "report": [)" + direction + "," + direction + "]}", "result"},
    };
    // Fetched once for all the cases, as the line stays valid from one run to the next.
    m_test->getServerList();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the click, since the view fetches the report by itself on the last tick.
        probe().programText("nettoolGetReport", c.report);
        ASSERT_TRUE(m_test->isTesting() == false);
        // Started from whichever panel shows, as a person would.
        const std::string button = panel() == "start" ? "startBtn" : "reCheckBtn";
        ASSERT_TRUE(automation::click(button).ok()) << panel();
        advance(NetworkTestView::kTickMs * NetworkTestView::kTicks);
        EXPECT_EQ(panel(), c.panel);
    }
}

TEST_F(NetworkTestViewTest, ALanguageChangeRelocalisesOnceHoweverOftenItWasDrawn) {
    // Counted after SetUp has already drawn the view once, so its own registration is included and
    // three further drawings must add none.
    const std::size_t observers =
        pf::NotificationCenter::defaultCenter().observerCount(kChangeLanguageNotification);
    for (int draw = 0; draw < 3; ++draw) {
        m_test->setNeedsDisplay();
        drain();
    }
    EXPECT_EQ(pf::NotificationCenter::defaultCenter().observerCount(kChangeLanguageNotification), observers);
    // Choosing the language and announcing it are separate steps. The texts are compared right
    // after the post, without a drain, so the view has to change them while the notification is
    // being delivered.
    LanguageTool::setUserlanguage("zh-Hans");
    pf::NotificationCenter::defaultCenter().post(kChangeLanguageNotification);
    EXPECT_EQ(m_test->lineTitleLb()->stringValue(), "服务器线路");
    EXPECT_EQ(m_test->startView()->startBtn()->title(), "开始检测");
    EXPECT_EQ(m_test->resultView()->field("send_jitterLb")->stringValue(), "抖动");
    EXPECT_EQ(m_test->resultView()->reCheckBtn()->title(), "重新检测");
}

} // namespace
