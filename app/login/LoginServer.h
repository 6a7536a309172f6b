// The server and port of the current login type, computed the same way by every action of the
// login window that contacts the service: for a private server the settings "privateAddress"
// and "port", for the cloud the deployment keys "CLOUD_LOCATION_SERVER_ADDRESS" and
// "cloudServerPort". Main thread only (settings and state holders).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/core/StateHolders.h"

struct LoginServer {
    std::string server; // empty for a private server: none is configured
    std::uint32_t port = 0;

    // The server and port of enumClass::loginType. A private port that is missing, empty, not
    // a decimal number or out of range is 0. A cloud port that is empty is 0; one that is not
    // an unsigned 32-bit decimal number is a fault of the deployment: 0, and one log line
    // naming the value.
    static LoginServer current();
    // The same for the server kind `type`, whatever the current one is.
    static LoginServer forType(LoginTypes type);

    // `text` as an unsigned 32-bit decimal number: digits only (no sign, no blanks), at most
    // 4294967295; nothing otherwise.
    static std::optional<std::uint32_t> parsePort(std::string_view text);
};
