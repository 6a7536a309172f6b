// Checks run on property-list bytes before libplist reads them, for what libplist 2.2 does not
// survive: it stops the whole program (an assert in plist_get_key_val) when asked for a binary
// dictionary key whose UTF-16 text holds U+0000, silently cuts an ASCII key at a NUL byte
// (which can merge two keys), overflows the stack freeing a deeply nested list, and unfolds a
// binary list whose containers are shared into as many copies as there are paths to them.
// Neither check recurses. Internal to PropertyList.cpp.
#pragma once

#include <cstddef>
#include <string_view>

namespace pf {

enum class PlistShape {
    safe,      // libplist may read the bytes (it may still refuse them)
    malformed, // a binary key holds a NUL, or the layout is one the check cannot follow plainly
    tooDeep,   // containers nest deeper than the limit
    tooLarge,  // a binary list unfolds into more values than it has bytes
};

// A binary list ("bplist00"): its dictionary keys, the nesting of the values reachable from its
// root (the root counts as level 1) and the number of values they unfold into. Integer objects
// wider than 8 bytes, offsets past the objects, references to missing objects, a
// container that holds itself and dictionaries that overlap to multiply the work are malformed.
// Any other bytes are safe here.
PlistShape checkBinaryPlist(std::string_view bytes, std::size_t maxDepth);

// XML bytes: the deepest nesting of elements, following XML's lexical rules (comments,
// processing instructions, CDATA sections, declarations with an internal subset, quoted
// attribute values), each skipped at least as far as a reader would. An element start ('<' and
// a name character) inside any of those still counts as a level, and only "<name/>" closes
// itself, so text that a reader might take for markup can make the measure larger, never
// smaller. maxDepth counts elements, <plist> included.
PlistShape checkXmlPlist(std::string_view bytes, std::size_t maxDepth);

} // namespace pf
