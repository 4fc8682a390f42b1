// Tests of the string helpers: 1-based edge indices, number parsing and formatting, encodings.
#include "platform/base/strings.h"

#include "platform/base/exceptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace {

// Restores the global format settings a test changes.
class StringsSettingsGuard
{
public:
    // Copies the whole settings record, so a test may change any field. The destructor puts it
    // back even when a failed assertion leaves the test early; otherwise later tests in the
    // process would format with the changed separators.
    StringsSettingsGuard() : FSaved(FormatSettings) {}
    ~StringsSettingsGuard() { FormatSettings = FSaved; }

private:
    TFormatSettings FSaved;
};

} // namespace

TEST(OneBasedHelpers, CopyClampsLikeTheClassLibrary)
{
    struct Case
    {
        int64_t index, count;
        const char* expected;
    };
    // A count beyond the end is cut to what remains: from index 3, 100 becomes 4. The last row
    // holds the largest count there is, where adding index and count would overflow.
    const Case cases[] = {
        {1, 2, "ab"},
        {0, 2, "ab"}, // an index below 1 counts as 1, the count is kept
        {-5, 3, "abc"},
        {3, 100, "cdef"},
        {6, 1, "f"},
        {7, 1, ""},
        {2, 0, ""},
        {2, -1, ""},
        {1, std::numeric_limits<int64_t>::max(), "abcdef"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Copy("abcdef", c.index, c.count), c.expected) << c.index << "," << c.count;
}

TEST(OneBasedHelpers, PosDeleteInsert)
{
    // The text sought comes first, the text searched second. The result is the 1-based place of
    // the first match, so 0 is free to mean not found.
    EXPECT_EQ(Pos("c", "abc"), 3);
    EXPECT_EQ(Pos("bc", "abcbc"), 2);
    // An empty text is never found, unlike with std::string::find, which would report a match at
    // the start.
    EXPECT_EQ(Pos("", "abc"), 0);
    EXPECT_EQ(Pos("abcd", "abc"), 0);
    EXPECT_EQ(Pos("x", ""), 0);

    struct DeleteCase
    {
        int64_t index, count;
        const char* expected;
    };
    // Delete does not raise a low index to 1 as Copy does: index 0 removes nothing, though Copy
    // takes two characters there. A count that is too large is cut, so {5, 10} removes just "ef".
    const DeleteCase deletes[] = {{1, 2, "cdef"},   {5, 10, "abcd"},  {0, 2, "abcdef"},
                                  {7, 1, "abcdef"}, {2, 0, "abcdef"}, {6, 1, "abcde"}};
    for (const DeleteCase& c : deletes) {
        std::string s = "abcdef";
        Delete(s, c.index, c.count);
        EXPECT_EQ(s, c.expected) << c.index << "," << c.count;
    }
    // Insert clamps at both ends: 0 counts as 1, and anything past the end appends. Index 4 is the
    // place right after the third character.
    const std::pair<int64_t, const char*> inserts[] = {
        {0, "XYabc"}, {1, "XYabc"}, {2, "aXYbc"}, {4, "abcXY"}, {99, "abcXY"}};
    for (const auto& [index, expected] : inserts) {
        std::string s = "abc";
        Insert("XY", s, index);
        EXPECT_EQ(s, expected) << index;
    }
}

TEST(CaseAndBlanks, AsciiOnlyAndByteStable)
{
    EXPECT_EQ(Trim(" \t a b \r\n"), "a b");
    EXPECT_EQ(TrimLeft("  a "), "a ");
    EXPECT_EQ(TrimRight("  a "), "  a");
    // The length is given because a string built from the bare literal would end at the first NUL
    // and be empty.
    EXPECT_EQ(Trim(std::string("\0x\0", 3)), "x"); // NUL is a blank
    // The literal is split because a hex escape takes every hex digit that follows: joined, "\xA4"
    // would swallow the "bc". The two bytes of the accented letter must come through unchanged.
    EXPECT_EQ(UpperCase("\xC3\xA4"
                        "bc-z"),
              "\xC3\xA4"
              "BC-Z");
    EXPECT_EQ(LowerCase("ABC\xC3\x84"), "abc\xC3\x84");
    EXPECT_LT(CompareText("abc", "ABD"), 0);
    // The underscore (0x5F) lies between the capitals and the small letters. Against "A" (0x41) it
    // is greater, against "a" (0x61) it would be less, so the sign shows which way the case was
    // folded.
    EXPECT_GT(CompareText("_", "a"), 0); // folded to upper case, as the class library orders
    // CompareStr goes by byte value, so "B" (0x42) precedes "a" (0x61), the reverse of an order
    // that ignores case.
    EXPECT_LT(CompareStr("B", "a"), 0);
    EXPECT_GT(CompareStr("ab", "a"), 0);
    EXPECT_TRUE(SameText("Hello", "hELLO"));
    EXPECT_FALSE(SameText("Hello", "Hell"));
    EXPECT_EQ(QuotedStr("it's"), "'it''s'");
}

TEST(CaseAndBlanks, StringReplaceFlags)
{
    struct Case
    {
        const char* s;
        const char* from;
        const char* to;
        TReplaceFlags flags;
        const char* expected;
    };
    // Without rfReplaceAll only the first match changes, and rfIgnoreCase decides which one that
    // is: "A" sought in "aAbA" then matches the small "a" at the start. An empty search text
    // changes nothing.
    const Case cases[] = {
        {"abab", "a", "x", {}, "xbab"},
        {"abab", "a", "x", {rfReplaceAll}, "xbxb"},
        {"aAbA", "A", "x", {rfReplaceAll}, "axbx"},
        {"aAbA", "a", "x", {rfReplaceAll, rfIgnoreCase}, "xxbx"},
        {"aAbA", "A", "x", {rfIgnoreCase}, "xAbA"},
        {"aaa", "a", "aa", {rfReplaceAll}, "aaaaaa"}, // the replacement is not searched again
        {"abc", "", "x", {rfReplaceAll}, "abc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringReplace(c.s, c.from, c.to, c.flags), c.expected) << c.s << " " << c.from;
}

TEST(Integers, StrToIntAcceptsWhatTheClassLibraryAccepts)
{
    struct Case
    {
        const char* s;
        bool ok;
        int32_t value;
    };
    // Only leading spaces are skipped; a tab or a trailing space is refused. Decimal text must fit
    // the signed range, while hex may use all 32 bits, so $FFFFFFFF is -1 but 2147483648 fails.
    const Case cases[] = {
        {"12", true, 12},
        {"  12", true, 12},
        {"+5", true, 5},
        {"-2147483648", true, std::numeric_limits<int32_t>::min()},
        {"2147483647", true, 2147483647},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"$FF", true, 255},
        {"0x10", true, 16},
        {"$FFFFFFFF", true, -1}, // a 32-bit pattern
        {"-$10", true, -16},
        {"$100000000", false, 0},
        {"12 ", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"--5", false, 0},
        {"1e3", false, 0},
        {"$", false, 0},
        {"0x", false, 0},
        {"\t1", false, 0},
        {"99999999999999999999", false, 0},
    };
    for (const Case& c : cases) {
        int32_t v = 7;
        EXPECT_EQ(TryStrToInt(c.s, v), c.ok) << c.s;
        // The variable is checked only on success; what it holds after a failed parse is not part
        // of this test.
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.s;
        }
        // The same table also checks the variant with a default. No row has -99 as its value, so
        // getting it back can only mean the text was refused.
        EXPECT_EQ(StrToIntDef(c.s, -99), c.ok ? c.value : -99) << c.s;
    }
    try {
        StrToInt("12a");
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'12a' is not a valid integer value");
    }
}

TEST(Integers, ToTextInTheClassLibraryWidths)
{
    EXPECT_EQ(IntToStr(-42), "-42");
    EXPECT_EQ(IntToStr(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
    // The second argument is the least number of digits: 255 is padded to four, while the eight
    // digits of the next value are not cut to two.
    EXPECT_EQ(IntToHex(255, 4), "00FF");
    EXPECT_EQ(IntToHex(0x1A2B3C4D, 2), "1A2B3C4D");
    EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFF");
    EXPECT_EQ(IntToHex(int16_t{-1}, 2), "FFFFFFFF"); // promoted to a 32-bit integer first
    // The argument's type sets the width of a negative number: 64 bits give sixteen digits where
    // the 32-bit -1 gives eight.
    EXPECT_EQ(IntToHex(int64_t{-1}, 2), "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(IntToHex(uint64_t{0xABCDEF0123456789ull}, 16), "ABCDEF0123456789");
    EXPECT_EQ(IntToHex(uint8_t{200}, 0), "C8");
}

TEST(Floats, FloatToStrIsTheGeneralFormWithFifteenDigits)
{
    struct Case
    {
        double v;
        const char* expected;
    };
    // Fifteen significant digits hide the binary error of 0.1 + 0.2 and round the last 6 of 2/3 up
    // to 7. 123456789012345 has exactly fifteen integer digits and stays plain; 1e15 has sixteen
    // and takes an exponent. On the small side the change falls between 0.0001 and 0.00001.
    const Case cases[] = {
        {1.5, "1.5"},
        {0, "0"},
        {-0.0, "0"},
        {100, "100"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"}, // more integer digits than the precision
        {123456789012345678.0, "1.23456789012346E17"},
        {0.0001, "0.0001"},
        {0.00001, "1E-5"},
        {-2.5e-10, "-2.5E-10"},
        {9.9999999999999999e22, "1E23"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToStr(c.v), c.expected) << c.v;
}

TEST(Floats, FloatToStrFFormats)
{
    struct Case
    {
        double v;
        TFloatFormat format;
        int32_t precision, digits;
        const char* expected;
    };
    // Precision counts significant digits and applies before the decimals do: 3.14159 at 2 becomes
    // 3.1 and is then padded to 3.1000. When the integer part needs more digits than the
    // precision, fixed gives way to an exponent, as 12345.6 at 3 does. In the exponent and general
    // forms the last number is the least count of exponent digits, hence 1E0005.
    const Case cases[] = {
        {3.14159, ffFixed, 15, 2, "3.14"},      {0.125, ffFixed, 15, 2, "0.13"}, // halves go away from zero
        {-0.125, ffFixed, 15, 2, "-0.13"},      {0.005, ffFixed, 15, 2, "0.01"},
        {-0.001, ffFixed, 15, 2, "0.00"},   // no negative zero
        {3.14159, ffFixed, 2, 4, "3.1000"}, // the precision rounds first
        {999.995, ffFixed, 15, 2, "1000.00"},   {7, ffFixed, 15, 0, "7"},
        {12345.6, ffFixed, 3, 1, "1.23E4"},     {1234567.891, ffNumber, 15, 2, "1,234,567.89"},
        {-123.0, ffNumber, 15, 0, "-123"},      {1234.5, ffExponent, 4, 2, "1.235E+03"},
        {0.00012, ffExponent, 3, 0, "1.20E-4"}, {0, ffExponent, 4, 2, "0.000E+00"},
        {5, ffExponent, 1, 1, "5E+0"},          {1e20, ffGeneral, 15, 2, "1E20"},
        {1e5, ffGeneral, 4, 4, "1E0005"},       {0.5, ffGeneral, 4, 4, "0.5"},
        {1.23456, ffGeneral, 4, 0, "1.235"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToStrF(c.v, c.format, c.precision, c.digits), c.expected)
            << c.v << " format " << int(c.format) << " " << c.precision << "," << c.digits;
}

TEST(Floats, TryStrToFloatSyntax)
{
    struct Case
    {
        const char* s;
        bool ok;
        double value;
    };
    // Unlike the integer parser, this one allows blanks on both sides. Digits may be missing
    // before or after the point but not on both sides. Too small a number is accepted as zero, too
    // large a one is refused, and so are the words and hex forms that the C library's strtod would
    // take.
    const Case cases[] = {
        {" 1.5 ", true, 1.5},        {"-2e3", true, -2000}, {"+7", true, 7},    {"1.", true, 1},     {".5", true, 0.5},
        {"1E-2", true, 0.01},        {"1e-400", true, 0}, // too small for a double is zero
        {"0.0000001e-320", true, 0}, {".", false, 0},       {"1e", false, 0},   {"1e+", false, 0},   {"abc", false, 0},
        {"1e400", false, 0},         {"1,5", false, 0},     {"1.5x", false, 0}, {"1.2.3", false, 0}, {"inf", false, 0},
        {"nan", false, 0},           {"0x10", false, 0},    {"", false, 0},     {"1 000", false, 0},
    };
    for (const Case& c : cases) {
        // Starting from -1 shows that the rows expecting 0 really had a zero stored, rather than a
        // variable left alone.
        double v = -1;
        EXPECT_EQ(TryStrToFloat(c.s, v), c.ok) << c.s;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.s;
        }
    }
    try {
        StrToFloat("x1");
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'x1' is not a valid floating point value");
    }
}

TEST(Floats, TheDecimalSeparatorComesFromFormatSettings)
{
    // The guard has to exist before the first change, since it saves whatever the settings are
    // when it is built.
    StringsSettingsGuard guard;
    FormatSettings.DecimalSeparator = ',';
    FormatSettings.ThousandSeparator = '.';
    EXPECT_EQ(FloatToStr(1.5), "1,5");
    EXPECT_EQ(FloatToStrF(1234.5, ffNumber, 15, 1), "1.234,5");
    double v = 0;
    EXPECT_TRUE(TryStrToFloat("1,5", v));
    EXPECT_EQ(v, 1.5);
    // The point is now the thousands separator, and parsing accepts it neither as that nor as a
    // decimal sign.
    EXPECT_FALSE(TryStrToFloat("1.5", v));
}

TEST(Encodings, Windows1252MapsTheHighControlsToTheirCharacters)
{
    // Byte 0x80 is the euro sign (U+20AC, three bytes in UTF-8), 0xE9 keeps its Latin-1 value,
    // 0x9F becomes U+0178, and the unassigned 0x81 passes through as control character U+0081. The
    // literal is split so that the "A" is not read as part of the escape before it.
    EXPECT_EQ(Win1252ToUtf8("\x80"
                            "A"
                            "\xE9\x9F\x81"),
              "\xE2\x82\xAC"
              "A"
              "\xC3\xA9"
              "\xC5\xB8"
              "\xC2\x81");
    EXPECT_EQ(Win1252ToUtf8("plain"), "plain");
}

TEST(Encodings, Utf8ToWindows1252KeepsWhatTheCodePageHoldsAndMarksTheRest)
{
    // Latin-1 letters, the euro sign and the typographic quotes become their single bytes; the five bytes the
    // code page leaves unassigned come back from their control characters; the rest is "?".
    EXPECT_EQ(Utf8ToWin1252("A\xC3\xA9\xE2\x82\xAC\xE2\x80\x9C\xC5\xB8"), "A\xE9\x80\x93\x9F");
    EXPECT_EQ(Utf8ToWin1252("\xC2\x81\xC2\x9D"), "\x81\x9D");
    // One mark stands for one character, not one byte: these nine bytes are three characters of 2,
    // 3 and 4 bytes. U+0080 has no byte because 0x80 already belongs to the euro sign.
    EXPECT_EQ(Utf8ToWin1252("\xC2\x80\xE6\x97\xA5\xF0\x9F\x98\x80"), "???")
        << "C1 controls with a character in the table, CJK, emoji";
    EXPECT_EQ(Utf8ToWin1252("a\xFF"
                            "b"),
              "a?b")
        << "a broken sequence";
    // Includes byte 0, so both conversions must go by the string's length and not stop at a NUL.
    // The counter is wider than a byte because a uint8_t could never reach 256.
    std::string all;
    for (int32_t b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(Utf8ToWin1252(Win1252ToUtf8(all)), all) << "every byte survives the way there and back";
    // One code point at a time, a character the code page lacks has no byte at all: a "?" only for "?" itself.
    const std::pair<char32_t, std::optional<uint8_t>> single[] = {
        {U'?', '?'}, {U'\u00E9', 0xE9}, {U'\u20AC', 0x80}, {U'\u0081', 0x81},
        {0x80, {}},  {U'\u65E5', {}},   {0xD83D, {}},      {U'\U0001F600', {}},
    };
    for (const auto& [codePoint, byte] : single)
        EXPECT_EQ(Win1252Byte(codePoint), byte) << static_cast<uint32_t>(codePoint);
}

TEST(Encodings, Utf8AndUtf16RoundTripAndReplaceWhatIsBroken)
{
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    const std::u16string wide = Utf8ToUtf16(text);
    // Ten bytes become five units. The emoji U+1F600 lies above U+FFFF and needs a pair: less
    // 0x10000 it is 0xF600, whose upper ten bits (0x3D) and lower ten (0x200) give D83D and DE00.
    EXPECT_EQ(wide, u"a\u00E9\u20AC\xD83D\xDE00");
    EXPECT_EQ(Utf16ToUtf8(wide), text);

    struct Case
    {
        const char* what;
        std::string bytes;
        std::u16string expected;
    };
    // Each longest start of a valid sequence becomes one U+FFFD. F0 9F 98 is a good beginning cut
    // short, so it gives one; after E0 the byte 80 can never follow, so both are replaced
    // separately. The same rule gives three for the encoded surrogate and four for F4 90 80 80.
    const Case cases[] = {
        {"overlong three-byte form",
         "\xE0\x80"
         "a",
         u"\uFFFD\uFFFDa"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"cut-short four-byte form", "\xF0\x9F\x98", u"\uFFFD"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"stray continuation", "\x80z", u"\uFFFDz"},
        {"invalid lead", "\xC0\xAF", u"\uFFFD\uFFFD"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8ToUtf16(c.bytes), c.expected) << c.what;
    // A high half without its low one and a low half by itself each become U+FFFD (EF BF BD), and
    // the "x" between them must not be swallowed as part of a pair.
    EXPECT_EQ(Utf16ToUtf8(u"\xD800x\xDC00"), "\xEF\xBF\xBDx\xEF\xBF\xBD"); // lone surrogates
}
