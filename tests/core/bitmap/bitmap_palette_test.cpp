// The colour-table routines between class-library bitmaps and TCVBitmap palettes.
#include "core/bitmap/bitmap.h"
#include "core/bitmap/palette.h"

#include <gtest/gtest.h>

// Checks how a class-library colour table is judged grey, overwritten with a grey ramp, and
// carried into a TCVBitmap palette. The first two tests ask for the verdict, write the ramp and
// ask again. The last copies a table of 256 distinct entries and reads some back, then shows that
// a cv8g target or a 24-bit source leaves nothing behind. Each test builds its own bitmaps, so
// they can run in any order.
TEST(BitmapPalette, GreyRampIsWrittenAndRecognised)
{
    TBitmap b;
    b.SetPixelFormat(pf8bit);
    EXPECT_FALSE(CVIsGrayPalette(b)) << "the standard 8-bit table is not grey";
    CVSetGrayPalette(b);
    EXPECT_TRUE(CVIsGrayPalette(b));
    TRGBQuad entry;
    b.GetColorTable(200, 1, &entry);
    EXPECT_EQ(entry, (TRGBQuad{200, 200, 200, 0}));
    // A single channel off by one, (200, 201, 200), must be enough to lose the verdict.
    entry.rgbGreen = 201;
    b.SetColorTable(200, 1, &entry);
    EXPECT_FALSE(CVIsGrayPalette(b));
}

TEST(BitmapPalette, BitmapsWithoutAGreyRampTable)
{
    TBitmap rgb;
    rgb.SetPixelFormat(pf24bit);
    EXPECT_TRUE(CVIsGrayPalette(rgb)) << "no table read counts as grey";
    TBitmap mono;
    mono.SetPixelFormat(pf1bit);
    EXPECT_FALSE(CVIsGrayPalette(mono)) << "entry 1 is white, not (1, 1, 1)";
    CVSetGrayPalette(mono);
    EXPECT_TRUE(CVIsGrayPalette(mono)) << "only the two entries it has are set";
}

TEST(BitmapPalette, ColourTableBecomesThePaletteOfA8pPictureOnly)
{
    TBitmap b;
    b.SetPixelFormat(pf8bit);
    TRGBQuad table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 7, 0};
    b.SetColorTable(0, 256, table);

    TCVBitmap target(2, 2, cv8p);
    CVCopyTBitmapPaletteToTCVBitmap(b, target);
    for (int i : {0, 100, 255}) {
        EXPECT_EQ(target.GetPalette(i).b, i);
        EXPECT_EQ(target.GetPalette(i).g, 255 - i);
        EXPECT_EQ(target.GetPalette(i).r, 7);
    }

    TCVBitmap grey(2, 2, cv8g);
    CVCopyTBitmapPaletteToTCVBitmap(b, grey);
    EXPECT_EQ(grey.GetPaletteLen(), 0);
    TBitmap rgb;
    rgb.SetPixelFormat(pf24bit);
    TCVBitmap untouched(2, 2, cv8p);
    CVCopyTBitmapPaletteToTCVBitmap(rgb, untouched);
    EXPECT_EQ(untouched.GetPalette(100).g, 0);
}
