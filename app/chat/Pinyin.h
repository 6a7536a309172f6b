// The member search's key of a name: its pinyin spellings and initials and the name itself, so a
// search by pinyin, by initials or by the characters finds the member. Thread-safe.
#pragma once

#include <string>

namespace pinyin {

// "中文" → "#zhongwen,zhong#wen,#zw,#中文"; "Red Team" → "#RedTeam,Red#Team,#RT,#Red Team".
std::string transformToPinyin(const std::string& name);

// Whether `search` occurs in the name's key, ignoring case.
bool matches(const std::string& name, const std::string& search);

} // namespace pinyin
