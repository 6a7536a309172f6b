// The content JSON of chat messages and the time texts of sent messages.
#include "HSMessageContent.h"

#include "JsonHelpers.h"

#include <jansson.h>

#include <cstdio>

namespace hs::engine {

// Builds and reads message content and formats UTC times. makeMessageContent() goes through
// jansson and gives an empty string on failure. readMessageContent() parses a whole JSON tree,
// while readCanonicalContent() walks the text once by hand, with expect() and readString() moving
// one shared position forward and any mismatch ending the walk.
std::string makeMessageContent(const std::string& data, const char* type) {
    json::JsonPtr object(json_object());
    if (!object) return {};
    // json_stringn refuses text that is not UTF-8: the caller then sends the plain text.
    json_t* dataValue = json_stringn(data.data(), data.size());
    if (!dataValue) return {};
    // json_object_set_new takes over the new value even when it fails, so dataValue needs no
    // release here. It also refuses a null value, which covers a failed json_integer or
    // json_string below.
    if (json_object_set_new(object.get(), "data", dataValue) != 0) return {};
    if (json_object_set_new(object.get(), "data_version", json_integer(kTextContentVersion)) != 0) return {};
    if (json_object_set_new(object.get(), "type", json_string(type)) != 0) return {};
    return json::dump(object.get());
}

bool readMessageContent(const std::string& text, HSTXTMessage& out, bool& hasData) {
    hasData = false;
    json_error_t error;
    json::JsonPtr root = json::parse(text, error);
    if (!root || !json_is_object(root.get())) return false;
    const json_t* type = json_object_get(root.get(), "type");
    if (!json_is_string(type)) return false;
    out.type = json_string_value(type);
    const json_t* version = json_object_get(root.get(), "data_version");
    out.data_version = json_is_integer(version) ? json::toInt32(version) : 0;
    // When "data" is missing or no string, out.data keeps its earlier value, so callers must look
    // at hasData first.
    const json_t* data = json_object_get(root.get(), "data");
    if (json_is_string(data)) {
        out.data.assign(json_string_value(data), json_string_length(data));
        hasData = true;
    }
    return true;
}

std::string timestamp_to_rfc3339_string(time_t seconds) {
    struct tm calendar {};
    // gmtime_r gives null when the year does not fit its field; the result is then empty.
    if (!gmtime_r(&seconds, &calendar)) return {};
    char text[64]; // room for any year; the text is 20 characters up to the year 9999
    // tm_year counts from 1900 and tm_mon from 0: for 0 seconds they are 70 and 0, which gives
    // 1970-01-01T00:00:00Z.
    std::snprintf(text, sizeof(text), "%4d-%02d-%02dT%02d:%02d:%02dZ", calendar.tm_year + 1900,
                  calendar.tm_mon + 1, calendar.tm_mday, calendar.tm_hour, calendar.tm_min, calendar.tm_sec);
    return text;
}

std::string timestamp_to_rfc3339_cst_string(time_t seconds) {
    return timestamp_to_rfc3339_string(seconds);
}

namespace {

// Appends code point cp as UTF-8.
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        // The lead byte carries the upper bits and each following byte six more: 0xE9 becomes 0xC3
        // 0xA9.
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        // Four bytes from 0x10000 up: 0x1F600 becomes F0 9F 98 80.
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Length of the valid UTF-8 sequence at text[at] (a lead byte of 0x80 or more); 0 when invalid.
size_t utf8Length(std::string_view text, size_t at) {
    // Reading past the end yields 0, which lies below every allowed range, so a sequence cut off
    // by the end of the text is refused without a separate length check.
    const auto byte = [&](size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    const unsigned lead = byte(at);
    size_t length = 0;
    unsigned low = 0x80, high = 0xBF; // allowed range of the second byte
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII characters.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // A lower second byte would be an overlong form of a code point below 0x800.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // The two limits keep four-byte sequences between 0x10000 and 0x10FFFF.
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    return length;
}

// Reads four hex digits, highest first and in either case: "00e9" gives 0xE9. It does not move the
// position, and after false value may hold a partial number.
bool readHex4(std::string_view text, size_t at, uint32_t& value) {
    if (at + 4 > text.size()) return false;
    value = 0;
    for (size_t i = at; i < at + 4; ++i) {
        const char c = text[i];
        value <<= 4;
        if (c >= '0' && c <= '9')
            value |= uint32_t(c - '0');
        else if (c >= 'a' && c <= 'f')
            value |= uint32_t(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            value |= uint32_t(c - 'A' + 10);
        else
            return false;
    }
    return true;
}

// A JSON string body from text[at] (just after its opening quote) up to and past its closing
// quote, decoded into out; false for anything the JSON library would refuse or read otherwise.
bool readString(std::string_view text, size_t& at, std::string& out) {
    out.clear();
    while (at < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (c == '"') {
            ++at;
            return true;
        }
        // JSON allows control characters inside a string only as escapes.
        if (c < 0x20) return false;
        if (c >= 0x80) {
            const size_t length = utf8Length(text, at);
            if (length == 0) return false;
            out.append(text.substr(at, length));
            at += length;
            continue;
        }
        if (c != '\\') {
            out += char(c);
            ++at;
            continue;
        }
        // A backslash at the very end has nothing to escape.
        if (++at >= text.size()) return false;
        const char escape = text[at++];
        switch (escape) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
            uint32_t cp = 0;
            if (!readHex4(text, at, cp)) return false;
            at += 4;
            if (cp == 0 || (cp >= 0xDC00 && cp <= 0xDFFF)) return false; // NUL, a lone low half
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                uint32_t low = 0;
                // A high half must be followed at once by an escaped low half. The size test comes
                // first because it guards the indexing after it.
                if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u' || !readHex4(text, at + 2, low) ||
                    low < 0xDC00 || low > 0xDFFF)
                    return false;
                at += 6;
                // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            }
            appendUtf8(out, cp);
            break;
        }
        default:
            return false;
        }
    }
    // The text ended before a closing quote.
    return false;
}

// Moves at past literal only on a match. at must not exceed the size of text, or substr throws;
// the readers here step only over characters they have checked.
bool expect(std::string_view text, size_t& at, std::string_view literal) {
    if (text.substr(at, literal.size()) != literal) return false;
    at += literal.size();
    return true;
}

} // namespace

// On false the outputs may already be partly filled, so the caller must ignore them.
bool readCanonicalContent(std::string_view text, std::string& data, int64_t& version, std::string& type) {
    size_t at = 0;
    if (!expect(text, at, R"({"data": ")") || !readString(text, at, data)) return false;
    if (!expect(text, at, R"(, "data_version": )")) return false;
    const bool negative = at < text.size() && text[at] == '-';
    if (negative) ++at;
    const size_t digits = at;
    int64_t value = 0;
    // Stopping at 18 digits keeps value within int64_t; a 19th digit stays unread and makes the
    // check below fail.
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - digits < 18)
        value = value * 10 + (text[at++] - '0');
    // No digits, a leading zero, or a number longer than the JSON library's integers may be.
    if (at == digits || (text[digits] == '0' && at - digits > 1) || (at < text.size() && text[at] >= '0' && text[at] <= '9'))
        return false;
    version = negative ? -value : value;
    if (!expect(text, at, R"(, "type": ")") || !readString(text, at, type)) return false;
    // Nothing may follow the closing brace, not even a newline.
    return expect(text, at, "}") && at == text.size();
}

} // namespace hs::engine
