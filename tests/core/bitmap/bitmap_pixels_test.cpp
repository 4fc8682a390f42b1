// TCVBitmap pixel accessors, fills and canvas-size changes.
#include "tests/core/bitmap_test_util.h"

#include "core/colour/cmyk.h"
#include "core/colour/colour_space.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qm::test {
namespace {

// One pixel written through a format's own accessor, and the bytes it must leave in the row.
struct AccessorCase
{
    TCVPixelFormat format;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*write)(TCVBitmap&, int32_t x, int32_t y);
    std::vector<uint8_t> bytes; // at byte x * (bits / 8) of row y
    // True when the written value is not the format's full value, so a Full flag set beforehand
    // has to drop.
    bool clearsFull;
};

// Multi-byte values are listed low byte first: 0x1234 becomes 0x34, 0x12, and 0.5f, which is
// 0x3F000000, ends in 0x3F. Formats with a full value appear with a write that clears the flag,
// and cv32f and cv24RGB also with one that keeps it.
const AccessorCase kAccessorCases[] = {
    {cv8g, [](TCVBitmap& b, int32_t x, int32_t y) { b.SetPixels_cv8(x, y, 0x9A); }, {0x9A}, true},
    {cv8p, [](TCVBitmap& b, int32_t x, int32_t y) { b.SetPixels_cv8(x, y, 255); }, {255}, false},
    {cv16g, [](TCVBitmap& b, int32_t x, int32_t y) { b.SetPixels_cv16g(x, y, 0x1234); }, {0x34, 0x12}, true},
    {cv24RGB,
     [](TCVBitmap& b, int32_t x, int32_t y) {
         b.SetPixels_cv24RGB(x, y, TRGB{1, 2, 3});
     },
     {1, 2, 3},
     true},
    {cv24RGB,
     [](TCVBitmap& b, int32_t x, int32_t y) {
         b.SetPixels_cv24RGB(x, y, TRGB{255, 255, 255});
     },
     {255, 255, 255},
     false},
    {cv32f, [](TCVBitmap& b, int32_t x, int32_t y) { b.SetPixels_cv32f(x, y, 0.5f); }, {0, 0, 0, 0x3F}, true},
    {cv32f, [](TCVBitmap& b, int32_t x, int32_t y) { b.SetPixels_cv32f(x, y, 1.0f); }, {0, 0, 0x80, 0x3F}, false},
    {cvCMYK,
     [](TCVBitmap& b, int32_t x, int32_t y) {
         // This write keeps Full although the flag was set and the colour is an arbitrary one: the
         // CMYK accessor does not touch the flag. The CIELab case below follows the same rule.
         b.SetPixels_cvCMYK(x, y, TCMYK{1, 2, 3, 4});
     },
     {1, 2, 3, 4},
     false},
    {cv48RGB,
     [](TCVBitmap& b, int32_t x, int32_t y) {
         b.SetPixels_cv48RGB(x, y, TRGB48{0x0102, 0x0304, 0x0506});
     },
     {2, 1, 4, 3, 6, 5},
     true},
    {cvCIELab,
     [](TCVBitmap& b, int32_t x, int32_t y) {
         // The a component is signed, so -2 is stored as 0xFE.
         b.SetPixels_cvCIELab(x, y, TCIELab{50, -2, 3});
     },
     {50, 0xFE, 3},
     false},
};

class BitmapAccessors : public BitmapTest, public testing::WithParamInterface<std::tuple<AccessorCase, TPlace>>
{
};

} // namespace

// Runs one accessor in one storage place. Column 3 of row 2 is neither first nor last, so a wrong
// row or pixel size would put the bytes somewhere else.
TEST_P(BitmapAccessors, WriteTheFormatsBytesAndKeepFullByItsRule)
{
    const auto& [c, place] = GetParam();
    TCVBitmap b;
    AllocateIn(b, place, 5, 4, c.format);
    // The flag must be set before the write; otherwise the cases that keep it could not be told
    // from those that clear it.
    b.SetFull(true);
    c.write(b, 3, 2);
    const int32_t bytes = qm::BitCountOf(c.format) / 8;
    EXPECT_EQ(0, std::memcmp(b.GetScanLine(2) + 3 * bytes, c.bytes.data(), c.bytes.size()));
    EXPECT_EQ(b.GetFull(), !c.clearsFull);
}

