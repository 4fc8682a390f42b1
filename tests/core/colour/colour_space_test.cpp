// Colour-space conversions: worked values, the scale mismatch of l, clamping and the extremes of YCbCr input.
#include <gtest/gtest.h>

#include <climits>

#include "core/base/pixel_routines.h"
#include "core/colour/colour_space.h"

namespace {

TCIELab Lab(uint8_t l, int8_t a, int8_t b)
{
    TCIELab c;
    c.l = l;
    c.a = a;
    c.b = b;
    return c;
}

struct RgbLabCase
{
    uint8_t r, g, b;
    int l, a, bb;
};

// Worked from the formulas in double: L* x 2.5, a* and b* truncated toward zero.
const RgbLabCase kRgbToLab[] = {
    {255, 255, 255, 250, 0, 0}, // L* is 100: stored as 250, not 255
    {0, 0, 0, 0, 0, 0},          {255, 0, 0, 133, 80, 67},
    {0, 255, 0, 219, -86, 83},   // a* -86.18: truncation goes toward zero
    {0, 0, 255, 80, 79, -107},   // b* -107.85: close to the negative extreme
    {255, 0, 255, 150, 98, -60}, // a* 98.2: close to the positive extreme
    {255, 255, 0, 242, -21, 94}, {128, 128, 128, 133, 0, 0},
    {10, 10, 10, 6, 0, 0}, // Y below 0.008856: the linear segment 903.3 Y
    {1, 2, 3, 1, 0, 0},    // a* -0.12, b* -0.47 truncate to 0
    {200, 100, 50, 134, 36, 45}, {12, 200, 77, 177, -66, 48},
    {0, 2, 172, 50, 58, -79}, // b* -79.9986: the reading direction's Z white (1.08883) would give -80
};

TEST(ColourSpace, RgbToLabMatchesWorkedValues)
{
    for (const auto& c : kRgbToLab) {
        const TCIELab lab = CVRGB2CIELAB(CreateRGB(c.r, c.g, c.b));
        EXPECT_EQ(lab.l, c.l) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_EQ(lab.a, c.a) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_EQ(lab.b, c.bb) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
}

struct LabRgbCase
{
    uint8_t l;
    int8_t a, b;
    int r, g, bb;
};

// Worked from the formulas in double: each channel is the nearest integer to c x 255, then clamped.
const LabRgbCase kLabToRgb[] = {
    {250, 0, 0, 249, 249, 249}, // what white is stored as reads back darker
    {255, 0, 0, 255, 255, 255}, // blue is 254.98: rounded, not truncated
    {0, 0, 0, 0, 0, 0},
    {100, 0, 0, 92, 92, 92},
    {10, 0, 0, 14, 14, 14}, // 13.87: rounded up
    {3, 0, 0, 4, 4, 4},     // f below the cube threshold: the linear segment
    {128, 20, -30, 127, 110, 171},
    {50, 60, -70, 57, 0, 154},       // green -15.2 clamps to 0
    {200, -87, 99, 0, 227, 0},       // red and blue fall below 0
    {255, 127, -128, 255, 139, 255}, // red 355 and blue 511 clamp to 255
    {0, -128, 127, 0, 45, 0},
    {0, -122, -83, 0, 54, 121}, // blue 121.498: the writing direction's Z white (1.088883) would give 122
};

TEST(ColourSpace, LabToRgbMatchesWorkedValuesAndClamps)
{
    for (const auto& c : kLabToRgb) {
        const TRGB rgb = CVCIELAB2RGB(Lab(c.l, c.a, c.b));
        EXPECT_EQ(rgb.r, c.r) << int(c.l) << "," << int(c.a) << "," << int(c.b);
        EXPECT_EQ(rgb.g, c.g) << int(c.l) << "," << int(c.a) << "," << int(c.b);
        EXPECT_EQ(rgb.b, c.bb) << int(c.l) << "," << int(c.a) << "," << int(c.b);
    }
}

// The two directions scale l differently (x 2.5 in, x 100/255 out), so grey darkens a little on a round trip
// and never lightens.
TEST(ColourSpace, LabRoundTripOfGreyDarkens)
{
    for (int v = 0; v <= 255; ++v) {
        const uint8_t g = static_cast<uint8_t>(v);
        const TRGB back = CVCIELAB2RGB(CVRGB2CIELAB(CreateRGB(g, g, g)));
        EXPECT_LE(back.r, g) << v;
        EXPECT_LE(back.g, g) << v;
        EXPECT_LE(back.b, g) << v;
    }
    const TRGB white = CVCIELAB2RGB(CVRGB2CIELAB(CreateRGB(255, 255, 255)));
    EXPECT_EQ(white.r, 249);
    EXPECT_EQ(white.g, 249);
    EXPECT_EQ(white.b, 249);
}

// Every colour keeps a* and b* inside the signed bytes: no channel wraps from one extreme to the other.
TEST(ColourSpace, RgbToLabNeverWrapsTheSignedChannels)
{
    int minA = 0, maxA = 0, minB = 0, maxB = 0, maxL = 0;
    for (int r = 0; r <= 255; r += 5)
        for (int g = 0; g <= 255; g += 5)
            for (int b = 0; b <= 255; b += 5) {
                const TCIELab lab =
                    CVRGB2CIELAB(CreateRGB(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)));
                minA = std::min<int>(minA, lab.a);
                maxA = std::max<int>(maxA, lab.a);
                minB = std::min<int>(minB, lab.b);
                maxB = std::max<int>(maxB, lab.b);
                maxL = std::max<int>(maxL, lab.l);
            }
    EXPECT_GE(minA, -90);
    EXPECT_LE(maxA, 100);
    EXPECT_GE(minB, -110);
    EXPECT_LE(maxB, 96);
    EXPECT_EQ(maxL, 250);
}

struct YccCase
{
    uint8_t r, g, b;
    int32_t y, cb, cr;
};

const YccCase kRgbToYcc[] = {
    {255, 255, 255, 255, 128, 128}, {0, 0, 0, 0, 128, 128},    {255, 0, 0, 76, 84, 255}, // Cr 255.5 truncates to 255
    {0, 255, 0, 149, 43, 21},       {0, 0, 255, 29, 255, 107}, {128, 64, 32, 79, 101, 162},
    {1, 1, 1, 0, 128, 128}, // the weights sum to just under 1 in double: Y truncates to 0
};

TEST(ColourSpace, RgbToYCbCrMatchesWorkedValues)
{
    for (const auto& c : kRgbToYcc) {
        int32_t y = -1, cb = -1, cr = -1;
        CVRGB2YCbCr(CreateRGB(c.r, c.g, c.b), y, cb, cr);
        EXPECT_EQ(y, c.y) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_EQ(cb, c.cb) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_EQ(cr, c.cr) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
}

struct YccToRgbCase
{
    int32_t y, cb, cr;
    int r, g, b;
};

const YccToRgbCase kYccToRgb[] = {
    {0, 128, 128, 0, 0, 0},
    {255, 128, 128, 255, 255, 255},
    {76, 84, 255, 254, 0, 0}, // pure red comes back one step short: both directions truncate
    {10, 100, 150, 40, 3, 0}, // blue -39.6 clamps to 0
    {0, 127, 127, 0, 1, 0},   // red -1.4 truncates to -1, then clamps to 0
    {100, 0, 255, 255, 53, 0},
    {100, 255, 0, 0, 147, 255},
    {-50, 128, 128, 0, 0, 0},
    {300, 128, 128, 255, 255, 255},
    // Inputs far outside 0..255 are clamped, not wrapped.
    {INT32_MAX, INT32_MIN, INT32_MAX, 255, 255, 0},
    {INT32_MIN, INT32_MAX, INT32_MIN, 0, 0, 255},
};

TEST(ColourSpace, YCbCrToRgbTruncatesThenClamps)
{
    for (const auto& c : kYccToRgb) {
        TRGB rgb = CreateRGB(7, 7, 7);
        CVYCbCr2RGB(rgb, c.y, c.cb, c.cr);
        EXPECT_EQ(rgb.r, c.r) << c.y << "," << c.cb << "," << c.cr;
        EXPECT_EQ(rgb.g, c.g) << c.y << "," << c.cb << "," << c.cr;
        EXPECT_EQ(rgb.b, c.b) << c.y << "," << c.cb << "," << c.cr;
    }
}

} // namespace
