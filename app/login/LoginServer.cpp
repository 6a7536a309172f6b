// The server and port of the current login type.
#include "app/login/LoginServer.h"

#include "app/core/DDlogWrapper.h"
#include "app/core/InfoDictionary.h"
#include "app/core/Parameter.h"
#include "app/core/PortNumber.h"
#include "app/core/StateHolders.h"

// Turns a server kind into an address and port, reading settings for a private server and
// deployment keys for the cloud, with 0 standing in for a port that does not parse.
LoginServer LoginServer::current() {
    return forType(enumClass::loginType());
}

LoginServer LoginServer::forType(LoginTypes type) {
    if (type == LoginTypes::privateServer)
        return {Parameter::getParameterWithString(Parameter::privateAddress),
                parsePort(Parameter::getParameterWithString(Parameter::port)).value_or(0)};
    const std::string& portText = InfoDictionary::cloudServerPort();
    auto port = parsePort(portText);
    // Only a non-empty text is worth a log line: "80a" is logged and gives 0, "" gives 0 quietly.
    if (!port && !portText.empty())
        DDlogWrapper::info("cloudServerPort \"" + portText + "\" is not a port number; using port 0");
    return {InfoDictionary::cloudLocationServerAddress(), port.value_or(0)};
}

std::optional<std::uint32_t> LoginServer::parsePort(std::string_view text) {
    return parsePortNumber(text);
}
