// pf::Value to and from property lists (XML and binary) through libplist, and property-list
// files written atomically. Booleans, integers, reals, texts, data, dates, arrays and
// dictionaries map one to one; dictionaries keep the file's order. A property list has no
// null, so a null anywhere in a value is refused when writing. Dates count seconds from 1970
// here and from 2001 in the file; XML keeps whole seconds, binary keeps microseconds; libplist
// stores a date as 32-bit seconds, so only dates between 1932 and 2069 can be written.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"

namespace pf {

enum class PlistFormat { xml, binary };

class PropertyList {
public:
    // The largest list read or parsed: far above any real settings file, and small enough that
    // a hostile one cannot exhaust memory through libplist.
    static constexpr std::size_t kMaxBytes = std::size_t{64} << 20;

    // Each operation takes a size cap, `maxBytes` (never above kMaxBytes): a reader of a kind
    // of file that is small by nature refuses more, and its writer passes the same cap, so it
    // never writes a file its reader would refuse.

    // Parses XML or binary bytes (told apart by the "bplist00" header). `source` names the
    // input in error messages. A malformed list, an unsupported node (a UID), nesting deeper
    // than 512 levels, a binary list whose shared containers unfold into more values than it has
    // bytes, and more than `maxBytes` are errors (EFBIG for the size, else EINVAL); the shape is
    // checked before libplist sees the bytes.
    static Result<Value> parse(std::string_view bytes, std::string_view source = "property list",
                               std::size_t maxBytes = kMaxBytes);

    // The bytes of `value` in `format`; an error names the place of a value that cannot be
    // stored (null, a text or key with a NUL character or not valid UTF-8, a date out of range,
    // nesting deeper than parse() reads), or says the list would be larger than `maxBytes`
    // (EFBIG). What parse() with the same cap would refuse is never written.
    static Result<std::string> serialize(const Value& value, PlistFormat format = PlistFormat::xml,
                                         std::size_t maxBytes = kMaxBytes);

    // Reads and parses a file. A missing file is an error with code ENOENT, so callers can tell
    // "nothing saved yet" from a broken file (EINVAL), one that is no regular file (EINVAL),
    // one larger than `maxBytes` (EFBIG) or an unreadable one (its errno). Never blocks on a
    // FIFO or reads a device.
    static Result<Value> readFile(const std::filesystem::path& file, std::size_t maxBytes = kMaxBytes);

    // Writes `value` to a temporary file beside `file` (owner read/write only), flushes it to
    // disk (unless `flush` says otherwise) and renames it over `file`, so readers see either the
    // old list or the whole new one. The folder must exist. On failure, a value serialize()
    // refuses included (one over `maxBytes` too), the old file is untouched and the temporary
    // removed.
    static Result<void> writeFile(const std::filesystem::path& file, const Value& value,
                                  PlistFormat format = PlistFormat::xml, Flush flush = Flush::toDisk,
                                  std::size_t maxBytes = kMaxBytes);
};

} // namespace pf
