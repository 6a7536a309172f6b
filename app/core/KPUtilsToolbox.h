// KPUtilsToolbox: KPUtils's small text helpers: call durations, colours from hex text,
// display-name screening, bundle versions and files, version comparison, JSON texts, URL queries
// and the chat's time labels. PlistUtils stores dictionaries in Documents.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Color.h"

class KPUtilsToolbox {
public:
    // "HH:MM:SS" with at least two hour digits (3725 gives "01:02:05", 360000 "100:00:00").
    // Negative counts show as 0.
    static std::string formaterSecondsToTimer(std::int32_t seconds);

    // "RRGGBB" after trimming, with an optional leading "0X" then "#" (any case); anything else
    // is the clear colour. A pair that is not hexadecimal reads 0.
    static pf::ui::Color colorWithHexString(std::string_view text);

    // A display name that is, blanks aside, one punctuation mark or one of the letters a, g,
    // l, m, p, t becomes "Mac"; any other name is answered unchanged.
    static std::string judgeString(std::string_view text);

    // The main bundle's "CFBundleVersion"; nothing when it has none.
    static std::optional<std::string> getLocalAppVersion();
    // The deployment key "cloudServerOnly"; nothing when it is not set.
    static std::optional<std::string> getCloudServerOnly();
    // The main bundle's path for a resource "name.ext"; nothing when it is not there.
    static std::optional<std::string> bundleFile(std::string_view fileName);

    // 1 when `a` is the newer dotted version, -1 when `b` is, 0 when equal. Components compare
    // as their leading integers; on equal common components the longer version is newer
    // ("1.2.0" is newer than "1.2"). A missing version is older than any.
    static int compareVersion(const std::optional<std::string>& a, const std::optional<std::string>& b);

    // The JSON object or list in `text`; nothing for no text or text that is not JSON.
    static std::optional<pf::Value> dictionaryWithJsonString(const std::optional<std::string>& text);

    // The query of a URL as a dictionary of percent-decoded texts. Each pair splits at its first
    // "=" (values may hold "="); a pair without "=" is its own key and value; a key met again
    // holds the list of its values. A "#fragment" is not part of the query. Nothing without "?"
    // or, for a query of one pair, when that pair has no "=" or does not decode; pairs of a
    // longer query that do not decode are skipped.
    static std::optional<pf::Dictionary> getURLParameters(std::string_view url);

    // `url` as a log line may show it: in its query, the value of each pair whose key reads as
    // the password (readsAsPasswordKey) reads "***", and so does everything after the first "*"
    // (or "%2A") of a "confid" value, the meeting's password in a join number, and the value of
    // each ";key=value" part within a pair whose key reads as the password. Keys and values are
    // read decoded, as getURLParameters reads them ("pass%77ord" is "password"); the rest stays
    // as written.
    static std::string maskedLink(std::string_view url);

    // Whether a query key reads as "password" in another spelling: percent-decoded (when it
    // decodes), in any case, and with whatever is no letter or digit between its letters left
    // out ("PASSWORD", "pass+word", "Pass_Word", "pass%20word"; not "passwords").
    static bool readsAsPasswordKey(std::string_view key);

    // `text` (a meeting number as a link or a person gave it) without each ";"-separated
    // "key=value" part whose key reads as the password: "1001;password=9" is "1001". What of
    // a number may be stored.
    static std::string withoutPasswordParts(std::string_view text);

    // The chat's time label for a moment (ms since 1970) against now (the main run loop's
    // clock), in the local zone, comparing whole calendar dates: other year "yyyy-MM-dd hh:mm",
    // today "上午 09:05", yesterday "昨天 上午09:05", more than a week ago "MM-dd hh:mm", else
    // the weekday ("星期二 下午03:10").
    static std::string getDateDisplayString(std::int64_t msSince1970);

    // The label above for an RFC 3339 UTC text with or without a fraction of any length; the
    // empty text when it does not parse.
    static std::string userVisibleDateTimeStringForRFC3339DateTimeString(std::string_view text);
};

class PlistUtils {
public:
    // Writes `dictionary` atomically as Documents/<name>.plist; a failure is logged and
    // otherwise ignored. A name with a path separator or "..", which would write outside
    // Documents, is refused. A copy rebuilt at every start need not wait for the disk
    // (pf::Flush::unflushed).
    static void saveUserInfoPlistFile(const pf::Dictionary& dictionary, std::string_view name,
                                      pf::Flush flush = pf::Flush::toDisk);
    // Documents/<name>.plist; nothing when missing, unreadable or not a dictionary.
    static std::optional<pf::Dictionary> loadUserInfoPlistFilewithFileName(std::string_view name);
};
