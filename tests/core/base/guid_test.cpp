// GUID text both ways, and the parser refusing text of any other layout.
#include "core/base/guid.h"

#include <gtest/gtest.h>

namespace {

// The tail bytes include 0x00, 0x01 and 0x06, so a dropped leading zero changes the text: 0x06 has
// to print as "06".
const TGUID kSample{0x6B29FC40, 0xCA47, 0x1067, {0xB3, 0x1D, 0x00, 0xDD, 0x01, 0x06, 0x62, 0xDA}};

TEST(GuidText, WorkedForms)
{
    EXPECT_EQ(CVConvertGUIDToString(TGUID{}), "{00000000-0000-0000-0000-000000000000}");
    EXPECT_EQ(CVConvertGUIDToString(kSample), "{6b29fc40-ca47-1067-b31d-00dd010662da}");
}

TEST(GuidText, RoundTripsInBothCasesAndWide)
{
    const TGUID samples[] = {TGUID{}, kSample,
                             TGUID{0xFFFFFFFF, 0xFFFF, 0xFFFF, {255, 255, 255, 255, 255, 255, 255, 255}}};
    for (const TGUID& g : samples) {
        const std::string text = CVConvertGUIDToString(g);
        // The start value equals none of the samples, so a parser that answered true without
        // storing anything would fail the comparison below.
        TGUID back{1, 2, 3, {}};
        ASSERT_TRUE(CVConvertAStringToGUID(text, back)) << text;
        EXPECT_TRUE(CompareGUID(back, g)) << text;
        // Widening char by char is right here because the text is plain ASCII, one UTF-16 unit per
        // character.
        const std::u16string wide(text.begin(), text.end());
        TGUID wideBack{};
        ASSERT_TRUE(CVConvertWStringToGUID(wide, wideBack));
        EXPECT_TRUE(CompareGUID(wideBack, g));
    }
    TGUID upper{};
    ASSERT_TRUE(CVConvertAStringToGUID("{6B29FC40-CA47-1067-B31D-00DD010662DA}", upper));
    EXPECT_TRUE(CompareGUID(upper, kSample));
}

TEST(GuidText, OtherLayoutsAreRefusedAndGiveTheZeroGuid)
{
    const char* bad[] = {
        "",
        "{6b29fc40-ca47-1067-b31d-00dd010662da",   // no closing brace
        "6b29fc40-ca47-1067-b31d-00dd010662da",    // no braces
        "{6b29fc40-ca47-1067-b31d-00dd010662dax}", // too long
        "{6b29fc40+ca47-1067-b31d-00dd010662da}",  // no dash
        "{6b29fc4g-ca47-1067-b31d-00dd010662da}",  // not a digit
        "{6b29fc40-ca47-1067-b31d-00dd 10662da}",
    };
    for (const char* text : bad) {
        // Preloaded with a non-zero GUID, so the zero found afterwards proves that a refusal
        // overwrites the target.
        TGUID g = kSample;
        EXPECT_FALSE(CVConvertAStringToGUID(text, g)) << text;
        EXPECT_TRUE(CompareGUID(g, TGUID{})) << text;
    }
    TGUID g = kSample;
    // The text keeps its 38 units, so the length check cannot refuse it. The low byte of U+0661 is
    // 0x61, the letter 'a': a parser that narrowed units to bytes would take it for a digit.
    EXPECT_FALSE(CVConvertWStringToGUID(u"{6b29fc40-ca47-1067-b31d-00dd010662d\u0661}", g)); // a non-ASCII digit
}

TEST(GuidCompare, EveryByteCounts)
{
    TGUID other = kSample;
    EXPECT_TRUE(CompareGUID(other, kSample));
    // Flips one bit in the last byte, 0xDA to 0xDB, which a comparison stopping short would miss.
    other.D4[7] ^= 1;
    EXPECT_FALSE(CompareGUID(other, kSample));
}

} // namespace
