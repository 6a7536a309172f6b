// The fixture of the start-up tests: the core fixture (temporary Documents, memory keychain,
// manual clock, and the window registry, engine hooks and application object of a fresh
// process) with the core's registration and a main bundle made from the real resources with
// chosen deployment keys.
// `timeline()` lists, in order, what a fixture of an area above adds (the engine calls, through
// newEngineCalls), the settings written and the notices posted by the routine.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/core/AppLog.h"
#include "app/core/CoreArea.h"
#include "app/core/EngineHooks.h"
#include "app/core/KPUtils.h"
#include "app/core/Notifications.h"
#include "app/core/StartupTrace.h"
#include "app/core/windowCenter.h"
#include "platform/av/PowerAssertions.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScreenRecording.h"
#include "platform/ui/Storyboard.h"
#include "tests/app/core/CoreFixture.h"
#include "tests/app/core/LogCapture.h"

namespace coretest {

class StartupTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        registerCoreArea();
        useBundle({{"defaultValueCamera", "true"}, {"cloudServerOnly", "false"}});
    }
    void TearDown() override {
        StartupTrace::onStep = nullptr;
        m_showLoginObserver.reset();
        AppLog::flush();
        AppLog::removeAllLoggers();
        pf::waitForGlobalIdle(); // the update check's request ends while the test's folders exist
        CoreTest::TearDown();
    }

    // Runs the start-up routine (see asLaunched).
    void startUp() {
        asLaunched([] { KPUtils::redirectNSLogToDocumentFolder(); });
    }
    // Runs `launch`, then writes out and removes the loggers it added and gives the test its
    // standard output and standard error back (the routine points them at KPLOG.log).
    template <class Launch> void asLaunched(Launch launch) {
        StandardStreamsGuard streams;
        launch();
        AppLog::flush();
        AppLog::removeAllLoggers();
    }

    // A main bundle with the real language folders and an Info.plist of the usual identity
    // keys plus `keys` (texts). A folder of its own each time: deployment keys are cached per
    // bundle. No "downloadAddress": the silent update check fails at once.
    void useBundle(const std::vector<std::pair<std::string, std::string>>& keys) {
        std::filesystem::path folder = m_bundle.path() / ("bundle" + std::to_string(++m_bundles));
        std::filesystem::create_directories(folder);
        for (const char* language : {"en.lproj", "zh-Hans.lproj"})
            std::filesystem::copy(std::filesystem::path(QV_RESOURCES_DIR) / language, folder / language);
        pf::Dictionary info;
        info.set("CFBundleIdentifier", pf::Value("com.quorvane.enterprise"));
        info.set("CFBundleName", pf::Value("QuorvaneEnterprise"));
        info.set("CFBundleDisplayName", pf::Value("Quorvane"));
        info.set("CFBundleVersion", pf::Value("1.0.0"));
        for (const auto& [key, value] : keys)
            info.set(key, pf::Value(value));
        ASSERT_TRUE(pf::PropertyList::writeFile(folder / "Info.plist", pf::Value(info)).ok());
        pf::Bundle::setMainPath(folder);
    }

    // The settings file as it stands; empty when it does not exist.
    pf::Dictionary settings() const {
        auto read = pf::PropertyList::readFile(documents() / "parameter.plist");
        if (!read || !read->asDictionary()) return {};
        return *read->asDictionary();
    }
    void writeSettings(const std::vector<std::pair<std::string, pf::Value>>& values) {
        pf::Dictionary all = settings();
        for (const auto& [key, value] : values)
            all.set(key, value);
        ASSERT_TRUE(pf::PropertyList::writeFile(documents() / "parameter.plist", pf::Value(all)).ok());
    }

    // Starts recording the timeline: what newEngineCalls gives, "set <key>=<value>" and
    // "post <notice>".
    void recordTimeline() {
        m_timeline.clear();
        (void)newEngineCalls(std::string_view());
        m_seenSettings = settings();
        StartupTrace::onStep = [this](std::string_view step) { catchUp(step); };
        m_showLoginObserver = pf::NotificationCenter::defaultCenter().addObserver(
            kShowLoginWindowNotification, nullptr, [this](const pf::Notification&) {
                catchUp(kShowLoginWindowNotification);
                m_timeline.push_back(std::string("post ") + kShowLoginWindowNotification);
            });
    }
    const std::vector<std::string>& timeline() const { return m_timeline; }

    static std::string text(const pf::Value& value) {
        if (auto flag = value.asBool()) return *flag ? "true" : "false";
        if (const std::string* string = value.asString()) return *string;
        return "<other>";
    }

    // The timeline's entries for what the engine was told since the last call, `step` being the
    // routine's step just done (empty: only forget what came before). None without an engine.
    virtual std::vector<std::string> newEngineCalls(std::string_view step) {
        (void)step;
        return {};
    }

    TempFolder m_bundle;
    int m_bundles = 0;

private:
    // Adds what happened since the last step: its engine calls, then the settings that appeared
    // or changed (each step of the routine does one or the other).
    void catchUp(std::string_view step) {
        for (std::string& entry : newEngineCalls(step))
            m_timeline.push_back(std::move(entry));
        // Settings changed within one step are listed in the file's order: a step that writes
        // several new keys at once lists them in the order it wrote them.
        pf::Dictionary now = settings();
        for (const auto& [key, value] : now) {
            const pf::Value* before = m_seenSettings.find(key);
            if (!before || !(*before == value)) m_timeline.push_back("set " + key + "=" + text(value));
        }
        m_seenSettings = std::move(now);
    }

    std::vector<std::string> m_timeline;
    pf::Dictionary m_seenSettings;
    std::unique_ptr<pf::ObserverToken> m_showLoginObserver;
};

} // namespace coretest
