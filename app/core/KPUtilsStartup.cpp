// KPUtils: the start-up routine and the display-sleep assertion. The routine's order matters:
// the loggers exist before anything logs, the settings the engine receives are read after the
// first-launch defaults and the migration have been written, and the login window is told to
// show itself only once the engine is fully set up. The routine drives the media SDK through
// the bridge's facade, so this source (never a core header) includes the bridge.
#include "app/core/KPUtils.h"

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <utility>

#include "app/bridge/kpsdk.h"
#include "app/core/AppLog.h"
#include "app/core/DDlogWrapper.h"
#include "app/core/InfoDictionary.h"
#include "app/core/LogFolders.h"
#include "app/core/Notifications.h"
#include "app/core/Parameter.h"
#include "app/core/StartupTrace.h"
#include "app/core/TransferData.h"
#include "app/core/windowCenter.h"
#include "app/core/toolsFile.h"
#include "platform/av/PowerAssertions.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Window.h"

namespace {

constexpr std::uint32_t kSdkLogMaxBytes = 41'943'040; // 40 MiB
constexpr std::uint32_t kStartupBandwidth = 2048;

// Layout types per capacity, in the order the engine expects them.
constexpr std::int32_t kCapacity0Types[] = {101, 202, 301, 404, 503};
constexpr std::int32_t kCapacity2Types[] = {101, 202, 301, 404, 503};
constexpr std::int32_t kCapacity1Types[] = {101, 201, 401, 602, 604, 901};

// Makes the shared window controller's window and keeps it hidden. A window whose area has not
// registered its factory is absent: the step is skipped until that area exists.
void createHidden(windowCenter::Window window) {
    auto controller = windowCenter::shared().get(window);
    if (!controller) return;
    if (auto shown = controller.value()->window()) shown->orderOut();
}

void setLayoutCapacities(KPEngineObj& engine) {
    engine.setLayoutCapacity(0, kCapacity0Types, static_cast<std::int32_t>(std::size(kCapacity0Types)));
    engine.setLayoutCapacity(2, kCapacity2Types, static_cast<std::int32_t>(std::size(kCapacity2Types)));
    engine.setLayoutCapacity(1, kCapacity1Types, static_cast<std::int32_t>(std::size(kCapacity1Types)));
}

// Written once per settings file, in this order; "isFirstLaunchApp" first marks the file.
void writeFirstLaunchDefaults() {
    Parameter::saveParameterWithString("1", Parameter::isFirstLaunchApp);
    StartupTrace::step(Parameter::isFirstLaunchApp);
    // Only a deployment that says "false" starts with the camera on; this inversion is how
    // deployments have always read the key.
    const bool camera = InfoDictionary::text("defaultValueCamera") == "false";
    const std::pair<const char*, bool> defaults[] = {
        {Parameter::enableAutoLogin, true}, {Parameter::enableMicphone, false},
        {Parameter::enableCloseTip, true},  {Parameter::enableSecure, false},
        {Parameter::enableCamera, camera},  {Parameter::enableHFR, true},
        {Parameter::enableHD, false},       {Parameter::enableAutoAnswer, false},
    };
    for (const auto& [key, value] : defaults) {
        Parameter::saveParameterWithBool(value, key);
        StartupTrace::step(key);
    }
}

// Steps 1 to 9: folders, loggers, rotations, the hidden in-call web pages, the start line.
void prepareLogs() {
    // The routine goes on without a Documents folder: every later step reports its own failure.
    auto uiLogFolder = LogFolders::uiLogFolder();
    AppLog::addSystemLogger();
    AppLog::addConsoleLogger();
    Parameter::saveParameterWithBool(true, Parameter::canClickBackBtn);
    StartupTrace::step(Parameter::canClickBackBtn);
    KPUtils::saveUILogWhenTooBig();
    KPUtils::saveNewLogWhenOldLogTooBig();
    if (uiLogFolder) AppLog::addRollingFileLogger(*uiLogFolder);
    createHidden(windowCenter::Window::webInviteWindow);
    createHidden(windowCenter::Window::webGroupWindow);
    createHidden(windowCenter::Window::webConfControlWindow);
    StartupTrace::step("web windows");
    if (auto logFolder = LogFolders::ensureLogFolder(); !logFolder)
        std::fprintf(stderr, "error = %s\n", logFolder.error().message.c_str());
    DDlogWrapper::info("[Info] ++++++++++++++++++++++++++++++ app start ++++++++++++++++++++++++++++++");
}

// Steps 10 to 13: the engine, its layout capacities, the copy of the deployment keys, and high
// frame rate (read before the first-launch defaults, so a fresh install sends "true").
void prepareEngine(kpsdk& sdk) {
    sdk.init_kp_sdk(toolsFile::getDocumentsFailePath());
    StartupTrace::step("init_kp_sdk");
    setLayoutCapacities(*sdk.getKPEngine());
    StartupTrace::step("layout capacities");
    PlistUtils::saveUserInfoPlistFile(pf::Bundle::main()->infoDictionary(), "computerinfo");
    StartupTrace::step("computerinfo");
    sdk.kp_enableHighFPS(Parameter::getParameterWithBool(Parameter::enableHFR));
    StartupTrace::step("kp_enableHighFPS");
}

// Steps 16 to 21: the settings as they stand after the defaults and the migration.
void applySettings(kpsdk& sdk) {
    sdk.kp_enableCamera(Parameter::getParameterWithBool(Parameter::enableCamera));
    sdk.kp_enableMic(Parameter::getParameterWithBool(Parameter::enableMicphone));
    KPUtils::showScreenRecordingPrompt(); // the system asks while the permission is undecided
    sdk.kp_enableSecure(Parameter::getParameterWithBool(Parameter::enableSecure));
    sdk.kp_setBandwidth(kStartupBandwidth);
    auto logFolder = LogFolders::logFolder();
    sdk.kp_setLog(KPLogLevel::info, logFolder ? logFolder->string() : std::string(), "kpsdk",
                  kSdkLogMaxBytes);
    sdk.kp_enableLog(true);
    StartupTrace::step("settings to the engine");
}

// Step 23: whether the login window is asked to sign in with the stored credentials. False
// when the routine ends here (a cloud-only deployment whose last sign-in was not to the cloud).
bool decideAutomaticSignIn(kpsdk& sdk) {
    if (Parameter::getParameterWithBool(Parameter::launchWithWeb)) return true; // a web link waits
    if (Parameter::getParameterWithString(Parameter::lastMeetingType) != "cloud" &&
        KPUtils::getCloudServerOnly().value_or("") == "true")
        return false;
    auto listener = sdk.delegate();
    if (listener && listener->respondsTo("kp_autoLogin"))
        listener->kp_autoLogin(Parameter::getParameterWithBool(Parameter::enableAutoLogin));
    return true;
}

} // namespace

void KPUtils::redirectNSLogToDocumentFolder() {
    redirectNSLogToDocumentFolder(kpsdk::shared());
}

void KPUtils::redirectNSLogToDocumentFolder(kpsdk& sdk) {
    prepareLogs();
    prepareEngine(sdk);
    if (Parameter::getParameterWithString(Parameter::isFirstLaunchApp).empty()) writeFirstLaunchDefaults();
    TransferData::transfer();
    StartupTrace::step("TransferData");
    applySettings(sdk);
    pf::NotificationCenter::defaultCenter().post(kShowLoginWindowNotification);
    StartupTrace::step(kShowLoginWindowNotification);
    if (!decideAutomaticSignIn(sdk)) return;
    StartupTrace::step("automatic sign-in");
    createHidden(windowCenter::Window::localWC);
}

void KPUtils::preventSystemSleep() {
    (void)pf::av::PowerAssertions::shared().createWithName(
        pf::av::kIOPMAssertionTypeNoDisplaySleep, pf::av::kIOPMAssertionLevelOn, "Describe Activity Type");
}
