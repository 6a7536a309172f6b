// jansson helpers of the chat service.
#include "tools/chatd/Json.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace chatd {

Member readString(const json_t* object, const char* key, std::string& out) {
    const json_t* member = json_object_get(object, key);
    if (!member) return Member::absent;
    if (!json_is_string(member)) return Member::wrongType;
    out.assign(json_string_value(member), json_string_length(member));
    return Member::present;
}

Member readInteger(const json_t* object, const char* key, long long& out) {
    const json_t* member = json_object_get(object, key);
    if (!member) return Member::absent;
    if (!json_is_integer(member)) return Member::wrongType;
    out = json_integer_value(member);
    return Member::present;
}

Member readBoolean(const json_t* object, const char* key, bool& out) {
    const json_t* member = json_object_get(object, key);
    if (!member) return Member::absent;
    if (!json_is_boolean(member)) return Member::wrongType;
    out = json_is_true(member);
    return Member::present;
}

JsonPtr parseJson(std::string_view text, std::string& error) {
    json_error_t reason{};
    JsonPtr json(json_loadb(text.data(), text.size(), 0, &reason));
    if (!json)
        error = std::string(reason.text) + " (line " + std::to_string(reason.line) + ", column " +
                std::to_string(reason.column) + ")";
    return json;
}

std::string dumpJson(const json_t* json) {
    std::unique_ptr<char, decltype(&free)> text(json_dumps(json, JSON_COMPACT), &free);
    return text ? std::string(text.get()) : std::string();
}

namespace {

// Bytes written as they stand: printable ASCII but the quote and the backslash.
constexpr auto kPlain = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x80; ++c)
        plain[c] = c != '"' && c != '\\';
    return plain;
}();

// Whether all eight bytes of `word` are plain, tested together (a byte below 0x20, a quote, a
// backslash or a byte with the high bit makes a 0x80 bit appear in the result).
bool isPlainWord(uint64_t word) {
    constexpr uint64_t kOnes = 0x0101010101010101ULL, kHighs = 0x8080808080808080ULL;
    const auto hasZeroByte = [](uint64_t x) { return (x - kOnes) & ~x & kHighs; };
    const uint64_t below = (word - kOnes * 0x20) & ~word & kHighs;
    return !((word & kHighs) | below | hasZeroByte(word ^ (kOnes * '"')) |
             hasZeroByte(word ^ (kOnes * '\\')));
}

// The first byte from `p` on that is not plain, or `end`. Long texts (photos, messages) are
// mostly plain, so they are scanned a word at a time.
const unsigned char* skipPlain(const unsigned char* p, const unsigned char* end) {
    for (uint64_t word = 0; end - p >= 8; p += 8) {
        std::memcpy(&word, p, sizeof word);
        if (!isPlainWord(word)) break;
    }
    while (p < end && kPlain[*p])
        ++p;
    return p;
}

// The length of the UTF-8 sequence that starts at `p` (a byte of 0x80 or above), or 0 when it is
// not one jansson takes: a stray continuation byte, an overlong form, a surrogate, a code point
// above U+10FFFF, or a sequence cut off by `end`.
size_t utf8SequenceLength(const unsigned char* p, const unsigned char* end) {
    size_t length = 0;
    uint32_t value = 0;
    if (*p >= 0xC2 && *p <= 0xDF) {
        length = 2;
        value = *p & 0x1F;
    } else if (*p >= 0xE0 && *p <= 0xEF) {
        length = 3;
        value = *p & 0x0F;
    } else if (*p >= 0xF0 && *p <= 0xF4) {
        length = 4;
        value = *p & 0x07;
    } else {
        return 0;
    }
    if (static_cast<size_t>(end - p) < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        value = (value << 6) | (p[i] & 0x3F);
    }
    if ((length == 3 && value < 0x800) || (length == 4 && value < 0x10000) || value > 0x10FFFF ||
        (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    return length;
}

void appendEscape(std::string& out, unsigned char c) {
    static const char kHex[] = "0123456789ABCDEF";
    switch (c) {
    case '"':
        out += "\\\"";
        break;
    case '\\':
        out += "\\\\";
        break;
    case '\b':
        out += "\\b";
        break;
    case '\f':
        out += "\\f";
        break;
    case '\n':
        out += "\\n";
        break;
    case '\r':
        out += "\\r";
        break;
    case '\t':
        out += "\\t";
        break;
    default:
        out += "\\u00";
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0xF]);
    }
}

} // namespace

