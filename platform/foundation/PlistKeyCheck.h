// A check run on binary property-list bytes before libplist reads them. libplist 2.2 stops the
// whole program (an assert in plist_get_key_val) when asked for a dictionary key whose UTF-16
// text holds U+0000, and silently cuts an ASCII key at a NUL byte, which can merge two keys.
// Internal to PropertyList.cpp.
#pragma once

#include <string_view>

namespace pf {

// False when `bytes`, a binary list ("bplist00"), must be refused before libplist sees it: a
// dictionary key holds a NUL, or the layout is one this check cannot follow plainly (integer
// widths other than 1, 2, 4 or 8, offsets past the objects, dictionaries that overlap to
// multiply the work). True for every other input, XML included: libplist then decides.
bool plistKeysAreSafe(std::string_view bytes);

} // namespace pf
