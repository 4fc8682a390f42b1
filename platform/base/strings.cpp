// The class library's string helpers over byte strings: substrings, case, numbers as text, encodings.
#include "platform/base/strings.h"

#include "platform/base/exceptions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <system_error>

// FixedText, ScientificText and TryStrToFloat read the separators from here on each call, so
// changing DecimalSeparator changes written and accepted numbers together. The integer functions
// do not consult it.
QM_CONSTINIT_STRING TFormatSettings FormatSettings;

namespace {

// Bytes from 0x80 up pass unchanged, so the letters of a multi-byte UTF-8 sequence are neither
// folded nor damaged.
constexpr uint8_t UpperAscii(uint8_t c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 'a' + 'A') : c;
}

constexpr uint8_t LowerAscii(uint8_t c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<uint8_t>(c - 'A' + 'a') : c;
}

bool IsBlank(char c)
{
    // The cast matters where char is signed: bytes from 0x80 up would be negative there, count as
    // blank, and be trimmed off UTF-8 text. Control characters and NUL do count as blank.
    return static_cast<uint8_t>(c) <= ' ';
}

// The first differing byte decides and its difference is returned, so only the sign has a fixed
// meaning. When one string is a prefix of the other, the shorter sorts first.
template <typename Fold>
int32_t CompareFolded(std::string_view a, std::string_view b, Fold fold)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int32_t ca = fold(static_cast<uint8_t>(a[i]));
        const int32_t cb = fold(static_cast<uint8_t>(b[i]));
        if (ca != cb)
            return ca - cb;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Maps byte for byte, so the result has the length of the input; StringReplace depends on that for
// its offsets.
template <typename Fold>
std::string Mapped(std::string_view s, Fold fold)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(fold(static_cast<uint8_t>(c)));
    return out;
}

// Where a 1-based index lands in a string of the given length: 0-based, clamped to 0..length.
size_t ZeroBased(int64_t index, size_t length)
{
    // Tested before the subtraction, so the lowest int64 cannot overflow. With length 3, index 0
    // gives 0 and index 5 gives min(4, 3) = 3, the end.
    if (index < 1)
        return 0;
    return static_cast<size_t>(std::min<int64_t>(index - 1, static_cast<int64_t>(length)));
}

} // namespace

// ---------------------------------------------------------------------------------------------- 1-based helpers

std::string Copy(std::string_view S, int64_t Index, int64_t Count)
{
    // An index below 1 starts at the first byte without shortening Count: Copy("abcdef", -2, 3) is
    // "abc".
    const size_t start = ZeroBased(Index, S.size());
    if (Count <= 0 || start >= S.size())
        return {};
    // Count is cut to what remains while still 64-bit: Copy("hello", 4, 100) starts at 3 and takes
    // min(100, 2) bytes, "lo".
    return std::string(
        S.substr(start, static_cast<size_t>(std::min<int64_t>(Count, static_cast<int64_t>(S.size() - start)))));
}

int32_t Pos(std::string_view Substr, std::string_view S)
{
    // find reports an empty pattern at offset 0, which would come out as position 1; here it
    // counts as not found.
    if (Substr.empty())
        return 0;
    const size_t at = S.find(Substr);
    return at == std::string_view::npos ? 0 : static_cast<int32_t>(at + 1);
}

void Delete(std::string& S, int64_t Index, int64_t Count)
{
    // Unlike Copy and Insert, an index outside the string is not clamped: nothing is deleted.
    if (Index < 1 || Index > static_cast<int64_t>(S.size()) || Count <= 0)
        return;
    S.erase(static_cast<size_t>(Index - 1),
            static_cast<size_t>(std::min<int64_t>(Count, static_cast<int64_t>(S.size()) - (Index - 1))));
}

void Insert(std::string_view Source, std::string& S, int64_t Index)
{
    // An index below 1 inserts at the front, one past the end appends.
    S.insert(ZeroBased(Index, S.size()), Source);
}

// ---------------------------------------------------------------------------------------------- case and blanks

std::string Trim(std::string_view S)
{
    // TrimRight's temporary lives until the end of the full expression, so the view TrimLeft reads
    // stays valid while it makes its own copy.
    return TrimLeft(TrimRight(S));
}

std::string TrimLeft(std::string_view S)
{
    const auto it = std::find_if_not(S.begin(), S.end(), IsBlank);
    return std::string(it, S.end());
}