bool appendJsonString(std::string& out, std::string_view text) {
    const size_t mark = out.size();
    if (text.size() > 64) out.reserve(mark + text.size() + 2); // at least; escapes may add more
    out.push_back('"');
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    const auto* run = p; // start of the bytes not yet appended
    while ((p = skipPlain(p, end)) < end) {
        if (*p >= 0x80) {
            size_t length = utf8SequenceLength(p, end);
            if (length == 0) {
                out.resize(mark);
                return false;
            }
            p += length;
        } else {
            out.append(reinterpret_cast<const char*>(run), static_cast<size_t>(p - run));
            appendEscape(out, *p);
            run = ++p;
        }
    }
    out.append(reinterpret_cast<const char*>(run), static_cast<size_t>(end - run));
    out.push_back('"');
    return true;
}

std::size_t jsonStringSize(std::string_view text) {
    std::size_t size = text.size() + 2;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    for (; (p = skipPlain(p, end)) < end; ++p) {
        const unsigned char c = *p;
        if (c >= 0x80) continue;
        bool shortForm =
            c == '"' || c == '\\' || c == '\b' || c == '\f' || c == '\n' || c == '\r' || c == '\t';
        size += shortForm ? 1 : 5;
    }
    return size;
}

TextPart jsonStringPart(std::string_view text) {
    std::string json;
    json.reserve(jsonStringSize(text));
    if (!appendJsonString(json, text)) return nullptr;
    return std::make_shared<const std::string>(std::move(json));
}

JsonString::JsonString() {
    static const TextPart empty = jsonStringPart("");
    m_json = empty;
}

JsonString::JsonString(std::string text) : m_text(std::move(text)), m_json(jsonStringPart(m_text)) {}

JsonObjectText::JsonObjectText(std::string& out) : m_out(out) {
    m_out.push_back('{');
}

JsonObjectText::JsonObjectText(SharedText& text) : m_out(text.open()), m_text(&text) {
    m_out.push_back('{');
}

JsonObjectText& JsonObjectText::string(std::string_view key, std::string_view value) {
    const size_t mark = m_out.size();
    const bool wasEmpty = m_empty;
    this->key(key);
    if (!appendJsonString(m_out, value)) {
        m_out.resize(mark);
        m_empty = wasEmpty;
    }
    return *this;
}

JsonObjectText& JsonObjectText::shared(std::string_view key, const TextPart& json) {
    if (!m_text) std::abort(); // a programmer's error: only an object written into a SharedText shares
    if (!json) return *this;
    this->key(key);
    m_text->share(json); // m_out, the open part, goes on after it
    return *this;
}

JsonObjectText& JsonObjectText::integer(std::string_view key, long long value) {
    this->key(key);
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    m_out.append(digits, written.ptr);
    return *this;
}

JsonObjectText& JsonObjectText::boolean(std::string_view key, bool value) {
    this->key(key);
    m_out += value ? "true" : "false";
    return *this;
}

JsonObjectText& JsonObjectText::object(std::string_view key) {
    this->key(key);
    m_out.push_back('{');
    m_empty = true;
    return *this;
}

JsonObjectText& JsonObjectText::close() {
    m_out.push_back('}');
    m_empty = false; // the enclosing object now holds this one
    return *this;
}

void setMember(json_t* object, const char* key, json_t* value) {
    if (value) json_object_set_new(object, key, value);
}

} // namespace chatd
