// The name the device lists show for a media device. The system's own names of its default
// devices and of the built-in speaker read badly, so those show a localised text instead.
// Main thread only (the texts come from the current language bundle).
#pragma once

#include <string>

#include "platform/kpsdk/KPEnums.h"
#include "platform/kpsdk/KPMediaObjects.h"

// A microphone whose name contains "System Default Microphone" and a speaker whose name contains
// "System Default Speaker" show "system.default"; any other speaker of category 1 (built in)
// shows "built-in.speaker"; every other device, cameras always, its own name (empty when it has
// none). Texts of table "localization"; empty without a language bundle.
std::string deviceDisplayName(KPDeviceType type, const KPDevice& device);
