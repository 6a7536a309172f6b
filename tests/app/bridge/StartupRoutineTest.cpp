// The start-up routine against a recording engine and a temporary Documents folder: what the
// engine is told and what the settings file holds, in order, at a first and a later launch,
// and the automatic-sign-in decision.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/core/KPUtils.h"
#include "app/core/Parameter.h"
#include "platform/ui/ScreenRecording.h"
#include "platform/ui/Window.h"
#include "tests/app/bridge/StartupEngineFixture.h"

namespace {

// The routine with the bridge registered: what the core does and what the engine is told.
using StartupTest = bridgetest::StartupEngineTest;

// The engine calls after the first-launch defaults and the migration, which read the settings.
std::vector<std::string> settingsToEngine(const std::string& camera, const std::string& mic,
                                          const std::string& secure, const std::string& logFolder) {
    return {"sdk enableCamera: " + camera,
            "sdk enableMic: " + mic,
            "sdk enableSecure: " + secure,
            "sdk setBandwidth: 2048",
            "sdk setLog:path:file:size: 1 " + logFolder + " kpsdk 41943040",
            "sdk enableLog: true",
            "post SHOWLOGINWINDOW"};
}

const std::vector<std::string> kCapacities = {
    "sdk setLayoutCapacity:types:size: 0 101,202,301,404,503 5",
    "sdk setLayoutCapacity:types:size: 2 101,202,301,404,503 5",
    "sdk setLayoutCapacity:types:size: 1 101,201,401,602,604,901 6",
};

TEST_F(StartupTest, FirstLaunchWritesDefaultsThenMigratesThenTellsTheEngine) {
    // Settings of an earlier release: camera on, automatic sign-in off, secure signalling, cloud.
    m_home.write("setInfo.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>camera</key><string>YES</string><key>autoLog</key><string>NO</string>
<key>http</key><string>https</string><key>iscloudLogin</key><string>YES</string>
</dict></plist>)");
    recordTimeline();
    startUp();

    std::vector<std::string> expected = {"set canClickBackBtn=true", "sdk init_kp_sdk"};
    expected.insert(expected.end(), kCapacities.begin(), kCapacities.end());
    // High frame rate is read before the defaults: missing, it reads true.
    std::vector<std::string> rest = {
        "sdk enableHighFPS: true",
        "set isFirstLaunchApp=1",
        "set enableAutoLogin=true",
        "set enableMicphone=false",
        "set enableCloseTip=true",
        "set enableSecure=false",
        "set enableCamera=false",
        "set enableHFR=true",
        "set enableHD=false",
        "set enableAutoAnswer=false",
        // The migration, after the defaults: its values win (listed where the keys stand in
        // the file).
        "set enableAutoLogin=false",
        "set enableSecure=true",
        "set enableCamera=true",
        "set lastMeetingType=cloud",
    };
    expected.insert(expected.end(), rest.begin(), rest.end());
    auto engine = settingsToEngine("true", "false", "true", (documents() / "Log").string());
    expected.insert(expected.end(), engine.begin(), engine.end());
    EXPECT_EQ(timeline(), expected);

    auto init = probe().lastCall("initialize:filename:");
    ASSERT_TRUE(init.has_value());
    EXPECT_EQ(init->arguments, (std::vector<std::string>{documents().string(), "config"}));
    EXPECT_FALSE(std::filesystem::exists(documents() / "setInfo.plist")); // moved, not read again
    // The deployment keys are copied beside the settings.
    auto copy = pf::PropertyList::readFile(documents() / "computerinfo.plist");
    ASSERT_TRUE(copy.ok());
    ASSERT_NE(copy->asDictionary(), nullptr);
    EXPECT_EQ(*copy->asDictionary(), pf::Bundle::main()->infoDictionary());
    EXPECT_TRUE(std::filesystem::is_directory(documents() / "Log"));
    EXPECT_TRUE(std::filesystem::exists(documents() / "Log" / "KPLOG.log")); // standard error's new home
}

TEST_F(StartupTest, LaterLaunchKeepsTheUsersSettings) {
    startUp();
    // The user turns high frame rate off and the microphone on; "canClickBackBtn" was cleared.
    writeSettings({{"enableHFR", pf::Value(false)},
                   {"enableMicphone", pf::Value(true)},
                   {"canClickBackBtn", pf::Value(false)}});
    recordTimeline();
    startUp();

    std::vector<std::string> expected = {"set canClickBackBtn=true", "sdk init_kp_sdk"};
    expected.insert(expected.end(), kCapacities.begin(), kCapacities.end());
    expected.push_back("sdk enableHighFPS: false"); // no default written again
    auto engine = settingsToEngine("false", "true", "false", (documents() / "Log").string());
    expected.insert(expected.end(), engine.begin(), engine.end());
    EXPECT_EQ(timeline(), expected);
}

TEST_F(StartupTest, DeploymentChoosesTheFirstCameraSetting) {
    struct Case {
        const char* defaultValueCamera; // nullptr: the key is absent
        bool enableCamera;
    };
    // Only the exact text "false" starts with the camera on.
    const Case cases[] = {{"false", true}, {"true", false}, {"FALSE", false}, {nullptr, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.defaultValueCamera ? c.defaultValueCamera : "(absent)");
        std::filesystem::remove(documents() / "parameter.plist");
        if (c.defaultValueCamera)
            useBundle({{"defaultValueCamera", c.defaultValueCamera}});
        else
            useBundle({});
        probe().clearCalls();
        startUp();
        EXPECT_EQ(Parameter::getParameterWithBool(Parameter::enableCamera), c.enableCamera);
        auto camera = probe().lastCall("enableCamera:");
        ASSERT_TRUE(camera.has_value());
        EXPECT_EQ(camera->arguments.at(0), c.enableCamera ? "true" : "false");
    }
}

// Hears the automatic-sign-in request as the login window's event proxy would.
class AutoLoginListener : public kpsdk_delegate {
public:
    void kp_autoLogin(bool enabled) override { requests.push_back(enabled); }
    std::vector<bool> requests;
};

// A registered floating small-video window, to see whether the routine made it.
class SmallVideoWindow {
public:
    SmallVideoWindow() {
        auto registered = windowCenter::shared().registerFactory(windowCenter::Window::localWC, [this] {
            ++made;
            auto controller = pf::ui::WindowController::create(pf::ui::Window::create());
            controller->window()->makeKeyAndOrderFront(); // a factory may show it; start-up hides it
            window = controller->window();
            return controller;
        });
        EXPECT_TRUE(registered.ok());
    }
    int made = 0;
    std::weak_ptr<pf::ui::Window> window;
};

TEST_F(StartupTest, AutomaticSignInDecision) {
    struct Case {
        const char* name;
        std::optional<bool> launchWithWeb; // nothing: the key is missing
        const char* lastMeetingType;       // nullptr: missing
        const char* cloudServerOnly;       // nullptr: the deployment key is absent
        std::optional<bool> enableAutoLogin;
        std::optional<bool> request; // the request's value; nothing: no request
        bool smallVideoWindow;       // the routine reached its last step
    };
    const Case cases[] = {
        {"fresh install: a missing flag reads true", std::nullopt, "cloud", "false", true, std::nullopt,
         true},
        {"a web link waits", true, "cloud", "false", true, std::nullopt, true},
        {"web link waits, cloud-only", true, "private", "true", true, std::nullopt, true},
        {"last sign-in to the cloud", false, "cloud", "false", true, true, true},
        {"cloud, automatic sign-in off", false, "cloud", "true", false, false, true},
        {"cloud-only, last sign-in private", false, "private", "true", true, std::nullopt, false},
        {"cloud-only, never signed in", false, nullptr, "true", true, std::nullopt, false},
        {"private, not cloud-only", false, "private", "false", false, false, true},
        {"never signed in, key absent", false, nullptr, nullptr, true, true, true},
        {"cloud-only is exactly \"true\"", false, "private", "TRUE", true, true, true},
        {"missing enableAutoLogin reads true", false, "cloud", "false", std::nullopt, true, true},
    };
    auto listener = std::make_shared<AutoLoginListener>();
    m_sdk->setDelegate(listener);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        windowCenter::shared().resetForTesting();
        SmallVideoWindow smallVideo;
        listener->requests.clear();
        if (c.cloudServerOnly)
            useBundle({{"cloudServerOnly", c.cloudServerOnly}});
        else
            useBundle({});
        std::filesystem::remove(documents() / "parameter.plist");
        std::vector<std::pair<std::string, pf::Value>> stored = {{"isFirstLaunchApp", pf::Value("1")}};
        if (c.launchWithWeb) stored.emplace_back("launchWithWeb", pf::Value(*c.launchWithWeb));
        if (c.lastMeetingType) stored.emplace_back("lastMeetingType", pf::Value(c.lastMeetingType));
        if (c.enableAutoLogin) stored.emplace_back("enableAutoLogin", pf::Value(*c.enableAutoLogin));
        writeSettings(stored);

        startUp();

        if (c.request)
            EXPECT_EQ(listener->requests, std::vector<bool>{*c.request});
        else
            EXPECT_TRUE(listener->requests.empty());
        EXPECT_EQ(smallVideo.made, c.smallVideoWindow ? 1 : 0);
        if (auto window = smallVideo.window.lock()) {
            EXPECT_FALSE(window->isVisible());
        }
    }
}

