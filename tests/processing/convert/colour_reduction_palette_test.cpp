// The nearest palette colour and the two-colour conversion to 1 bit.
#include "processing/convert/colour_reduction.h"

#include "core/base/pixel_routines.h"
#include "core/bitmap/bitmap.h"
#include "core/pixel_format_names.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Checks the search for the nearest palette entry and the conversion of a two-colour picture to
// cv1g. The search adds up the differences of the three components and returns an index. The
// conversion returns a new bitmap and hands back its two colours through c0, the clear bit, and
// c1, the set bit; it returns null unless the picture has exactly two colours. Picture builds the
// cv24RGB sources from a function of x and y.
TEST(GetSimilColor, NearestBySumOfDifferencesFirstOfEqualsWins)
{
    const std::vector<TRGB> palette{CreateRGB(0, 0, 0), CreateRGB(100, 100, 100), CreateRGB(120, 80, 100),
                                    CreateRGB(255, 255, 255)};
    EXPECT_EQ(_GetSimilColor(palette, 4, CreateRGB(110, 90, 100)), 1); // 1 and 2 both at 20
    // Entry 1 is 18 + 18 = 36 away and entry 2 only 2 + 2 = 4.
    EXPECT_EQ(_GetSimilColor(palette, 4, CreateRGB(118, 82, 100)), 2);
    EXPECT_EQ(_GetSimilColor(palette, 4, CreateRGB(250, 250, 250)), 3);
    EXPECT_EQ(_GetSimilColor(palette, 2, CreateRGB(250, 250, 250)), 1);  // only the first two count
    EXPECT_EQ(_GetSimilColor(palette, 99, CreateRGB(250, 250, 250)), 3); // never past the array
    // With no entries the result is 0, which looks the same as a match on the first entry.
    EXPECT_EQ(_GetSimilColor(palette, 0, CreateRGB(250, 250, 250)), 0);
}

// colourOf is a plain function pointer, so only lambdas without captures can be passed.
std::unique_ptr<TCVBitmap> Picture(int32_t w, int32_t h, TRGB (*colourOf)(int32_t, int32_t))
{
    auto b = std::make_unique<TCVBitmap>(w, h, cv24RGB);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            b->SetPixels_cv24RGB(x, y, colourOf(x, y));
    return b;
}

TEST(ConvertTo1bitEx, DarkerColourIsTheClearBitWhicheverComesFirst)
{
    // White text on black, white met first.
    auto picture = Picture(
        10, 3, [](int32_t x, int32_t y) { return (x + y) % 4 == 0 ? CreateRGB(255, 255, 255) : CreateRGB(0, 0, 0); });
    TRGB c0{};
    TRGB c1{};
    const auto mono = _ConvertTo1bitEx(*picture, c0, c1);
    ASSERT_NE(mono, nullptr);
    EXPECT_EQ(mono->GetPixelFormat(), cv1g);
    EXPECT_EQ(c0.r + c0.g + c0.b, 0);
    // 765 is 3 x 255, full white.
    EXPECT_EQ(c1.r + c1.g + c1.b, 765);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 10; ++x)
            ASSERT_EQ(mono->GetPixels_cv1g(x, y), (x + y) % 4 == 0) << x << ", " << y;
}

TEST(ConvertTo1bitEx, EqualGreysKeepTheirOrderOfAppearance)
{
    // (0, 0, 100) and (0, 11, 0) are both grey 8 (800 / 100 and 781 / 100 rounded).
    auto picture =
        Picture(4, 1, [](int32_t x, int32_t) { return x == 0 ? CreateRGB(0, 11, 0) : CreateRGB(0, 0, 100); });
    TRGB c0{};
    TRGB c1{};
    const auto mono = _ConvertTo1bitEx(*picture, c0, c1);
    ASSERT_NE(mono, nullptr);
    // The colour at x = 0 is met first and so takes the clear bit, though its exact grey of 7.81
    // is below the other's 8.
    EXPECT_EQ(c0.g, 11);
    EXPECT_EQ(c1.b, 100);
    EXPECT_FALSE(mono->GetPixels_cv1g(0, 0));
    EXPECT_TRUE(mono->GetPixels_cv1g(1, 0));
}

TEST(ConvertTo1bitEx, OneOrThreeColoursGiveNothing)
{
    TRGB c0{};
    TRGB c1{};
    auto one = Picture(5, 5, [](int32_t, int32_t) { return CreateRGB(9, 9, 9); });
    EXPECT_EQ(_ConvertTo1bitEx(*one, c0, c1), nullptr);
    // x % 3 gives reds of 0, 100 and 200, one colour too many.
    auto three = Picture(5, 5, [](int32_t x, int32_t) { return CreateRGB(x % 3 * 100, 0, 0); });
    EXPECT_EQ(_ConvertTo1bitEx(*three, c0, c1), nullptr);
    TCVBitmap empty;
    EXPECT_EQ(_ConvertTo1bitEx(empty, c0, c1), nullptr);
}

TEST(ConvertTo1bitEx, ReadsAnyFormat)
{
    TCVBitmap grey(6, 2, cv8g);
    // The lighter level is on the left and met first, yet it must become c1, so the left half has
    // its bits set.
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 6; ++x)
            grey.SetPixels_cv8(x, y, x < 3 ? 200 : 20);
    TRGB c0{};
    TRGB c1{};
    const auto mono = _ConvertTo1bitEx(grey, c0, c1);
    ASSERT_NE(mono, nullptr);
    EXPECT_EQ(c0.r, 20);
    EXPECT_EQ(c1.r, 200);
    EXPECT_TRUE(mono->GetPixels_cv1g(0, 1));
    EXPECT_FALSE(mono->GetPixels_cv1g(5, 1));
}

} // namespace
