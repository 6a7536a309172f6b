// Everything about a chat service's settings that can be known before it listens: the port's
// range and whether it is free, the TLS files (loaded with OpenSSL, whose errors say what is
// wrong; libwebsockets leaks when it fails to set up a vhost), and the bounds.
#pragma once

#include "tools/chatd/ChatServerConfig.h"
#include "tools/chatd/Result.h"

namespace chatd {

Result<void> checkConfig(const ChatServerConfig& config);

} // namespace chatd
