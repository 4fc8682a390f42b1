// Locale-free number, colour and Boolean text, file-name helpers, URL kinds and the 64-bit file size.
#include "core/base/text_utils.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Runs a test under a decimal separator and restores the fixed one afterwards.
class DecimalSeparator : public testing::Test
{
protected:
    // FormatSettings is shared by the whole program, and the loops below end with ',' set. Without
    // this reset the tests that run later would start under a comma.
    void TearDown() override { FormatSettings.DecimalSeparator = '.'; }
};

TEST_F(DecimalSeparator, FloatTextAlwaysUsesAPoint)
{
    struct Row
    {
        double x;
        const char* text;
    };
    // The rows pin 15 significant digits: 0.1 + 0.2 is stored as 0.30000000000000004 and must read
    // "0.3", and 123456789012345678 ends in ...346E17. Exponents carry neither a plus sign nor
    // leading zeros.
    const Row rows[] = {
        {1.5, "1.5"},
        {-0.25, "-0.25"},
        {100, "100"},
        {0.1 + 0.2, "0.3"},
        {1e20, "1E20"},
        {1.5e-7, "1.5E-7"},
        {123456789012345678.0, "1.23456789012346E17"},
        {0.0001, "0.0001"},
    };
    for (const char separator : {'.', ','}) {
        FormatSettings.DecimalSeparator = separator;
        for (const Row& row : rows) {
            EXPECT_EQ(CVFloatToStrS(row.x), row.text) << separator;
            // Widening char by char is correct here because every row is plain ASCII.
            const std::string wide(row.text);
            EXPECT_EQ(CVFloatToStrW(row.x), std::u16string(wide.begin(), wide.end()));
        }
    }
}

TEST_F(DecimalSeparator, FloatTextReadsBackWithEitherSeparator)
{
    struct Row
    {
        const char* text;
        double value;
    };
    // A comma and a point are both read as the decimal separator, whichever one is set, and
    // surrounding spaces are skipped.
    const Row rows[] = {{"1,5", 1.5}, {"1.5", 1.5}, {"-2,25", -2.25}, {"3", 3}, {"1E3", 1000}, {" 7.5 ", 7.5}};
    for (const char separator : {'.', ','}) {
        FormatSettings.DecimalSeparator = separator;
        for (const Row& row : rows) {
            EXPECT_DOUBLE_EQ(CVStrToFloatDefS(row.text, -99), row.value) << row.text << " under " << separator;
            const std::string text(row.text);
            EXPECT_DOUBLE_EQ(CVStrToFloatDefW(std::u16string(text.begin(), text.end()), -99), row.value);
        }
        // A second separator makes the text invalid, whether it repeats the first or mixes the two
        // kinds. The default -99 is a value no valid row yields, so a fallback cannot be mistaken
        // for a reading.
        for (const char* bad : {"abc", "", "1,5,5", "1.5.5", "1,5.5", "--1"})
            EXPECT_EQ(CVStrToFloatDefS(bad, -99), -99) << bad << " under " << separator;
    }
}

TEST(FloatText, RoundTripsStoredValues)
{
    // The text holds 15 digits while a double can need 17, so an exact match is not expected. 2/3
    // comes back as 0.666666666666667, off by about 3E-16. The tolerance scales with x because the
    // values run from 1e-10 to 6e23.
    for (const double x : {0.1, 2.0 / 3.0, -1234.5678, 1e-10, 6.02214076e23, 255.0})
        EXPECT_NEAR(CVStrToFloatDefS(CVFloatToStrS(x), 0), x, std::abs(x) * 1e-14) << x;
}

TEST(IntegerText, DecimalAndHexadecimal)
{
    EXPECT_EQ(CVIntToStr(-42), "-42");
    // The second argument is a minimum width: 255 is padded to four digits, while 0x1ABCD keeps
    // its five digits under a width of 2.
    EXPECT_EQ(CVIntToHex(255, 4), "00FF");
    EXPECT_EQ(CVIntToHex(0x1ABCD, 2), "1ABCD");
    EXPECT_EQ(CVStrToIntDef("12", 5), 12);
    // One trailing letter rejects the whole text; the leading 12 is not used.
    EXPECT_EQ(CVStrToIntDef("12x", 5), 5);
}

