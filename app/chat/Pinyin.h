// The member search's key of a name: its pinyin spellings and initials and the name itself, so a
// search by pinyin, by initials or by the characters finds the member. Thread-safe.
#pragma once

#include <cstddef>
#include <string>

namespace pinyin {

// Syllables after which a name's key marks no further syllable start with "#".
inline constexpr std::size_t kMarkedSyllables = 32;

// "中文" → "#zhongwen,zhong#wen,#zw,#中文"; "Red Team" → "#RedTeam,Red#Team,#RT,#Red Team": the
// spelling once per syllable with "#" before that syllable, the initials, the name. A name of
// more than kMarkedSyllables syllables has spellings for its first kMarkedSyllables only, so
// the key stays within (kMarkedSyllables + 1) times the spelling's length plus the name's.
std::string transformToPinyin(const std::string& name);

// Whether `search` occurs in the name's key, ignoring case.
bool matches(const std::string& name, const std::string& search);

} // namespace pinyin
