// Tests of dates and times: the calendar, millisecond rounding, days before 1899 and the format patterns.
#include "platform/base/datetime.h"

#include "platform/base/exceptions.h"
#include "platform/base/strings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Saves a copy of the global FormatSettings and writes it back on destruction. The restore also
// runs when a test leaves early, so changed separators or patterns do not leak into the tests that
// run after it.
class SettingsGuard
{
public:
    SettingsGuard() : FSaved(FormatSettings) {}
    ~SettingsGuard() { FormatSettings = FSaved; }

private:
    TFormatSettings FSaved;
};

// Adds whole days and a day fraction: At(2011, 3, 2, 12) is 40604 + 0.5 = 40604.5. The sum holds
// only from day 0 on. Before that the fraction counts away from zero, so -1 + 0.25 = -0.75 would
// read as 30 December 18:00, not 29 December 06:00.
TDateTime At(uint16_t y, uint16_t mo, uint16_t d, uint16_t h = 0, uint16_t mi = 0, uint16_t s = 0, uint16_t ms = 0)
{
    return EncodeDate(y, mo, d) + EncodeTime(h, mi, s, ms);
}

} // namespace

TEST(Calendar, DaysCountFrom1899December30)
{
    struct Case
    {
        uint16_t y, m, d;
        double days;
        int32_t weekDay;
    };
    // Weekdays run from 1 for Sunday to 7 for Saturday. For 1 March 1900, January and February
    // give 31 + 28 = 59 days after 1 January, which is day 2, hence 61. The last two rows are the
    // ends of the supported years, 1 and 9999.
    const Case cases[] = {
        {1899, 12, 30, 0, 7},    {1900, 1, 1, 2, 2},     {1900, 3, 1, 61, 5}, // 1900 is no leap year
        {2000, 2, 29, 36585, 3}, {2011, 3, 2, 40604, 4}, {1, 1, 1, -693593, 2}, {9999, 12, 31, 2958465, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d);
        EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.days);
        uint16_t y = 0, m = 0, d = 0;
        // Decoding starts from the table's number and not from the encoded result, so equal
        // mistakes in both directions cannot cancel out.
        DecodeDate(c.days, y, m, d);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(m, c.m);
        EXPECT_EQ(d, c.d);
        EXPECT_EQ(DayOfWeek(c.days), c.weekDay);
    }
}

TEST(Calendar, DatesAndTimesThatDoNotExistAreRefused)
{
    struct Case
    {
        uint16_t y, m, d;
    };
    const Case dates[] = {{2011, 2, 29}, {1900, 2, 29}, {2011, 4, 31}, {2011, 13, 1},
                          {2011, 0, 1},  {2011, 1, 0},  {0, 1, 1},     {10000, 1, 1}};
    for (const Case& c : dates) {
        // A marker value: a refused date must leave the output variable as it was.
        TDateTime v = 123;
        EXPECT_FALSE(TryEncodeDate(c.y, c.m, c.d, v)) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(v, 123);
    }
    TDateTime v = 0;
    EXPECT_TRUE(TryEncodeDate(2012, 2, 29, v));
    // Each call puts one field a single step past its last valid value and keeps the others at 0,
    // so a refusal can only come from that field.
    EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, v));
    EXPECT_FALSE(TryEncodeTime(0, 60, 0, 0, v));
    EXPECT_FALSE(TryEncodeTime(0, 0, 60, 0, v));
    EXPECT_FALSE(TryEncodeTime(0, 0, 0, 1000, v));
    try {
        EncodeDate(2011, 2, 30);
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "Invalid argument to date encode");
    }
    try {
        EncodeTime(25, 0, 0, 0);
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "Invalid argument to time encode");
    }
}

