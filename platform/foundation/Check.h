// Always-on checks for programmer errors (wrong thread, broken invariant). Unlike assert they
// stay in release builds: the program stops with the place and the broken condition.
#pragma once

namespace pf {

[[noreturn]] void checkFailed(const char* condition, const char* message, const char* file, int line);

} // namespace pf

#define PF_CHECK(condition, message)                                                              \
    do {                                                                                          \
        if (!(condition)) ::pf::checkFailed(#condition, (message), __FILE__, __LINE__);           \
    } while (0)
