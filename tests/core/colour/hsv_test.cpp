// HSV and HSL conversions: worked values, the rounding steps, hue wrapping and round trips.
#include "core/colour/hsv.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "core/base/pixel_routines.h"

namespace {

struct TRgbTriple
{
    // Listed red first, unlike TRGB, whose braces take b, g, r.
    int32_t r, g, b;
};

void ExpectRgb(const TRGB& c, TRgbTriple expected, const char* what)
{
    EXPECT_EQ(c.r, expected.r) << what;
    EXPECT_EQ(c.g, expected.g) << what;
    EXPECT_EQ(c.b, expected.b) << what;
}

TRGB HsvColour(int32_t h, int32_t s, int32_t v)
{
    // Three different non-zero bytes, so a channel that HSV2RGB failed to write would show up in
    // the comparison.
    TRGB c{1, 2, 3};
    HSV2RGB(c, h, s, v);
    return c;
}

TRGB HslColour(double h, double s, double l)
{
    TRGB c{1, 2, 3};
    HSL2RGB(c, h, s, l);
    return c;
}

// Each channel is first rounded to 0..99, and all later divisions work on those integers and
// truncate. For 10, 240, 130 the scaled channels are 4, 93, 50, the spread is 89, and saturation
// is 89*99 div 93 = 94.
TEST(RGB2HSV, WorkedValuesOnTheNinetyNineScale)
{
    struct Row
    {
        const char* what;
        TRgbTriple in;
        int32_t h, s, v;
    };
    const Row rows[] = {
        {"red", {255, 0, 0}, 0, 99, 99},
        {"blue", {0, 0, 255}, 240, 99, 99},
        {"white", {255, 255, 255}, 0, 0, 99},
        {"black", {0, 0, 0}, 0, 0, 0},
        {"blue 1 scales to 0 before the hue is taken", {255, 0, 1}, 0, 99, 99},
        {"yellow: red and green tie, red is tested first", {255, 255, 0}, 60, 99, 99},
        // 78, 39, 19: saturation 59*99 div 78 = 74, hue 20*60 div 59 = 20
        {"red largest", {200, 100, 50}, 20, 74, 78},
        // hue -1200 div 59 = -20 (toward zero), then +360; flooring would give 339
        {"red largest, negative hue", {200, 50, 100}, 340, 74, 78},
        // 4, 93, 50: saturation 89*99 div 93 = 94, hue 46*60 div 89 + 120 = 151
        {"green largest", {10, 240, 130}, 151, 94, 93},
        // 39, 8, 85: saturation 77*99 div 85 = 89, hue 31*60 div 77 + 240 = 264
        {"blue largest", {100, 20, 220}, 264, 89, 85},
    };
    for (const Row& row : rows) {
        // No valid result is -1, so an output left unwritten fails its check.
        int32_t h = -1, s = -1, v = -1;
        RGB2HSV(
            CreateRGB(static_cast<uint8_t>(row.in.r), static_cast<uint8_t>(row.in.g), static_cast<uint8_t>(row.in.b)),
            h, s, v);
        EXPECT_EQ(h, row.h) << row.what;
        EXPECT_EQ(s, row.s) << row.what;
        EXPECT_EQ(v, row.v) << row.what;
    }
}

// Hue div 60 picks the sector and f is the remainder. p is v less s*v div 99, q is v less s*v*f
// div 5940, and t is the same as q with 60 - f; 5940 is 99*60. The three levels are then scaled to
// bytes, so in sector 1 the levels 54, 90, 36 become 139, 232, 93.
TEST(HSV2RGB, WorkedValuesForEverySixthOfTheCircle)
{
    struct Row
    {
        const char* what;
        int32_t h, s, v;
        TRgbTriple out;
    };
    const Row rows[] = {
        {"red", 0, 99, 99, {255, 0, 0}},
        {"grey: rnd(50 / 99 * 255)", 120, 0, 50, {129, 129, 129}},
        // f 40: p 90 - 5400 div 99 = 36, q 90 - 216000 div 5940 = 54 -> (54, 90, 36)
        {"sector 1", 100, 60, 90, {139, 232, 93}},
        // f 30: t 99 - 294030 div 5940 = 50 -> (0, 99, 50)
        {"sector 2", 150, 99, 99, {0, 255, 129}},
        // f 20: p 40, q 80 - 80000 div 5940 = 67 -> (40, 67, 80)
        {"sector 3", 200, 50, 80, {103, 173, 206}},
        // f 10: p 70 - 2800 div 99 = 42, t 70 - 140000 div 5940 = 47 -> (47, 42, 70)
        {"sector 4", 250, 40, 70, {121, 108, 180}},
        // f 30: q 99 - 294030 div 5940 = 50 -> (99, 0, 50)
        {"sector 5", 330, 99, 99, {255, 0, 129}},
        // f 40: t 99 - 196020 div 5940 = 66 -> (99, 66, 0)
        {"sector 0", 40, 99, 99, {255, 170, 0}},
    };
    for (const Row& row : rows)
        ExpectRgb(HsvColour(row.h, row.s, row.v), row.out, row.what);
}

// Hue is circular and wraps, while saturation and value stop at the ends of their scale.
// Unclamped, a value of 200 would scale to 200/99*255 = 515, which no byte can hold.
TEST(HSV2RGB, OutOfRangeArgumentsAreBroughtIn)
{
    struct Row
    {
        const char* what;
        int32_t h, s, v;
        TRgbTriple out;
    };
    const Row rows[] = {
        {"hue -30 is 330", -30, 99, 99, {255, 0, 129}},       {"hue 400 is 40", 400, 99, 99, {255, 170, 0}},
        {"hue 720 is 0", 720, 99, 99, {255, 0, 0}},           {"hue -360 is 0", -360, 99, 99, {255, 0, 0}},
        {"saturation 150 is 99", 40, 150, 99, {255, 170, 0}}, {"saturation -10 is 0", 200, -10, 80, {206, 206, 206}},
        {"value 200 is 99", 0, 99, 200, {255, 0, 0}},         {"value -5 is 0", 0, 99, -5, {0, 0, 0}},
    };
    for (const Row& row : rows)
        ExpectRgb(HsvColour(row.h, row.s, row.v), row.out, row.what);
}

TEST(HSV2RGB, HuesBeyondOneTurnWrapModulo360)
{
    struct Row
    {
        int32_t far, near;
    };
    // The remainder operator truncates toward zero, so a negative hue needs a turn added: -1000
    // leaves -280, which becomes 80. The two int32_t limits also show that the reduction itself
    // must not overflow.
    const Row rows[] = {
        {1000, 280},
        {-1000, 80},
        {1080, 0},
        {-361, 359},
        {721, 1},
        {std::numeric_limits<int32_t>::max(), 127}, // 2147483647 = 5965232 * 360 + 127
        {std::numeric_limits<int32_t>::min(), 232}, // -2147483648 = -5965233 * 360 + 232
    };
    for (const Row& row : rows) {
        // Saturation 70 keeps the colour dependent on the hue; at 0 each hue would give the same
        // grey and the comparison would prove nothing.
        const TRGB far = HsvColour(row.far, 70, 80);
        const TRGB near = HsvColour(row.near, 70, 80);
        EXPECT_TRUE(EqualRGB(far, near)) << row.far << " against " << row.near;
    }
}

TEST(HSV, GreysAndPrimariesSurviveTheRoundTrip)
{
    // A level step is about 2.58 bytes wide, so rounding to a byte can be undone: level 50 becomes
    // byte 129, and 129*99/255 = 50.08 gives 50 again.
    for (int32_t v = 0; v <= 99; ++v) {
        int32_t h = -1, s = -1, back = -1;
        RGB2HSV(HsvColour(0, 0, v), h, s, back);
        EXPECT_EQ(back, v);
        EXPECT_EQ(s, 0);
        EXPECT_EQ(h, 0);
    }
    // Multiples of 60 have f 0, so no truncation disturbs them. Magenta also takes the negative
    // branch on the way back: red and blue tie, red is tested first, and -60 plus 360 gives 300.
    for (int32_t hue = 0; hue < 360; hue += 60) {
        int32_t h = -1, s = -1, v = -1;
        RGB2HSV(HsvColour(hue, 99, 99), h, s, v);
        EXPECT_EQ(h, hue);
        EXPECT_EQ(s, 99);
        EXPECT_EQ(v, 99);
    }
}

// Hue is a fraction of a full turn. For 200, 50, 100 it is (50 - 100)/150/6 = -1/18, and one turn
// added makes 17/18; saturation is 150/250 = 0.6 because the luminosity lies below one half.
TEST(RGB2HSL, WorkedValues)
{
    struct Row
    {
        const char* what;
        TRgbTriple in;
        double h, s, l;
    };
    const Row rows[] = {
        {"mid grey", {128, 128, 128}, 0.0, 0.0, 128.0 / 255.0},
        {"black", {0, 0, 0}, 0.0, 0.0, 0.0},
        {"white", {255, 255, 255}, 0.0, 0.0, 1.0},
        {"luminosity exactly 0.5 takes the upper saturation formula", {255, 128, 0}, 128.0 / 1530.0, 1.0, 0.5},
        {"blue largest", {50, 100, 200}, 11.0 / 18.0, 0.6, 125.0 / 255.0},
        {"negative hue gets one turn added", {200, 50, 100}, 17.0 / 18.0, 0.6, 125.0 / 255.0},
        {"light colour", {220, 180, 160}, 1.0 / 18.0, 6.0 / 13.0, 190.0 / 255.0},
        {"green largest", {90, 180, 60}, 7.0 / 24.0, 0.5, 120.0 / 255.0},
    };
    for (const Row& row : rows) {
        double h = -1, s = -1, l = -1;
        RGB2HSL(
            CreateRGB(static_cast<uint8_t>(row.in.r), static_cast<uint8_t>(row.in.g), static_cast<uint8_t>(row.in.b)),
            h, s, l);
        // Nothing is rounded to integers in this direction, so the tolerance need only cover the
        // error of double arithmetic.
        EXPECT_NEAR(h, row.h, 1e-12) << row.what;
        EXPECT_NEAR(s, row.s, 1e-12) << row.what;
        EXPECT_NEAR(l, row.l, 1e-12) << row.what;
    }
}

// m2 is l*(1 + s) up to one half and l + s - l*s above it, and m1 is 2*l - m2. Red reads the hue a
// third of a turn ahead and blue a third behind. NaN fails ordinary comparisons and infinity has
// no fraction, so neither is brought into range by a plain clamp or wrap; the rows fix what they
// count as.
TEST(HSL2RGB, WorkedValues)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Row
    {
        const char* what;
        double h, s, l;
        TRgbTriple out;
    };
    const Row rows[] = {
        {"mid grey", 0.0, 0.0, 128.0 / 255.0, {128, 128, 128}},
        // m2 0.8, m1 0: red on the falling edge (2/3 - 7/12) * 6 * 0.8 = 0.4
        {"hue 0.25", 0.25, 1.0, 0.4, {102, 204, 0}},
        // m2 0.875, m1 0.625
        {"luminosity above one half", 0.5, 0.5, 0.75, {159, 223, 223}},
        // red's hue 1.233 comes back to 0.233; blue (2/3 - 0.567) * 6 = 0.6
        {"hue near one turn", 0.9, 1.0, 0.5, {255, 0, 153}},
        {"hue 1.25 is 0.25", 1.25, 1.0, 0.4, {102, 204, 0}},
        {"hue -0.1 is 0.9", -0.1, 1.0, 0.5, {255, 0, 153}},
        {"hue 1.9 is 0.9", 1.9, 1.0, 0.5, {255, 0, 153}},
        {"hue 5.9 keeps its fraction", 5.9, 1.0, 0.5, {255, 0, 153}},
        {"hue -4.1 keeps its fraction", -4.1, 1.0, 0.5, {255, 0, 153}},
        {"hue NaN is 0", nan, 1.0, 0.5, {255, 0, 0}},
        {"infinite hue is 0", inf, 1.0, 0.5, {255, 0, 0}},
        {"luminosity 1.5 is 1: white", 0.3, 0.7, 1.5, {255, 255, 255}},
        {"luminosity NaN is 0: black", 0.3, 0.7, nan, {0, 0, 0}},
        {"saturation 2 is 1", 0.0, 2.0, 0.4, {204, 0, 0}},
        {"saturation -0.5 is 0: grey", 0.6, -0.5, 0.4, {102, 102, 102}},
    };
    for (const Row& row : rows)
        ExpectRgb(HslColour(row.h, row.s, row.l), row.out, row.what);
}

