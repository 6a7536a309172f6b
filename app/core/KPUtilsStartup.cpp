// KPUtilsStartup: the start-up routine and the display-sleep assertion. The routine, in order: the log
// folders, loggers and rotations and "canClickBackBtn" set; the hidden in-call web-page windows;
// the engine's set-up and its layout capacities; the copy of the deployment keys; high frame
// rate; the first-launch defaults; the migration of legacy settings; the camera and microphone
// settings; the screen-recording prompt; encryption, bandwidth and the engine's log;
// "SHOWLOGINWINDOW"; the automatic-sign-in request; the hidden small-video window. The order
// matters: the loggers exist before anything logs, the settings the engine receives are read
// after the defaults and the migration have been written, and the login window is told to show
// itself only once the engine is fully set up. The engine's steps are the hooks its area
// registered (EngineHooks); without them the routine runs the rest.
#include "app/core/KPUtilsStartup.h"

#include <cstdio>
#include <string>
#include <utility>

#include "app/core/AppLog.h"
#include "app/core/DDlogWrapper.h"
#include "app/core/EngineHooks.h"
#include "app/core/InfoDictionary.h"
#include "app/core/KPUtils.h"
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

constexpr const char* kRoutine = "redirectNSLogToDocumentFolder";

// Makes the shared window controller's window and keeps it hidden. A window whose area has not
// registered its factory is absent: the step is skipped until that area exists.
void createHidden(windowCenter::Window window) {
    auto controller = windowCenter::shared().get(window);
    if (!controller) return;
    if (auto shown = controller.value()->window()) shown->orderOut();
}

// Runs one engine step of the routine, then marks it done.
void engineStep(const std::function<void()>& hook, const char* step) {
    EngineHooks::run(hook, kRoutine, step);
    StartupTrace::step(step);
}

// Written once per settings file, in this order, in one rewrite of it (one flush to disk rather
// than one per key); "isFirstLaunchApp" first marks the file.
void writeFirstLaunchDefaults() {
    // Only a deployment that says "false" starts with the camera on; this inversion is how
    // deployments have always read the key.
    const bool camera = InfoDictionary::text("defaultValueCamera") == "false";
    const pf::Dictionary defaults{
        {Parameter::isFirstLaunchApp, pf::Value("1")},
        {Parameter::enableAutoLogin, pf::Value(true)}, {Parameter::enableMicphone, pf::Value(false)},
        {Parameter::enableCloseTip, pf::Value(true)},  {Parameter::enableSecure, pf::Value(false)},
        {Parameter::enableCamera, pf::Value(camera)},  {Parameter::enableHFR, pf::Value(true)},
        {Parameter::enableHD, pf::Value(false)},       {Parameter::enableAutoAnswer, pf::Value(false)},
    };
    Parameter::saveParameters(defaults);
    for (const std::string& key : defaults.keys())
        StartupTrace::step(key);
}

// Folders, loggers, rotations, the hidden in-call web pages, the start line.
void prepareLogs() {
    // The routine goes on without a Documents folder: every later step reports its own failure.
    auto uiLogFolder = LogFolders::uiLogFolder();
    AppLog::addSystemLogger();
    AppLog::addConsoleLogger();
    Parameter::saveParameterWithBool(true, Parameter::canClickBackBtn);
    StartupTrace::step(Parameter::canClickBackBtn);
    KPUtils::saveUILogWhenTooBig();
    KPUtils::saveNewLogWhenOldLogTooBig();
    AppLog::releaseConsoleLogger(); // standard error is the process log now (or stays, if it cannot be)
    if (uiLogFolder) AppLog::addRollingFileLogger(*uiLogFolder);
    createHidden(windowCenter::Window::webInviteWindow);
    createHidden(windowCenter::Window::webGroupWindow);
    createHidden(windowCenter::Window::webConfControlWindow);
    StartupTrace::step("web windows");
    if (auto logFolder = LogFolders::ensureLogFolder(); !logFolder)
        std::fprintf(stderr, "error = %s\n", logFolder.error().message.c_str());
    DDlogWrapper::info("[Info] ++++++++++++++++++++++++++++++ app start ++++++++++++++++++++++++++++++");
}

// The engine, its layout capacities, the copy of the deployment keys, and high frame rate
// (read before the first-launch defaults, so a fresh install sends "true").
void prepareEngine() {
    const EngineHooks& hooks = EngineHooks::shared();
    engineStep(hooks.setUpEngine, "engine set-up");
    engineStep(hooks.setLayoutCapacities, "layout capacities");
    // Rewritten at every start from the bundle: nothing is lost if a power cut empties it.
    PlistUtils::saveUserInfoPlistFile(pf::Bundle::main()->infoDictionary(), "computerinfo", pf::Flush::unflushed);
    StartupTrace::step("computerinfo");
    engineStep(hooks.applyHighFrameRate, "high frame rate");
}

// The settings as they stand after the defaults and the migration.
void applySettings() {
    const EngineHooks& hooks = EngineHooks::shared();
    EngineHooks::run(hooks.applyDeviceSettings, kRoutine, "device settings");
    KPUtils::showScreenRecordingPrompt(); // the system asks while the permission is undecided
    EngineHooks::run(hooks.applyEngineSettings, kRoutine, "engine settings");
    StartupTrace::step("settings to the engine");
}

// Whether the routine goes on to its last step after the automatic-sign-in request.
bool automaticSignIn() {
    const EngineHooks& hooks = EngineHooks::shared();
    if (hooks.automaticSignIn) return hooks.automaticSignIn();
    EngineHooks::run(nullptr, kRoutine, "automatic sign-in");
    return true;
}

} // namespace

void KPUtilsStartup::redirectNSLogToDocumentFolder() {
    prepareLogs();
    prepareEngine();
    if (Parameter::getParameterWithString(Parameter::isFirstLaunchApp).empty()) writeFirstLaunchDefaults();
    TransferData::transfer();
    StartupTrace::step("TransferData");
    applySettings();
    pf::NotificationCenter::defaultCenter().post(kShowLoginWindowNotification);
    StartupTrace::step(kShowLoginWindowNotification);
    if (!automaticSignIn()) return;
    StartupTrace::step("automatic sign-in");
    createHidden(windowCenter::Window::localWC);
}

void KPUtilsStartup::preventSystemSleep() {
    (void)pf::av::PowerAssertions::shared().createWithName(
        pf::av::kIOPMAssertionTypeNoDisplaySleep, pf::av::kIOPMAssertionLevelOn, "Describe Activity Type");
}