std::string TrimRight(std::string_view S)
{
    size_t n = S.size();
    while (n > 0 && IsBlank(S[n - 1]))
        --n;
    return std::string(S.substr(0, n));
}

std::string UpperCase(std::string_view S)
{
    return Mapped(S, UpperAscii);
}

std::string LowerCase(std::string_view S)
{
    return Mapped(S, LowerAscii);
}

int32_t CompareStr(std::string_view S1, std::string_view S2)
{
    return CompareFolded(S1, S2, [](uint8_t c) { return c; });
}

int32_t CompareText(std::string_view S1, std::string_view S2)
{
    // Folding to upper case decides where the characters between 'Z' and 'a' sort: '_' (0x5F)
    // comes after every letter, as 'B' is 0x42. Folding to lower case would put it before them.
    return CompareFolded(S1, S2, UpperAscii);
}

bool SameText(std::string_view S1, std::string_view S2)
{
    // Folding keeps the length, so strings of different sizes cannot match and need no comparison.
    return S1.size() == S2.size() && CompareText(S1, S2) == 0;
}

std::string StringReplace(std::string_view S, std::string_view OldPattern, std::string_view NewPattern,
                          TReplaceFlags Flags)
{
    // An empty pattern would match at the same offset again and again, and with rfReplaceAll the
    // loop would not end.
    if (OldPattern.empty())
        return std::string(S);
    const bool fold = Flags.Contains(rfIgnoreCase);
    // The search runs on folded copies, while the output is cut from S at the same offsets. This
    // keeps the original case of unmatched text, and works only because folding does not change
    // lengths.
    const std::string haystack = fold ? UpperCase(S) : std::string(S);
    const std::string needle = fold ? UpperCase(OldPattern) : std::string(OldPattern);
    std::string out;
    size_t from = 0;
    for (size_t at; (at = haystack.find(needle, from)) != std::string::npos;) {
        out.append(S.substr(from, at - from));
        out.append(NewPattern);
        // Searching resumes behind the match in the source, so inserted text is not searched again
        // and matches do not overlap: replacing all "aa" by "b" in "aaa" gives "ba".
        from = at + needle.size();
        if (!Flags.Contains(rfReplaceAll))
            break;
    }
    out.append(S.substr(from));
    return out;
}

std::string QuotedStr(std::string_view S)
{
    std::string out = "'";
    for (char c : S) {
        // A quote inside the text is doubled: it's becomes 'it''s'.
        if (c == '\'')
            out += '\'';
        out += c;
    }
    return out + "'";
}

// ---------------------------------------------------------------------------------------------- integers

std::string IntToStr(int64_t Value)
{
    // The longest value, the lowest int64, takes 20 characters, so to_chars cannot run out of room
    // and its error is not checked.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, Value);
    return std::string(buf, r.ptr);
}

std::string qm::HexDigits(uint64_t Value, int32_t Digits)
{
    char buf[20];
    auto r = std::to_chars(buf, buf + sizeof buf, Value, 16);
    std::string s = UpperCase(std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
    // Digits is a minimum width and cuts nothing off: 0x1AB with 2 stays "1AB", 10 with 4 becomes
    // "000A". The clamp keeps a negative width from turning into a huge size_t.
    const auto width = static_cast<size_t>(std::clamp(Digits, 0, 32));
    if (s.size() < width)
        s.insert(0, width - s.size(), '0');
    return s;
}

// Accepts leading spaces, one sign, then decimal digits or hexadecimal ones after $ or 0x. Value
// is written only on success.
bool TryStrToInt(std::string_view S, int32_t& Value)
{
    size_t p = 0;
    while (p < S.size() && S[p] == ' ')
        ++p;
    bool negative = false;
    // The sign comes before the base prefix, so "-$10" is -16.
    if (p < S.size() && (S[p] == '-' || S[p] == '+'))
        negative = S[p++] == '-';
    int base = 10;
    if (p < S.size() && S[p] == '$') {
        base = 16;
        ++p;
    } else if (p + 1 < S.size() && S[p] == '0' && (S[p + 1] == 'x' || S[p + 1] == 'X')) {
        base = 16;
        p += 2;
    }
    const char* first = S.data() + p;
    const char* last = S.data() + S.size();
    // Nothing left after the sign or prefix ("", "-", "$") is refused, and so is a second sign as
    // in "--5".
    if (first == last || *first == '+' || *first == '-')
        return false;
    uint64_t magnitude = 0;
    const auto r = std::from_chars(first, last, magnitude, base);
    // The digits must reach the end of the string, so even a trailing space is refused. A number
    // beyond 64 bits fails through ec.
    if (r.ec != std::errc() || r.ptr != last)
        return false;
    int64_t v = 0;
    if (base == 16) {
        // Eight hexadecimal digits are a 32-bit pattern: $FFFFFFFF is -1.
        if (magnitude > 0xFFFFFFFFull)
            return false;
        v = static_cast<int32_t>(static_cast<uint32_t>(magnitude));
    } else {
        // The negative range is one larger: 2147483648 passes only with a minus sign.
        if (magnitude > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) + (negative ? 1 : 0))
            return false;
        v = static_cast<int64_t>(magnitude);
    }
    // Negated as int64, because -(-2147483648) from $80000000 does not fit in an int32.
    Value = static_cast<int32_t>(negative ? -v : v);
    return true;
}