TEST(Calendar, DecodingRoundsToTheMillisecondAndCarriesIntoTheDate)
{
    struct Case
    {
        TDateTime value;
        uint16_t y, mo, d, h, mi, s, ms;
    };
    // 0.6 / 86400000 is 0.6 ms as a fraction of a day. Added to 9.999 s it rounds up to 10.000 s;
    // added to the last millisecond of 2011 it carries through to 1 January 2012. NaN and 1e12,
    // far beyond year 9999, decode to zeros in every field.
    const Case cases[] = {
        {At(2011, 3, 2, 14, 5, 9, 123), 2011, 3, 2, 14, 5, 9, 123},
        {At(2011, 3, 2, 14, 5, 9, 999) + 0.6 / 86400000, 2011, 3, 2, 14, 5, 10, 0},
        {At(2011, 12, 31, 23, 59, 59, 999) + 0.6 / 86400000, 2012, 1, 1, 0, 0, 0, 0},
        {-1.25, 1899, 12, 29, 6, 0, 0, 0}, // before day 0 the fraction is still the time of day
        {-0.25, 1899, 12, 30, 6, 0, 0, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0, 0, 0, 0, 0, 0, 0},
        {1e12, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // These start unset, so the zeros expected for NaN and 1e12 must be written by the
        // decoders. DecodeDate has to apply the same rounding as DecodeTime, or a carry over
        // midnight would give 00:00 on the old day.
        uint16_t y, mo, d, h, mi, s, ms;
        DecodeDate(c.value, y, mo, d);
        DecodeTime(c.value, h, mi, s, ms);
        EXPECT_EQ((std::array<uint16_t, 7>{y, mo, d, h, mi, s, ms}),
                  (std::array<uint16_t, 7>{c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms}));
    }
}

TEST(FormatDateTime, PatternsOfTheLibrary)
{
    SettingsGuard guard;
    const TDateTime t = At(2011, 3, 2, 14, 5, 9, 7);
    const TDateTime morning = At(2011, 3, 2, 0, 30, 0, 0);
    struct Case
    {
        const char* format;
        TDateTime value;
        const char* expected;
    };
    // An am/pm mark anywhere in the pattern switches h to the 12-hour clock, where 14 becomes 2
    // and 0 becomes 12. Quoted text is copied without its quotes, and letters that are no
    // specifier, such as x and q, pass through.
    const Case cases[] = {
        {"ddd mmm dd hh:nn:ss yyyy", t, "Wed Mar 02 14:05:09 2011"},
        {"yyyymmddhhmmss", t, "20110302140509"}, // mm after hh is the minute
        {"hh:mm", t, "14:05"},                   // separators do not break that rule
        {"d/m/yy", t, "2/3/11"},
        {"dddd, d mmmm yyyy", t, "Wednesday, 2 March 2011"},
        {"h:nn am/pm", t, "2:05 pm"},
        {"hh AM/PM", morning, "12 AM"},
        {"h a/p", t, "2 p"},
        {"h ampm", morning, "12 AM"},
        {"h:nn:ss.zzz z", t, "14:05:09.007 7"},
        {"'at' hh \"o'clock\"", t, "at 14 o'clock"},
        {"hhh", t, "14"}, // a run longer than the specifier is one specifier
        {"y", t, "11"},
        {"yyy", t, "2011"},
        {"c", t, "02/03/2011 14:05:09"},
        {"c", EncodeDate(2011, 3, 2), "02/03/2011"}, // midnight shows no time
        {"ddddd tt", t, "02/03/2011 14:05:09"},
        {"x-q", t, "x-q"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDateTime(c.format, c.value), c.expected) << c.format;

    // In a pattern "/" and ":" are placeholders for these two settings, so "yyyy/mm/dd" now prints
    // 2011-03-02 and "h:nn:ss" prints 14.05.09.
    FormatSettings.DateSeparator = '-';
    FormatSettings.TimeSeparator = '.';
    FormatSettings.ShortDateFormat = "yyyy/mm/dd";
    FormatSettings.LongTimeFormat = "h:nn:ss";
    EXPECT_EQ(DateToStr(t), "2011-03-02");
    EXPECT_EQ(TimeToStr(t), "14.05.09");
    EXPECT_EQ(DateTimeToStr(t), "2011-03-02 14.05.09");
    FormatSettings.ShortDateFormat = "c"; // a pattern naming itself ends instead of recursing forever
    // Only a bound on the length is checked; the exact text for such a pattern is left open.
    EXPECT_LT(DateToStr(t).size(), 64u);
}

TEST(Clock, NowIsTodayAndTimeIsTheFraction)
{
    // Date is read first so that Now cannot be earlier than it. If midnight passes between the two
    // calls, Now is just above date + 1, which is why the upper bound is date + 2.
    const TDateTime date = Date();
    const TDateTime now = Now();
    const TDateTime time = Time();
    EXPECT_EQ(date, std::floor(date));
    EXPECT_GE(now, date);
    EXPECT_LT(now, date + 2); // a run across midnight is still within the next day
    EXPECT_GE(time, 0);
    EXPECT_LT(time, 1);
    uint16_t y, m, d;
    DecodeDate(now, y, m, d);
    EXPECT_GE(y, 2024);
}

TEST(Clock, ASetClockIsWhatNowDateAndTimeReadUntilItIsCleared)
{
    const TDateTime moment = At(2026, 12, 13, 9, 5, 7);
    qm::SetNowSource([moment] { return moment; });
    const TDateTime now = Now(), date = Date(), time = Time();
    // An empty source brings back the system clock. It is cleared before the checks, once all
    // three values are held in locals.
    qm::SetNowSource({});
    EXPECT_EQ(now, moment);
    EXPECT_EQ(date, At(2026, 12, 13));
    // Taking the fraction of a number near 46369 loses low bits, so the time is compared within
    // 1e-9 day, about 0.09 ms.
    EXPECT_NEAR(time, EncodeTime(9, 5, 7, 0), 1e-9);
    EXPECT_NE(Now(), moment); // the system clock again
}

TEST(StrToDate, ReadsTheShortDateFormatsOrderAndRefusesAnythingElse)
{
    SettingsGuard guard;
    TDateTime d = -1;
    EXPECT_TRUE(TryStrToDate(" 14/03/2021 ", d));
    EXPECT_EQ(d, EncodeDate(2021, 3, 14));
    EXPECT_EQ(DateToStr(d), "14/03/2021") << "what DateToStr writes reads back";

    // The cases cover too few and too many parts, a day the month lacks, the wrong separator,
    // letters, an empty part and a five-digit year.
    for (const char* bad :
         {"", "14/03", "14/03/2021/1", "31/02/2021", "14-03-2021", "a/b/c", "14//2021", "1/2/12345"}) {
        TDateTime v = 7;
        EXPECT_FALSE(TryStrToDate(bad, v)) << bad;
        EXPECT_EQ(v, 7) << "a refused text leaves the value";
    }

    // The pattern decides which number is the year, month or day, and DateSeparator decides what
    // splits them, so both are changed together.
    FormatSettings.ShortDateFormat = "yyyy-mm-dd";
    FormatSettings.DateSeparator = '-';
    EXPECT_TRUE(TryStrToDate("2020-02-29", d));
    EXPECT_EQ(d, EncodeDate(2020, 2, 29));
    uint16_t year = 0, month = 0, day = 0;
    DecodeDate(Now(), year, month, day);
    EXPECT_TRUE(TryStrToDate("21-1-5", d));
    // Integer division drops the last two digits: 2026 / 100 * 100 + 21 = 2021. Taking the century
    // from Now keeps the expectation right in later centuries.
    EXPECT_EQ(d, EncodeDate(static_cast<uint16_t>(year / 100 * 100 + 21), 1, 5)) << "a short year is in this century";
}