INSTANTIATE_TEST_SUITE_P(EveryPlace, BitmapAccessors,
                         testing::Combine(testing::ValuesIn(kAccessorCases),
                                          testing::Values(TPlace::Memory, TPlace::Fragments, TPlace::File)));

using BitmapPixels = BitmapTest;

TEST_F(BitmapPixels, OneBitPixelsAreMostSignificantFirst)
{
    TCVBitmap b(10, 2, cv1g);
    b.Fill(1);
    EXPECT_TRUE(b.GetFull());
    // Pixel 9 uses mask 0x40 of byte 1, the same mask that pixel 1 uses in byte 0. Writing a set
    // bit into a full picture leaves Full alone.
    b.SetPixels_cv1g(9, 1, true);
    EXPECT_TRUE(b.GetFull());
    b.SetPixels_cv1g(1, 1, false);
    EXPECT_FALSE(b.GetFull());
    // Clearing pixel 1 removes 0x40 from 0xFF, which leaves 0xBF. Least-significant-first order
    // would have given 0xFD.
    EXPECT_EQ(b.GetScanLine(1)[0], 0xBF);
    EXPECT_FALSE(b.GetPixels_cv1g(1, 1));
    EXPECT_TRUE(b.GetPixels_cv1g(9, 1));
}

TEST_F(BitmapPixels, PointerAccessorsAddressThePixel)
{
    TCVBitmap b(4, 3, cv24RGB);
    // Two pixels of 3 bytes put column 2 at offset 6; below, three pixels of 6 bytes put column 3
    // at offset 18.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(b.GetPPixels_cv24RGB(2, 1)), b.GetScanLine(1) + 6);
    TCVBitmap wide(4, 3, cv48RGB);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(wide.GetPPixels_cv48RGB(3, 2)), wide.GetScanLine(2) + 18);
}

TEST_F(BitmapPixels, PixelsReadsEveryFormatAsAColour)
{
    struct Case
    {
        TCVPixelFormat format;
        std::vector<uint8_t> bytes;
        TRGB expected;
    };
    const TCMYK cmyk{10, 20, 30, 40};
    const TCIELab lab{100, 10, -20};
    // The expected colours come from the conversion routines themselves, so these two cases check
    // that GetPixels uses them, not whether the colour formulas are right.
    TRGB fromCmyk = CVCMYK2RGB(cmyk);
    TRGB fromLab = CVCIELAB2RGB(lab);
    // 16-bit channels are reduced to their high byte: 0x1234 reads as 0x12. cv48RGB stores red
    // first and TRGB blue first, so the first word, 0xAA00, ends up as the last member. cv32f is
    // scaled by 255, truncated and wrapped to a byte, not clamped: 382 - 256 = 126 and -25 + 256 =
    // 231.
    const Case cases[] = {
        {cv1g, {0x80}, {255, 255, 255}},
        {cv1g, {0x00}, {0, 0, 0}},
        {cv8p, {4}, {7, 8, 9}},
        {cv8g, {77}, {77, 77, 77}},
        {cv16g, {0x34, 0x12}, {0x12, 0x12, 0x12}},
        {cv24RGB, {1, 2, 3}, {1, 2, 3}},
        {cv32RGB, {1, 2, 3, 4}, {1, 2, 3}},
        {cv32f, {0, 0, 0xC0, 0x3F}, {126, 126, 126}},       // 1.5: the low byte of 382
        {cv32f, {0xCD, 0xCC, 0xCC, 0xBD}, {231, 231, 231}}, // -0.1: the low byte of -25
        {cvCMYK, {10, 20, 30, 40}, fromCmyk},
        {cv48RGB, {0x00, 0xAA, 0x00, 0xBB, 0x00, 0xCC}, {0xCC, 0xBB, 0xAA}},
        {cvCIELab, {100, 10, 0xEC}, fromLab},
    };
    for (const Case& c : cases) {
        // The pixel sits in the second column, behind one of other bytes, so that a wrong stride reads the wrong
        // bytes; 1-bit pixels share their byte and are read in the first column.
        TCVBitmap b(2, 1, c.format);
        // Entry 4 is what the cv8p case looks up, since its pixel byte is 4.
        b.SetPalette(4, TRGB{7, 8, 9});
        // The filler has to go in before the pixel is copied, or it would overwrite the bytes
        // under test.
        std::memset(b.GetScanLine(0), 0x5A, static_cast<size_t>(b.GetRowLen()));
        const int32_t column = c.format == cv1g ? 0 : 1;
        std::memcpy(b.GetScanLine(0) + column * c.bytes.size(), c.bytes.data(), c.bytes.size());
        const TRGB p = b.GetPixels(column, 0);
        EXPECT_EQ(p.b, c.expected.b) << FormatName(c.format);
        EXPECT_EQ(p.g, c.expected.g) << FormatName(c.format);
        EXPECT_EQ(p.r, c.expected.r) << FormatName(c.format);
    }
    EXPECT_EQ(TCVBitmap().GetPixels(0, 0).r, 0) << "cvnull reads black";
}

