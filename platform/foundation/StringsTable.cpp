// Decoding (byte-order marks, UTF-16) and a small recursive-descent reader for .strings tables.
#include "platform/foundation/StringsTable.h"

#include <cerrno>
#include <optional>

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Text.h"

namespace pf {

namespace {

// Turns the bytes of a .strings table into a map from key to text. decode brings the input to
// UTF-8 first, then Reader walks it once, front to back, taking one `key = value;` entry per
// round. A reading step that meets bad input records a message with its line through fail() and
// returns false, which entries() turns into an Error, so a malformed table gives no entries at
// all. UTF-16 input and numeric escapes share the same UTF-8 encoder.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // U+00E9 becomes C3 A9: the top bits, 3, go into the lead byte and the low six, 0x29, into
        // the continuation byte.
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// UTF-16 (after its byte-order mark) to UTF-8; nothing on an odd length or a lone surrogate.
std::optional<std::string> utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    if (bytes.size() % 2 != 0) return std::nullopt;
    auto unit = [&](std::size_t i) {
        // Read as unsigned, since a plain char may be signed and a byte from 0x80 up would then
        // fill the upper bits with ones. The bytes 41 00 give 0x0041 in little-endian order.
        auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
    };
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        char32_t cp = unit(i);
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            // A high surrogate in the last unit has no partner to read.
            if (i + 2 >= bytes.size()) return std::nullopt;
            char16_t low = unit(i + 2);
            if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            // Steps over the low surrogate; the loop's own step covers the high one.
            i += 2;
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return std::nullopt;
        }
        appendUtf8(out, cp);
    }
    return out;
}

Result<std::string> decode(std::string_view bytes, const std::string& source) {
    if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") {
        bool bigEndian = bytes[0] == '\xFE';
        if (auto text = utf16ToUtf8(bytes.substr(2), bigEndian)) return std::move(*text);
        return Error{EINVAL, source + ": malformed UTF-16"};
    }
    // A mark left in place would reach the reader as the start of the first key and be refused
    // there.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    // The reader copies bytes from 0x80 up without looking at them, so validity is settled here.
    if (!isValidUtf8(bytes))
        return Error{EINVAL, source + ": neither UTF-8 nor UTF-16 with a byte-order mark"};
    return std::string(bytes);
}

// A slash is allowed, so a comment is recognised only where a token could start: `a//b` is one
// token.
bool isUnquotedCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || c == '.' || c == ':' || c == '/' || c == '-';
}

// Gives -1 for any other character, including the '\0' that peek() returns at the end of the text.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

class Reader {
public:
    // Keeps a view, so the text must outlive the reader.
    Reader(std::string_view text, std::string source) : m_text(text), m_source(std::move(source)) {}

    Result<std::unordered_map<std::string, std::string>> entries() {
        std::unordered_map<std::string, std::string> table;
        for (;;) {
            if (!skipBlank()) return failure();
            if (atEnd()) return table;
            // Made afresh for each entry because readToken appends to what it is given.
            std::string key, value;
            if (!readToken(key, "a key")) return failure();
            if (!skipBlank()) return failure();
            // A key with no value stands for itself: `"OK";` maps OK to OK.
            if (peek() == ';') {
                value = key;
            } else {
                if (!expect('=', "\"=\" after the key")) return failure();
                if (!skipBlank() || !readToken(value, "a value")) return failure();
                if (!skipBlank()) return failure();
            }
            if (!expect(';', "\";\" after the value")) return failure();
            // When a key occurs twice, the later entry wins.
            table.insert_or_assign(std::move(key), std::move(value));
        }
    }

private:
    bool atEnd() const { return m_pos >= m_text.size(); }
    // The '\0' at the end matches no character the callers look for, so they fail there without a
    // separate end check.
    char peek() const { return atEnd() ? '\0' : m_text[m_pos]; }
    char next() {
        // Does not check for the end; callers must have seen a character first. The position moves
        // only here, which keeps the line count right.
        char c = m_text[m_pos++];
        if (c == '\n') ++m_line;
        return c;
    }
    bool fail(std::string what) {
        // Only the first failure is kept. Returning false lets a caller report and give up in one
        // statement.
        if (m_error.empty()) m_error = m_source + ":" + std::to_string(m_line) + ": " + std::move(what);
        return false;
    }
    Error failure() const { return Error{EINVAL, m_error}; }

    bool expect(char c, const char* what) {
        if (peek() != c) return fail(std::string("expected ") + what);
        next();
        return true;
    }

