// Grapheme splitting on ICU's character break iterator over the UTF-8 bytes themselves (no
// conversion, so invalid bytes survive), and the percent-encoding tables.
#include "platform/foundation/Text.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <memory>

namespace pf {

namespace {

struct UTextClose {
    void operator()(UText* text) const { utext_close(text); }
};
using UTextPtr = std::unique_ptr<UText, UTextClose>;

// A character break iterator per thread: making one loads ICU's rules, which costs far more
// than a split, and an iterator must not be shared between threads.
icu::BreakIterator* characterIterator() {
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    return iterator.get();
}

// One piece per code point: the fallback when ICU cannot make an iterator (no data).
template <class Fn> void forEachCodePoint(std::string_view text, Fn piece) {
    for (std::size_t i = 0; i < text.size();) {
        std::size_t next = i + 1;
        while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
            ++next;
        piece(i, next);
        i = next;
    }
}

// Calls `piece(begin, end)` with the byte range of each user-perceived character.
template <class Fn> void forEachCharacter(std::string_view text, Fn piece) {
    if (text.empty()) return;
    icu::BreakIterator* iterator = characterIterator();
    UErrorCode status = U_ZERO_ERROR;
    UTextPtr utext(utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status));
    if (iterator && U_SUCCESS(status)) iterator->setText(utext.get(), status);
    if (!iterator || U_FAILURE(status)) return forEachCodePoint(text, piece);
    // UTF-8 UText indexes are byte offsets into `text`.
    std::int32_t begin = iterator->first();
    for (std::int32_t end = iterator->next(); end != icu::BreakIterator::DONE; end = iterator->next()) {
        piece(static_cast<std::size_t>(begin), static_cast<std::size_t>(end));
        begin = end;
    }
    // The iterator keeps a pointer to the UText: point it elsewhere before the UText goes.
    UErrorCode ignored = U_ZERO_ERROR;
    UTextPtr empty(utext_openUTF8(nullptr, "", 0, &ignored));
    iterator->setText(empty.get(), ignored);
}

bool isUnreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

bool isAllowed(unsigned char c, PercentSet allowed) {
    if (isUnreserved(c)) return true;
    std::string_view extra;
    switch (allowed) {
    case PercentSet::query:
        extra = "!$&'()*+,;=:@/?";
        break;
    case PercentSet::queryValue:
        extra = "!$'()*,;:@/";
        break;
    case PercentSet::path:
        extra = "!$&'()*+,;=:@/";
        break;
    }
    return c != 0 && extra.find(static_cast<char>(c)) != std::string_view::npos;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::vector<std::string> splitCharacters(std::string_view text) {
    std::vector<std::string> pieces;
    forEachCharacter(text, [&](std::size_t begin, std::size_t end) {
        pieces.emplace_back(text.substr(begin, end - begin));
    });
    return pieces;
}

std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    forEachCharacter(text, [&](std::size_t, std::size_t) { ++count; });
    return count;
}

bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t cp = 0;
        if (c < 0x80)
            length = 1, cp = c;
        else if ((c & 0xE0) == 0xC0)
            length = 2, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0)
            length = 3, cp = c & 0x0F;
        else if ((c & 0xF8) == 0xF0)
            length = 4, cp = c & 0x07;
        else
            return false;
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            auto cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMinimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

std::string percentEncode(std::string_view text, PercentSet allowed) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (isAllowed(c, allowed)) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::optional<std::string> percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt; // needs two more characters
        int high = hexValue(text[i + 1]);
        int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    if (!isValidUtf8(out)) return std::nullopt;
    return out;
}

} // namespace pf
