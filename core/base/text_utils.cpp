// Locale-free number, colour and Boolean text; string, file-name and URL helpers; file size.
#include "core/base/text_utils.h"

#include <cstring>

#include "core/base/numeric.h"
#include "platform/base/files.h"

namespace {

// Every "," and every locale separator become ".".
std::string WithPoint(std::string s)
{
    // Both separators are tested because the locale's may be neither "," nor "."; text that
    // carries thousands separators would lose the difference between them, as "1,234.5" becomes
    // "1.234.5".
    const char separator = FormatSettings.DecimalSeparator;
    for (char& c : s)
        if (c == ',' || c == separator)
            c = '.';
    return s;
}

// The text with its first "," turned into "." or, when it has none, its first "." into ",".
std::string OtherSeparator(std::string s)
{
    // Exactly one character changes: "1,5" gives "1.5" and "1.5" gives "1,5", while "1,234.5"
    // gives "1.234.5" because the comma is looked for first.
    if (const size_t comma = s.find(','); comma != std::string::npos)
        s[comma] = '.';
    else if (const size_t point = s.find('.'); point != std::string::npos)
        s[point] = ',';
    return s;
}

std::string Narrow(std::u16string_view s)
{
    return Utf16ToUtf8(s);
}

std::u16string Widen(std::string_view s)
{
    return Utf8ToUtf16(s);
}

bool IsControl(uint32_t c)
{
    // The parameter is wide enough for a byte or a UTF-16 unit. Surrogates lie far above 127, so
    // filtering unit by unit cannot split a pair.
    return c < 32 || c == 127;
}

bool StartsWith(std::string_view s, std::string_view prefix)
{
    // substr shortens the count to what s holds, so a text shorter than the prefix compares
    // unequal instead of raising an error.
    return s.substr(0, prefix.size()) == prefix;
}

} // namespace

std::string CVFloatToStrA(double X)
{
    return WithPoint(FloatToStr(X));
}

std::string CVFloatToStrS(double X)
{
    return CVFloatToStrA(X);
}

std::u16string CVFloatToStrW(double X)
{
    return Widen(CVFloatToStrA(X));
}

double CVStrToFloatDefA(std::string_view S, double Default)
{
    // The text is tried as it stands before any swap, so the locale's own reading wins. With ","
    // as the locale separator, "1.5" fails the first attempt and is read as "1,5" in the second.
    double value = 0;
    if (TryStrToFloat(S, value))
        return value;
    if (TryStrToFloat(OtherSeparator(std::string(S)), value))
        return value;
    return Default;
}

double CVStrToFloatDefS(std::string_view S, double Default)
{
    return CVStrToFloatDefA(S, Default);
}

double CVStrToFloatDefW(std::u16string_view S, double Default)
{
    // The narrowed string is a temporary that lives until the call returns, so the view passed on
    // stays valid; the result is a plain number and keeps no reference to it.
    return CVStrToFloatDefA(Narrow(S), Default);
}

std::string CVFloatToStrFA(double X, TFloatFormat Format, int32_t Precision, int32_t Digits)
{
    // WithPoint is left out on purpose of the format: it would also turn a thousands "," into ".",
    // making "1,234.50" into "1.234.50".
    return FloatToStrF(X, Format, Precision, Digits);
}

std::string CVFloatToStrFS(double X, TFloatFormat Format, int32_t Precision, int32_t Digits)
{
    return FloatToStrF(X, Format, Precision, Digits);
}

std::string CVIntToStr(int32_t V)
{
    return IntToStr(V);
}

std::string CVIntToHex(int32_t V, int32_t Digits)
{
    return IntToHex(V, Digits);
}

int32_t CVStrToIntDef(std::string_view S, int32_t Default)
{
    return StrToIntDef(S, Default);
}

std::string CVRGB2StrS(const TRGB& C)
{
    return IntToStr(C.r) + "," + IntToStr(C.g) + "," + IntToStr(C.b);
}

std::u16string CVRGB2StrW(const TRGB& C)
{
    return Widen(CVRGB2StrS(C));
}

std::string CVRGBToStr(const TRGB& C)
{
    return CVRGB2StrS(C);
}

