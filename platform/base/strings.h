// The class library's string helpers: 1-based substrings, comparisons, number and text conversions.
#pragma once

#include "platform/base/types.h"

#include <array>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The locale the class library formats with. One global, fixed at these values on every machine;
// tests and the application may change it (on the user-interface thread, while no work runs).
struct TFormatSettings
{
    char DecimalSeparator = '.';
    char ThousandSeparator = ',';
    char DateSeparator = '/';
    char TimeSeparator = ':';
    // In the class library's date and time pattern language (see FormatDateTime); "/" and ":" in a
    // pattern stand for DateSeparator and TimeSeparator.
    std::string ShortDateFormat = "dd/mm/yyyy";
    std::string LongDateFormat = "dd mmmm yyyy";
    std::string ShortTimeFormat = "hh:nn";
    std::string LongTimeFormat = "hh:nn:ss";
    std::string TimeAMString = "AM";
    std::string TimePMString = "PM";
    std::array<std::string, 12> ShortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::array<std::string, 12> LongMonthNames{"January", "February", "March",     "April",   "May",      "June",
                                               "July",    "August",   "September", "October", "November", "December"};
    // Sunday first, as the class library numbers days.
    std::array<std::string, 7> ShortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::array<std::string, 7> LongDayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                            "Thursday", "Friday", "Saturday"};
};
extern QM_CONSTINIT_STRING TFormatSettings FormatSettings;

// ---------------------------------------------------------------------------------------------- 1-based helpers

// At most Count bytes from 1-based Index. An Index below 1 counts as 1 (Count is kept); past the end gives "".
std::string Copy(std::string_view S, int64_t Index, int64_t Count);
// 1-based position of the first Substr in S; 0 when absent or when Substr is empty.
int32_t Pos(std::string_view Substr, std::string_view S);
// Removes Count bytes from 1-based Index; an Index outside 1..Length or a Count below 1 removes nothing.
void Delete(std::string& S, int64_t Index, int64_t Count);
// Inserts Source before 1-based Index; an Index below 1 inserts at the start, past the end appends.
void Insert(std::string_view Source, std::string& S, int64_t Index);

// ---------------------------------------------------------------------------------------------- case and blanks

// Bytes of code 32 and below are blanks.
std::string Trim(std::string_view S);
std::string TrimLeft(std::string_view S);
std::string TrimRight(std::string_view S);
// ASCII letters only; every other byte is kept.
std::string UpperCase(std::string_view S);
std::string LowerCase(std::string_view S);

// Byte-wise comparisons. The case-insensitive ones fold ASCII letters only (to upper case, as the class
// library's CompareText does), so the order is the same on every machine and locale.
int32_t CompareStr(std::string_view S1, std::string_view S2);
int32_t CompareText(std::string_view S1, std::string_view S2);
bool SameText(std::string_view S1, std::string_view S2);

enum TReplaceFlag : uint8_t
{
    rfReplaceAll,
    rfIgnoreCase
};
QM_SET_ORDINALS(TReplaceFlag, 2)
using TReplaceFlags = TSet<TReplaceFlag>;
std::string StringReplace(std::string_view S, std::string_view OldPattern, std::string_view NewPattern,
                          TReplaceFlags Flags);
// S in single quotes, each quote inside doubled.
std::string QuotedStr(std::string_view S);

// ---------------------------------------------------------------------------------------------- integers

std::string IntToStr(int64_t Value);
namespace qm {
std::string HexDigits(uint64_t Value, int32_t Digits);
}
// Upper-case hexadecimal of at least Digits digits. A negative value shows its two's complement in the width
// the class library would promote it to: 8 digits for types up to 32 bits, 16 for 64-bit types.
template <std::integral T>
std::string IntToHex(T Value, int32_t Digits)
{
    if constexpr (sizeof(T) <= 4)
        return qm::HexDigits(
            static_cast<uint32_t>(static_cast<std::conditional_t<std::is_signed_v<T>, int32_t, uint32_t>>(Value)),
            Digits);
    else
        return qm::HexDigits(static_cast<uint64_t>(Value), Digits);
}
// Decimal with optional blanks before, an optional sign, or hexadecimal after "$" or "0x" (which may wrap to
// negative, as 32-bit patterns do). Nothing may follow the digits.
bool TryStrToInt(std::string_view S, int32_t& Value);
// Raises EConvertError "'<S>' is not a valid integer value".
int32_t StrToInt(std::string_view S);
int32_t StrToIntDef(std::string_view S, int32_t Default);

// ---------------------------------------------------------------------------------------------- floating point

enum TFloatFormat : uint8_t
{
    ffGeneral,
    ffExponent,
    ffFixed,
    ffNumber,
    ffCurrency
};
// The general format with 15 significant digits and FormatSettings.DecimalSeparator.
std::string FloatToStr(double Value);
// ffGeneral: shortest of fixed and scientific, Digits the least exponent digits; ffExponent: d.ddd E+dd with
// Precision digits; ffFixed: Digits decimals of the value rounded to Precision significant digits; ffNumber: as
// ffFixed with thousands separators. ffCurrency is formatted as ffNumber (no currency symbol is kept).
// Infinities and NaN give "INF", "-INF" and "NAN".
std::string FloatToStrF(double Value, TFloatFormat Format, int32_t Precision, int32_t Digits);
// Blanks around, an optional sign, digits with at most one FormatSettings.DecimalSeparator, an optional
// exponent. Thousands separators are not accepted.
bool TryStrToFloat(std::string_view S, double& Value);
// Raises EConvertError "'<S>' is not a valid floating point value".
double StrToFloat(std::string_view S);

// ---------------------------------------------------------------------------------------------- encodings

// An 8-bit string from a stored file decoded as Windows-1252 (the five unassigned bytes map to the C1 controls).
std::string Win1252ToUtf8(std::string_view S);
// The other way: UTF-8 text as Windows-1252 bytes. A character the code page cannot hold (and a malformed
// sequence) becomes "?", as the system's conversion without a best-fit mapping gives.
std::string Utf8ToWin1252(std::string_view S);
// The byte one code point becomes in Windows-1252; no value when the code page has none for it (a surrogate
// half has none either).
std::optional<uint8_t> Win1252Byte(char32_t CodePoint);
// Invalid input becomes U+FFFD, one per bad sequence; nothing is dropped silently.
std::u16string Utf8ToUtf16(std::string_view S);
std::string Utf16ToUtf8(std::u16string_view S);