TEST_F(StartupTest, AsksForScreenRecordingOnlyWhileUndecided) {
    struct Case {
        pf::ui::ScreenRecordingStatus status;
        int prompts;
    };
    for (const Case& c : {Case{pf::ui::ScreenRecordingStatus::notDetermined, 1},
                          Case{pf::ui::ScreenRecordingStatus::authorized, 0},
                          Case{pf::ui::ScreenRecordingStatus::denied, 0}}) {
        SCOPED_TRACE(int(c.status));
        pf::ui::ScreenRecording::reset();
        pf::ui::ScreenRecording::setStatus(c.status);
        startUp();
        EXPECT_EQ(pf::ui::ScreenRecording::promptCount(), c.prompts);
    }
}

TEST_F(StartupTest, MakesTheRegisteredCallWindowsHiddenInOrder) {
    std::vector<std::string> made;
    for (auto window : {windowCenter::Window::localWC, windowCenter::Window::webConfControlWindow,
                        windowCenter::Window::webGroupWindow, windowCenter::Window::webInviteWindow}) {
        auto registered = windowCenter::shared().registerFactory(window, [&made, window] {
            made.push_back(windowCenter::name(window));
            auto controller = pf::ui::WindowController::create(pf::ui::Window::create());
            controller->window()->orderFront();
            return controller;
        });
        ASSERT_TRUE(registered.ok());
    }
    // Automatic sign-in would be asked, but no window listens yet: nothing to tell, nothing fails.
    writeSettings({{"isFirstLaunchApp", pf::Value("1")},
                   {"launchWithWeb", pf::Value(false)},
                   {"lastMeetingType", pf::Value("cloud")}});
    startUp();

    EXPECT_EQ(made, (std::vector<std::string>{windowCenter::name(windowCenter::Window::webInviteWindow),
                                              windowCenter::name(windowCenter::Window::webGroupWindow),
                                              windowCenter::name(windowCenter::Window::webConfControlWindow),
                                              windowCenter::name(windowCenter::Window::localWC)}));
    EXPECT_TRUE(pf::ui::Application::shared().orderedWindows().empty());
}

} // namespace
