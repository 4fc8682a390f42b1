// Blend operations: one worked row per operation, the pinned edge cases, mirror pairs and the cosine table.
#include "core/colour/blend.h"

#include <array>
#include <cstdint>

#include <gtest/gtest.h>

#include "core/base/pixel_routines.h"

namespace {

TRGB Rgb(int32_t r, int32_t g, int32_t b)
{
    // The casts keep only the low 8 bits, so arguments must lie in 0 to 255; 256 would silently
    // become 0.
    return CreateRGB(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
}

TRGB Grey(int32_t v)
{
    return Rgb(v, v, v);
}

// The blend overwrites its destination, so dest is taken by value and the caller's colour, often
// the shared kDest, survives. The source goes through by reference, which lets a caller check
// afterwards that it was not changed.
TRGB Blended(const TRGB& source, TRGB dest, TCVRenderOperation op)
{
    CVBlend(source, dest, op);
    return dest;
}

// One channel of a grey blend: S over D.
int32_t BlendChannel(int32_t s, int32_t d, TCVRenderOperation op)
{
    // Reading red alone is enough only where the operation treats the three channels alike. With
    // cvlGreen or cvlBlue it would just return D.
    return Blended(Grey(s), Grey(d), op).r;
}

::testing::AssertionResult SameRgb(const TRGB& actual, const TRGB& expected)
{
    if (EqualRGB(actual, expected))
        return ::testing::AssertionSuccess();
    // The channels are bytes, which a stream would print as characters; int{} makes them numbers.
    return ::testing::AssertionFailure() << "got r" << int{actual.r} << " g" << int{actual.g} << " b" << int{actual.b}
                                         << ", expected r" << int{expected.r} << " g" << int{expected.g} << " b"
                                         << int{expected.b};
}

// The three channels hold three different (S, D) pairs: red (30, 90) both dark with S + D < 256, green (100, 180)
// dark over light, blue (200, 60) light over dark.
const TRGB kSource = Rgb(30, 100, 200);
const TRGB kDest = Rgb(90, 180, 60);

// One expected result over kDest, which is the destination for the whole table. A row's position
// must equal the ordinal of its operation.
struct BlendRow
{
    TCVRenderOperation op;
    // Held per row because the cvlLuminosity row needs another colour than kSource.
    TRGB source;
    // All three channels are compared. The cvlReflect row, for instance, agrees with D * D div
    // (255 - S): 8100 div 225 = 36, 32400 div 155 = 209 and 3600 div 55 = 65.
    TRGB expected;
};

// Worked by hand from each formula, channel by channel (red, green, blue).
const BlendRow kRows[] = {
    {cvlNormal, kSource, Rgb(30, 100, 200)},
    {cvlAdd, kSource, Rgb(120, 255, 255)},
    {cvlSub, kSource, Rgb(60, 80, 140)},
    {cvlDiv, kSource, Rgb(3, 1, 0)},    // 90/30, 180/100, 60/200
    {cvlMul, kSource, Rgb(10, 70, 46)}, // 2700, 18000, 12000 shr 8
    {cvlOR, kSource, Rgb(94, 244, 252)},
    {cvlAND, kSource, Rgb(26, 36, 8)},
    {cvlXOR, kSource, Rgb(68, 208, 244)},
    {cvlMAX, kSource, Rgb(90, 180, 200)},
    {cvlMIN, kSource, Rgb(30, 100, 60)},
    {cvlAverage, kSource, Rgb(60, 140, 130)},
    {cvlScreen, kSource, Rgb(110, 210, 214)}, // 255 - 37125, 11625, 10725 shr 8
    {cvlNegation, kSource, Rgb(120, 230, 250)},
    {cvlExclusion, kSource, Rgb(99, 140, 167)},  // S + D - 21, 140, 93
    {cvlOverlay, kSource, Rgb(21, 165, 93)},     // D < 128, D >= 128, D < 128
    {cvlHardLight, kSource, Rgb(21, 140, 172)},  // S < 128, S < 128, S >= 128
    {cvlSoftLight, kSource, Rgb(45, 168, 96)},   // 45.47, 168.58, 96.22 truncated
    {cvlXFader, kSource, Rgb(45, 168, 85)},      // m 10, 70, 46; e 145, 45, 41
    {cvlColorEdge, kSource, Rgb(102, 255, 255)}, // 23040 div 225; 297 and 279 capped
    {cvlColorBurn, kSource, Rgb(0, 63, 6)},      // 255 - 1408, 192, 249
    {cvlInverseColorDodge, kSource, Rgb(46, 255, 255)},
    {cvlInverseColorBurn, kSource, Rgb(0, 35, 21)}, // 255 - 640, 220, 234
    {cvlSoftDodge, kSource, Rgb(51, 145, 138)},     // 11520 div 225; 255 - 110, 117
    {cvlSoftBurn, kSource, Rgb(23, 159, 131)},      // 3840 div 165; 255 - 96, 124
    {cvlReflect, kSource, Rgb(36, 209, 65)},
    {cvlGlow, kSource, Rgb(5, 133, 205)},
    {cvlFreeze, kSource, Rgb(0, 199, 65)}, // 255 - 907, 56, 190
    {cvlEat, kSource, Rgb(0, 122, 205)},   // 255 - 562, 133, 50
    {cvlSubtractive, kSource, Rgb(0, 24, 4)},
    {cvlInterpolation, kSource, Rgb(39, 146, 131)}, // table 4 + 35, 43 + 103, 114 + 17
    {cvlStamp, kSource, Rgb(0, 124, 204)},
    {cvlRed, kSource, Rgb(30, 180, 60)},
    {cvlGreen, kSource, Rgb(90, 100, 60)},
    {cvlBlue, kSource, Rgb(90, 180, 200)},
    // Source HSL (61/102, 17/23, 23/51), Dest HSL (7/24, 1/2, 8/17).
    {cvlHue, kSource, Rgb(60, 109, 180)},
    {cvlSaturation, kSource, Rgb(76, 209, 31)},
    {cvlColor, kSource, Rgb(31, 104, 209)},
    // Source HSL (151/252, ., 116/255): its hue and luminosity with Dest's saturation 1/2. Taking Dest's hue
    // instead would give a green.
    {cvlLuminosity, Rgb(32, 100, 200), Rgb(58, 105, 174)},
};

TEST(CVBlend, EveryOperationGivesItsWorkedBytes)
{
    // Together with the ordinal check in the loop, this gives each operation exactly one row. A
    // new operation without a row fails here.
    ASSERT_EQ(std::size(kRows), static_cast<size_t>(kCVRenderOperationCount));
    for (size_t i = 0; i < std::size(kRows); ++i) {
        const BlendRow& row = kRows[i];
        ASSERT_EQ(static_cast<size_t>(row.op), i) << "rows follow the enumeration";
        // A separate copy goes into the blend, so the table row stays untouched for the comparison
        // at the end of the loop.
        const TRGB source = row.source;
        EXPECT_TRUE(SameRgb(Blended(source, kDest, row.op), row.expected)) << "operation " << i;
        EXPECT_TRUE(EqualRGB(source, row.source)) << "operation " << i << " changed its source";
    }
}

TEST(CVBlend, PinnedEdgeCases)
{
    // The result is the distance between the two values, so neither order falls below 0.
    EXPECT_EQ(BlendChannel(200, 50, cvlSub), 150);
    EXPECT_EQ(BlendChannel(50, 200, cvlSub), 150);
    // A zero divisor leaves the destination as it was.
    EXPECT_EQ(BlendChannel(0, 77, cvlDiv), 77);
    // 255 * 255 = 65025, and shr 8 gives 254, so 255 - 254 leaves 1 where black over black might
    // suggest 0.
    EXPECT_EQ(BlendChannel(0, 0, cvlScreen), 1); // the shift divides by 256, not 255
    for (int32_t d : {0, 1, 127, 254, 255})
        EXPECT_EQ(BlendChannel(255, d, cvlScreen), 255) << d;
    // The result is S + D - 256, held at 0 from below: 128 + 128 is the largest sum that still
    // gives 0.
    EXPECT_EQ(BlendChannel(128, 128, cvlSubtractive), 0);
    EXPECT_EQ(BlendChannel(255, 255, cvlInterpolation), 255); // 128 + 128 capped
    // Here e is 0 and the destination's weight is 255, so 255 * 255 shr 8 gives 254: this
    // operation does not keep white over white.
    EXPECT_EQ(BlendChannel(255, 255, cvlXFader), 254);
    EXPECT_EQ(BlendChannel(255, 0, cvlExclusion), 255);
    EXPECT_EQ(BlendChannel(0, 0, cvlColorEdge), 0);
    EXPECT_EQ(BlendChannel(255, 0, cvlColorEdge), 255); // no division by 255 - 255
    EXPECT_EQ(BlendChannel(0, 255, cvlColorBurn), 0);   // no division by 0
    EXPECT_EQ(BlendChannel(255, 0, cvlSoftDodge), 255); // S + D < 256 with S = 255
    EXPECT_EQ(BlendChannel(0, 255, cvlSoftBurn), 255);  // S + D < 256 with D = 255
    // With D = 255, soft light stays at 255 for both ends of S, unlike cvlXFader above.
    EXPECT_EQ(BlendChannel(0, 255, cvlSoftLight), 255);
    EXPECT_EQ(BlendChannel(255, 255, cvlSoftLight), 255);

    // All six channel values differ, so taking the wrong channel or the wrong colour shows at
    // once.
    EXPECT_TRUE(SameRgb(Blended(Rgb(1, 2, 3), Rgb(10, 20, 30), cvlRed), Rgb(1, 20, 30)));
    EXPECT_TRUE(SameRgb(Blended(Rgb(1, 2, 3), Rgb(10, 20, 30), cvlGreen), Rgb(10, 2, 30)));
    EXPECT_TRUE(SameRgb(Blended(Rgb(1, 2, 3), Rgb(10, 20, 30), cvlBlue), Rgb(10, 20, 3)));
}

TEST(CVBlend, OperationsOutsideTheEnumerationLeaveDestAlone)
{
    // The table's 38 rows have ordinals 0 to 37, so 38 is the first value outside; 255 is the
    // largest that fits a byte.
    for (int32_t ordinal : {38, 40, 255})
        EXPECT_TRUE(SameRgb(Blended(kSource, kDest, static_cast<TCVRenderOperation>(ordinal)), kDest)) << ordinal;
}

TEST(CVBlend, MirroredOperationsAgreeForEveryPair)
{
    // Each pair is one formula with source and destination swapped; any slip in one of them shows here.
    struct Mirror
    {
        // a is called with (s, d) and b with (d, s). For example, cvlReflect of 30 over 90 and
        // cvlGlow of 90 over 30 both give 8100 div 225 = 36.
        TCVRenderOperation a, b;
    };
    const Mirror mirrors[] = {
        {cvlOverlay, cvlHardLight},
        {cvlColorEdge, cvlInverseColorDodge},
        {cvlColorBurn, cvlInverseColorBurn},
        {cvlSoftDodge, cvlSoftBurn},
        {cvlReflect, cvlGlow},
        {cvlFreeze, cvlEat},
    };
    // Swapping the operands must not matter for these. cvlSub qualifies because it yields a
    // distance; cvlDiv does not, as 90 over 30 and 30 over 90 differ.
    const TCVRenderOperation symmetric[] = {cvlAdd,      cvlSub,       cvlMul,         cvlOR,           cvlAND,
                                            cvlXOR,      cvlMAX,       cvlMIN,         cvlAverage,      cvlScreen,
                                            cvlNegation, cvlExclusion, cvlSubtractive, cvlInterpolation};
    for (int32_t s = 0; s < 256; ++s)
        for (int32_t d = 0; d < 256; ++d) {
            // The loops cover all 65536 pairs with 40 blends each. ASSERT stops at the first
            // mismatch, so one slip does not flood the log. A mistake made alike on both sides
            // passes here and is left to the worked rows.
            for (const Mirror& m : mirrors)
                ASSERT_EQ(BlendChannel(s, d, m.a), BlendChannel(d, s, m.b)) << int{m.a} << " at " << s << ", " << d;
            for (TCVRenderOperation op : symmetric)
                ASSERT_EQ(BlendChannel(s, d, op), BlendChannel(d, s, op)) << int{op} << " at " << s << ", " << d;
        }
}

TEST(CVBlendRGBA, BlendsColourAndKeepsBothAlphas)
{
    // The fields run blue, green, red, alpha, the reverse of Rgb's arguments, so 200, 100, 30 is
    // the same colour as Rgb(30, 100, 200).
    const TRGBA source{200, 100, 30, 17}; // blue, green, red, alpha as kSource
    TRGBA dest{60, 180, 90, 99};          // as kDest
    // cvlScreen works on each channel alone, while cvlLuminosity needs all three together to form
    // its HSL values.
    for (TCVRenderOperation op : {cvlScreen, cvlLuminosity}) {
        // Fresh copies each round, since the call writes into d; otherwise the second operation
        // would start from the first one's result.
        TRGBA d = dest;
        TRGBA s = source;
        CVBlendRGBA(s, d, op);
        // The three-channel blend serves as the reference, so this test covers the channel mapping
        // and the alphas, not the formulas.
        const TRGB expected = Blended(kSource, kDest, op);
        EXPECT_EQ(d.b, expected.b);
        EXPECT_EQ(d.g, expected.g);
        EXPECT_EQ(d.r, expected.r);
        EXPECT_EQ(d.a, 99);
        EXPECT_EQ(s.a, 17);
        EXPECT_EQ(s.r, 30);
    }
}

TEST(CosineBlendTable, EndsMiddleAndShape)
{
    // The checks read a global table, so it is built here rather than relying on an earlier test
    // to have filled it.
    qm::BuildCosineBlendTable();
    EXPECT_EQ(CosineBlendTable[0], 0);
    // The curve is 64 - 64 cos(i pi / 255). Its midpoint falls between two entries, 63.6 at 127
    // and 64.4 at 128, and both round to 64.
    EXPECT_EQ(CosineBlendTable[127], 64);
    EXPECT_EQ(CosineBlendTable[128], 64);
    EXPECT_EQ(CosineBlendTable[255], 128);
    // The curve starts flat: at i = 9 it has reached only 0.39, which still rounds to 0. The upper
    // end mirrors this.
    for (size_t i = 0; i <= 9; ++i)
        EXPECT_EQ(CosineBlendTable[i], 0) << i;
    for (size_t i = 251; i <= 255; ++i)
        EXPECT_EQ(CosineBlendTable[i], 128) << i;
    // Hand values: 64 - 64 cos(i pi / 255) for i = 30 (4.32), 60 (16.70), 90 (35.47), 200 (113.86).
    EXPECT_EQ(CosineBlendTable[30], 4);
    // 16.70 becoming 17 shows that entries are rounded, not truncated. cvlInterpolation adds two
    // entries: its red channel, 30 over 90, is 4 + 35 = 39.
    EXPECT_EQ(CosineBlendTable[60], 17);
    EXPECT_EQ(CosineBlendTable[90], 35);
    EXPECT_EQ(CosineBlendTable[200], 114);
    // Neighbours may be equal, as in the flat runs at both ends, but the table must not fall.
    for (size_t i = 1; i < 256; ++i)
        EXPECT_LE(CosineBlendTable[i - 1], CosineBlendTable[i]) << i;
}

} // namespace
