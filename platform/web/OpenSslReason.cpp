// OpenSSL's error queue as text.
#include "platform/web/OpenSslReason.h"

#include <openssl/err.h>

namespace pf::web {

std::string opensslReason() {
    unsigned long code = ERR_get_error();
    ERR_clear_error();
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return code ? text : "no reason given";
}

} // namespace pf::web
