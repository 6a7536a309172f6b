// Date patterns through ICU in a fixed zone, calendar fields, RFC 3339 parsing and "now" on the
// run loop's manual clock.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <tuple>

#include "platform/foundation/DateFormat.h"
#include "platform/foundation/RunLoop.h"
#include "TempFolder.h"

namespace {

using pf::Date;
using pf::DateZone;

// 2021-03-02T01:05:03.123Z: 09:05:03.123 on a Tuesday in Shanghai (UTC+8, no daylight saving).
constexpr double kMorning = 1614647103.123;
// 2021-03-02T07:30:00Z: 15:30 in Shanghai.
constexpr double kAfternoon = 1614670200;
// 2021-03-01T16:00:00Z: midnight starting Tuesday in Shanghai, still Monday in GMT.
constexpr double kMidnight = 1614614400;

// Fixed instants are formatted, split into calendar fields or parsed, and the results compared
// with values worked out by hand. The local zone is process-wide, so the fixture sets Shanghai
// before each test and UTC after it. The TZ guard is a member and is destroyed after TearDown, so
// the variable gets its old value back last. The RFC 3339 test needs no fixture because its
// accepted texts carry their own zone.
class DateFormatTest : public ::testing::Test {
protected:
    // A fatal check here keeps the test body from running in the wrong zone.
    void SetUp() override { ASSERT_TRUE(pf::setLocalTimeZone("Asia/Shanghai")); }
    void TearDown() override { pf::setLocalTimeZone("UTC"); }
    pftest::ScopedEnv m_tz{"TZ", std::nullopt}; // restores the variable itself
};

TEST_F(DateFormatTest, FormatsPatternsInZoneAndLocale) {
    struct Case {
        double seconds;
        const char* pattern;
        DateZone zone;
        const char* locale;
        const char* expected;
        // Rows that leave this out keep the locale's own symbols, such as PM for en_US_POSIX.
        bool chineseAmPm = false;
    };
    // The same instant gives different text by zone: 01:05:03 GMT plus eight hours is 09:05:03 in
    // Shanghai. Midnight reads 12:00 with hh but 00:00 with HH. The Thai row counts Buddhist
    // years, 2021 + 543 = 2564.
    const Case cases[] = {
        {kMorning, "yyyy-MM-dd HH:mm:ss.SSS", DateZone::local, "en_US_POSIX", "2021-03-02 09:05:03.123"},
        {kMorning, "yyyy-MM-dd HH:mm:ss.SSS", DateZone::gmt, "en_US_POSIX", "2021-03-02 01:05:03.123"},
        {kMorning, "yyyy-MM-dd'T'HH:mm:ss'Z'", DateZone::gmt, "en_US_POSIX", "2021-03-02T01:05:03Z"},
        {kMorning, "HH:mm", DateZone::local, "en_US_POSIX", "09:05"},
        {kAfternoon, "HH:mm", DateZone::local, "en_US_POSIX", "15:30"},
        {kAfternoon, "hh:mm a", DateZone::local, "en_US_POSIX", "03:30 PM"},
        {kMorning, "aaa hh:mm", DateZone::local, "en_US_POSIX", "上午 09:05", true},
        {kAfternoon, "aaa hh:mm", DateZone::local, "en_US_POSIX", "下午 03:30", true},
        {kAfternoon, "'昨天 'aaahh:mm", DateZone::local, "en_US_POSIX", "昨天 下午03:30", true},
        {kMidnight, "aaa hh:mm", DateZone::local, "en_US_POSIX", "上午 12:00", true},
        {kMidnight, "MM-dd HH:mm", DateZone::local, "en_US_POSIX", "03-02 00:00"},
        {kMidnight, "MM-dd HH:mm", DateZone::gmt, "en_US_POSIX", "03-01 16:00"},
        {kMorning, "EEEE, MMMM d", DateZone::local, "en_US_POSIX", "Tuesday, March 2"},
        {kMorning, "EEE MMM", DateZone::local, "en_US_POSIX", "Tue Mar"},
        {kMorning, "EEEE", DateZone::local, "zh_Hans", "星期二"},
        {kMorning, "MMMM", DateZone::local, "zh_Hans", "三月"},
        {kMorning, "yyyy-MM-dd", DateZone::local, "th_TH", "2564-03-02"}, // the locale's own calendar
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " " + c.locale);
        pf::DateFormatter formatter(c.pattern, c.zone, c.locale);
        // The symbols belong to the formatter and have to be replaced before format() is called.
        if (c.chineseAmPm) formatter.setAmPmSymbols("上午", "下午");
        EXPECT_EQ(formatter.format(Date{c.seconds}), c.expected);
    }
}

