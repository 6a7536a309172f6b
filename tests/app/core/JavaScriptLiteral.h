// What a JavaScript engine reads from a single- or double-quoted string literal, for tests that
// check a script the application made: the escapes \\ \' \" \/ \n \r \t \b \f \v \0 \xHH
// \uHHHH (encoded as UTF-8). Nothing when the text is not one whole literal (a raw quote of its
// kind or a raw line terminator inside, a bad escape, text after the closing quote).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace coretest {

inline void appendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

inline std::optional<std::uint32_t> hexValue(std::string_view digits) {
    std::uint32_t value = 0;
    for (char c : digits) {
        value <<= 4;
        if (c >= '0' && c <= '9')
            value |= static_cast<std::uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            value |= static_cast<std::uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            value |= static_cast<std::uint32_t>(c - 'A' + 10);
        else
            return std::nullopt;
    }
    return value;
}

inline std::optional<std::string> decodeJavaScriptString(std::string_view literal) {
    if (literal.size() < 2 || (literal.front() != '\'' && literal.front() != '"') ||
        literal.back() != literal.front())
        return std::nullopt;
    const char quote = literal.front();
    std::string_view body = literal.substr(1, literal.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (c == quote || c == '\n' || c == '\r' || body.substr(i, 3) == "\xE2\x80\xA8" ||
            body.substr(i, 3) == "\xE2\x80\xA9")
            return std::nullopt;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i >= body.size()) return std::nullopt;
        switch (body[i]) {
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'v':
            out += '\v';
            break;
        case '0':
            out += '\0';
            break;
        case 'x':
        case 'u': {
            const std::size_t count = body[i] == 'x' ? 2 : 4; // \xHH or \uHHHH
            std::string_view digits = body.substr(i + 1, count);
            auto value = digits.size() == count ? hexValue(digits) : std::nullopt;
            if (!value) return std::nullopt;
            appendUtf8(out, *value);
            i += count;
            break;
        }
        default:
            out += body[i]; // \\ \' \" \/ and any other character stand for themselves
        }
    }
    return out;
}

} // namespace coretest
