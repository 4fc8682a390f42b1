// Dates and times as TDateTime (days since 1899-12-30, the fraction the time of day), in local time.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

TDateTime Now();
TDateTime Date();
TDateTime Time();

// Years 1..9999, the Gregorian calendar. The Try forms answer false for a date or time that does not exist;
// the others raise EConvertError "Invalid argument to date encode" / "Invalid argument to time encode".
bool TryEncodeDate(uint16_t Year, uint16_t Month, uint16_t Day, TDateTime& Value);
bool TryEncodeTime(uint16_t Hour, uint16_t Min, uint16_t Sec, uint16_t MSec, TDateTime& Value);
TDateTime EncodeDate(uint16_t Year, uint16_t Month, uint16_t Day);
TDateTime EncodeTime(uint16_t Hour, uint16_t Min, uint16_t Sec, uint16_t MSec);
// The value is rounded to the millisecond first, so 23:59:59.9996 is the next day's midnight. Before 1899-12-30
// the whole days count back and the fraction is still the time of that day (-1.25 is 1899-12-29 06:00).
// A value outside years 1..9999 (or not a number) decodes as all zeros.
void DecodeDate(TDateTime Value, uint16_t& Year, uint16_t& Month, uint16_t& Day);
void DecodeTime(TDateTime Value, uint16_t& Hour, uint16_t& Min, uint16_t& Sec, uint16_t& MSec);
// 1 is Sunday, 7 is Saturday.
int32_t DayOfWeek(TDateTime Value);

// The class library's pattern language, letters in either case:
//   c           ShortDateFormat, then a blank and LongTimeFormat unless the time is midnight
//   d dd        day without / with a leading zero; ddd dddd short / long day name;
//   ddddd       ShortDateFormat; dddddd LongDateFormat
//   m mm        month (minute when right after an hour); mmm mmmm short / long month name
//   yy yyyy     two- / four-digit year
//   h hh        hour (12-hour when an am/pm specifier follows); n nn minute; s ss second; z zzz millisecond
//   t tt        ShortTimeFormat / LongTimeFormat
//   am/pm a/p   "am"/"pm" or "a"/"p" in the case written; ampm TimeAMString / TimePMString
//   / :         DateSeparator / TimeSeparator; "text" or 'text' as written; any other character as itself
std::string FormatDateTime(std::string_view Format, TDateTime Value);
std::string DateToStr(TDateTime Value);
// Reads a date written in the order of ShortDateFormat's day, month and year fields: three numbers separated
// by DateSeparator, blanks around allowed. A year of one or two digits lies in the current century. False,
// with Value unchanged, for any other text or a day that does not exist.
bool TryStrToDate(std::string_view S, TDateTime& Value);
std::string TimeToStr(TDateTime Value);
std::string DateTimeToStr(TDateTime Value);

namespace qm {
// Replaces the clock Now (and so Date and Time) reads, so that what a writer stamps with the date is known in
// advance; an empty function brings back the system clock. Set on the user-interface thread only.
void SetNowSource(std::function<TDateTime()> Source);

// A moment of the system clock (seconds since 1970 UTC) as local date and time; 0 when it cannot be shown.
TDateTime LocalDateTime(int64_t UnixSeconds, int32_t MSec);
} // namespace qm
