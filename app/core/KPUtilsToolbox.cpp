// KPUtilsToolbox: time and date texts, versions, URL queries, colours, names and JSON; PlistUtils.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "app/core/DDlogWrapper.h"
#include "app/core/KPUtilsToolbox.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DateFormat.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Text.h"

namespace {

// Gives at least one part and keeps the empty ones: "a..b" split at '.' is "a", "", "b", and an
// empty text is one empty part. The parts are views into the text, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

// The leading integer of a version component ("3b" is 3); 0 without one.
long long leadingInteger(std::string_view text) {
    // strtoll needs a terminated string, and a view of one component does not end where the
    // component does. A number too large for long long is clamped to its limit, not wrapped.
    std::string copy(text);
    return std::strtoll(copy.c_str(), nullptr, 10);
}

// Lower-case digits give -1 here, so colorWithHexString raises its text to upper case first;
// escapeDigit is the one that takes both cases.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A pair of upper-case hexadecimal digits; 0 when either is not one.
int hexPair(std::string_view pair) {
    // The pair must hold two characters; colorWithHexString ensures it by checking for exactly six
    // digits before cutting. One bad digit voids the whole pair: "1G" is 0, not 16.
    int high = hexDigit(pair[0]);
    int low = hexDigit(pair[1]);
    return high < 0 || low < 0 ? 0 : high * 16 + low;
}

// Returns a view into the same text, so nothing is copied and the text must outlive the result.
std::string_view trimmed(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// Days since 1970-01-01 of a proleptic Gregorian date, so dates compare across months and years.
long long daysFromCivil(int year, int month, int day) {
    // January and February count as the end of the year before, which puts the leap day last in
    // the shifted year, where it moves no other month.
    year -= month <= 2 ? 1 : 0;
    // Rounds down for negative years too, as plain division would round towards zero: year -1
    // gives -400 / 400, which is era -1. The year of the era then stays within 0 to 399.
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yearOfEra = year - era * 400;
    // March is month 0 and February month 11; (153 * m + 2) / 5 is the number of days before month
    // m. For 1 April, m is 1 and 155 / 5 gives 31, the length of March.
    const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // Worked for 1970-01-01: the shifted year is 1969, so era 4 and year 369 of it; the day of the
    // year is 306, the day of the era 134685 + 92 - 3 + 306 = 135080, and 4 * 146097 + 135080 -
    // 719468 is 0.
    return era * 146097 + dayOfEra - 719468;
}

std::optional<std::filesystem::path> documentsPlist(std::string_view name) {
    // The name must be a single path component, so that the file lands directly in Documents and a
    // separator or ".." cannot lead out of it.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos) return std::nullopt;
    auto documents = pf::Paths::documents();
    if (!documents) return std::nullopt;
    return *documents / (std::string(name) + ".plist");
}

// The chat's time-label formatter of `pattern`: made once, and again only after the local zone
// changed, because making an ICU formatter costs far more than formatting with it (a chat window
// labels every row). Any thread: the formatters lock themselves.
std::shared_ptr<const pf::DateFormatter> labelFormatter(std::string_view pattern) {
    static std::mutex mutex; // guards the two below
    static std::map<std::string, std::shared_ptr<const pf::DateFormatter>, std::less<>> made;
    static std::uint64_t zoneChanges = 0;
    // Held for the lookup and the making, and released on return, so the formatting itself runs
    // outside this lock.
    std::lock_guard lock(mutex);
    if (const std::uint64_t changes = pf::localTimeZoneChanges(); changes != zoneChanges) {
        made.clear(); // each was made for the zone of its time
        zoneChanges = changes;
    }
    // The map's std::less<> allows the search by string_view; a std::string key is only built when
    // a formatter is added.
    auto found = made.find(pattern);
    if (found != made.end()) return found->second;
    auto formatter = std::make_shared<pf::DateFormatter>(pattern);
    // Set before the formatter is stored, since callers receive it as const and share it between
    // threads.
    formatter->setAmPmSymbols("上午", "下午");
    // The shared pointer keeps a formatter alive for a caller still using it while another thread
    // empties the map after a zone change.
    return made.emplace(std::string(pattern), std::move(formatter)).first->second;
}

} // namespace

std::string KPUtilsToolbox::formaterSecondsToTimer(std::int32_t seconds) {
    // Negative input shows as 00:00:00. The hours do not wrap at a day: 3661 gives "01:01:01" and
    // 360000 gives "100:00:00".
    const long long total = seconds < 0 ? 0 : seconds;
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
    return text;
}

// Takes six hexadecimal digits in either case, with blanks around them and "0x" or "#" before
// them: "#1a2B3c" gives 26, 43, 60. A text of any other length gives the clear colour.
pf::ui::Color KPUtilsToolbox::colorWithHexString(std::string_view text) {
    std::string upper(trimmed(text));
    // The cast to unsigned char is required: toupper is undefined for the negative values that
    // bytes of non-ASCII text can have.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper.size() <= 5) return pf::ui::Color::clear();
    std::string_view rest = upper;
    if (rest.substr(0, 2) == "0X") rest.remove_prefix(2);
    if (rest.substr(0, 1) == "#") rest.remove_prefix(1);
    if (rest.size() != 6) return pf::ui::Color::clear();
    // A bad digit does not reject the text, as hexPair turns only its own pair into 0: "#GG00FF"
    // comes out as 0, 0, 255.
    return pf::ui::Color::rgb255(hexPair(rest.substr(0, 2)), hexPair(rest.substr(2, 2)), hexPair(rest.substr(4, 2)));
}

// Spaces are dropped only for the test. When exactly one other character is left and it is in the
// list, the result is "Mac", as for " a "; otherwise the text comes back unchanged, its spaces
// included.
std::string KPUtilsToolbox::judgeString(std::string_view text) {
    std::string withoutBlanks;
    for (char c : text)
        if (c != ' ') withoutBlanks += c;
    static constexpr std::string_view kBecomesMac = " \"!#$%&'()*+,-./:;=?@[\\]^_{|}~aglmpt";
    if (withoutBlanks.size() == 1 && kBecomesMac.find(withoutBlanks[0]) != std::string_view::npos) return "Mac";
    return std::string(text);
}

std::optional<std::string> KPUtilsToolbox::getLocalAppVersion() {
    const pf::Value* version = pf::Bundle::main()->infoDictionary().find("CFBundleVersion");
    // An entry that is present but not a string is treated like a missing one.
    if (version == nullptr || version->asString() == nullptr) return std::nullopt;
    return *version->asString();
}

std::optional<std::string> KPUtilsToolbox::getCloudServerOnly() {
    const pf::Value* value = pf::Bundle::main()->infoDictionary().find("cloudServerOnly");
    if (value == nullptr || value->asString() == nullptr) return std::nullopt;
    return *value->asString();
}

std::optional<std::string> KPUtilsToolbox::bundleFile(std::string_view fileName) {
    const std::size_t dot = fileName.rfind('.');
    // The split is at the last dot, so "a.b.wav" is looked up as "a.b" of type "wav"; a name
    // without a dot is looked up with an empty type.
    const std::string_view name = dot == std::string_view::npos ? fileName : fileName.substr(0, dot);
    const std::string_view type = dot == std::string_view::npos ? std::string_view() : fileName.substr(dot + 1);
    auto path = pf::Bundle::main()->pathForResource(name, type);
    if (!path) return std::nullopt;
    return path->string();
}

// Returns 1, 0 or -1, and an absent version sorts before any present one. Components compare as
// numbers, so "1.10" is above "1.9", and "3b" equals "3".
int KPUtilsToolbox::compareVersion(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (!a && !b) return 0;
    if (!a) return -1;
    if (!b) return 1;
    const auto partsA = split(*a, '.');
    const auto partsB = split(*b, '.');
    const std::size_t common = std::min(partsA.size(), partsB.size());
    for (std::size_t i = 0; i < common; ++i) {
        const long long x = leadingInteger(partsA[i]);
        const long long y = leadingInteger(partsB[i]);
        if (x != y) return x > y ? 1 : -1;
    }
    // When the shared components are equal, the version with more of them is the higher, even if
    // the extra ones are zero: "1.2.0" is above "1.2".
    if (partsA.size() == partsB.size()) return 0;
    return partsA.size() > partsB.size() ? 1 : -1;
}

// A missing text and one that does not parse both give nullopt. The result can be any JSON value,
// so the caller has to check that it is a dictionary.
std::optional<pf::Value> KPUtilsToolbox::dictionaryWithJsonString(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    auto parsed = pf::Json::parse(*text);
    if (!parsed) return std::nullopt;
    return std::move(*parsed);
}

namespace {

constexpr std::string_view kMasked = "***";

// The offset in a raw query value of its first "*" once decoded (written "*" or "%2A"), or npos.
std::size_t firstDecodedStar(std::string_view raw) {
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '*') return i;
        // An escape needs two more characters after the "%", which the bound ensures before three
        // are cut out.
        if (raw[i] == '%' && i + 2 < raw.size())
            if (auto decoded = pf::percentDecode(raw.substr(i, 3)); decoded && *decoded == "*") return i;
    }
    return std::string_view::npos;
}