TEST_F(BitmapPixels, FillWritesEachFormatsValueAndSetsFull)
{
    struct Case
    {
        TCVPixelFormat format;
        double value;
        std::vector<uint8_t> pixel;
        bool full;
    };
    // The TColor 0x123456 has red 0x56 and blue 0x12, so the matching TRGB, blue first, is {0x12,
    // 0x34, 0x56}.
    const TCMYK cmyk = CVRGB2CMYK(TRGB{0x12, 0x34, 0x56});
    const TCIELab lab = CVRGB2CIELAB(TRGB{0x12, 0x34, 0x56});
    // Fill drops the fraction and keeps the low bits that fit: 3.9 becomes 3, 0x1FE becomes 0xFE
    // in 8 bits, and 0x12345 becomes 0x2345 in 16 bits, stored as 0x45, 0x23. Full follows the
    // value filled, so it is set here for 255, 65535, white and 1.0.
    const Case cases[] = {
        {cv8g, 255, {255}, true},
        {cv8g, 0x1FE, {0xFE}, false},
        {cv8p, 3.9, {3}, false},
        {cv16g, 65535, {255, 255}, true},
        {cv16g, 0x12345, {0x45, 0x23}, false},
        {cv24RGB, 16777215, {255, 255, 255}, true},
        {cv24RGB, 0x123456, {0x12, 0x34, 0x56}, false}, // TColor is red in the low byte; TRGB stores blue first
        {cv32f, 1.0, {0, 0, 0x80, 0x3F}, true},
        {cv32f, 0.5, {0, 0, 0, 0x3F}, false},
        {cvCMYK, 0x123456, {cmyk.c, cmyk.m, cmyk.y, cmyk.k}, false},
        {cv48RGB, 0x0000FF, {0xFF, 0xFF, 0, 0, 0, 0}, false},
        {cvCIELab, 0x123456, {lab.l, static_cast<uint8_t>(lab.a), static_cast<uint8_t>(lab.b)}, false},
    };
    for (const Case& c : cases) {
        TCVBitmap b(3, 2, c.format);
        // The fill must both set and clear the flag, so the cases with a lesser value check that
        // Full is false afterwards.
        b.Fill(c.value);
        EXPECT_EQ(b.GetFull(), c.full) << FormatName(c.format) << " " << c.value;
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 3; ++x)
                EXPECT_EQ(0, std::memcmp(b.GetScanLine(y) + x * c.pixel.size(), c.pixel.data(), c.pixel.size()))
                    << FormatName(c.format) << " " << c.value << " at " << x << "," << y;
    }
}