int32_t StrToInt(std::string_view S)
{
    int32_t v = 0;
    if (!TryStrToInt(S, v))
        throw EConvertError("'" + std::string(S) + "' is not a valid integer value");
    return v;
}

int32_t StrToIntDef(std::string_view S, int32_t Default)
{
    int32_t v = 0;
    // The default also stands in for numbers that are well formed but out of range.
    return TryStrToInt(S, v) ? v : Default;
}

// ---------------------------------------------------------------------------------------------- floating point

namespace {

// A finite value as 0.d1d2...dn x 10^Exponent, with at most 17 significant digits and no trailing zeros.
// Digits is empty for zero.
struct Decimal
{
    // 1250 is Digits "125" with Exponent 4; 0.00012 is "12" with Exponent -3. Negative is set for
    // -0.0 too, and Sign leaves the minus out when Digits is empty.
    bool Negative = false;
    std::string Digits;
    int32_t Exponent = 0;
};

Decimal ToDecimal(double value)
{
    Decimal d;
    d.Negative = std::signbit(value);
    if (value == 0)
        return d;
    char buf[40];
    // Sixteen places after the point make 17 significant digits, enough to tell any two doubles
    // apart.
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 16);
    const std::string_view text(buf, static_cast<size_t>(r.ptr - buf)); // d.dddddddddddddddde[+-]xx
    const size_t e = text.find('e');
    d.Digits = std::string(1, text[0]) + std::string(text.substr(2, e - 2));
    int32_t exp = 0;
    // from_chars takes a minus sign but not a plus, so the plus is stepped over.
    const char* expFirst = text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0);
    std::from_chars(expFirst, text.data() + text.size(), exp);
    // The point moves from behind the first digit to in front of it, which raises the exponent by
    // one: 1.25e+03 becomes 0.125 x 10^4.
    d.Exponent = exp + 1;
    while (!d.Digits.empty() && d.Digits.back() == '0')
        d.Digits.pop_back();
    return d;
}

// Keeps count significant digits, rounding half away from zero as the class library does.
void RoundTo(Decimal& d, int32_t count)
{
    // Missing digits are not added here; DigitAt supplies them as zeros when the text is built.
    if (count >= static_cast<int32_t>(d.Digits.size()))
        return;
    // The last place kept lies more than one position above the first digit, so the value is below
    // a tenth of that place and rounds to zero.
    if (count < 0) {
        d.Digits.clear();
        return;
    }
    // A count of 0 is decided by the first digit: 0.6 without decimals leaves no digits and then
    // gains a carried '1', giving 1, while 0.4 becomes zero.
    const bool up = d.Digits[static_cast<size_t>(count)] >= '5';
    d.Digits.resize(static_cast<size_t>(count));
    if (up) {
        int32_t i = count - 1;
        for (; i >= 0 && d.Digits[static_cast<size_t>(i)] == '9'; --i)
            d.Digits[static_cast<size_t>(i)] = '0';
        if (i >= 0) {
            ++d.Digits[static_cast<size_t>(i)];
        } else {
            // The carry ran through every kept digit: 9.96 to two digits goes from "99" to "00" to
            // "100" with Exponent 2, and the trim below leaves "1", which is 10.
            d.Digits.insert(0, 1, '1');
            ++d.Exponent;
        }
    }
    while (!d.Digits.empty() && d.Digits.back() == '0')
        d.Digits.pop_back();
    if (d.Digits.empty())
        d.Exponent = 0;
}

// Indexes outside the stored digits read as zero on both sides: negative ones are the zeros after
// the point in 0.05, those past the end are padding.
char DigitAt(const Decimal& d, int32_t i)
{
    return (i >= 0 && i < static_cast<int32_t>(d.Digits.size())) ? d.Digits[static_cast<size_t>(i)] : '0';
}