TEST(ColourText, RedFirstAndTolerantReading)
{
    const TRGB c{0, 128, 255}; // b, g, r
    EXPECT_EQ(CVRGB2StrS(c), "255,128,0");
    EXPECT_EQ(CVRGB2StrW(c), u"255,128,0");
    EXPECT_EQ(CVRGBToStr(c), "255,128,0");
    struct Row
    {
        const char* text;
        TRGB rgb;
    };
    // The expected colours are written b, g, r. 300 keeps 300 - 256 = 44 for red and -1 becomes
    // 255 for green. An empty text still has one empty field, so red reads 0 while green and blue
    // keep the 9 passed in.
    const Row rows[] = {
        {"255,128,0", {0, 128, 255}},
        {" 255 , 128 , 0 ", {0, 128, 255}},
        {"1,2,3,4", {3, 2, 1}},     // further fields ignored
        {"300,-1,x", {0, 255, 44}}, // low 8 bits; not a number reads 0
        {"10,20", {9, 20, 10}},     // the missing blue keeps the previous value
        {"", {9, 9, 0}},
    };
    for (const Row& row : rows) {
        const TRGB got = CVStr2RGBS(row.text, TRGB{9, 9, 9});
        EXPECT_TRUE(got.r == row.rgb.r && got.g == row.rgb.g && got.b == row.rgb.b) << row.text;
    }
    const TRGB wide = CVStr2RGBW(u"1, 2, 3");
    EXPECT_TRUE(wide.r == 1 && wide.g == 2 && wide.b == 3);
}

TEST(BooleanText, OneTrueAndTInAnyCase)
{
    EXPECT_EQ(CVBool2StrS(true), "1");
    EXPECT_EQ(CVBool2StrW(false), u"0");
    for (const char* yes : {"1", "true", "TRUE", "t", "T", "True"})
        EXPECT_TRUE(CVStr2BoolS(yes)) << yes;
    // The text is compared whole and untrimmed, so a space before or after it gives false, unlike
    // in the colour reader above.
    for (const char* no : {"0", "yes", "", " 1", "TRUE ", "false"})
        EXPECT_FALSE(CVStr2BoolS(no)) << no;
    EXPECT_TRUE(CVStr2BoolW(u"t"));
}

TEST(Opacity, RoundingOneWayTruncationTheOther)
{
    EXPECT_EQ(CVAlphaToOpacity(128), 50);
    EXPECT_EQ(CVAlphaToOpacity(255), 100);
    EXPECT_EQ(CVAlphaToOpacity(0), 0);
    EXPECT_EQ(CVAlphaToOpacity(51), 20);
    // 50 x 255 / 100 = 127.5 is cut to 127. The two conversions are therefore not exact inverses:
    // alpha 128 gives opacity 50, which gives back 127.
    EXPECT_EQ(CVOpacityToAlpha(50), 127);
    EXPECT_EQ(CVOpacityToAlpha(100), 255);
}

TEST(StringHelpers, TrimCaseCopyPos)
{
    EXPECT_EQ(CVTrim("\t a b \r\n"), "a b");
    // The bytes C3 A9 are one UTF-8 letter. Only ASCII letters change case, so multi-byte text
    // stays intact.
    EXPECT_EQ(CVUpperCase("abc\xC3\xA9"), "ABC\xC3\xA9");
    EXPECT_EQ(CVLowerCase("ABC"), "abc");
    // Positions count from 1, which leaves 0 free to mean "not found" in CVPos.
    EXPECT_EQ(CVCopy("abcdef", 2, 3), "bcd");
    EXPECT_EQ(CVPos("cd", "abcdef"), 3);
    EXPECT_EQ(CVPos("x", "abcdef"), 0);
}