// A digit of a percent escape, in either case; -1 when it is none.
int escapeDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A raw query text decoded byte by byte, with the offset in the raw text where each decoded byte
// was written (an escape that does not decode stays as written).
struct DecodedText {
    std::string text;
    // Runs parallel to the text, with one offset per decoded byte: "a%3Db" decodes to "a=b" with
    // offsets 0, 1, 4.
    std::vector<std::size_t> rawOffsets;
};

DecodedText decodeWithOffsets(std::string_view raw) {
    DecodedText out;
    for (std::size_t i = 0; i < raw.size();) {
        // Recorded before the branch, because each pass adds exactly one decoded byte, whether it
        // consumes one raw character or three.
        out.rawOffsets.push_back(i);
        const int high = raw[i] == '%' && i + 2 < raw.size() ? escapeDigit(raw[i + 1]) : -1;
        const int low = high < 0 ? -1 : escapeDigit(raw[i + 2]);
        if (low < 0) {
            out.text += raw[i++];
            continue;
        }
        out.text += static_cast<char>(high * 16 + low);
        i += 3;
    }
    return out;
}

// `raw` with the value of every ";key=value" part (read decoded) whose key reads as the password
// shown as "***"; a reader that also splits at ";" would take it for the meeting's password.
std::string maskedParts(std::string_view raw) {
    // Separators are searched for in the decoded text, so ";" and "=" written as "%3B" and "%3D"
    // count too. The cuts are then made in the raw text, which keeps everything unmasked as it was
    // written.
    const DecodedText decoded = decodeWithOffsets(raw);
    const auto rawAt = [&](std::size_t index) {
        // The index one past the last decoded byte has no recorded offset and stands for the end
        // of the raw text.
        return index < decoded.rawOffsets.size() ? decoded.rawOffsets[index] : raw.size();
    };
    std::string out;
    std::size_t copied = 0; // raw bytes already in `out`
    for (std::size_t start = 0; start <= decoded.text.size();) {
        const std::size_t end = std::min(decoded.text.find(';', start), decoded.text.size());
        const std::size_t equals = decoded.text.find('=', start);
        // Also fails when there is no "=", as npos is never below the end. An empty value has
        // nothing to hide and stays as it is.
        if (equals < end && equals + 1 < end &&
            KPUtilsToolbox::readsAsPasswordKey(decoded.text.substr(start, equals - start))) {
            // Copies the raw text up to and including the "=", then the mask; the raw value is
            // skipped by moving the copied mark to the part's end. "a=1;password=x;b=2" becomes
            // "a=1;password=***;b=2".
            out.append(raw.substr(copied, rawAt(equals + 1) - copied)).append(kMasked);
            copied = rawAt(end);
        }
        start = end + 1;
    }
    return out.append(raw.substr(copied));
}

