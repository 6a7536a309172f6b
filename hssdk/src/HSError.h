// The one record in which every failure reaches the library's user: the engine's lost
// connection, failed connection attempts, messages dropped as too large, a chat history that
// cannot be opened or written or was found damaged and kept aside, failed requests (filled
// from the failed reply) and account-client failures.
// A plain copyable value; a new record has every field empty or zero.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hs::common {

enum _HS_ERROR_TYPE : int32_t {
    HS_ERROR_NONE = 0,
    HS_ERROR_ACCOUNT_REQUEST = 1,
    HS_ERROR_ACCOUNT_RESPONSE = 2,
    HS_ERROR_LOCATE = 3,
    HS_ERROR_LOGIN = 4,
    HS_ERROR_HI = 5,
    HS_ERROR_SUBSCRIBE = 6,
    HS_ERROR_PUBLISH = 7,
    HS_ERROR_DISCONNECTED = 8,
    HS_ERROR_GET_SUBS = 9,
    HS_ERROR_SET_FN = 10,
    HS_ERROR_DEL_TOPIC = 11,
    // 12 is not used.
    HS_ERROR_SET_SUB = 13,
    HS_ERROR_CONNECT = 14,            // an attempt to connect failed: code from below, reason in words; a
                                      // refused certificate: args {endpoint, problem}
    HS_ERROR_MESSAGE_TOO_LARGE = 15,  // a message from the service over the size limit (code) was dropped
    HS_ERROR_HISTORY = 16,            // the chat history cannot be opened or written: not kept (msg says why)
    HS_ERROR_HISTORY_KEPT_ASIDE = 17, // a damaged history was kept aside (args[0] its copy); a new one works
};

// The code of an HS_ERROR_CONNECT error: at which step the attempt failed.
enum _HS_CONNECT_FAILURE : int32_t {
    HS_CONNECT_UNREACHABLE = 1, // no connection: refused, unreachable, a name that does not resolve
    HS_CONNECT_TLS = 2,         // the TLS handshake failed: the certificate refused, no common protocol
    HS_CONNECT_UPGRADE = 3,     // the websocket upgrade was refused or answered wrongly
    HS_CONNECT_CLOSED = 4,      // the service closed the connection before the upgrade was answered
    HS_CONNECT_TIMEOUT = 5,     // no answer in time
};

} // namespace hs::common

namespace hs::engine {

struct HSError {
    hs::common::_HS_ERROR_TYPE type = hs::common::HS_ERROR_NONE;
    std::string action;            // the failed operation (account client only)
    std::string msgId;             // id of the failed request
    int32_t code = 0;              // the service's or the library's status code
    int32_t uuId = 0;              // 0 in every error the engine raises
    std::string msg;               // failure text
    std::string reason;            // short reason, such as "disconnected" or "timeout"
    std::vector<std::string> args; // extra arguments: the account client's, or as the type says
    std::string topic;             // the topic of a failed subscription or member-list query
};

} // namespace hs::engine
