// Date and time arithmetic on TDateTime, the local clock, and the class library's date and time patterns.
#include "platform/base/datetime.h"

#include "platform/base/exceptions.h"
#include "platform/base/strings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>
#include <utility>

namespace {

constexpr int64_t kMSecsPerDay = 86'400'000;
// 1970-01-01 as a TDateTime day, to meet the usual civil-calendar arithmetic.
constexpr int64_t kUnixEpochDay = 25569;
// Split checks its rounded day against these two bounds, so a value that rounds up past the last
// one does not decode.
constexpr int64_t kFirstDay = -693593; // 0001-01-01
constexpr int64_t kLastDay = 2958465;  // 9999-12-31

bool IsLeapYear(int64_t y)
{
    return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
}

// The month indexes the table, so it must be 1..12; TryEncodeDate checks it before it calls here.
int32_t DaysInMonth(int64_t y, int32_t m)
{
    static constexpr int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d)
{
    // The year is counted from March, so that the leap day comes last and shifts no other month:
    // January and February belong to the year before.
    y -= m <= 2;
    // Division truncates towards zero, so a negative year is first moved down by 399 to get the
    // floor; yoe then stays within 0..399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // With March as month 0, (153 * month + 2) / 5 is the number of days before the month: 0 for
    // March, 31 for April, 61 for May.
    const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    // For 1970-01-01 itself the year becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 584388
    // + 135080 - 719468 is 0.
    return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil, by the same years that begin in March; the two must change
// together.
void CivilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing by 365. The last term matters on the final day of an
    // era only: 146096 would otherwise come out as year 400 instead of 399.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Inverts the days-before-month formula: day 30 of the March-based year gives 152 / 153 = 0,
    // still March, and day 31 gives 157 / 153 = 1, April.
    const int64_t mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // January and February (mp 10 and 11) go back to the calendar year they were moved out of.
    y = yoe + era * 400 + (m <= 2);
}

// A value as whole days and milliseconds into the day, rounded to the millisecond; false outside 1..9999.
bool Split(TDateTime value, int64_t& day, int64_t& msec)
{
    // The bounds are a day wider than the calendar because a negative day carries its fraction
    // downwards: -693593.75 is 18:00 on the first day. The test also keeps the product below well
    // inside int64_t; the exact check comes last, on the rounded day.
    if (!std::isfinite(value) || value < kFirstDay - 1 || value > kLastDay + 1)
        return false;
    // Rounding comes before the split, so that day and time agree. Division and remainder both
    // truncate towards zero: -1.25 is -108'000'000 ms, which gives day -1 and remainder
    // -21'600'000, and the absolute value makes that 06:00.
    const auto total = static_cast<int64_t>(std::nearbyint(value * kMSecsPerDay));
    day = total / kMSecsPerDay;
    msec = std::abs(total % kMSecsPerDay);
    return day >= kFirstDay && day <= kLastDay;
}

// The zero defaults are also the answer for a value that does not decode; Month 0 tells it from a
// real date.
struct Fields
{
    uint16_t Year = 0, Month = 0, Day = 0, Hour = 0, Min = 0, Sec = 0, MSec = 0;
    int32_t WeekDay = 0; // 0 Sunday .. 6 Saturday
};

Fields Decode(TDateTime value)
{
    Fields f;
    int64_t day = 0, msec = 0;
    if (!Split(value, day, msec))
        return f;
    int64_t y = 0, m = 0, d = 0;
    // Split counts days from 1899-12-30 and CivilFromDays from 1970-01-01, hence the shift.
    CivilFromDays(day - kUnixEpochDay, y, m, d);
    f.Year = static_cast<uint16_t>(y);
    f.Month = static_cast<uint16_t>(m);
    f.Day = static_cast<uint16_t>(d);
    f.Hour = static_cast<uint16_t>(msec / 3'600'000);
    f.Min = static_cast<uint16_t>(msec / 60'000 % 60);
    f.Sec = static_cast<uint16_t>(msec / 1000 % 60);
    f.MSec = static_cast<uint16_t>(msec % 1000);
    // Day 0 (1899-12-30) was a Saturday.
    f.WeekDay = static_cast<int32_t>(((day + 6) % 7 + 7) % 7);
    return f;
}

std::string Padded(int32_t value, size_t width)
{
    std::string s = IntToStr(value);
    if (s.size() < width)
        s.insert(0, width - s.size(), '0');
    return s;
}

// The position must not lie past the end of s, or the unsigned subtraction would wrap; the callers
// pass an index inside the pattern.
bool StartsWithNoCase(std::string_view s, size_t at, std::string_view prefix)
{
    return s.size() - at >= prefix.size() && SameText(s.substr(at, prefix.size()), prefix);
}

// Walks a pattern once, appending to Out; nested patterns (c, ddddd, t, ...) are walked with one level less.
class DateTimeFormatter
{
public:
    // The value is decoded once, so nested patterns show the same moment as the outer one.
    explicit DateTimeFormatter(TDateTime value) : FFields(Decode(value)) {}

    void Append(std::string_view format, std::string& out, int32_t depth)
    {
        // "m" right after an hour is the minute; only letters count as the token before, so "hh:mm" is the time.
        char lastLetter = 0;
        // Each case must move i on: those that end in break take the whole run at the bottom of
        // the loop, those that end in continue step by themselves.
        for (size_t i = 0; i < format.size();) {
            const char c = format[i];
            const char u = UpperAscii(c);
            const size_t run = RunLength(format, i);
            // A minute is remembered as N, not M, so it does not turn the next m into a minute
            // too: in "hh:mm mm" the first mm is the minute and the second the month.
            const bool minute = u == 'M' && lastLetter == 'H';
            if (u >= 'A' && u <= 'Z')
                lastLetter = minute ? 'N' : u;
            switch (u) {
            case '"':
            case '\'': {
                // Quoted text ends at the same kind of quote that opened it, so the other kind may
                // stand inside; without a closing quote it runs to the end of the pattern. Its
                // letters are skipped and do not change lastLetter.
                const size_t end = format.find(c, i + 1);
                out.append(format.substr(i + 1, (end == std::string_view::npos ? format.size() : end) - i - 1));
                i = end == std::string_view::npos ? format.size() : end + 1;
                continue;
            }
            case 'C':
                Nested(FormatSettings.ShortDateFormat, out, depth);
                if (FFields.Hour != 0 || FFields.Min != 0 || FFields.Sec != 0 || FFields.MSec != 0) {
                    out += ' ';
                    Nested(FormatSettings.LongTimeFormat, out, depth);
                }
                // Takes one letter, not the run: "cc" writes the value twice.
                i += 1;
                continue;
            case 'D':
                AppendDay(run, out, depth);
                break;
            case 'M':
                if (minute)
                    out += Padded(FFields.Min, run >= 2 ? 2 : 1);
                else
                    AppendMonth(run, out);
                break;
            case 'Y':
                // One y is treated as yy and three as yyyy: 2004 gives "04" or "2004".
                out += run <= 2 ? Padded(FFields.Year % 100, 2) : Padded(FFields.Year, 4);
                break;
            case 'H': {
                int32_t hour = FFields.Hour;
                // The search starts behind this hour's own letters, since another h would end it.
                // On the 12-hour clock 0 and 12 both show as 12, and 13 as 1.
                if (TwelveHourClock(format, i + run))
                    hour = hour % 12 == 0 ? 12 : hour % 12;
                out += Padded(hour, run >= 2 ? 2 : 1);
                break;
            }
            case 'N':
                out += Padded(FFields.Min, run >= 2 ? 2 : 1);
                break;
            case 'S':
                out += Padded(FFields.Sec, run >= 2 ? 2 : 1);
                break;
            case 'Z':
                // Only zzz and longer pad: 7 milliseconds are "7" for z and zz, "007" for zzz.
                out += Padded(FFields.MSec, run >= 3 ? 3 : 1);
                break;
            case 'T':
                Nested(run >= 2 ? FormatSettings.LongTimeFormat : FormatSettings.ShortTimeFormat, out, depth);
                break;
            case 'A': {
                // An a that starts no am/pm specifier is written as it stands, and only that one
                // character is consumed.
                const size_t used = AppendAmPm(format, i, out);
                if (used == 0)
                    out += c;
                i += std::max<size_t>(used, 1);
                continue;
            }
            case '/':
                out += FormatSettings.DateSeparator;
                i += 1;
                continue;
            case ':':
                out += FormatSettings.TimeSeparator;
                i += 1;
                continue;
            default:
                out += c;
                i += 1;
                continue;
            }
            i += run;
        }
    }

private:
    static char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

    // How many times the character at i repeats exactly; a specifier takes the whole run.
    static size_t RunLength(std::string_view format, size_t i)
    {
        size_t n = 1;
        while (i + n < format.size() && format[i + n] == format[i])
            ++n;
        return n;
    }

    // An hour is on the 12-hour clock when an am/pm specifier comes before the next hour, outside quotes.
    static bool TwelveHourClock(std::string_view format, size_t from)
    {
        bool quoted = false;
        for (size_t i = from; i < format.size(); ++i) {
            // The first unquoted h or a decides. In "h:nn am/pm" the hour is on the 12-hour clock;
            // in "h h am/pm" only the second one is. An a that begins no specifier ends the search
            // with false.
            const char u = UpperAscii(format[i]);
            if (u == '\'' || u == '"')
                quoted = !quoted;
            else if (!quoted && u == 'H')
                return false;
            else if (!quoted && u == 'A')
                return StartsWithNoCase(format, i, "am/pm") || StartsWithNoCase(format, i, "a/p") ||
                       StartsWithNoCase(format, i, "ampm");
        }
        return false;
    }

    // Appends an am/pm specifier at i and returns its length, or 0 when none starts there.
    size_t AppendAmPm(std::string_view format, size_t i, std::string& out) const
    {
        // Noon counts as pm and midnight as am. The first two forms copy their letters out of the
        // pattern, "pm" from offset 3 of "am/pm" and "p" from offset 2 of "a/p"; the third takes
        // the settings' strings.
        const bool pm = FFields.Hour >= 12;
        if (StartsWithNoCase(format, i, "am/pm")) {
            out.append(format.substr(pm ? i + 3 : i, 2)); // in the case the pattern writes it
            return 5;
        }
        if (StartsWithNoCase(format, i, "a/p")) {
            out += format[pm ? i + 2 : i];
            return 3;
        }
        if (StartsWithNoCase(format, i, "ampm")) {
            out += pm ? FormatSettings.TimePMString : FormatSettings.TimeAMString;
            return 4;
        }
        return 0;
    }

    void AppendDay(size_t run, std::string& out, int32_t depth)
    {
        switch (run) {
        case 1:
            out += IntToStr(FFields.Day);
            break;
        case 2:
            out += Padded(FFields.Day, 2);
            break;
        case 3:
            // WeekDay is 0..6 with Sunday first, and 0 for a value that does not decode, so the
            // name lists must begin with Sunday.
            out += FormatSettings.ShortDayNames[static_cast<size_t>(FFields.WeekDay)];
            break;
        case 4:
            out += FormatSettings.LongDayNames[static_cast<size_t>(FFields.WeekDay)];
            break;
        case 5:
            Nested(FormatSettings.ShortDateFormat, out, depth);
            break;
        default:
            Nested(FormatSettings.LongDateFormat, out, depth);
            break; // six or more
        }
    }

    void AppendMonth(size_t run, std::string& out) const
    {
        if (run <= 2) {
            // The run is 1 or 2 here and serves as the width.
            out += Padded(FFields.Month, run);
            return;
        }
        // Three letters name the month shortly, four or more in full.
        // A value that does not decode has month 0 and no name.
        if (FFields.Month >= 1 && FFields.Month <= 12) {
            const auto& names = run == 3 ? FormatSettings.ShortMonthNames : FormatSettings.LongMonthNames;
            out += names[FFields.Month - 1u];
        }
    }

    // The settings' own patterns may name each other; one level of nesting is all the class library needs.
    void Nested(const std::string& format, std::string& out, int32_t depth)
    {
        // The caller's pattern runs at depth 0 and nested ones at 1 and 2; anything deeper adds
        // nothing. Without this limit a ShortDateFormat that holds "ddddd" would call itself
        // without end.
        if (depth < 2)
            Append(format, out, depth + 1);
    }

    Fields FFields;
};

} // namespace

TDateTime qm::LocalDateTime(int64_t UnixSeconds, int32_t MSec)
{
    const auto seconds = static_cast<time_t>(UnixSeconds);
    tm local{};
    TDateTime date = 0;
    // The year is clamped before it is narrowed to 16 bits: 67560 would otherwise wrap to 2024 and
    // pass as valid, while 65535 and 0 are refused by TryEncodeDate.
    if (localtime_r(&seconds, &local) == nullptr ||
        !TryEncodeDate(static_cast<uint16_t>(std::clamp(local.tm_year + 1900, 0, 65535)),
                       static_cast<uint16_t>(local.tm_mon + 1), static_cast<uint16_t>(local.tm_mday), date))
        return 0;
    // A leap second shows as the 59th.
    return date + EncodeTime(static_cast<uint16_t>(local.tm_hour), static_cast<uint16_t>(local.tm_min),
                             static_cast<uint16_t>(std::min(local.tm_sec, 59)),
                             static_cast<uint16_t>(std::clamp(MSec, 0, 999)));
}

namespace {

// Holds the replacement clock in a function-local static, built at first use, so a call during
// static initialisation finds it ready. The reference lets SetNowSource assign the very object
// that Now reads.
std::function<TDateTime()>& NowSource()
{
    static std::function<TDateTime()> source;
    return source;
}

} // namespace

void qm::SetNowSource(std::function<TDateTime()> Source)
{
    NowSource() = std::move(Source);
}

TDateTime Now()
{
    // An empty function tests false and leads on to the system clock; a set one has its value
    // returned unchanged.
    if (const auto& source = NowSource())
        return source();
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return qm::LocalDateTime(ts.tv_sec, static_cast<int32_t>(ts.tv_nsec / 1'000'000));
}

TDateTime Date()
{
    // Date and Time each read the clock for themselves, so a pair of calls around midnight can
    // belong to different days; a single Now gives both parts of one moment.
    return std::floor(Now());
}

TDateTime Time()
{
    const TDateTime now = Now();
    return now - std::floor(now);
}

bool TryEncodeDate(uint16_t Year, uint16_t Month, uint16_t Day, TDateTime& Value)
{
    // The month is tested before DaysInMonth is called, because it indexes a table there. Value is
    // written only on success, which TryStrToDate relies on to leave its caller's value alone.
    if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 || Day > DaysInMonth(Year, Month))
        return false;
    Value = static_cast<TDateTime>(DaysFromCivil(Year, Month, Day) + kUnixEpochDay);
    return true;
}