std::string Sign(const Decimal& d)
{
    // No minus for a value that is zero or was rounded to it: -0.004 with two decimals prints as
    // zero without a sign.
    return d.Negative && !d.Digits.empty() ? "-" : "";
}

std::string ExponentText(int32_t exponent, int32_t minDigits, bool plusSign)
{
    std::string digits = IntToStr(std::abs(exponent));
    const auto width = static_cast<size_t>(std::clamp(minDigits, 0, 4));
    if (digits.size() < width)
        digits.insert(0, width - digits.size(), '0');
    return (exponent < 0 ? "-" : (plusSign ? "+" : "")) + digits;
}

std::string FixedText(const Decimal& d, int32_t decimals, bool thousands)
{
    std::string integer;
    // At least one integer digit is written, so 0.5 gets its leading zero.
    for (int32_t i = 0; i < std::max(d.Exponent, 1); ++i) {
        // A separator goes in where the digits still to come are a multiple of three: for 1234567
        // before i = 1 (six left) and i = 4 (three left).
        if (thousands && i > 0 && (std::max(d.Exponent, 1) - i) % 3 == 0)
            integer += FormatSettings.ThousandSeparator;
        integer += d.Exponent >= 1 ? DigitAt(d, i) : '0';
    }
    std::string out = Sign(d) + integer;
    if (decimals > 0) {
        out += FormatSettings.DecimalSeparator;
        for (int32_t i = 0; i < decimals; ++i)
            out += DigitAt(d, d.Exponent + i);
    }
    return out;
}

std::string ScientificText(const Decimal& d, int32_t mantissaDigits, int32_t exponentDigits, bool plusSign)
{
    std::string out = Sign(d) + DigitAt(d, 0);
    if (mantissaDigits > 1) {
        out += FormatSettings.DecimalSeparator;
        for (int32_t i = 1; i < mantissaDigits; ++i)
            out += DigitAt(d, i);
    }
    // One digit stands before the separator, so the printed exponent is one less than Exponent:
    // "125" with 4 prints as 1.25 and E3.
    return out + "E" + ExponentText(d.Digits.empty() ? 0 : d.Exponent - 1, exponentDigits, plusSign);
}

std::string GeneralText(Decimal d, int32_t precision, int32_t digits)
{
    // Rounding comes before the choice of form because it can raise the exponent: 999.9 at
    // precision 3 becomes "1" with Exponent 4, which is over the precision and prints as 1E3.
    RoundTo(d, precision);
    if (d.Digits.empty())
        return "0";
    const auto n = static_cast<int32_t>(d.Digits.size());
    // 0.00012 (Exponent -3) is still written out; 0.000012 (Exponent -4) becomes 1.2E-5 with a '.'
    // separator.
    if (d.Exponent > precision || d.Exponent < -3)
        return ScientificText(d, n, digits, false);
    return FixedText(d, std::max(0, n - d.Exponent), false);
}

} // namespace

std::string FloatToStr(double Value)
{
    // Fifteen digits hide binary noise, so 0.1 + 0.2 shows as 0.3; in exchange, the text may not
    // read back as exactly the same double.
    return FloatToStrF(Value, ffGeneral, 15, 0);
}

std::string FloatToStrF(double Value, TFloatFormat Format, int32_t Precision, int32_t Digits)
{
    // NaN and infinities must be handled before ToDecimal, whose parsing expects a mantissa and an
    // exponent.
    if (std::isnan(Value))
        return "NAN";
    if (std::isinf(Value))
        return Value < 0 ? "-INF" : "INF";
    const int32_t precision = std::clamp(Precision, 1, 17);
    Decimal d = ToDecimal(Value);
    switch (Format) {
    case ffGeneral:
        return GeneralText(d, precision, Digits);
    case ffExponent:
        RoundTo(d, precision);
        // The mantissa is padded with zeros to the full precision: 1250 at precision 4 with two
        // exponent digits has mantissa 1250 and ends in E+03.
        return ScientificText(d, precision, Digits, true);
    case ffFixed:
    case ffNumber:
    case ffCurrency:
    // ffNumber, ffCurrency and unknown formats come out alike, with thousands separators; no
    // currency sign is added.
    default: {
        // Too many integer digits for the precision: the general form says it without inventing digits.
        if (!d.Digits.empty() && d.Exponent > precision)
            return GeneralText(d, precision, 0);
        const int32_t decimals = std::clamp(Digits, 0, 18);
        // Keeps the integer digits plus the decimals, up to the precision: 1234.5625 with three
        // decimals keeps 4 + 3 = 7 digits, and the eighth, a 5, rounds it to 1234.563. Decimals
        // beyond the precision print as zeros.
        RoundTo(d, std::min(precision, d.Exponent + decimals));
        return FixedText(d, decimals, Format != ffFixed);
    }
    }
}

