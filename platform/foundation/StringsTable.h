// An Apple ".strings" table: `"key" = "value";` entries, read from UTF-8 (with or without a
// byte-order mark) or UTF-16 LE/BE with a byte-order mark. Accepts /* */ and // comments,
// unquoted keys and values made of letters, digits and _ $ . : / -, the short form `"key";`
// (value = key), and the escapes \" \\ \' \n \t \r \a \b \f \v, \UXXXX and \uXXXX (surrogate
// pairs joined), and octal \NNN. A later duplicate key replaces the earlier value.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/foundation/Result.h"

namespace pf {

class StringsTable {
public:
    // Parses the bytes of a table; `source` names it in errors, which give the line and what
    // was expected. A bad table is refused whole.
    static Result<StringsTable> parse(std::string_view bytes, std::string_view source = "strings table");
    static Result<StringsTable> readFile(const std::filesystem::path& file);

    const std::string* find(std::string_view key) const; // null when the key is missing
    std::size_t size() const { return m_entries.size(); }

private:
    std::unordered_map<std::string, std::string> m_entries;
};

} // namespace pf
