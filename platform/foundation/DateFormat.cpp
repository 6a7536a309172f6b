// ICU-backed date formatting and calendar fields; a hand-written RFC 3339 reader.
#include "platform/foundation/DateFormat.h"

#include <unicode/dtfmtsym.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/ucal.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Check.h"
#include "platform/foundation/ResetHooks.h"
#include "platform/foundation/RunLoop.h"

namespace pf {

namespace {

// Formats dates with ICU patterns, splits them into calendar fields, reads RFC 3339 text and
// switches the process's local time zone. A Date holds seconds since 1970 as a double and is
// turned into ICU's milliseconds just before use. A DateFormatter fixes its zone when it is built,
// so one made for local time keeps the old zone after setLocalTimeZone. This counter goes up with
// each accepted change, which lets a holder of such a formatter notice that it must be rebuilt.
std::atomic<std::uint64_t> s_localTimeZoneChanges{0};

icu::UnicodeString fromUtf8(std::string_view text) {
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

std::unique_ptr<icu::TimeZone> makeZone(DateZone zone) {
    // getGMT returns a zone that ICU owns, so it is cloned; createDefault already hands over a new
    // object.
    if (zone == DateZone::gmt) return std::unique_ptr<icu::TimeZone>(icu::TimeZone::getGMT()->clone());
    return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createDefault());
}

UDate toUDate(Date date) {
    return date.secondsSince1970 * 1000.0;
}

// Days from 1970-01-01 to a proleptic Gregorian date (H. Hinnant's days_from_civil).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // The year is counted from March, so January and February belong to the year before and a leap
    // day falls at the very end.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted to round down: y = -1 gives
    // era -1 and year 399 of that era.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Day of the year counted from 0 on 1 March. For 1 April the month index is 1, and (153 + 2) /
    // 5 gives 31, the length of March.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years have 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
    // 2024-03-01: era 5, year 24, day 0 of the year, 8766 days into the era, so 730485 + 8766 -
    // 719468 = 19783.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The month must be 1 to 12, as it indexes the table. 2000 is a leap year, 1900 is not.
unsigned daysInMonth(std::int64_t year, unsigned month) {
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// Reads exactly `count` digits at `pos`.
std::optional<int> digits(std::string_view text, std::size_t& pos, int count) {
    int value = 0;
    for (int i = 0; i < count; ++i, ++pos) {
        // On failure the position stays at the offending character, past the digits already read,
        // so callers give up instead of trying another form there.
        if (pos >= text.size() || text[pos] < '0' || text[pos] > '9') return std::nullopt;
        value = value * 10 + (text[pos] - '0');
    }
    return value;
}

// Moves on just when the character matches, so it also serves to test for an optional one.
bool literal(std::string_view text, std::size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
}

// "Z", "+hh:mm" or "+hhmm" at the end of the text, as seconds east of GMT.
std::optional<int> zoneOffset(std::string_view text, std::size_t pos) {
    if (pos + 1 == text.size() && (text[pos] == 'Z' || text[pos] == 'z')) return 0;
    if (pos >= text.size() || (text[pos] != '+' && text[pos] != '-')) return std::nullopt;
    int sign = text[pos++] == '-' ? -1 : 1;
    auto hours = digits(text, pos, 2);
    if (pos < text.size() && text[pos] == ':') ++pos;
    auto minutes = digits(text, pos, 2);
    // Both readings are checked here together, and text left over is refused. "+05:30" gives 19800
    // and "-0800" gives -28800.
    if (!hours || !minutes || pos != text.size() || *hours > 23 || *minutes > 59) return std::nullopt;
    return sign * (*hours * 3600 + *minutes * 60);
}

} // namespace

Date currentDate() {
    // Takes the time from the main run loop's wall clock, not from the system directly.
    return dateFromMs(RunLoop::main().wallNowMs());
}

Date dateFromMs(std::int64_t msSince1970) {
    return Date{static_cast<double>(msSince1970) / 1000.0};
}

std::int64_t msFromDate(Date date) {
    return static_cast<std::int64_t>(std::floor(date.secondsSince1970 * 1000.0));
}

struct DateFormatter::Impl {
    std::mutex mutex; // ICU formatters are not safe to share between threads
    std::unique_ptr<icu::SimpleDateFormat> format;
};

DateFormatter::DateFormatter(std::string_view pattern, DateZone zone, std::string_view localeId)
    : m_impl(std::make_unique<Impl>()) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale(std::string(localeId).c_str());
    m_impl->format = std::make_unique<icu::SimpleDateFormat>(fromUtf8(pattern), locale, status);
    PF_CHECK(U_SUCCESS(status), "ICU refused the date pattern or locale");
    // The formatter takes ownership of the zone, hence release().
    m_impl->format->adoptTimeZone(makeZone(zone).release());
}

DateFormatter::~DateFormatter() = default;
// A moved-from formatter has no Impl left, so it may be assigned to or destroyed but not used for
// formatting.
DateFormatter::DateFormatter(DateFormatter&&) noexcept = default;
DateFormatter& DateFormatter::operator=(DateFormatter&&) noexcept = default;

void DateFormatter::setAmPmSymbols(std::string_view am, std::string_view pm) {
    std::lock_guard lock(m_impl->mutex);
    // ICU gives read-only access to the symbols in use, so a copy is changed and handed back to
    // the formatter, which then owns it.
    auto symbols = std::make_unique<icu::DateFormatSymbols>(*m_impl->format->getDateFormatSymbols());
    const icu::UnicodeString texts[] = {fromUtf8(am), fromUtf8(pm)};
    symbols->setAmPmStrings(texts, 2);
    m_impl->format->adoptDateFormatSymbols(symbols.release());
}

std::string DateFormatter::format(Date date) const {
    icu::UnicodeString text;
    {
        std::lock_guard lock(m_impl->mutex);
        m_impl->format->format(toUDate(date), text);
    }
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Builds a formatter for each call, so local time follows the zone in force now. Code that formats
// many dates does better to keep a DateFormatter.
std::string formatDate(Date date, std::string_view pattern, DateZone zone, std::string_view localeId) {
    return DateFormatter(pattern, zone, localeId).format(date);
}

CalendarDate calendarDate(Date date, DateZone zone) {
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(makeZone(zone).release(), icu::Locale::getRoot(), status);
    PF_CHECK(U_SUCCESS(status), "ICU could not make a Gregorian calendar");
    calendar.setTime(toUDate(date), status);
    CalendarDate fields;
    // The extended year runs through zero without eras: 1 BC is 0.
    fields.year = calendar.get(UCAL_EXTENDED_YEAR, status);
    // ICU counts months from 0, so January becomes 1 here. Its weekdays already run from 1 for
    // Sunday to 7 for Saturday.
    fields.month = calendar.get(UCAL_MONTH, status) + 1;
    fields.day = calendar.get(UCAL_DAY_OF_MONTH, status);
    fields.weekday = calendar.get(UCAL_DAY_OF_WEEK, status);
    fields.hour = calendar.get(UCAL_HOUR_OF_DAY, status);
    fields.minute = calendar.get(UCAL_MINUTE, status);
    fields.second = calendar.get(UCAL_SECOND, status);
    // ICU calls do nothing once the status holds an error, so this one check covers setTime and
    // the reads above.
    PF_CHECK(U_SUCCESS(status), "ICU could not read calendar fields");
    return fields;
}

// Reads from left to right with one shared position, then checks the ranges together.
// "2024-03-01T12:30:00.5+02:00" is day 19783, so 1709251200 + 45000 - 7200 + 0.5 gives
// 1709289000.5.
std::optional<Date> parseRfc3339(std::string_view text) {
    std::size_t pos = 0;
    auto year = digits(text, pos, 4);
    if (!year || !literal(text, pos, '-')) return std::nullopt;
    auto month = digits(text, pos, 2);
    if (!month || !literal(text, pos, '-')) return std::nullopt;
    auto day = digits(text, pos, 2);
    if (!day || pos >= text.size() || (text[pos] != 'T' && text[pos] != 't' && text[pos] != ' '))
        return std::nullopt;
    ++pos;
    auto hour = digits(text, pos, 2);
    if (!hour || !literal(text, pos, ':')) return std::nullopt;
    auto minute = digits(text, pos, 2);
    if (!minute || !literal(text, pos, ':')) return std::nullopt;
    auto second = digits(text, pos, 2);
    if (!second) return std::nullopt;
    double fraction = 0;
    // The fraction may be left out, but a point needs at least one digit after it. ".25" adds 2 *
    // 0.1 and 5 * 0.01.
    if (literal(text, pos, '.')) {
        double scale = 0.1;
        std::size_t start = pos;
        for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos, scale /= 10)
            fraction += (text[pos] - '0') * scale;
        if (pos == start) return std::nullopt;
    }
    auto offset = zoneOffset(text, pos);
    // The month is tested before daysInMonth runs, which would otherwise index outside its table.
    // An absent offset is refused, not taken as GMT.
    if (!offset || *month < 1 || *month > 12 || *day < 1 ||
        static_cast<unsigned>(*day) > daysInMonth(*year, static_cast<unsigned>(*month)) || *hour > 23 ||
        *minute > 59 || *second > 60) // 60: a leap second, counted into the next minute
        return std::nullopt;
    std::int64_t days = daysFromCivil(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day));
    // The offset is seconds east of GMT, so it is subtracted: 12:00+02:00 is 10:00 GMT.
    double seconds = static_cast<double>(days * 86400 + *hour * 3600 + *minute * 60 + *second - *offset);
    return Date{seconds + fraction};
}

