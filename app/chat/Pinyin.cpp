// The pinyin search key, built with ICU's Han-to-Latin transliterator (one instance, used under a
// lock), and the case-insensitive search in it. The key grows linearly with the name, and its
// spellings come from the name's first kSpelledCharacters characters only.
#include "app/chat/Pinyin.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include <unicode/translit.h>
#include <unicode/unistr.h>

namespace pinyin {
namespace {

// Han characters to Latin syllables separated by single spaces, then accents and tone marks off;
// of the first kSpelledCharacters characters only.
std::string latin(const std::string& name) {
    static std::mutex mutex;
    static std::unique_ptr<icu::Transliterator> transliterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> made(icu::Transliterator::createInstance(
            "Han-Latin; NFD; [:Nonspacing Mark:] Remove; NFC", UTRANS_FORWARD, status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(name);
    if (text.countChar32(0, text.length()) > static_cast<std::int32_t>(kSpelledCharacters))
        text.truncate(text.moveIndex32(0, static_cast<std::int32_t>(kSpelledCharacters)));
    if (transliterator) {
        std::lock_guard lock(mutex);
        transliterator->transliterate(text);
    }
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::vector<std::string> splitAtSpaces(const std::string& text) {
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == ' ')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

std::string firstCharacter(const std::string& utf8) {
    std::size_t length = 1;
    const auto lead = static_cast<unsigned char>(utf8[0]);
    if (lead >= 0xF0)
        length = 4;
    else if (lead >= 0xE0)
        length = 3;
    else if (lead >= 0xC0)
        length = 2;
    return utf8.substr(0, length);
}

} // namespace

std::string transformToPinyin(const std::string& name) {
    const std::vector<std::string> syllables = splitAtSpaces(latin(name));
    std::string spelling; // the syllables run together
    for (const std::string& syllable : syllables)
        spelling += syllable;
    // One spelling per syllable with "#" before it, for the first kMarkedSyllables: every one would
    // make the key grow with the square of the name (a 40 KB name, a key of a gigabyte).
    const std::size_t marked = std::min(syllables.size(), kMarkedSyllables);
    std::string key;
    key.reserve((marked + 1) * (spelling.size() + 2) + name.size() + 4);
    std::size_t at = 0; // where syllable j starts in the spelling
    for (std::size_t j = 0; j < marked; ++j) {
        key.append(spelling, 0, at);
        key += '#';
        key.append(spelling, at, std::string::npos);
        key += ',';
        at += syllables[j].size();
    }
    key += '#';
    for (const std::string& syllable : syllables)
        if (!syllable.empty()) key += firstCharacter(syllable);
    key += ",#";
    key += name;
    return key;
}

bool matches(const std::string& name, const std::string& search) {
    icu::UnicodeString key = icu::UnicodeString::fromUTF8(transformToPinyin(name));
    icu::UnicodeString wanted = icu::UnicodeString::fromUTF8(search);
    key.foldCase();
    wanted.foldCase();
    return key.indexOf(wanted) >= 0;
}

} // namespace pinyin
