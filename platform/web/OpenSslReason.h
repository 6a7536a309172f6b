// OpenSSL's reason for the failure just reported, for the web layer's error texts. Internal to
// platform/web.
#pragma once

#include <string>

namespace pf::web {

// The text of the oldest error in the calling thread's OpenSSL queue, which is then emptied;
// "no reason given" when the queue holds none.
std::string opensslReason();

} // namespace pf::web
