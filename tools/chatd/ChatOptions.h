// The command line of the chatd program:
//   chatd [--port N] [--cert FILE --key FILE] [--api-key KEY] [--user LOGIN:PASSWORD[:NAME]]...
//         [--store FILE]
#pragma once

#include "tools/chatd/ChatServerConfig.h"
#include "tools/chatd/Result.h"

#include <string>
#include <vector>

namespace chatd {

// The usage text printed by --help and after a bad option.
std::string chatUsage();

// Reads the arguments after the program name. A request for help is the error with code 0.
Result<ChatServerConfig> parseChatOptions(const std::vector<std::string>& arguments);

} // namespace chatd