TRGB CVStr2RGBS(std::string_view S, const TRGB& Previous)
{
    // Starting from Previous is what lets missing fields keep their channel: "10,20" over 1,2,3
    // gives 10,20,3.
    TRGB result = Previous;
    uint8_t* const channels[3] = {&result.r, &result.g, &result.b};
    size_t start = 0;
    for (int field = 0; field < 3; ++field) {
        // An empty field still counts as a field and is read as 0: "10," sets green to 0 and keeps
        // blue, and an empty S sets red to 0. After a trailing comma start equals the length,
        // which substr still accepts.
        const size_t comma = S.find(',', start);
        // The low-8-bits cast below wraps instead of clamping: 300 becomes 44 and -1 becomes 255.
        const std::string_view text = S.substr(start, comma == std::string_view::npos ? S.npos : comma - start);
        *channels[field] = static_cast<uint8_t>(StrToIntDef(Trim(text), 0));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return result;
}

TRGB CVStr2RGBW(std::u16string_view S, const TRGB& Previous)
{
    return CVStr2RGBS(Narrow(S), Previous);
}

std::string CVBool2StrS(bool B)
{
    return B ? "1" : "0";
}

std::u16string CVBool2StrW(bool B)
{
    return B ? u"1" : u"0";
}

bool CVStr2BoolS(std::string_view S)
{
    // Only the case is evened out. Blanks are not trimmed, so " 1" is false.
    const std::string upper = UpperCase(S);
    return upper == "1" || upper == "TRUE" || upper == "T";
}

bool CVStr2BoolW(std::u16string_view S)
{
    return CVStr2BoolS(Narrow(S));
}

int32_t CVAlphaToOpacity(int32_t Alpha)
{
    // The trip to opacity and back loses precision: alpha 128 gives 50.2, rounded to 50, and
    // CVOpacityToAlpha turns 50 into 127.
    return qm::RoundToInt32(Alpha / 255.0 * 100.0);
}

int32_t CVOpacityToAlpha(int32_t Opacity)
{
    // The product is formed in 64 bits so that a large Opacity cannot overflow before the
    // division. Nothing is clamped: 200 gives 510.
    return static_cast<int32_t>(int64_t{Opacity} * 255 / 100);
}

std::string CVTrim(std::string_view S)
{
    return Trim(S);
}

std::string CVUpperCase(std::string_view S)
{
    return UpperCase(S);
}

std::string CVLowerCase(std::string_view S)
{
    return LowerCase(S);
}

std::string CVCopy(std::string_view S, int32_t From, int32_t Count)
{
    return Copy(S, From, Count);
}

int32_t CVPos(std::string_view Sub, std::string_view S)
{
    return Pos(Sub, S);
}

std::string CVExtractFilePathA(std::string_view FileName)
{
    return ExtractFilePath(FileName);
}

std::string CVExtractFileExtS(std::string_view FileName, bool WithDot)
{
    const std::string ext = LowerCase(ExtractFileExt(FileName));
    // The extension carries its dot, so substr(1) removes it; the empty test comes first because
    // substr(1) on an empty string throws.
    return WithDot || ext.empty() ? ext : ext.substr(1);
}

std::string CVExtractFileExtA(std::string_view FileName, bool WithDot)
{
    return CVExtractFileExtS(FileName, WithDot);
}

std::u16string CVExtractFileExtW(std::u16string_view FileName, bool WithDot)
{
    return Widen(CVExtractFileExtS(Narrow(FileName), WithDot));
}

std::string CVRemoveCtrlCharsA(std::string_view S)
{
    // Bytes of 128 and above pass the test, so multi-byte UTF-8 characters stay whole. Tabs and
    // line breaks are below 32 and go.
    std::string out;
    for (const char c : S)
        if (!IsControl(static_cast<uint8_t>(c)))
            out += c;
    return out;
}

std::string CVRemoveCtrlCharsS(std::string_view S)
{
    // Control characters are single bytes in UTF-8, so the bytes give what the wide form would.
    return CVRemoveCtrlCharsA(S);
}

std::u16string CVRemoveCtrlCharsW(std::u16string_view S)
{
    std::u16string out;
    for (const char16_t c : S)
        if (!IsControl(c))
            out += c;
    return out;
}

char16_t* CVWStrCopy(char16_t* Dest, const char16_t* Source)
{
    // The loop tests the unit it has just copied, so the terminating zero is written too, even for
    // an empty Source.
    size_t i = 0;
    do
        Dest[i] = Source[i];
    while (Source[i++] != 0);
    return Dest;
}

std::unique_ptr<char[]> CVStrDup(const char* P)
{
    // This test must precede strlen, which has no defined result for a null pointer.
    if (P == nullptr)
        return nullptr;
    const size_t size = std::strlen(P) + 1;
    auto copy = std::make_unique<char[]>(size);
    std::memcpy(copy.get(), P, size);
    return copy;
}

TCVURLType CVGetURLTypeA(std::string_view S)
{
    const std::string lower = LowerCase(S);
    if (StartsWith(lower, "http://"))
        return cvurlHTTP;
    if (StartsWith(lower, "https://"))
        return cvurlHTTPS;
    if (StartsWith(lower, "ftp://"))
        return cvurlFTP;
    return cvurlUNKNOWN;
}

TCVURLType CVGetURLTypeW(std::u16string_view S)
{
    return CVGetURLTypeA(Narrow(S));
}

int64_t CVGetFileSize(const std::string& FileName)
{
    return FileSizeOf(FileName);
}