// Rewrites the text into the form from_chars reads, with '.' as separator and no leading plus, and
// converts that. Value is written only on success.
bool TryStrToFloat(std::string_view S, double& Value)
{
    const std::string t = Trim(S);
    size_t p = 0;
    std::string normal;
    if (p < t.size() && (t[p] == '-' || t[p] == '+'))
        normal += t[p++] == '-' ? "-" : "";
    // Digits, at most one separator; the significant digits' place is kept to tell underflow from overflow.
    int32_t magnitude = 0;
    bool seenDigit = false, seenSeparator = false, seenNonZero = false;
    for (; p < t.size(); ++p) {
        const char c = t[p];
        if (c >= '0' && c <= '9') {
            seenDigit = true;
            // magnitude follows the same scale as Decimal's Exponent: "123.4" gives 3, "0.004"
            // gives -2, and leading integer zeros do not count.
            if (!seenSeparator && (seenNonZero || c != '0'))
                ++magnitude;
            if (seenSeparator && !seenNonZero && c == '0')
                --magnitude;
            seenNonZero = seenNonZero || c != '0';
            normal += c;
        } else if (c == FormatSettings.DecimalSeparator && !seenSeparator) {
            seenSeparator = true;
            normal += '.';
        } else {
            break;
        }
    }
    // Besides "" and "-", this refuses "inf" and "nan", which from_chars would take as numbers.
    if (!seenDigit)
        return false;
    if (p < t.size() && (t[p] == 'e' || t[p] == 'E')) {
        normal += 'e';
        ++p;
        if (p < t.size() && (t[p] == '-' || t[p] == '+'))
            normal += t[p++];
        const size_t first = p;
        while (p < t.size() && t[p] >= '0' && t[p] <= '9')
            normal += t[p++];
        // "1e" and "1e+" are refused: an exponent needs at least one digit.
        if (p == first)
            return false;
    }
    if (p != t.size())
        return false;
    double v = 0;
    const auto r = std::from_chars(normal.data(), normal.data() + normal.size(), v);
    if (r.ptr != normal.data() + normal.size())
        return false;
    // The error code does not say which end of the range was left, so the decimal exponent
    // decides: "1e400" gives 1 + 400 and fails, "1e-400" gives 1 - 400 and becomes zero.
    if (r.ec == std::errc::result_out_of_range) {
        // Too small for a double is zero; too large is no value.
        int32_t exponent = 0;
        const size_t e = normal.find('e');
        if (e != std::string::npos) {
            const char* f = normal.data() + e + 1 + (normal[e + 1] == '+' ? 1 : 0);
            // An exponent too long for an int32 is replaced by the limit on its side; the sum
            // below is taken in 64 bits so that limit cannot overflow.
            if (std::from_chars(f, normal.data() + normal.size(), exponent).ec != std::errc())
                exponent =
                    normal[e + 1] == '-' ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
        }
        if (static_cast<int64_t>(magnitude) + exponent > 0)
            return false;
        // The sign survives underflow, as a negative zero.
        v = normal[0] == '-' ? -0.0 : 0.0;
    } else if (r.ec != std::errc()) {
        return false;
    }
    Value = v;
    return true;
}

double StrToFloat(std::string_view S)
{
    double v = 0;
    if (!TryStrToFloat(S, v))
        throw EConvertError("'" + std::string(S) + "' is not a valid floating point value");
    return v;
}

// ---------------------------------------------------------------------------------------------- encodings