// One "key=value" pair of a query as a log line may show it (see maskedLink).
std::string maskedPair(std::string_view pair) {
    const std::size_t equals = pair.find('=');
    if (equals == std::string_view::npos) return std::string(pair); // its own key and value: no secret
    const std::string_view rawKey = pair.substr(0, equals);
    const std::string_view value = pair.substr(equals + 1);
    if (KPUtilsToolbox::readsAsPasswordKey(rawKey) && !value.empty())
        return std::string(rawKey) + "=" + std::string(kMasked);
    const std::optional<std::string> key = pf::percentDecode(rawKey);
    if (key && *key == "confid") {
        const std::size_t star = firstDecodedStar(value);
        // The offset just after the star, which takes one character as "*" and three as "%2A". The
        // star stays and what follows it is masked: "confid=12*34" becomes "confid=12****". With
        // nothing after it, the pair only goes through maskedParts.
        const std::size_t rest = star == std::string_view::npos ? star : star + (value[star] == '*' ? 1 : 3);
        if (rest != std::string_view::npos && rest < value.size())
            return maskedParts(std::string(rawKey) + "=" + std::string(value.substr(0, rest)) +
                               std::string(kMasked));
    }
    return maskedParts(pair);
}

} // namespace

// Compares the key loosely: it is decoded once, or taken as written when that fails, then stripped
// of ASCII punctuation and blanks and lowered, so "Pass_Word" matches.
bool KPUtilsToolbox::readsAsPasswordKey(std::string_view key) {
    const std::string decoded = pf::percentDecode(key).value_or(std::string(key));
    std::string letters;
    for (char c : decoded) {
        const auto byte = static_cast<unsigned char>(c);
        // Non-ASCII bytes are kept, so a key with other letters in it does not shrink to a match.
        if (byte >= 0x80 || std::isalnum(byte)) letters += static_cast<char>(std::tolower(byte));
    }
    return letters == "password";
}

