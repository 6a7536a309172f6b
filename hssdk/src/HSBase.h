// The base of every named class of the library: a name tag ("[hssdk::HSEngine]") that prefixes
// the object's log lines, and the four member logging calls that use it. By convention a format
// begins with "%s: " and its first argument is the calling operation's name.
#pragma once

#include "HSObject.h"

#include <array>

namespace hs::engine {

class HSBase : public HSObject {
public:
    HSBase();

    // Tags the object "[" + name + "]"; null restores "[hssdk::HSBase]". Longer tags are cut to
    // 63 characters. Set during construction, before the object is shared with other threads.
    void setName(const char* name);
    const char* name() const { return m_name.data(); }

    void hs_message(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    void hs_warning(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    void hs_error(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    // Ends the process after the line.
    void hs_fatal(const char* format, ...) const __attribute__((format(printf, 2, 3)));

private:
    std::array<char, 64> m_name{};
};

} // namespace hs::engine