    // Skips white space and comments; false only on an unterminated /* comment.
    bool skipBlank() {
        while (!atEnd()) {
            char c = peek();
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
                next();
            } else if (m_text.substr(m_pos, 2) == "//") {
                while (!atEnd() && peek() != '\n')
                    next();
            } else if (m_text.substr(m_pos, 2) == "/*") {
                int startLine = m_line;
                std::size_t end = m_text.find("*/", m_pos + 2);
                if (end == std::string_view::npos) {
                    m_line = startLine;
                    return fail("comment not closed");
                }
                // Goes through next() rather than jumping, so line breaks inside the comment are
                // counted.
                while (m_pos < end + 2)
                    next();
            } else {
                return true;
            }
        }
        return true;
    }

    bool readToken(std::string& out, const char* what) {
        if (peek() == '"') return readQuoted(out);
        while (!atEnd() && isUnquotedCharacter(peek()))
            out += next();
        // Only an unquoted token must have a character; a quoted one may be empty.
        if (out.empty()) return fail(std::string("expected ") + what);
        return true;
    }

    bool readQuoted(std::string& out) {
        int startLine = m_line;
        next(); // the opening quote
        while (!atEnd()) {
            char c = next();
            if (c == '"') return true;
            if (c != '\\') {
                out += c;
            } else if (!readEscape(out)) {
                return false;
            }
        }
        // A quoted text may span lines, so the error points at its opening quote instead of the
        // end of the file.
        m_line = startLine;
        return fail("text not closed by \"");
    }

    bool readEscape(std::string& out) {
        if (atEnd()) return fail("escape at the end of the file");
        char c = next();
        switch (c) {
        case 'n':
            out += '\n';
            return true;
        case 't':
            out += '\t';
            return true;
        case 'r':
            out += '\r';
            return true;
        case 'a':
            out += '\a';
            return true;
        case 'b':
            out += '\b';
            return true;
        case 'f':
            out += '\f';
            return true;
        case 'v':
            out += '\v';
            return true;
        case 'U':
        case 'u':
            return readUnicodeEscape(out);
        default:
            break;
        }
        if (c >= '0' && c <= '7') {
            int code = c - '0';
            // Takes at most three octal digits in all: `\101` is 65, the letter A. The largest,
            // `\777`, is 511 and is written as a two-byte character, not a raw byte.
            for (int i = 0; i < 2 && peek() >= '0' && peek() <= '7'; ++i)
                code = code * 8 + (next() - '0');
            appendUtf8(out, static_cast<char32_t>(code));
            return true;
        }
        // Of a multi-byte character only the lead byte passes here; readQuoted copies the rest as
        // ordinary characters.
        out += c; // \" \\ \' and any other character stand for themselves
        return true;
    }

    std::optional<char16_t> hexUnit() {
        char16_t unit = 0;
        for (int i = 0; i < 4; ++i) {
            int digit = hexDigit(peek());
            // Tested before it is consumed, so a short escape stops at the first character that is
            // not a digit, or at the end of the text.
            if (digit < 0) return std::nullopt;
            next();
            // The digits 00E9 build up as 0, 0, 14, 233.
            unit = static_cast<char16_t>(unit * 16 + digit);
        }
        return unit;
    }

    bool readUnicodeEscape(std::string& out) {
        auto unit = hexUnit();
        if (!unit) return fail("expected four hexadecimal digits after \\U");
        char32_t cp = *unit;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            // A high surrogate must be followed by \U or \u and its low surrogate.
            if (m_text.substr(m_pos, 2) != "\\U" && m_text.substr(m_pos, 2) != "\\u")
                return fail("unpaired surrogate in a \\U escape");
            next(), next();
            auto low = hexUnit();
            if (!low || *low < 0xDC00 || *low > 0xDFFF) return fail("unpaired surrogate in a \\U escape");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            // A low surrogate is valid only as the second half of a pair, which the branch above
            // consumes.
            return fail("unpaired surrogate in a \\U escape");
        }
        appendUtf8(out, cp);
        return true;
    }

    std::string_view m_text;
    std::string m_source;
    std::size_t m_pos = 0;
    int m_line = 1;
    std::string m_error;
};

} // namespace

Result<StringsTable> StringsTable::parse(std::string_view bytes, std::string_view source) {
    std::string name(source);
    auto text = decode(bytes, name);
    if (!text) return text.error();
    // The entries own their strings, so nothing refers to the decoded text once this returns.
    auto entries = Reader(*text, name).entries();
    if (!entries) return entries.error();
    StringsTable table;
    table.m_entries = std::move(entries).value();
    return table;
}

Result<StringsTable> StringsTable::readFile(const std::filesystem::path& file) {
    auto bytes = readWholeFile(file);
    if (!bytes) return bytes.error();
    // The path becomes the source name, so a parse error starts with the file and line.
    return parse(*bytes, file.string());
}

const std::string* StringsTable::find(std::string_view key) const {
    auto it = m_entries.find(std::string(key));
    // Null means the key is absent, which differs from a key with an empty text. The pointer
    // refers into the table and is valid no longer than it.
    return it == m_entries.end() ? nullptr : &it->second;
}

} // namespace pf
