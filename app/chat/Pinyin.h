// The member search's key of a name: its pinyin spellings and initials and the name itself, so a
// search by pinyin, by initials or by the characters finds the member. Thread-safe.
#pragma once

#include <cstddef>
#include <string>

namespace pinyin {

// Syllables after which a name's key marks no further syllable start with "#".
inline constexpr std::size_t kMarkedSyllables = 32;
// Characters of a name that are spelt in its key: a display name is far shorter, and spelling a
// hostile one of 900 KB held the member search for seconds. The key still ends with the whole
// name, so a search by its characters finds it.
inline constexpr std::size_t kSpelledCharacters = 256;

// "中文" → "#zhongwen,zhong#wen,#zw,#中文"; "Red Team" → "#RedTeam,Red#Team,#RT,#Red Team": the
// spelling once per syllable with "#" before that syllable, the initials, the name. A name of
// more than kMarkedSyllables syllables has spellings for its first kMarkedSyllables only, and
// only its first kSpelledCharacters characters are spelt, so the key stays within
// (kMarkedSyllables + 1) times the spelling of those characters plus the name's length.
std::string transformToPinyin(const std::string& name);

// Whether `search` occurs in the name's key, ignoring case.
bool matches(const std::string& name, const std::string& search);

} // namespace pinyin
