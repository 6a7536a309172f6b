// The fixture of the plug-in's tests: the built module loaded into a harness host on the
// manual host clock, so queued notices run only when a test drains the global queue. Every test
// loads the module afresh (and unloads it after), so the plug-in's process-wide state starts
// at its initial values.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <syslog.h>

#include "platform/coreaudio/AudioProperties.h"
#include "platform/coreaudio/PlugInHost.h"
#include "platform/coreaudio/RuntimeControl.h"

namespace kptest {

using pf::coreaudio::fourCC;
using pf::coreaudio::fourCCName;
using pf::coreaudio::PlugInHost;
using pf::coreaudio::propertyAddress;

inline constexpr AudioObjectID kPlugIn = 1, kBox = 2, kDevice = 3, kInputStream = 4, kInputVolume = 5,
                               kInputMute = 6, kOutputStream = 7, kOutputVolume = 8, kOutputMute = 9;
inline constexpr AudioObjectPropertyScope kGlobal = kAudioObjectPropertyScopeGlobal;
inline constexpr AudioObjectPropertyScope kInput = kAudioObjectPropertyScopeInput;
inline constexpr AudioObjectPropertyScope kOutput = kAudioObjectPropertyScopeOutput;

// The four-character code of a text such as "nsrt", for tables of cases.
inline UInt32 code(const char* text) {
    return UInt32(UInt8(text[0])) << 24 | UInt32(UInt8(text[1])) << 16 | UInt32(UInt8(text[2])) << 8 |
           UInt8(text[3]);
}

class PlugInTest : public ::testing::Test {
protected:
    void SetUp() override {
        pf::coreaudio::useManualHostClock();
        load();
    }

    void TearDown() override {
        m_host.reset();
        pf::coreaudio::useRealHostClock();
    }

    void load(std::shared_ptr<pf::coreaudio::HostStorage> storage = nullptr) {
        auto loaded = PlugInHost::load(KPAUDIODEVICE_MODULE, {"KPAudioDevice_Create", std::move(storage)});
        ASSERT_TRUE(loaded.ok()) << loaded.error().message;
        m_host = std::move(loaded).value();
    }

    // Unloads the module and loads it again with the same host storage.
    void reload() {
        auto storage = m_host->storage();
        m_host.reset();
        load(storage);
    }

    PlugInHost& host() { return *m_host; }

    // Runs the blocks the plug-in queued that are due now.
    static std::size_t runQueued() { return pf::coreaudio::runGlobalQueueUntilIdle(); }

    // Sets the nominal rate and plays the server's part of the change it requests.
    void changeRate(Float64 rate) {
        ASSERT_EQ(
            host().setPropertyValue(kDevice, propertyAddress(kAudioDevicePropertyNominalSampleRate), rate),
            0);
        runQueued();
        ASSERT_EQ(host().performRequestedConfigurationChanges(), 0);
    }

    std::unique_ptr<PlugInHost> m_host;
};

// Captures what the plug-in writes to the system log: the process's log also goes to stderr.
class SystemLogCapture {
public:
    SystemLogCapture() {
        openlog("kp_audio_device_tests", LOG_PERROR, LOG_USER);
        ::testing::internal::CaptureStderr();
    }
    ~SystemLogCapture() {
        if (!m_done) text();
        openlog(nullptr, 0, LOG_USER); // later log lines no longer go to stderr
    }
    std::string text() {
        m_done = true;
        return ::testing::internal::GetCapturedStderr();
    }

private:
    bool m_done = false;
};

} // namespace kptest