bool setLocalTimeZone(std::string_view zoneId) {
    // The zone the process started with comes back at a reset.
    static const std::optional<std::string> startTz =
        std::getenv("TZ") ? std::optional<std::string>(std::getenv("TZ")) : std::nullopt;
    // Copied on the first call, before adoptDefault below replaces the default zone.
    static const std::unique_ptr<icu::TimeZone> startZone(icu::TimeZone::createDefault());
    static const ResetHook hook(ResetStage::values, "local time zone", [] {
        if (startTz)
            ::setenv("TZ", startTz->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
        icu::TimeZone::adoptDefault(startZone->clone());
    });
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(fromUtf8(zoneId)));
    icu::UnicodeString resolved;
    zone->getID(resolved);
    // ICU answers an unrecognized name with its unknown zone, not with null. Returning here leaves
    // both TZ and ICU's default as they were.
    if (resolved == icu::UnicodeString(UCAL_UNKNOWN_ZONE_ID)) return false;
    ::setenv("TZ", std::string(zoneId).c_str(), 1);
    ::tzset();
    // TZ and tzset cover the C library while this covers ICU; both must change for local times to
    // agree. ICU takes ownership of the zone.
    icu::TimeZone::adoptDefault(zone.release());
    s_localTimeZoneChanges.fetch_add(1);
    return true;
}

std::uint64_t localTimeZoneChanges() {
    return s_localTimeZoneChanges.load();
}

} // namespace pf
