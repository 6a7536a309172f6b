// Helpers of the facade's log lines: a value written between its label and the operation's
// signature text, with nothing between the pieces. Booleans read "true"/"false"; SDK
// enumerations their printed form ("KPDeviceType(2)"). Internal to app/bridge.
#pragma once

#include <string>
#include <string_view>

#include "app/core/DDlogWrapper.h"

namespace kpsdklog {

inline std::string text(bool value) { return value ? "true" : "false"; }

// Writes `signature` + `suffix` ("kp_leaveConference()" + "begin").
inline void line(std::string_view signature, std::string_view suffix) {
    DDlogWrapper::info(std::string(signature) + std::string(suffix));
}

// Writes `label` + `value` + `signature` ("begin enable:" + "true" + "kp_enableMic(_:)").
inline void labelled(std::string_view label, std::string_view value, std::string_view signature) {
    DDlogWrapper::info(std::string(label) + std::string(value) + std::string(signature));
}

} // namespace kpsdklog
