// The device names shown in lists: plain substring tests of the system's name.
#include "app/widgets/DeviceDisplayName.h"

#include "app/core/StringExtensions.h"

// Picks the text a device list shows by testing the device kind first and then the name or
// category, with the device's own name as the fall-through result.
std::string deviceDisplayName(KPDeviceType type, const KPDevice& device) {
    const std::string name = device.name.value_or(std::string());
    switch (type) {
    case KPDeviceType::microphone:
        if (name.find("System Default Microphone") != std::string::npos) return localized("system.default");
        break;
    case KPDeviceType::speaker:
        // This test precedes the category test, so a built-in speaker with the default's name
        // shows "system.default".
        if (name.find("System Default Speaker") != std::string::npos) return localized("system.default");
        if (device.category == KPDevice::kBuiltInCategory) return localized("built-in.speaker");
        break;
    case KPDeviceType::camera:
        break;
    }
    return name;
}
