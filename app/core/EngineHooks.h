// EngineHooks: the media engine's part in routines of the core, which cannot name the engine's
// facade (it lives in the area above). The area that owns the facade registers these once at
// start-up, as the messaging start-up is registered with the application delegate; a hook that
// nobody registered is skipped with one log line. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

struct KPBitmap;

struct EngineHooks {
    // The start-up routine's engine steps, each called once, in this order.
    std::function<void()> setUpEngine;         // the engine's initialisation in Documents
    std::function<void()> setLayoutCapacities; // the tile layouts the engine may choose from
    std::function<void()> applyHighFrameRate;  // the "enableHFR" setting
    std::function<void()> applyDeviceSettings; // the camera and microphone settings
    std::function<void()> applyEngineSettings; // encryption, bandwidth and the engine's own log
    // Asks the login window for an automatic sign-in when the settings call for one. False when
    // the routine ends here, before its last step.
    std::function<bool()> automaticSignIn;

    // Gives a thumbnail back to the engine that filled it.
    std::function<void(const std::shared_ptr<KPBitmap>&)> releaseThumbnail;

    static EngineHooks& shared();
    // Forgets every hook (tests).
    static void resetForTesting() { shared() = {}; }

    // Runs `hook` when it is registered; otherwise logs "<caller>: no engine for <step>" once.
    static void run(const std::function<void()>& hook, std::string_view caller, std::string_view step);
};
