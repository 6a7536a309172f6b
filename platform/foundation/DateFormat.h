// Dates for people: formatting with Unicode date patterns ("yyyy-MM-dd HH:mm:ss.SSS",
// "aaa hh:mm", "EEEE", "MMMM") through ICU, in the local time zone or GMT, calendar fields of
// a date, RFC 3339 parsing, and "now" from the main run loop's clock (so tests control it).
// The local time zone is ICU's default zone, which setLocalTimeZone changes together with TZ.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

namespace pf {

enum class DateZone { local, gmt };

// Now, on RunLoop::main()'s wall clock (manual in tests).
Date currentDate();
Date dateFromMs(std::int64_t msSince1970);
std::int64_t msFromDate(Date date); // rounded down to the millisecond

// Formats dates with one pattern, locale and zone. The local zone is taken when the formatter
// is made. Formatting may be called from any thread. A pattern ICU refuses (an unclosed quote)
// is a programmer error and stops the program.
class DateFormatter {
public:
    // localeId: an ICU locale such as "en_US_POSIX" (fixed English forms) or "zh_Hans".
    explicit DateFormatter(std::string_view pattern, DateZone zone = DateZone::local,
                           std::string_view localeId = "en_US_POSIX");
    ~DateFormatter();
    DateFormatter(DateFormatter&&) noexcept;
    DateFormatter& operator=(DateFormatter&&) noexcept;

    // Replaces the locale's AM and PM texts (used by "a" to "aaa").
    void setAmPmSymbols(std::string_view am, std::string_view pm);
    std::string format(Date date) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// One-off formatting: a formatter made for this call.
std::string formatDate(Date date, std::string_view pattern, DateZone zone = DateZone::local,
                       std::string_view localeId = "en_US_POSIX");

// The Gregorian calendar fields of a date in a zone.
struct CalendarDate {
    int year = 0;    // 2027; years before 1 count 0, -1, ...
    int month = 0;   // 1-12
    int day = 0;     // 1-31
    int weekday = 0; // 1 Sunday ... 7 Saturday
    int hour = 0;    // 0-23
    int minute = 0;
    int second = 0;
};
CalendarDate calendarDate(Date date, DateZone zone = DateZone::local);

// Parses "2021-03-02T09:05:03Z", "2021-03-02T09:05:03.123456+08:00", "…-0530": a fraction of
// any length, "Z" or a numeric offset (required), "T", "t" or a space between date and time.
// Nothing for any other text or an impossible date (2021-02-30, 24:00:00).
std::optional<Date> parseRfc3339(std::string_view text);

// Makes `zoneId` ("Asia/Shanghai", "UTC") the local time zone of this process: sets TZ, calls
// tzset and replaces ICU's default zone. False, changing nothing, when ICU does not know the
// zone. Call at start-up or in a test's set-up, before other threads format dates.
bool setLocalTimeZone(std::string_view zoneId);
// How many times setLocalTimeZone changed the zone: a formatter kept for the local zone is made
// again when this moves. Any thread.
std::uint64_t localTimeZoneChanges();

} // namespace pf
