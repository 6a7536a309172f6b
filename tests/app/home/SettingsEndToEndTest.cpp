// The settings from end to end at the console, as a person uses the program with the simulated
// service: the home window, the settings window, the language turned to Chinese (both windows
// follow and the choice is kept), then the network test on the service's first line, whose
// result shows the service's receiving and sending values after 15 seconds. The service
// measures on its own engine clock, which the test moves alongside the console's waits.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>

#include "HomeFixture.h"
#include "app/home/NetWorkVC.h"
#include "app/home/SettingVC.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kpsdk/KPServiceConfig.h"
#include "platform/ui/Console.h"

namespace hometest {
namespace {

class SettingsEndToEnd : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        useDeployment(
            pf::Dictionary{{"CLOUD_LOCATION_SERVER_ADDRESS", "cloud.example"}, {"cloudServerPort", "443"}});
        probe().useManualClock();
        probe().configure([](KPServiceConfig& config) {
            config.serverList = {KPServerInfo{"line-1.example", 443}, KPServerInfo{"line-2.example", 443},
                                 KPServerInfo{"line-3.example", 443}};
        });
        probe().setServiceEnabled(true);
    }
    // Runs console lines; false at the first that fails.
    bool run(std::initializer_list<const char*> lines) {
        for (const char* line : lines)
            if (!m_console.execute(line)) return false;
        return true;
    }

    std::istringstream m_in;
    std::ostringstream m_out;
    pf::ui::Console m_console{m_in, m_out, pf::ui::Console::Mode::script};
};

TEST_F(SettingsEndToEnd, ChineseThenANetworkTestOnTheFirstLine) {
    ASSERT_TRUE(run({"homewindow", "settingwindow", "click changeLanguageBtn", "click chooseBtn[0]"}))
        << m_out.str();
    auto screen = windowCenter::shared().getContentAs<SettingVC>(windowCenter::Window::settingWindow).value();
    auto home = windowCenter::shared().getHomeVC<HomeVC>().value();
    EXPECT_EQ(pf::UserDefaults::standard().string("langeuageset"), std::optional<std::string>("zh-Hans"));
    EXPECT_EQ(screen->itemLabel(SettingVC::Page::network)->stringValue(), "网络");
    EXPECT_EQ(home->settingBtn()->title(), "设置");
    EXPECT_EQ(windowCenter::shared().settingWindow().value()->window()->title(), "设置");

    ASSERT_TRUE(run({"click networkView", "click startBtn"})) << m_out.str();
    auto test =
        std::dynamic_pointer_cast<NetWorkVC>(screen->page(SettingVC::Page::network))->networkTestView();
    EXPECT_EQ(test->lineValueLb()->stringValue(), "line-1.example");
    EXPECT_EQ(probe().lastCall("nettoolInit:port:")->arguments,
              (std::vector<std::string>{"line-1.example", "443"}));
    ASSERT_TRUE(probe().advance(std::chrono::milliseconds(15000)));
    m_out.str("");
    ASSERT_TRUE(run({"wait 15000", "inspect bandWidthValue", "inspect send_bandWidthValue"})) << m_out.str();
    const std::string shown = m_out.str();
    EXPECT_FALSE(test->resultView()->isHidden()) << shown;
    EXPECT_NE(shown.find("2048k"), std::string::npos) << shown;
    EXPECT_NE(shown.find("1024k"), std::string::npos) << shown;
    EXPECT_EQ(test->resultView()->field("reciveState")->stringValue(), "良好");
}

} // namespace
} // namespace hometest