bool TryEncodeTime(uint16_t Hour, uint16_t Min, uint16_t Sec, uint16_t MSec, TDateTime& Value)
{
    if (Hour >= 24 || Min >= 60 || Sec >= 60 || MSec >= 1000)
        return false;
    // The largest count, 86'399'999, fits an int. The cast applies to the count before the
    // division, which is therefore done in floating point: 06:00 is 21'600'000 / 86'400'000 =
    // 0.25.
    Value = static_cast<TDateTime>(((Hour * 60 + Min) * 60 + Sec) * 1000 + MSec) / kMSecsPerDay;
    return true;
}

TDateTime EncodeDate(uint16_t Year, uint16_t Month, uint16_t Day)
{
    TDateTime v = 0;
    if (!TryEncodeDate(Year, Month, Day, v))
        throw EConvertError("Invalid argument to date encode");
    return v;
}

TDateTime EncodeTime(uint16_t Hour, uint16_t Min, uint16_t Sec, uint16_t MSec)
{
    TDateTime v = 0;
    if (!TryEncodeTime(Hour, Min, Sec, MSec, v))
        throw EConvertError("Invalid argument to time encode");
    return v;
}

void DecodeDate(TDateTime Value, uint16_t& Year, uint16_t& Month, uint16_t& Day)
{
    const Fields f = Decode(Value);
    Year = f.Year;
    Month = f.Month;
    Day = f.Day;
}