TEST(FileNames, PathsAndExtensions)
{
    // The path keeps its last separator, and both slash kinds count. A bare name gives an empty
    // path.
    EXPECT_EQ(CVExtractFilePathA("/home/ann/pic.JPG"), "/home/ann/");
    EXPECT_EQ(CVExtractFilePathA("C:\\pics\\a.png"), "C:\\pics\\");
    EXPECT_EQ(CVExtractFilePathA("a.png"), "");
    struct Row
    {
        const char* name;
        const char* bare;
        const char* dotted;
    };
    // Only the part after the last dot counts, in lower case. In "/a.b/photo" the dot belongs to
    // the folder, so the extension is empty, and asking for the dotted form does not add a lone
    // dot.
    const Row rows[] = {
        {"photo.JPG", "jpg", ".jpg"},
        {"/a.b/photo", "", ""},
        {"archive.tar.GZ", "gz", ".gz"},
        {"noext", "", ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(CVExtractFileExtS(row.name, false), row.bare) << row.name;
        EXPECT_EQ(CVExtractFileExtA(row.name, true), row.dotted) << row.name;
    }
    EXPECT_EQ(CVExtractFileExtW(u"PIC.Png", true), u".png");
}

TEST(ControlCharacters, RemovedBelowSpaceAndDelete)
{
    // The literal is split because a hexadecimal escape takes every hex digit that follows:
    // "\x7Fc" would be read as one number. Bytes from 0x80 up, such as C3 A9, must survive.
    EXPECT_EQ(CVRemoveCtrlCharsA("a\tb\x7F"
                                 "c\x01\xC3\xA9"),
              "abc\xC3\xA9");
    EXPECT_EQ(CVRemoveCtrlCharsS("TIFF_\nCOMPRESSION"), "TIFF_COMPRESSION");
    EXPECT_EQ(CVRemoveCtrlCharsW(u"a\u0009b\u007Fc\u00e9"), u"abc\u00e9");
}

TEST(RawStrings, WideCopyAndDuplicate)
{
    // The array is prefilled so that writing too far shows. "abc" and its terminator take elements
    // 0 to 3, and element 4 must still be 'x'.
    char16_t dest[8] = {u'x', u'x', u'x', u'x', u'x', u'x', u'x', u'x'};
    EXPECT_EQ(CVWStrCopy(dest, u"abc"), dest);
    EXPECT_EQ(std::u16string(dest), u"abc");
    EXPECT_EQ(dest[4], u'x');
    const auto copy = CVStrDup("hello");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy.get(), "hello");
    EXPECT_EQ(CVStrDup(nullptr), nullptr);
}

TEST(UrlKinds, PrefixInAnyCase)
{
    EXPECT_EQ(CVGetURLTypeW(u"HTTPS://EXAMPLE.ORG/A.JPG"), cvurlHTTPS);
    EXPECT_EQ(CVGetURLTypeA("http://x"), cvurlHTTP);
    EXPECT_EQ(CVGetURLTypeA("Ftp://x"), cvurlFTP);
    // Other schemes, and a known scheme with only one slash, are unknown.
    EXPECT_EQ(CVGetURLTypeA("file:///x"), cvurlUNKNOWN);
    EXPECT_EQ(CVGetURLTypeA("http:/x"), cvurlUNKNOWN);
}

TEST(FileSize, SixtyFourBitsAndMissingFiles)
{
    // The process id keeps test runs that happen at the same time out of each other's folder.
    const auto folder = std::filesystem::temp_directory_path() / ("qm-filesize-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto small = folder / "small.bin";
    // The temporary stream closes at the end of this statement, so the five bytes are in the file
    // before its size is read.
    std::ofstream(small, std::ios::binary) << "12345";
    EXPECT_EQ(CVGetFileSize(small.string()), 5);
    // A sparse file of 5 GiB takes no disk space; its size does not fit in 32 bits.
    const auto large = folder / "large.bin";
    // resize_file needs an existing file, so an empty one is created first.
    std::ofstream(large, std::ios::binary).close();
    std::filesystem::resize_file(large, 5LL << 30);
    EXPECT_EQ(CVGetFileSize(large.string()), 5LL << 30);
    // A folder is answered like a missing file, with -1.
    EXPECT_EQ(CVGetFileSize((folder / "missing").string()), -1);
    EXPECT_EQ(CVGetFileSize(folder.string()), -1);
    std::filesystem::remove_all(folder);
}

} // namespace
