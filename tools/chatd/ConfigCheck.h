// Everything about a chat service's settings that can be known before it listens: the port's
// range and whether it is free, the TLS files (loaded with OpenSSL, whose errors say what is
// wrong; libwebsockets leaks when it fails to set up a vhost), and the bounds.
#pragma once

#include "tools/chatd/ChatServerConfig.h"
#include "tools/chatd/Result.h"

namespace chatd {

Result<void> checkConfig(const ChatServerConfig& config);

// Whether 127.0.0.1:`port` can be listened on now (a port whose connections wait out their close
// can), told apart from other failures before libwebsockets tries; always for port 0.
Result<void> checkPortFree(int port);

} // namespace chatd