void DecodeTime(TDateTime Value, uint16_t& Hour, uint16_t& Min, uint16_t& Sec, uint16_t& MSec)
{
    const Fields f = Decode(Value);
    Hour = f.Hour;
    Min = f.Min;
    Sec = f.Sec;
    MSec = f.MSec;
}

int32_t DayOfWeek(TDateTime Value)
{
    // Day 0, a Saturday, gives 6 + 1 = 7. A value that does not decode gives 1, the same as a
    // Sunday.
    return Decode(Value).WeekDay + 1;
}

std::string FormatDateTime(std::string_view Format, TDateTime Value)
{
    std::string out;
    DateTimeFormatter(Value).Append(Format, out, 0);
    return out;
}

std::string DateToStr(TDateTime Value)
{
    return FormatDateTime(FormatSettings.ShortDateFormat, Value);
}

namespace {

// The order of the day ('d'), month ('m') and year ('y') fields in ShortDateFormat; day, month, year when the
// format names fewer than all three.
std::string DateFieldOrder()
{
    std::string order;
    // Only the first of each letter is kept, so three characters mean that all three fields are
    // there: "m/d/yyyy" gives "mdy".
    for (char c : LowerCase(FormatSettings.ShortDateFormat))
        if ((c == 'd' || c == 'm' || c == 'y') && order.find(c) == std::string::npos)
            order += c;
    return order.size() == 3 ? order : "dmy";
}

// Up to three decimal fields split at DateSeparator; false when the text holds anything else.
bool SplitDateFields(std::string_view S, std::array<int32_t, 3>& Fields, std::array<size_t, 3>& Digits)
{
    size_t field = 0;
    Fields = {};
    Digits = {};
    for (char c : S) {
        if (c == FormatSettings.DateSeparator) {
            // Refuses an empty field, as in "1//2024", and a third separator; returning as soon as
            // field reaches 3 also keeps the index inside both arrays.
            if (Digits[field] == 0 || ++field == Fields.size())
                return false;
        } else if (c >= '0' && c <= '9' && Digits[field] < 4) {
            // At most four digits go into a field, so its value stays within 0..9999.
            Fields[field] = Fields[field] * 10 + (c - '0');
            ++Digits[field];
        } else {
            return false;
        }
    }
    // All three fields are required: "1/2/" reaches the last one but has no digit in it.
    return field == 2 && Digits[2] > 0;
}

} // namespace

