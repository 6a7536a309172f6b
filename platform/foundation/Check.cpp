// Reports a failed always-on check on standard error and aborts.
#include "platform/foundation/Check.h"

#include <cstdio>
#include <cstdlib>

namespace pf {

void checkFailed(const char* condition, const char* message, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: check failed: %s (%s)\n", file, line, condition, message);
    std::fflush(stderr);
    std::abort();
}

} // namespace pf