namespace {

// Code points of the bytes 0x80..0x9F; the rest of Windows-1252 equals Latin-1.
constexpr char16_t kWin1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The table of Windows-1252 does not contain it, so Utf8ToWin1252 turns malformed input into '?'.
constexpr char32_t kReplacement = 0xFFFD;

// Expects a code point up to U+10FFFF that is not a surrogate; the callers see to that. U+20AC
// takes the three-byte branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one code point at p and advances. A malformed sequence (overlong, surrogate, beyond U+10FFFF, cut
// short) gives one U+FFFD for its longest valid start, and decoding resumes at the first byte that broke it.
char32_t NextUtf8(std::string_view s, size_t& p)
{
    // Requires p < s.size(). At least this one byte is consumed on every path, which is what makes
    // the callers' loops end.
    const auto b0 = static_cast<uint8_t>(s[p++]);
    if (b0 < 0x80)
        return b0;
    // Lead byte: how many continuation bytes follow, and the range the first of them must lie in.
    int32_t extra = 0;
    // The narrowed ranges exclude overlong forms after E0 and F0, surrogates after ED, and values
    // beyond U+10FFFF after F4. C0, C1 and F5 upwards are no lead bytes at all.
    uint8_t lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF)
        extra = 1;
    else if (b0 >= 0xE0 && b0 <= 0xEF)
        extra = 2, lo = b0 == 0xE0 ? 0xA0 : 0x80, hi = b0 == 0xED ? 0x9F : 0xBF;
    else if (b0 >= 0xF0 && b0 <= 0xF4)
        extra = 3, lo = b0 == 0xF0 ? 0x90 : 0x80, hi = b0 == 0xF4 ? 0x8F : 0xBF;
    else
        return kReplacement;
    // Leaves the payload bits of the lead byte: mask 0x1F for one continuation byte, 0x0F for two,
    // 0x07 for three.
    char32_t cp = b0 & (0x3F >> extra);
    for (int32_t i = 0; i < extra; ++i) {
        // The end of the input reads as 0, which lies below every allowed range, so a cut-off
        // sequence takes the malformed path without reading past the end.
        const uint8_t b = p < s.size() ? static_cast<uint8_t>(s[p]) : 0;
        // The offending byte is not consumed: E2 82 41 gives one U+FFFD and then 'A'.
        if (b < (i == 0 ? lo : 0x80) || b > (i == 0 ? hi : 0xBF))
            return kReplacement;
        cp = (cp << 6) | (b & 0x3F);
        ++p;
    }
    return cp;
}

} // namespace

std::string Win1252ToUtf8(std::string_view S)
{
    std::string out;
    // Only a starting size: bytes from 0x80 up grow to two or three.
    out.reserve(S.size());
    for (char c : S) {
        const auto b = static_cast<uint8_t>(c);
        AppendUtf8(out, (b >= 0x80 && b <= 0x9F) ? kWin1252High[b - 0x80] : b);
    }
    return out;
}

std::optional<uint8_t> Win1252Byte(char32_t CodePoint)
{
    // The bytes 0x80-0x9F stand for the table's typographic characters; only the five unassigned ones map to
    // themselves.
    if (CodePoint < 0x80 || (CodePoint >= 0xA0 && CodePoint <= 0xFF))
        return static_cast<uint8_t>(CodePoint);
    // A control code such as U+0085 finds no entry, as the slot of byte 0x85 holds U+2026, and so
    // has no byte.
    for (size_t i = 0; i < std::size(kWin1252High); ++i)
        if (kWin1252High[i] == CodePoint)
            return static_cast<uint8_t>(0x80 + i);
    return std::nullopt;
}

std::string Utf8ToWin1252(std::string_view S)
{
    std::string out;
    out.reserve(S.size());
    // Lossy: each code point without a byte, and each malformed sequence, becomes a single '?'.
    for (size_t p = 0; p < S.size();)
        out += static_cast<char>(Win1252Byte(NextUtf8(S, p)).value_or('?'));
    return out;
}

std::u16string Utf8ToUtf16(std::string_view S)
{
    std::u16string out;
    // Enough for the whole result: no sequence yields more UTF-16 units than it has bytes, four
    // bytes giving two units at most.
    out.reserve(S.size());
    for (size_t p = 0; p < S.size();) {
        const char32_t cp = NextUtf8(S, p);
        if (cp >= 0x10000) {
            // U+1F600 less 0x10000 is 0xF600; its upper bits, 0x3D, give D83D and its lower ten,
            // 0x200, give DE00.
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view S)
{
    std::string out;
    out.reserve(S.size());
    for (size_t i = 0; i < S.size(); ++i) {
        const char16_t u = S[i];
        // The bound is tested before the next unit is read, so a high surrogate at the very end
        // falls through to the lone-surrogate branch.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < S.size() && S[i + 1] >= 0xDC00 && S[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (S[i + 1] - 0xDC00));
            // Steps over the low half, which would otherwise come round again as a lone surrogate.
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            AppendUtf8(out, kReplacement); // a lone surrogate
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}