// HSL in double loses no byte, unlike the hundred levels of HSV, so equality is exact here. The
// hue must stay below 1, since a full turn is the same colour as 0.
TEST(HSL, EveryColourOnAGridSurvivesTheRoundTrip)
{
    for (int32_t r = 0; r <= 255; r += 5)
        for (int32_t g = 0; g <= 255; g += 5)
            for (int32_t b = 0; b <= 255; b += 5) {
                const TRGB in = CreateRGB(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
                double h = 0, s = 0, l = 0;
                RGB2HSL(in, h, s, l);
                // An ASSERT ends the test at the first bad colour instead of printing a failure
                // for each of the 140608 grid points.
                ASSERT_TRUE(h >= 0.0 && h < 1.0) << r << ' ' << g << ' ' << b;
                const TRGB back = HslColour(h, s, l);
                // The braces widen the bytes to int, which the stream would otherwise print as
                // characters.
                ASSERT_TRUE(EqualRGB(back, in)) << r << ' ' << g << ' ' << b << " came back as " << int{back.r} << ' '
                                                << int{back.g} << ' ' << int{back.b};
            }
}

} // namespace

// The channel scaling is "rounded" (halves to even) of byte / 255 x 99 and back: every byte and every level of the
// 0..99 scale must land where that rule puts it, with the hue and saturation out of the way (greys).
TEST(HSV, ChannelScalingRoundsEveryByteAndLevelToNearest)
{
    // Byte 128 scales to 49.69 and must give 50, where truncation would give 49. Equal channels
    // leave value as the one result that depends on the byte.
    for (int32_t byte = 0; byte <= 255; ++byte) {
        int32_t h = -1, s = -1, v = -1;
        RGB2HSV(TRGB{static_cast<uint8_t>(byte), static_cast<uint8_t>(byte), static_cast<uint8_t>(byte)}, h, s, v);
        EXPECT_EQ(v, static_cast<int32_t>(std::nearbyint(byte / 255.0 * 99))) << byte;
    }
    // The way back is checked against the same rule: level 50 scales to 128.79 and must give 129.
    for (int32_t level = 0; level <= 99; ++level)
        EXPECT_EQ(HsvColour(0, 0, level).r, static_cast<int32_t>(std::nearbyint(level / 99.0 * 255))) << level;
}
