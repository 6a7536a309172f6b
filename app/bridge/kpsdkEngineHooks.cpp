// The engine steps of the start-up routine and the thumbnails' return, for the core's hooks.
#include "app/bridge/kpsdkEngineHooks.h"

#include <cstdint>
#include <iterator>
#include <string>

#include "app/bridge/kpsdk.h"
#include "app/core/EngineHooks.h"
#include "app/core/KPUtils.h"
#include "app/core/LogFolders.h"
#include "app/core/Parameter.h"
#include "app/core/toolsFile.h"

namespace {

constexpr std::uint32_t kSdkLogMaxBytes = 41'943'040; // 40 MiB
constexpr std::uint32_t kStartupBandwidth = 2048;

// Layout types per capacity, in the order the engine expects them.
constexpr std::int32_t kCapacity0Types[] = {101, 202, 301, 404, 503};
constexpr std::int32_t kCapacity2Types[] = {101, 202, 301, 404, 503};
constexpr std::int32_t kCapacity1Types[] = {101, 201, 401, 602, 604, 901};

void setLayoutCapacities(KPEngineObj& engine) {
    engine.setLayoutCapacity(0, kCapacity0Types, static_cast<std::int32_t>(std::size(kCapacity0Types)));
    engine.setLayoutCapacity(2, kCapacity2Types, static_cast<std::int32_t>(std::size(kCapacity2Types)));
    engine.setLayoutCapacity(1, kCapacity1Types, static_cast<std::int32_t>(std::size(kCapacity1Types)));
}

// Encryption, bandwidth and the engine's own log, from the settings as they stand.
void applyEngineSettings(kpsdk& sdk) {
    sdk.kp_enableSecure(Parameter::getParameterWithBool(Parameter::enableSecure));
    sdk.kp_setBandwidth(kStartupBandwidth);
    auto logFolder = LogFolders::logFolder();
    sdk.kp_setLog(KPLogLevel::info, logFolder ? logFolder->string() : std::string(), "kpsdk",
                  kSdkLogMaxBytes);
    sdk.kp_enableLog(true);
}

// Asks the login window (through the delegate) to sign in with the stored credentials unless a
// web link waits for a sign-in. False when the routine ends here: a cloud-only deployment whose
// last sign-in was not to the cloud.
bool decideAutomaticSignIn(kpsdk& sdk) {
    if (Parameter::getParameterWithBool(Parameter::launchWithWeb)) return true; // a web link waits
    if (Parameter::getParameterWithString(Parameter::lastMeetingType) != "cloud" &&
        KPUtils::getCloudServerOnly().value_or("") == "true")
        return false;
    auto listener = sdk.delegate();
    if (listener && listener->respondsTo(kpsdkNames::kp_autoLogin))
        listener->kp_autoLogin(Parameter::getParameterWithBool(Parameter::enableAutoLogin));
    return true;
}

} // namespace

void installEngineHooks(const std::shared_ptr<kpsdk>& sdk) {
    std::weak_ptr<kpsdk> weak = sdk;
    // A step that runs on the facade while it exists.
    auto step = [weak](void (*body)(kpsdk&)) {
        return [weak, body] {
            if (auto facade = weak.lock()) body(*facade);
        };
    };
    EngineHooks& hooks = EngineHooks::shared();
    hooks.setUpEngine = step([](kpsdk& facade) { facade.init_kp_sdk(toolsFile::getDocumentsFailePath()); });
    hooks.setLayoutCapacities = step([](kpsdk& facade) { setLayoutCapacities(*facade.getKPEngine()); });
    hooks.applyHighFrameRate = step([](kpsdk& facade) {
        facade.kp_enableHighFPS(Parameter::getParameterWithBool(Parameter::enableHFR));
    });
    hooks.applyDeviceSettings = step([](kpsdk& facade) {
        facade.kp_enableCamera(Parameter::getParameterWithBool(Parameter::enableCamera));
        facade.kp_enableMic(Parameter::getParameterWithBool(Parameter::enableMicphone));
    });
    hooks.applyEngineSettings = step(applyEngineSettings);
    hooks.automaticSignIn = [weak] {
        auto facade = weak.lock();
        return facade ? decideAutomaticSignIn(*facade) : true;
    };
    hooks.releaseThumbnail = [weak](const std::shared_ptr<KPBitmap>& bitmap) {
        if (auto facade = weak.lock()) facade->kp_releaseContentSourceBitmap(bitmap);
    };
}