TEST_F(BitmapPixels, FillOf32RGBKeepsTheFourthByte)
{
    // Each fourth byte gets its own number, 12 for column 2 of row 1 for instance, so that a byte
    // overwritten or moved by the fill shows up.
    TCVBitmap b(3, 3, cv32RGB);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 3; ++x)
            b.GetScanLine(y)[4 * x + 3] = static_cast<uint8_t>(10 * y + x);
    b.Fill(0xFFFFFF);
    EXPECT_TRUE(b.GetFull());
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 3; ++x) {
            const uint8_t* p = b.GetScanLine(y) + 4 * x;
            // The AND of the three bytes is 255 only if each of them is 255.
            EXPECT_EQ(p[0] & p[1] & p[2], 255);
            EXPECT_EQ(p[3], 10 * y + x);
        }
    // The colour's bytes in their order (blue first, as cv24RGB), in a fill and in a rectangle of it.
    b.Fill(0x123456);
    // The rectangle's right and bottom edges are inclusive: it covers columns 1 and 2 of row 1.
    // The colour 0x0000FF is pure red, stored as 0, 0, 0xFF.
    b.FillRect(1, 1, 2, 1, 0x0000FF);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 3; ++x) {
            const uint8_t* p = b.GetScanLine(y) + 4 * x;
            const bool rect = y == 1 && x >= 1;
            EXPECT_EQ(
                std::vector<uint8_t>(p, p + 4),
                (std::vector<uint8_t>{static_cast<uint8_t>(rect ? 0 : 0x12), static_cast<uint8_t>(rect ? 0 : 0x34),
                                      static_cast<uint8_t>(rect ? 0xFF : 0x56), static_cast<uint8_t>(10 * y + x)}))
                << x << "," << y;
        }
}

TEST_F(BitmapPixels, FillCoversWholeRowsOfByteFormats)
{
    TCVBitmap grey(3, 2, cv8g);
    grey.Fill(9);
    // Three 1-byte pixels are padded to a 4-byte row, so index 3 lies outside the picture and is
    // still filled.
    EXPECT_EQ(grey.GetScanLine(1)[3], 9) << "the alignment byte too";
    TCVBitmap bits(3, 2, cv1g);
    // The value is truncated to a whole number first: -1 is not zero and sets all bits, while 0.9
    // below becomes 0 and clears them.
    bits.Fill(-1);
    EXPECT_TRUE(bits.GetFull());
    EXPECT_EQ(bits.GetScanLine(0)[3], 0xFF);
    bits.Fill(0.9);
    EXPECT_FALSE(bits.GetFull());
    EXPECT_EQ(bits.GetScanLine(0)[0], 0);
}

TEST_F(BitmapPixels, FillRectClipsAndLeavesFullAlone)
{
    TCVBitmap b(4, 4, cv8g);
    b.Fill(255);
    // Clipped to the 4 x 4 picture, columns -5 to 1 become 0 to 1 and rows 2 to 10 become 2 to 3.
    // Full stays set although 7 is written into those four pixels.
    b.FillRect(-5, 2, 1, 10, 7);
    EXPECT_TRUE(b.GetFull());
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(b.GetPixels_cv8(x, y), (x <= 1 && y >= 2) ? 7 : 255) << x << "," << y;
    b.FillRect(3, 0, 2, 0, 0); // empty after clipping
    EXPECT_EQ(b.GetPixels_cv8(3, 0), 255);

    TCVBitmap f(2, 1, cv32f);
    f.Fill(0.5);
    EXPECT_EQ(f.GetPixels_cv32f(1, 0), 0.5f);
    // The same 0.5 that Fill stored exactly is cut to 0 here.
    f.FillRect(0, 0, 1, 0, 0.5);
    EXPECT_EQ(f.GetPixels_cv32f(1, 0), 0.0f) << "a rectangle takes whole numbers only";

    TCVBitmap bits(12, 1, cv1g);
    bits.Fill(0);
    // Columns 6 to 9 straddle a byte boundary: pixels 6 and 7 are the two lowest bits of byte 0
    // (0x03), pixels 8 and 9 the two highest of byte 1 (0xC0).
    bits.FillRect(6, 0, 9, 0, 1);
    EXPECT_EQ(bits.GetScanLine(0)[0], 0x03);
    EXPECT_EQ(bits.GetScanLine(0)[1], 0xC0);
}

// ---------------------------------------------------------------------------------------------------------------
// Canvas size.

