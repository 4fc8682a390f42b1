// The plain CMYK formulas with worked values, and the profile hook taking over when installed.
#include "core/colour/cmyk.h"

#include <gtest/gtest.h>

namespace {

// Checks the plain conversions between CMYK and RGB against hand-worked bytes, then runs one into
// the other to bound the loss. Tables of colour pairs feed CVCMYK2RGB and CVRGB2CMYK, and their
// expected values hold as long as no installed hook takes the call over. The last test swaps the
// global gCMYKProfileHooks, so it has to put the old hooks back before another test runs.
struct CMYKRow
{
    TCMYK cmyk;
    TRGB rgb; // b, g, r
};

TEST(CMYKToRGB, ScalesEachInkByTheBlackByte)
{
    const CMYKRow rows[] = {
        {{255, 255, 255, 255}, {255, 255, 255}}, // no ink at all: white
        {{255, 255, 255, 0}, {0, 0, 0}},         // full black ink
        {{200, 100, 50, 128}, {25, 50, 100}},    // 50*128/255 = 25.09, 100*128/255 = 50.19, 200*128/255 = 100.39
        {{0, 0, 0, 255}, {0, 0, 0}},
        {{1, 254, 128, 254}, {127, 253, 0}}, // 254*254/255 = 253.0039, 128*254/255 = 127.498
    };
    for (const CMYKRow& row : rows) {
        const TRGB got = CVCMYK2RGB(row.cmyk);
        EXPECT_EQ(got.r, row.rgb.r) << int(row.cmyk.c) << "," << int(row.cmyk.k);
        EXPECT_EQ(got.g, row.rgb.g);
        EXPECT_EQ(got.b, row.rgb.b);
    }
}

TEST(RGBToCMYK, BlackByteIsTheLargestChannel)
{
    struct Row
    {
        TRGB rgb;
        TCMYK cmyk;
    };
    const Row rows[] = {
        {{0, 0, 0}, {0, 0, 0, 1}}, // all zero: k is 1, not a division by zero
        {{255, 255, 255}, {255, 255, 255, 255}},
        {{0, 64, 128}, {255, 127, 0, 128}}, // r 128 g 64 b 0: 64*255/128 = 127.5 truncates
        {{30, 20, 10}, {85, 170, 255, 30}}, // r 10 g 20 b 30
        {{0, 0, 1}, {255, 0, 0, 1}},
    };
    for (const Row& row : rows) {
        const TCMYK got = CVRGB2CMYK(row.rgb);
        EXPECT_EQ(got.c, row.cmyk.c) << int(row.rgb.r) << "," << int(row.rgb.g) << "," << int(row.rgb.b);
        EXPECT_EQ(got.m, row.cmyk.m);
        EXPECT_EQ(got.y, row.cmyk.y);
        EXPECT_EQ(got.k, row.cmyk.k);
    }
}

TEST(RGBToCMYK, FormulasComeBackWithinTheTruncationLoss)
{
    // Both directions truncate, so a channel can come back one lower. For r 68, g 51, b 0 the
    // black byte is 68, m is 51*255/68 = 191.25, kept as 191, and 191*68/255 = 50.9 gives g 50.
    for (int r = 0; r < 256; r += 17)
        for (int g = 0; g < 256; g += 51)
            for (int b = 0; b < 256; b += 85) {
                const TRGB in{uint8_t(b), uint8_t(g), uint8_t(r)};
                const TRGB back = CVCMYK2RGB(CVRGB2CMYK(in));
                EXPECT_NEAR(back.r, r, 1);
                EXPECT_NEAR(back.g, g, 1);
                EXPECT_NEAR(back.b, b, 1);
            }
}

TEST(CMYKProfileHooks, InstalledProfileTakesOverAndRefusalFallsBack)
{
    struct Restore
    {
        qm::CMYKProfileHooks saved = qm::gCMYKProfileHooks;
        // Runs on each way out of the test; otherwise later conversions would still meet the stub.
        ~Restore() { qm::gCMYKProfileHooks = saved; }
    } restore;
    static bool accept = true;
    // The stub writes its colour even when it refuses, so the last check also shows that the
    // fallback overwrites what a refusing hook left behind.
    qm::gCMYKProfileHooks.CMYKToRGB = [](const TCMYK&, TRGB& rgb) {
        rgb = TRGB{1, 2, 3};
        return accept;
    };
    const TCMYK white{255, 255, 255, 255};
    EXPECT_EQ(CVCMYK2RGB(white).r, 3);
    accept = false;
    EXPECT_EQ(CVCMYK2RGB(white).r, 255);
}

} // namespace