// Removes the whole part where maskedLink would hide only its value: "1;password=2;x=3" becomes
// "1;x=3". It splits at a literal ";" only.
std::string KPUtilsToolbox::withoutPasswordParts(std::string_view text) {
    std::string out;
    for (std::string_view part : split(text, ';')) {
        const std::size_t equals = part.find('=');
        if (equals != std::string_view::npos && readsAsPasswordKey(part.substr(0, equals))) continue;
        // The separator goes in only after something was kept, so dropping the first part leaves
        // no leading ";".
        if (!out.empty()) out += ';';
        out.append(part);
    }
    return out;
}

std::string KPUtilsToolbox::maskedLink(std::string_view url) {
    const std::size_t question = url.find('?');
    if (question == std::string_view::npos) return std::string(url);
    // The query ends at the fragment, which is copied unchanged after the loop; without one it
    // ends with the text.
    const std::size_t end = std::min(url.find('#', question), url.size());
    std::string out(url.substr(0, question + 1));
    for (std::size_t start = question + 1;;) {
        // Bounded by the query's end, so an "&" inside the fragment does not start another pair.
        const std::size_t stop = std::min(url.find('&', start), end);
        out += maskedPair(url.substr(start, stop - start));
        if (stop >= end) break;
        out += '&';
        start = stop + 1;
    }
    return out.append(url.substr(end));
}

std::optional<pf::Dictionary> KPUtilsToolbox::getURLParameters(std::string_view url) {
    const std::size_t question = url.find('?');
    if (question == std::string_view::npos) return std::nullopt;
    std::string_view query = url.substr(question + 1);
    // The fragment belongs to the page, not to the last value.
    if (std::size_t hash = query.find('#'); hash != std::string_view::npos) query = query.substr(0, hash);

    // Key and value of one pair, split at its first "=" and decoded; a pair without "=" is
    // its own key and value.
    auto decodePair = [](std::string_view pair) -> std::optional<std::pair<std::string, std::string>> {
        const std::size_t equals = pair.find('=');
        // Without "=" the position is npos and substr takes the whole pair as the key.
        const std::string_view rawKey = pair.substr(0, equals);
        const std::string_view rawValue = equals == std::string_view::npos ? pair : pair.substr(equals + 1);
        auto key = pf::percentDecode(rawKey);
        auto value = pf::percentDecode(rawValue);
        if (!key || !value) return std::nullopt;
        return std::pair{std::move(*key), std::move(*value)};
    };

    pf::Dictionary parameters;
    if (query.find('&') == std::string_view::npos) {
        // A lone text without "=" is no parameter list and gives nullopt, although the same text
        // beside an "&" would become its own key and value.
        if (query.find('=') == std::string_view::npos) return std::nullopt;
        auto pair = decodePair(query);
        if (!pair) return std::nullopt;
        parameters.set(pair->first, pair->second);
        return parameters;
    }
    for (std::string_view piece : split(query, '&')) {
        auto pair = decodePair(piece);
        // With several pairs, one that does not decode is dropped and the others are kept; a
        // single such pair fails the whole call above.
        if (!pair) continue;
        // A repeated key collects its values in order: the first is stored as a string, the second
        // turns the entry into an array and later ones are appended, so "a=1&a=2&a=3" gives a list
        // of three. Readers must expect both forms.
        pf::Value* earlier = parameters.find(pair->first);
        if (earlier == nullptr) {
            parameters.set(pair->first, pair->second);
        } else if (pf::Array* list = earlier->asArray()) {
            list->push_back(pair->second);
        } else {
            *earlier = pf::Array{*earlier, pf::Value(pair->second)};
        }
    }
    return parameters;
}

