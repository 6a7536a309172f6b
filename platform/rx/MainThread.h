// The reactive layer is single-threaded: streams are subscribed, fed and disposed on the main
// thread. This is the check behind that contract, made at subject and subscription entry points.
#pragma once

namespace pf::rx::detail {

// Stops the program when called off the main thread; `what` names the misused call.
void requireMainThread(const char* what);

} // namespace pf::rx::detail
