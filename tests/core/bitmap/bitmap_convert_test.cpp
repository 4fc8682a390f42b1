// TCVBitmap copies: clipped rectangles, alpha merges, class-library bitmaps of every depth and packed DIBs.
#include "tests/core/bitmap_test_util.h"

#include "core/base/view_globals.h"
#include "platform/base/exceptions.h"
#include "platform/gfx/canvas.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace qm::test {
namespace {

// Returns a copy of the row's first bytes, so that whole rows can be compared and printed on
// failure. The count should cover pixel bytes only, as filler bytes at the end of a row have no
// defined value here.
std::vector<uint8_t> Row(TCVBitmap& b, int32_t y, size_t count)
{
    const uint8_t* row = b.GetScanLine(y);
    return {row, row + count};
}

std::vector<uint8_t> Row(TBitmap& b, int32_t y, size_t count)
{
    const uint8_t* row = b.ScanLine(y);
    return {row, row + count};
}

// Writes raw bytes straight into the row, past the pixel setters. The vector must not be longer
// than the row, since nothing checks it.
void SetRow(TCVBitmap& b, int32_t y, const std::vector<uint8_t>& bytes)
{
    std::memcpy(b.GetScanLine(y), bytes.data(), bytes.size());
}

void SetRow(TBitmap& b, int32_t y, const std::vector<uint8_t>& bytes)
{
    std::memcpy(b.ScanLine(y), bytes.data(), bytes.size());
}

// A one-row grey picture 0, 1, 2, ...
std::unique_ptr<TCVBitmap> Ramp(int32_t width)
{
    auto b = std::make_unique<TCVBitmap>(width, 1, cv8g);
    // Each value equals its column, so a copied row shows which source columns it came from.
    // Values repeat after column 255.
    for (int32_t x = 0; x < width; ++x)
        b->GetScanLine(0)[x] = static_cast<uint8_t>(x);
    return b;
}

bool SamePalette(TCVBitmap& b, int32_t index, TRGB c)
{
    const TRGB p = b.GetPalette(index);
    return p.r == c.r && p.g == c.g && p.b == c.b;
}

using BitmapCopies = BitmapTest;

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Rectangles.

TEST_F(BitmapCopies, CopyRectToClipsEachSideAsDescribed)
{
    // The first row traced: destination -2 moves the source start from 1 to 3 and cuts the width
    // from 4 to 2, so values 3 and 4 land in columns 0 and 1. In the third, 6 - 4 = 2 source
    // columns are left. In the fourth, column 9 becomes 5, the last one, instead of copying
    // nothing.
    const struct
    {
        int32_t srcX, dstX, width;
        std::vector<uint8_t> dest;
        const char* why;
    } cases[] = {
        {1, -2, 4, {3, 4, 0, 0, 0, 0}, "a negative destination column starts two source columns later, two fewer"},
        {0, 4, 5, {0, 0, 0, 0, 0, 1}, "cut at the destination's right edge"},
        {4, 0, 5, {4, 5, 0, 0, 0, 0}, "cut at the source's right edge"},
        {9, 0, 1, {5, 0, 0, 0, 0, 0}, "a source column past the edge is taken back to the last one"},
        {0, 0, 0, {0, 0, 0, 0, 0, 0}, "nothing to copy"},
    };
    for (const auto& c : cases) {
        const auto source = Ramp(6);
        TCVBitmap dest(6, 1, cv8g);
        // Cleared first, so that columns outside the copied part are known to be 0.
        dest.Fill(0);
        source->CopyRectTo(dest, c.srcX, 0, c.dstX, 0, c.width, 1);
        EXPECT_EQ(Row(dest, 0, 6), c.dest) << c.why;
    }
}

TEST_F(BitmapCopies, CopyRectToMovesRowsAndPixelsOfEqualFormatsOnly)
{
    TCVBitmap a(3, 2, cv32RGB);
    SetRow(a, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    SetRow(a, 1, {21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32});
    TCVBitmap b(3, 3, cv32RGB);
    // Source column 1 begins at byte 4, so each row gives bytes 5 to 12 of its sequence. Rows 0
    // and 1 land in rows 1 and 2 of the destination.
    a.CopyRectTo(b, 1, 0, 0, 1, 2, 2);
    EXPECT_EQ(Row(b, 1, 8), (std::vector<uint8_t>{5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(Row(b, 2, 8), (std::vector<uint8_t>{25, 26, 27, 28, 29, 30, 31, 32}));

    TCVBitmap colour(2, 1, cv24RGB);
    colour.Fill(0xFFFFFF);
    TCVBitmap grey(2, 1, cv8g);
    grey.Fill(7);
    // Size and position fit here, so the differing format alone stops the copy.
    colour.CopyRectTo(grey, 0, 0, 0, 0, 2, 1);
    EXPECT_EQ(Row(grey, 0, 2), (std::vector<uint8_t>{7, 7})) << "cv24RGB to cv8g copies nothing";
}

TEST_F(BitmapCopies, OneBitRectanglesKeepTheBitsAroundThemAndExpandTo24Bits)
{
    TCVBitmap bits(16, 1, cv1g);
    // Bits count from the left, the highest bit first. Bits 2 to 7 are 110011: the first three,
    // 110, end byte 0 of the destination, and the other three, 011, begin byte 1. The five bits
    // after them keep their ones, giving 01111111.
    SetRow(bits, 0, {0b10110011, 0b11110000});
    TCVBitmap dest(16, 1, cv1g);
    SetRow(dest, 0, {0x00, 0xFF});
    bits.CopyRectTo(dest, 2, 0, 5, 0, 6, 1); // bits 2..7 (110011) to 5..10
    EXPECT_EQ(Row(dest, 0, 2), (std::vector<uint8_t>{0b00000110, 0b01111111}));

    TCVBitmap colour(3, 1, cv24RGB);
    colour.Fill(0x808080);
    // One-bit to 24-bit is an exception to the equal-format rule: a 0 bit becomes black and a 1
    // bit white. Pixel 0 lies outside the rectangle and keeps its grey.
    bits.CopyRectTo(colour, 1, 0, 1, 0, 2, 1); // bits 1, 2: 0 and 1
    EXPECT_EQ(Row(colour, 0, 9), (std::vector<uint8_t>{128, 128, 128, 0, 0, 0, 255, 255, 255}));
}

TEST_F(BitmapCopies, MoveRegionMovesOneBitBlocks)
{
    TCVBitmap b(3, 3, cv1g);
    b.Fill(0);
    b.SetPixels_cv1g(0, 0, true);
    b.SetPixels_cv1g(1, 1, true);
    // The block covers columns and rows 0 to 1, both ends included, and moves one pixel right and
    // down. (0, 0) goes to (1, 1) and (1, 1) to (2, 2), although source and target overlap, and
    // the vacated corner is cleared.
    b.MoveRegion(0, 0, 1, 1, 1, 1, 0);
    // The mask keeps the three leftmost bits, the only ones that are pixels of this 3-wide row.
    // 0x40 is column 1 and 0x20 is column 2.
    EXPECT_EQ(Row(b, 0, 1)[0] & 0xE0, 0x00);
    EXPECT_EQ(Row(b, 1, 1)[0] & 0xE0, 0x40);
    EXPECT_EQ(Row(b, 2, 1)[0] & 0xE0, 0x20);
}

TEST_F(BitmapCopies, MergeAlphaRectToKeepsTheLargerAlphaOverTheClippedRectangle)
{
    TCVBitmap source(3, 1, cv24RGB);
    source.SetAlpha(0, 0, 10);
    source.SetAlpha(1, 0, 200);
    source.SetAlpha(2, 0, 30);
    TCVBitmap dest(3, 1, cv24RGB);
    dest.SetAlpha(0, 0, 50);
    dest.SetAlpha(1, 0, 50);
    dest.SetAlpha(2, 0, 50);
    // The destination starts at -1, so the first source column falls away and two remain. 200
    // beats 50 in column 0, 50 beats 30 in column 1, and column 2 is not reached.
    source.MergeAlphaRectTo(dest, 0, 0, -1, 0, 3, 1); // source columns 1, 2 onto 0, 1
    EXPECT_EQ(dest.GetAlpha(0, 0), 200);
    EXPECT_EQ(dest.GetAlpha(1, 0), 50);
    EXPECT_EQ(dest.GetAlpha(2, 0), 50);

    // A missing channel counts as opaque.
    TCVBitmap opaque(3, 1, cv24RGB);
    opaque.MergeAlphaRectTo(dest, 0, 0, 0, 0, 3, 1);
    EXPECT_EQ(dest.GetAlpha(1, 0), 255);
}

// ---------------------------------------------------------------------------------------------------------------
// Class-library bitmaps.

namespace {

struct ToTBitmapCase
{
    TCVPixelFormat format;
    std::vector<uint8_t> pixels; // row 0 of a 3 x 1 picture
    TPixelFormat bitmapFormat;
    std::vector<uint8_t> expected;
};

// cv16g keeps only the high byte, which comes second in memory: the bytes 0x34, 0x12 give 0x12,
// and 0xFF, 0x00 give 0. cv32f values above 1 are not limited but wrap: 382 - 256 = 126.
const ToTBitmapCase kToTBitmap[] = {
    {cv1g, {0xA0}, pf1bit, {0xA0}},
    {cv8p, {0, 1, 2}, pf8bit, {0, 1, 2}},
    {cv8g, {9, 99, 199}, pf8bit, {9, 99, 199}},
    {cv16g, {0x34, 0x12, 0xFF, 0xFF, 0xFF, 0x00}, pf8bit, {0x12, 0xFF, 0x00}},
    {cv24RGB, {1, 2, 3, 4, 5, 6, 7, 8, 9}, pf24bit, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
    // 1.5 x 255 = 382.5: the low byte of 382; 0.5 x 255 = 127.5; 1 gives 255
    {cv32f, {0, 0, 0xC0, 0x3F, 0, 0, 0, 0x3F, 0, 0, 0x80, 0x3F}, pf8bit, {126, 127, 255}},
    {cv32RGB, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, pf32bit, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
};

} // namespace

TEST_F(BitmapCopies, CopyToTBitmapWritesEachFormatAsTheClassLibraryHoldsIt)
{
    for (const ToTBitmapCase& c : kToTBitmap) {
        TCVBitmap b(3, 1, c.format);
        SetRow(b, 0, c.pixels);
        // The palette has to be filled before the copy, as it becomes the colour table. Entry 2 is
        // blue 2, green 50, red 200.
        if (c.format == cv8p)
            for (int32_t i = 0; i < 3; ++i)
                b.SetPalette(i, TRGB{static_cast<uint8_t>(i), 50, 200});
        TBitmap classBitmap;
        b.CopyToTBitmap(classBitmap);
        ASSERT_EQ(classBitmap.GetPixelFormat(), c.bitmapFormat) << FormatName(c.format);
        EXPECT_EQ(classBitmap.GetWidth(), 3);
        EXPECT_EQ(classBitmap.GetHeight(), 1);
        EXPECT_EQ(Row(classBitmap, 0, c.expected.size()), c.expected) << FormatName(c.format);
        TRGBQuad table[256];
        const uint32_t count = classBitmap.GetColorTable(0, 256, table);
        if (c.format == cv1g) {
            EXPECT_EQ(table[0], (TRGBQuad{0, 0, 0, 0}));
            EXPECT_EQ(table[1], (TRGBQuad{255, 255, 255, 0}));
        } else if (c.format == cv8p) {
            EXPECT_EQ(table[2], (TRGBQuad{2, 50, 200, 0}));
        } else if (c.bitmapFormat == pf8bit) {
            // The grey formats have no palette of their own, so the copy must supply a full table
            // in which entry n is the grey n.
            ASSERT_EQ(count, 256u);
            EXPECT_EQ(table[77], (TRGBQuad{77, 77, 77, 0})) << "grey colour table";
        }
    }
}

TEST_F(BitmapCopies, CopyToTBitmapRefusesFormatsTheClassLibraryCannotHoldAndLeavesIt1By1)
{
    const std::pair<TCVPixelFormat, std::string> cases[] = {
        {cvCMYK, "CMYK to TBitmap not supported"},
        {cv48RGB, "RGB48 to TBitmap not supported"},
        {cvCIELab, "CIELab to TBitmap not supported"},
    };
    for (const auto& [format, message] : cases) {
        TCVBitmap b(4, 4, format);
        // The target starts as a valid 10 x 10 bitmap. Finding it 1 x 1 afterwards shows that a
        // refused copy does not preserve what the caller passed in.
        TBitmap classBitmap;
        classBitmap.SetPixelFormat(pf24bit);
        classBitmap.SetSize(10, 10);
        try {
            b.CopyToTBitmap(classBitmap);
            // Reached only if nothing was thrown. It records a failure without throwing, so the
            // handler below does not swallow it.
            ADD_FAILURE() << FormatName(format) << " did not raise";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), message);
        }
        EXPECT_EQ(classBitmap.GetWidth(), 1);
        EXPECT_EQ(classBitmap.GetHeight(), 1);
    }
}

namespace {

struct FromTBitmapCase
{
    const char* name;
    TPixelFormat bitmapFormat;
    std::vector<TRGBQuad> colours;
    std::vector<uint8_t> pixels; // row 0 of a 3 x 1 bitmap
    TCVPixelFormat format;
    std::vector<uint8_t> expected;
    // Left empty where the result has no palette; the loop that checks entries then does nothing.
    std::vector<TRGB> palette; // the first entries of a cv8p result
};

// The fields are blue, green, red and reserved, so 255 in third place is red.
const TRGBQuad kRed{0, 0, 255, 0};
const TRGBQuad kGreen{0, 255, 0, 0};

// A 1-bit bitmap with a black and white table stays cv1g, but with other colours it becomes cv8p
// with one byte per pixel: 0xA0 starts with the bits 1, 0, 1. In 4 bits the left pixel is the high
// half, so 0x12, 0x30 is 1, 2, 3. 15 and 16-bit channels are shifted up with zeros below: 31 x 8 =
// 248 and, for the six green bits, 63 x 4 = 252, so white does not reach 255.
const FromTBitmapCase kFromTBitmap[] = {
    {"1 bit, black and white", pf1bit, {{0, 0, 0, 0}, {255, 255, 255, 0}}, {0xA0}, cv1g, {0xA0}, {}},
    {"1 bit, red and green", pf1bit, {kRed, kGreen}, {0xA0}, cv8p, {1, 0, 1}, {{0, 0, 255}, {0, 255, 0}}},
    {"4 bits",
     pf4bit,
     {kRed, kGreen, {9, 8, 7, 0}, {1, 2, 3, 0}},
     {0x12, 0x30},
     cv8p,
     {1, 2, 3},
     {{0, 0, 255}, {0, 255, 0}, {9, 8, 7}, {1, 2, 3}}},
    {"8 bits", pf8bit, {kRed, kGreen, {9, 8, 7, 0}}, {2, 0, 1}, cv8p, {2, 0, 1}, {{0, 0, 255}, {0, 255, 0}, {9, 8, 7}}},
    // 15 bits: 0x7FFF white, 0x7C00 red, 0x001F blue; 16 bits: 0xFFFF (248, 252, 248), 0xF800 red, 0x07E0 green
    {"15 bits", pf15bit, {}, {0xFF, 0x7F, 0x00, 0x7C, 0x1F, 0x00}, cv24RGB, {248, 248, 248, 0, 0, 248, 248, 0, 0}, {}},
    {"16 bits", pf16bit, {}, {0xFF, 0xFF, 0x00, 0xF8, 0xE0, 0x07}, cv24RGB, {248, 252, 248, 0, 0, 248, 0, 252, 0}, {}},
    {"24 bits", pf24bit, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, cv24RGB, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {}},
    {"32 bits",
     pf32bit,
     {},
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
     cv32RGB,
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
     {}},
};

} // namespace

TEST_F(BitmapCopies, CopyFromTBitmapReadsEveryDepth)
{
    for (const FromTBitmapCase& c : kFromTBitmap) {
        TBitmap classBitmap;
        classBitmap.SetPixelFormat(c.bitmapFormat);
        classBitmap.SetSize(3, 1);
        if (!c.colours.empty())
            classBitmap.SetColorTable(0, static_cast<uint32_t>(c.colours.size()), c.colours.data());
        SetRow(classBitmap, 0, c.pixels);
        TCVBitmap b;
        // Set beforehand so that the check at the end of the loop proves the copy clears the flag.
        b.SetFull(true);
        b.Assign(&classBitmap);
        ASSERT_EQ(b.GetPixelFormat(), c.format) << c.name;
        EXPECT_EQ(b.GetWidth(), 3);
        EXPECT_EQ(Row(b, 0, c.expected.size()), c.expected) << c.name;
        for (size_t i = 0; i < c.palette.size(); ++i)
            EXPECT_TRUE(SamePalette(b, static_cast<int32_t>(i), c.palette[i])) << c.name << " entry " << i;
        EXPECT_FALSE(b.GetFull());
    }
}

TEST_F(BitmapCopies, CopyFromTBitmapOfTheDeviceFormatReadsNothing)
{
    TBitmap classBitmap;
    // No pixel format is chosen, so the bitmap keeps the device's own. Such a source leaves the
    // target's 2 x 2 picture and format alone instead of emptying it.
    classBitmap.SetSize(3, 1); // the device format
    TCVBitmap b(2, 2, cv8g);
    b.CopyFromTBitmap(classBitmap);
    EXPECT_EQ(b.GetWidth(), 2);
    EXPECT_EQ(b.GetPixelFormat(), cv8g);
}

TEST_F(BitmapCopies, WrappedCopyFromTBitmapTurnsOtherDepthsTo24BitsAndCopiesIntoTheWrappedBitmap)
{
    TBitmap classBitmap;
    classBitmap.SetPixelFormat(pf8bit);
    classBitmap.SetSize(2, 1);
    const TRGBQuad colours[2] = {kRed, kGreen};
    classBitmap.SetColorTable(0, 2, colours);
    SetRow(classBitmap, 0, {1, 0});
    TCVBitmap b;
    b.SetLocation(cvTBitmap);
    // With a wrapped location the source is first converted in place, so a caller that still needs
    // its 8-bit form must pass a copy.
    b.CopyFromTBitmap(classBitmap);
    EXPECT_EQ(classBitmap.GetPixelFormat(), pf24bit) << "the caller's bitmap itself changes";
    EXPECT_EQ(b.GetPixelFormat(), cv24RGB);
    // The result lives in a separate bitmap object, so the two do not share pixels.
    EXPECT_NE(b.GetVclBitmap(), &classBitmap);
    // Index 1 is green and index 0 is red, here as blue, green, red bytes. The indices have become
    // real colours.
    EXPECT_EQ(Row(b, 0, 6), (std::vector<uint8_t>{0, 255, 0, 0, 0, 255}));
}

TEST_F(BitmapCopies, CanvasAlphaDrawsItsGreyWithPenAndBrush)
{
    TCVBitmap alpha(4, 2, cv8g);
    alpha.Fill(0);
    // Set before the canvas is first asked for, so the canvas must come with pen and brush already
    // in this grey.
    alpha.SetCanvasCurrentAlpha(200);
    TCanvas* canvas = alpha.GetCanvas();
    // 200 + 256 x 200 + 65536 x 200, flagged palette-relative.
    EXPECT_EQ(canvas->GetPen()->GetColor(), 0x02C8C8C8);
    EXPECT_EQ(canvas->GetBrush()->GetColor(), 0x02C8C8C8);
    // Right and bottom edges are not part of the rectangle: columns 1 and 2 are filled and column
    // 3 stays 0. The drawn grey arrives as the alpha value 200 itself.
    canvas->FillRect(TRect{1, 0, 3, 2});
    EXPECT_EQ(Row(alpha, 1, 4), (std::vector<uint8_t>{0, 200, 200, 0}));
    // -1 switches the canvas alpha off for later changes but does not restore the earlier pen and
    // brush colours.
    alpha.SetCanvasCurrentAlpha(-1);
    EXPECT_EQ(canvas->GetPen()->GetColor(), 0x02C8C8C8) << "-1 leaves the colours";
}

// ---------------------------------------------------------------------------------------------------------------
// Packed DIBs.

TEST_F(BitmapCopies, CreateDIBAndCopyFromDIBRoundTripAtTheDefaultResolution)
{
    TCVBitmap b(3, 2, cv24RGB);
    SetRow(b, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    SetRow(b, 1, {11, 12, 13, 14, 15, 16, 17, 18, 19});
    const qm::TDIBBlock dib = b.CreateDIB();
    ASSERT_FALSE(dib.IsEmpty());
    const auto header = qm::ReadDIBInfoHeader(dib.Bytes());
    // An ASSERT, because the lines below read the header through the optional, which must hold a
    // value.
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->biWidth, 3);
    EXPECT_EQ(header->biHeight, 2);
    // 300 dots per inch / 0.0254 metres per inch = 11811.02, stored as a whole number.
    EXPECT_EQ(header->biXPelsPerMeter, 11811) << "300 dpi";

    TCVBitmap whole;
    whole.CopyFromDIB(dib);
    ASSERT_EQ(whole.GetPixelFormat(), cv24RGB);
    // Only the nine pixel bytes of each row are compared; the three filler bytes that bring it to
    // 12 do not matter.
    EXPECT_EQ(Row(whole, 0, 9), Row(b, 0, 9));
    EXPECT_EQ(Row(whole, 1, 9), Row(b, 1, 9));

    // The header and the rows apart: the rows are bottom-up behind the 40 header bytes, 12 bytes each.
    TCVBitmap split;
    const std::span<const uint8_t> bytes = dib.Bytes();
    // The first 40 bytes are the header and the rest are the rows. A 24-bit picture has no colour
    // table in between, so this fixed split would not suit a palette format.
    split.CopyFromDIB(bytes.first(40), bytes.subspan(40));
    EXPECT_EQ(Row(split, 1, 9), Row(b, 1, 9));

    // This resolution is shared by the whole program, so it is put back right after the one call
    // that needs it. An ASSERT that fails leaves the test at once, and a reset placed after it
    // would be missed.
    gDefaultDPIX = 72;
    // The right and bottom edges are excluded: columns 1 to 2 of row 1 give a 2 x 1 picture
    // holding bytes 14 to 19.
    const qm::TDIBBlock part = b.CreateDIB(1, 1, 3, 2);
    gDefaultDPIX = 300;
    const auto partHeader = qm::ReadDIBInfoHeader(part.Bytes());
    ASSERT_TRUE(partHeader.has_value());
    EXPECT_EQ(partHeader->biWidth, 2);
    EXPECT_EQ(partHeader->biHeight, 1);
    // 72 / 0.0254 = 2834.6 is cut, not rounded up.
    EXPECT_EQ(partHeader->biXPelsPerMeter, 2834);
    TCVBitmap piece;
    piece.CopyFromDIB(part);
    EXPECT_EQ(Row(piece, 0, 6), (std::vector<uint8_t>{14, 15, 16, 17, 18, 19}));
}

TEST_F(BitmapCopies, ADIBThatDoesNotFitItsBytesLeavesTheBitmapEmpty)
{
    TCVBitmap b(2, 2, cv24RGB);
    const qm::TDIBBlock dib = b.CreateDIB();
    TCVBitmap target(5, 5, cv8g);
    // 30 bytes end inside the 40-byte header, so no size can be relied on. Unlike a refused
    // Assign, a refused DIB costs the target the 5 x 5 picture it had.
    target.CopyFromDIB(dib.Bytes().first(30), {});
    EXPECT_TRUE(target.IsEmpty());
}

} // namespace qm::test
