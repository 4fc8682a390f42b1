// Clamps, ties, colour records and TColor conversions of the shared pixel routines.
#include "core/base/pixel_routines.h"

#include <array>
#include <cmath>

#include <gtest/gtest.h>

#include "platform/base/system_colours.h"

namespace {

TEST(Clamps, LimitsAndTheirBoundaries)
{
    struct Row
    {
        int32_t v, low, high, expected;
    };
    // The rows with low above high are why std::clamp cannot stand in for ilimit: it requires low
    // <= high and is undefined otherwise.
    const Row rows[] = {
        {5, 0, 3, 3}, {-1, 0, 3, 0}, {0, 0, 3, 0},
        {3, 0, 3, 3}, {2, 0, 3, 2},  {1, 5, 2, 5}, // low above high: low wins at or below low
        {6, 5, 2, 2},                              // above low: high
    };
    for (const Row& row : rows)
        EXPECT_EQ(ilimit(row.v, row.low, row.high), row.expected) << row.v << " in " << row.low << ".." << row.high;
    // The limits saturate where a cast would wrap: 256 cast to a byte is 0, and -1 is 255.
    EXPECT_EQ(blimit(256), 255);
    EXPECT_EQ(blimit(-1), 0);
    EXPECT_EQ(blimit(128), 128);
    EXPECT_EQ(wlimit(70000), 65535);
    EXPECT_EQ(wlimit(-5), 0);
    EXPECT_EQ(wlimit(65535), 65535);
    EXPECT_EQ(imin(3, -2), -2);
    EXPECT_EQ(imax(3, -2), 3);
}

TEST(Clamps, RealMinimumAndMaximumKeepTheFirstOnTies)
{
    // -0.0 and 0.0 compare equal, so the sign shows which argument came back.
    EXPECT_TRUE(std::signbit(dmin(-0.0, 0.0)));
    // With the arguments exchanged the positive zero comes back. std::fmin may return either zero,
    // so it does not promise this.
    EXPECT_FALSE(std::signbit(dmin(0.0, -0.0)));
    EXPECT_TRUE(std::signbit(dmax(-0.0, 0.0)));
    EXPECT_EQ(dmin(1.5, -2.0), -2.0);
    EXPECT_EQ(dmax(1.5, -2.0), 1.5);
}

TEST(Ceiling, TruncatesThenAddsOneForPositiveFractions)
{
    struct Row
    {
        double x;
        int32_t expected;
    };
    // 2.1 truncates to 2, and its positive fraction adds one. -2.5 truncates to -2, which is
    // already its ceiling, so adding one there would be wrong.
    const Row rows[] = {{2.0, 2}, {2.1, 3}, {-2.5, -2}, {-0.5, 0}, {3.0, 3}, {0.0001, 1}, {-3.0, -3}};
    for (const Row& row : rows)
        EXPECT_EQ(CVCeil(row.x), row.expected) << row.x;
}

TEST(Corners, OrderingSwapsEachAxisOnItsOwn)
{
    // Here x is out of order and y is not; the second case is the other way round. Swapping whole
    // points instead of single axes would spoil the ordered axis in both.
    int32_t x1 = 10, y1 = 5, x2 = 2, y2 = 8;
    OrdCor(x1, y1, x2, y2);
    // The parentheses around the arrays are needed: the preprocessor would otherwise split the
    // macro's arguments at the commas inside the braces.
    EXPECT_EQ((std::array{x1, y1, x2, y2}), (std::array{2, 5, 10, 8}));
    x1 = 1, y1 = 9, x2 = 4, y2 = 3;
    OrdCor(x1, y1, x2, y2);
    EXPECT_EQ((std::array{x1, y1, x2, y2}), (std::array{1, 3, 4, 9}));
}

TEST(ColourRecords, BuildersPlaceBytesInRecordOrder)
{
    const TRGB c = CreateRGB(1, 2, 3);
    // Builders take red, green, blue, while brace-initialising a TRGB starts with blue. Mixing up
    // the two orders exchanges red and blue without any compile error.
    EXPECT_EQ((std::array{c.b, c.g, c.r}), (std::array<uint8_t, 3>{3, 2, 1}));
    const TRGBA a = CreateRGBA(1, 2, 3, 4);
    EXPECT_EQ((std::array{a.b, a.g, a.r, a.a}), (std::array<uint8_t, 4>{3, 2, 1, 4}));
    const TCMYK k = CreateCMYK(10, 20, 30, 40);
    EXPECT_EQ((std::array{k.c, k.m, k.y, k.k}), (std::array<uint8_t, 4>{10, 20, 30, 40}));
    // Each channel is limited on its own: 300 becomes 255, -4 becomes 0, and 77 passes through.
    const TRGB clamped = CreateRGBFromInt(300, -4, 77);
    EXPECT_EQ((std::array{clamped.r, clamped.g, clamped.b}), (std::array<uint8_t, 3>{255, 0, 77}));
    EXPECT_TRUE(EqualRGB(CreateRGB(1, 2, 3), CreateRGB(1, 2, 3)));
    EXPECT_FALSE(EqualRGB(CreateRGB(1, 2, 3), CreateRGB(1, 2, 4)));
}

TEST(Grey, DefaultWeights)
{
    // With weights 21, 71 and 8, pure red gives 21 x 255 / 100 = 53.55, and the fraction is
    // dropped rather than rounded to 54.
    EXPECT_EQ(_RGBToGray(CreateRGB(255, 0, 0)), 53);
    EXPECT_EQ(_RGBToGray(CreateRGB(255, 255, 255)), 255);
    EXPECT_EQ(_RGBToGray(CreateRGB(10, 10, 10)), 10);
}

TEST(TColorConversions, ChannelsMapToTheLowThreeBytes)
{
    // Red sits in the lowest byte, so the hexadecimal value reads blue, green, red from left to
    // right.
    EXPECT_EQ(TRGB2TColor(CreateRGB(0x56, 0x34, 0x12)), 0x123456);
    // No clamping here: 300 is 0x12C, so the excess spills into the green byte. Channels must be
    // within 0 to 255 beforehand.
    EXPECT_EQ(RGB2TColor(300, 0, 0), 300);
    EXPECT_EQ(RGB2TColor(0x56, 0x34, 0x12), 0x123456);
    const TRGB c = TColor2TRGB(0x00123456);
    EXPECT_EQ((std::array{c.r, c.g, c.b}), (std::array<uint8_t, 3>{86, 52, 18}));
    // The alpha comes from the second argument, not from the colour value.
    const TRGBA a = TColor2TRGBA(0x00123456, 9);
    EXPECT_EQ((std::array{a.r, a.g, a.b, a.a}), (std::array<uint8_t, 4>{86, 52, 18, 9}));
}

TEST(TColorConversions, SystemColoursResolveThroughTheFixedTable)
{
    // A system colour names a table entry instead of holding channels. The expected values are
    // constants, so the result does not depend on the desktop's theme.
    const TRGB face = TColor2TRGB(clBtnFace);
    EXPECT_EQ((std::array{face.r, face.g, face.b}), (std::array<uint8_t, 3>{212, 208, 200}));
    const TRGB window = TColor2TRGB(clWindow);
    EXPECT_EQ((std::array{window.r, window.g, window.b}), (std::array<uint8_t, 3>{255, 255, 255}));
    const TRGB text = TColor2TRGB(clWindowText);
    EXPECT_EQ((std::array{text.r, text.g, text.b}), (std::array<uint8_t, 3>{0, 0, 0}));
    // An index beyond the table is black, not a read past its end.
    const TRGB unknown = TColor2TRGB(clSystemColor | 200);
    EXPECT_EQ((std::array{unknown.r, unknown.g, unknown.b}), (std::array<uint8_t, 3>{0, 0, 0}));
}

} // namespace