TEST_F(BitmapPixels, SetWidthAndHeightKeepTheContentAndClearNewPixels)
{
    for (TPlace place : {TPlace::Memory, TPlace::File, TPlace::Wrapped}) {
        SCOPED_TRACE(PlaceName(place));
        TCVBitmap b;
        AllocateIn(b, place, 2, 2, cv24RGB);
        b.Fill(0xABABAB);
        // Setting one alpha value gives the picture an alpha channel, which then has to be resized
        // along with the colour rows.
        b.SetAlpha(1, 1, 9);
        b.SetWidth(4);
        b.SetHeight(3);
        EXPECT_EQ(b.GetWidth(), 4);
        EXPECT_EQ(b.GetHeight(), 3);
        EXPECT_FALSE(b.GetFull());
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 4; ++x)
                EXPECT_EQ(b.GetPixels_cv24RGB(x, y).g, (x < 2 && y < 2) ? 0xAB : 0) << x << "," << y;
        TCVBitmap* alpha = b.GetAlphaChannel();
        EXPECT_EQ(alpha->GetWidth(), 4);
        EXPECT_EQ(alpha->GetHeight(), 3);
        EXPECT_EQ(b.GetAlpha(1, 1), 9);
        // Old pixels that were never set stay opaque, while pixels added by the growth, such as
        // (3, 2), start fully transparent.
        EXPECT_EQ(b.GetAlpha(0, 0), 255);
        EXPECT_EQ(b.GetAlpha(3, 2), 0);
        // Narrowing goes through the same call; column 0 must keep its content.
        b.SetWidth(1);
        EXPECT_EQ(b.GetPixels_cv24RGB(0, 1).r, 0xAB);
    }
}

TEST_F(BitmapPixels, WideningA1BitPictureClearsThePaddingBitsItTakesIn)
{
    TCVBitmap b(3, 1, cv1g);
    b.Fill(1); // sets the row's alignment bits too
    // A row of 3 bits and one of 11 bits both take 4 bytes, so the stale bits 3 to 10 would become
    // visible pixels unless they are cleared. Only the three old pixels remain set: 0xE0, then
    // 0x00.
    b.SetWidth(11);
    EXPECT_EQ(b.GetScanLine(0)[0], 0xE0);
    EXPECT_EQ(b.GetScanLine(0)[1], 0x00);
}

TEST_F(BitmapPixels, SetWidthKeepsThePalette)
{
    TCVBitmap b(2, 2, cv8p);
    b.SetPalette(1, TRGB{1, 2, 3});
    b.SetWidth(5);
    EXPECT_EQ(b.GetPalette(1).r, 3);
}

TEST_F(BitmapPixels, SetWidthWithoutPixelsStoresTheNumberOnly)
{
    TCVBitmap b;
    // No format has been chosen yet, so there is nothing to allocate: the width is remembered and
    // the bitmap still counts as empty.
    b.SetWidth(5);
    EXPECT_EQ(b.GetWidth(), 5);
    EXPECT_TRUE(b.IsEmpty());
}

TEST_F(BitmapPixels, MoveRegionFillsTheSourceThenWritesTheBlock)
{
    TCVBitmap b(3, 3, cv8g);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 3; ++x)
            b.SetPixels_cv8(x, y, static_cast<uint8_t>(10 * y + x + 1));
    // The 2 x 2 block at (0, 0) holds 1, 2, 11, 12 and moves to (1, 1), which overlaps it. Pixel
    // (1, 1) ends as 1, not 99, so the block has to be read before the source is filled and
    // written after it.
    b.MoveRegion(0, 0, 1, 1, 1, 1, 99);
    const uint8_t expected[3][3] = {{99, 99, 3}, {99, 1, 2}, {21, 11, 12}};
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 3; ++x)
            EXPECT_EQ(b.GetPixels_cv8(x, y), expected[y][x]) << x << "," << y;
}