bool TryStrToDate(std::string_view S, TDateTime& Value)
{
    std::array<int32_t, 3> fields{};
    std::array<size_t, 3> digits{};
    if (!SplitDateFields(Trim(S), fields, digits))
        return false;
    const std::string order = DateFieldOrder();
    int32_t day = 0, month = 0, year = 0;
    for (size_t i = 0; i < 3; ++i) {
        // With the order "mdy", "3/15/24" puts 3 into the month, 15 into the day and 24 into the
        // year.
        int32_t& target = order[i] == 'd' ? day : order[i] == 'm' ? month : year;
        target = fields[i];
        // The number of digits decides, not the value: in 2025 "24" becomes 2000 + 24, while
        // "0024" stays year 24. The century comes from Now, so a clock set through SetNowSource
        // determines it as well.
        if (order[i] == 'y' && digits[i] <= 2) {
            uint16_t nowYear = 0, nowMonth = 0, nowDay = 0;
            DecodeDate(Now(), nowYear, nowMonth, nowDay);
            target += nowYear / 100 * 100;
        }
    }
    // Four digits at most fit uint16_t, so the casts lose nothing, and a day such as 31 April is
    // refused here.
    return TryEncodeDate(static_cast<uint16_t>(year), static_cast<uint16_t>(month), static_cast<uint16_t>(day), Value);
}

std::string TimeToStr(TDateTime Value)
{
    return FormatDateTime(FormatSettings.LongTimeFormat, Value);
}

std::string DateTimeToStr(TDateTime Value)
{
    return FormatDateTime("c", Value);
}