TEST_F(DateFormatTest, NowComesFromTheRunLoopClock) {
    auto& loop = pf::RunLoop::main();
    // The clock counts milliseconds while the constant is in seconds, hence the factor of 1000.
    loop.useManualClock(static_cast<pf::Millis>(kMorning * 1000));
    EXPECT_EQ(pf::formatDate(pf::currentDate(), "yyyy-MM-dd HH:mm:ss"), "2021-03-02 09:05:03");
    // 09:05:03.123 plus 57 seconds is 09:06:00.123, so the step carries into the minute and keeps
    // the milliseconds.
    loop.advance(57'000);
    EXPECT_EQ(pf::formatDate(pf::currentDate(), "HH:mm:ss.SSS"), "09:06:00.123");
    // The expected value repeats the cast used to set the clock, so rounding in the product is the
    // same on both sides.
    EXPECT_EQ(pf::msFromDate(pf::currentDate()), static_cast<std::int64_t>(kMorning * 1000) + 57'000);
    // The loop is shared by the whole process. The checks above are non-fatal, so this line is
    // reached even when one of them fails.
    loop.reset();
}

TEST_F(DateFormatTest, CalendarFieldsFollowTheZone) {
    pf::CalendarDate local = pf::calendarDate(Date{kMidnight});
    pf::CalendarDate gmt = pf::calendarDate(Date{kMidnight}, DateZone::gmt);
    // Weekdays count from Sunday as 1, so Tuesday is 3 and Monday is 2. Months count from 1. One
    // instant falls on two different days because Shanghai is already at hour 0 while GMT is at
    // 16.
    EXPECT_EQ(std::tie(local.year, local.month, local.day, local.weekday, local.hour),
              std::make_tuple(2021, 3, 2, 3, 0));
    EXPECT_EQ(std::tie(gmt.year, gmt.month, gmt.day, gmt.weekday, gmt.hour),
              std::make_tuple(2021, 3, 1, 2, 16));
    pf::CalendarDate morning = pf::calendarDate(Date{kMorning});
    EXPECT_EQ(std::tie(morning.minute, morning.second), std::make_tuple(5, 3));
}

TEST_F(DateFormatTest, LocalZoneCanBeChangedAndUnknownZonesAreRefused) {
    EXPECT_FALSE(pf::setLocalTimeZone("Nowhere/Atlantis"));
    EXPECT_EQ(pf::formatDate(Date{kMorning}, "HH:mm"), "09:05"); // unchanged
    ASSERT_TRUE(pf::setLocalTimeZone("America/New_York"));
    // New York is five hours behind UTC on this date, so 01:05 on 2 March becomes 20:05 on 1
    // March.
    EXPECT_EQ(pf::formatDate(Date{kMorning}, "MM-dd HH:mm"), "03-01 20:05");
}

TEST(Rfc3339, ParsesAnyFractionLengthAndZone) {
    constexpr double kBase = 1614647103; // 2021-03-02T01:05:03Z
    struct Case {
        const char* text;
        std::optional<double> seconds;
    };
    // An offset is subtracted to reach UTC: 09:05:03+08:00 and 19:35:03-05:30 on the day before
    // both give 01:05:03Z. The 1969 row yields -1 as a proper result, which is why failure is an
    // empty optional and not a special number.
    const Case cases[] = {
        {"2021-03-02T01:05:03Z", kBase},
        {"2021-03-02T01:05:03.1Z", kBase + 0.1},
        {"2021-03-02T01:05:03.12Z", kBase + 0.12},
        {"2021-03-02T01:05:03.123Z", kBase + 0.123},
        {"2021-03-02T01:05:03.123456789Z", kBase + 0.123456789},
        {"2021-03-02T09:05:03+08:00", kBase},
        {"2021-03-02T09:05:03.5+0800", kBase + 0.5},
        {"2021-03-01T19:35:03-05:30", kBase},
        {"2021-03-02t01:05:03z", kBase},
        {"2021-03-02 01:05:03Z", kBase},
        {"1969-12-31T23:59:59Z", -1},
        {"2020-02-29T00:00:00Z", 1582934400},
        {"2016-12-31T23:59:60Z", 1483228800}, // a leap second reads as the next one
        {"2021-02-29T00:00:00Z", std::nullopt},
        {"2021-13-01T00:00:00Z", std::nullopt},
        {"2021-03-02T24:00:00Z", std::nullopt},
        {"2021-03-02T01:05:03", std::nullopt},   // no zone
        {"2021-03-02T01:05:03.Z", std::nullopt}, // empty fraction
        {"2021-03-02T01:05:03+08", std::nullopt},
        {"2021-03-02T01:05:03Zjunk", std::nullopt},
        {"2021-3-2T01:05:03Z", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto date = pf::parseRfc3339(c.text);
        // Being fatal, this check guarantees that c.seconds holds a value wherever date does, so
        // the dereference below is valid.
        ASSERT_EQ(date.has_value(), c.seconds.has_value());
        if (date) {
            // Doubles of this size lie about 2.4e-7 apart, so a nanosecond fraction cannot be
            // compared exactly.
            EXPECT_NEAR(date->secondsSince1970, *c.seconds, 1e-6);
        }
    }
}

} // namespace