TEST_F(BitmapPixels, ResizeKeepsTheAlignedBlockAndFillsTheRest)
{
    // Builds a picture whose pixels tell where they came from: column x of row y holds 10 * y + x
    // + 1 and has alpha 100 + 10 * y + x. Column 2 of row 1, for example, holds 13 with alpha 112.
    auto numbered = [](int32_t side) {
        auto b = std::make_unique<TCVBitmap>(side, side, cv8g);
        for (int32_t y = 0; y < side; ++y)
            for (int32_t x = 0; x < side; ++x) {
                b->SetPixels_cv8(x, y, static_cast<uint8_t>(10 * y + x + 1));
                b->SetAlpha(x, y, static_cast<uint8_t>(100 + 10 * y + x));
            }
        return b;
    };
    auto shrunk = numbered(4);
    // Centring 4 columns and rows into 2 drops (4 - 2) / 2 = 1 on each side, so the new (0, 0) is
    // the old (1, 1) with value 12 and alpha 111.
    shrunk->Resize(2, 2, 0, 0, cvhCenter, cvvCenter);
    EXPECT_EQ(shrunk->GetWidth(), 2);
    EXPECT_EQ(shrunk->GetPixels_cv8(0, 0), 12);
    EXPECT_EQ(shrunk->GetPixels_cv8(1, 1), 23);
    EXPECT_EQ(shrunk->GetAlpha(0, 0), 111);
    EXPECT_EQ(shrunk->GetAlpha(1, 1), 122);

    auto grown = numbered(2);
    // Right and bottom alignment puts the old block at (2, 2); the new area gets pixel value 50
    // and alpha 7.
    grown->Resize(4, 4, 50, 7, cvhRight, cvvBottom);
    const uint8_t expected[4][4] = {{50, 50, 50, 50}, {50, 50, 50, 50}, {50, 50, 1, 2}, {50, 50, 11, 12}};
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            EXPECT_EQ(grown->GetPixels_cv8(x, y), expected[y][x]) << x << "," << y;
            // The old pixels hold at most 12, so 50 marks a filled pixel. For the others the alpha
            // follows from the value: 12 gives 100 + 12 - 1 = 111.
            EXPECT_EQ(grown->GetAlpha(x, y), expected[y][x] == 50 ? 7 : 100 + expected[y][x] - 1) << x << "," << y;
        }

    auto centred = numbered(2);
    // Here the axes differ: one column is added on each side, while top alignment keeps row 0 and
    // adds the new row at the bottom.
    centred->Resize(4, 3, 0, 0, cvhCenter, cvvTop);
    EXPECT_EQ(centred->GetPixels_cv8(1, 0), 1);
    EXPECT_EQ(centred->GetPixels_cv8(2, 1), 12);
    EXPECT_EQ(centred->GetPixels_cv8(0, 0), 0);
    EXPECT_EQ(centred->GetPixels_cv8(1, 2), 0);
}

TEST_F(BitmapPixels, ResizeWorksInEveryFormat)
{
    for (TCVPixelFormat f : kAllFormats) {
        TCVBitmap b(3, 3, f);
        WritePattern(b, 3);
        TCVBitmap before;
        // The copy is taken before the resize and is the reference for the old rows.
        before.Assign(&b);
        b.Resize(5, 1, 0, 255, cvhCenter, cvvBottom);
        ASSERT_EQ(b.GetWidth(), 5) << FormatName(f);
        // The bottom row of the old picture, moved one column right (the pixels' bytes, as they were).
        const int32_t bits = qm::BitCountOf(f);
        for (int32_t x = 0; x < 3; ++x) {
            // A 1-bit pixel has no byte address of its own, and the one-column move shifts it
            // within its byte, so it is compared through the accessor instead of memcmp.
            if (bits == 1) {
                EXPECT_EQ(b.GetPixels_cv1g(x + 1, 0), before.GetPixels_cv1g(x, 2)) << x;
            } else {
                EXPECT_EQ(0, std::memcmp(b.GetScanLine(0) + (x + 1) * bits / 8, before.GetScanLine(2) + x * bits / 8,
                                         static_cast<size_t>(bits / 8)))
                    << FormatName(f) << " column " << x;
            }
        }
    }
}

#ifndef NDEBUG
// Builds with NDEBUG leave this test out, because the assertions it waits for exist in debug
// builds only. The second argument of EXPECT_DEATH is a pattern matched against the error output,
// so it checks which index was refused.
TEST(BitmapIndexChecksDeathTest, OutOfRangeRowsAndColumnsAssertInDebugBuilds)
{
    // This style runs the test binary again for each death check instead of only forking, which
    // matters if other threads are running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TCVBitmap b(4, 3, cv8g);
    EXPECT_DEATH(b.GetScanLine(3), "Row");
    EXPECT_DEATH(b.GetScanLine(-1), "Row");
    EXPECT_DEATH(b.GetPixels_cv8(4, 0), "X");
    EXPECT_DEATH(b.SetAlpha(0, 3, 1), "Row");
}
#endif

} // namespace qm::test