std::string KPUtilsToolbox::getDateDisplayString(std::int64_t msSince1970) {
    // Indexed from Sunday, while the calendar's weekday starts at 1, hence the subtraction below.
    // The Chinese text needs no quoting, as only ASCII letters are pattern letters.
    static constexpr std::array<std::string_view, 7> kWeekdayPatterns = {
        "星期日 aaahh:mm", "星期一 aaahh:mm", "星期二 aaahh:mm", "星期三 aaahh:mm",
        "星期四 aaahh:mm", "星期五 aaahh:mm", "星期六 aaahh:mm"};
    const pf::Date date = pf::dateFromMs(msSince1970);
    const pf::CalendarDate then = pf::calendarDate(date);
    const pf::CalendarDate today = pf::calendarDate(pf::currentDate());
    // Whole calendar dates are compared, so the same day number of another month is not today.
    const long long daysAgo =
        daysFromCivil(today.year, today.month, today.day) - daysFromCivil(then.year, then.month, then.day);

    std::string_view pattern;
    // The year is tested first, so on 1 January the day before shows its full date and not the
    // label for yesterday. Within the year, 2 to 7 days ago shows the weekday.
    if (then.year != today.year) pattern = "yyyy-MM-dd hh:mm";
    else if (daysAgo == 0) pattern = "aaa hh:mm";
    else if (daysAgo == 1) pattern = "昨天 aaahh:mm";
    else if (daysAgo > 7) pattern = "MM-dd hh:mm";
    else pattern = kWeekdayPatterns[static_cast<std::size_t>(then.weekday - 1) % 7];

    return labelFormatter(pattern)->format(date);
}

std::string KPUtilsToolbox::userVisibleDateTimeStringForRFC3339DateTimeString(std::string_view text) {
    // Any fraction length parses, whatever text came first in the process.
    auto date = pf::parseRfc3339(text);
    if (!date) return {};
    return getDateDisplayString(pf::msFromDate(*date));
}

void PlistUtils::saveUserInfoPlistFile(const pf::Dictionary& dictionary, std::string_view name, pf::Flush flush) {
    auto file = documentsPlist(name);
    if (!file) {
        // Reached for a name that documentsPlist turns down, and also when there is no Documents
        // folder.
        DDlogWrapper::info("saveUserInfoPlistFile refused name: " + std::string(name));
        return;
    }
    if (auto written = pf::PropertyList::writeFile(*file, pf::Value(dictionary), pf::PlistFormat::xml, flush);
        !written)
        DDlogWrapper::info("saveUserInfoPlistFile failed: " + written.error().message);
}

// A refused name, a missing or unreadable file and a root that is not a dictionary all give
// nullopt, so the caller cannot tell them apart.
std::optional<pf::Dictionary> PlistUtils::loadUserInfoPlistFilewithFileName(std::string_view name) {
    auto file = documentsPlist(name);
    if (!file) return std::nullopt;
    auto read = pf::PropertyList::readFile(*file);
    if (!read) return std::nullopt;
    const pf::Dictionary* dictionary = read->asDictionary();
    if (dictionary == nullptr) return std::nullopt;
    // Returned as a copy, because the pointer leads into the value read here, which ends with this
    // call.
    return *dictionary;
}
