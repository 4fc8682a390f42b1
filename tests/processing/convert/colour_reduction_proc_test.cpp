// Reduction to a number of colours or a palette, logical palettes, the row converter between bit depths and the
// expansion of one-bit pictures, through the free routines and the component's methods.
#include "processing/convert/colour_reduction.h"

#include "core/base/pixel_routines.h"
#include "core/bitmap/bitmap.h"
#include "core/pixel_format_names.h"
#include "platform/gfx/bitmap.h"
#include "processing/component/corvane_proc.h"
#include "processing/convert/quantizer.h"
#include "tests/processing/picture_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

namespace {

using qm::test::PixelBytesOf;
using qm::test::TReportLog;

// A picture of many colours: every pixel differs from its neighbours.
void FillGradient(TCVBitmap& b, int32_t width, int32_t height)
{
    // A failed ASSERT returns only from this helper; the calling test carries on.
    ASSERT_TRUE(b.Allocate(width, height, cv24RGB));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            b.SetPixels_cv24RGB(
                x, y,
                TRGB{static_cast<uint8_t>(x * 7), static_cast<uint8_t>(y * 11), static_cast<uint8_t>((x * y) % 256)});
}

// Packs each colour into one number, red above green above blue, so that a set can count them.
// GetPixels gives a colour for the one-bit pictures too, which is why the same count works on
// every result here.
size_t DistinctColours(TCVBitmap& b)
{
    std::set<uint32_t> colours;
    for (int32_t y = 0; y < b.GetHeight(); ++y)
        for (int32_t x = 0; x < b.GetWidth(); ++x) {
            const TRGB c = b.GetPixels(x, y);
            colours.insert(static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 | c.b);
        }
    return colours.size();
}

class ColourReductionMethods : public ::testing::Test
{
protected:
    ColourReductionMethods()
    {
        // All 600 pixels have different colours, since x x 7 and y x 11 stay below 256 and
        // identify the column and the row. Even a reduction to 256 colours therefore has real work
        // to do.
        FillGradient(picture, 30, 20);
        proc->SetAttachedCVBitmap(&picture);
        proc->SetAutoUndo(true);
        log.Listen(*proc);
    }
    // The component lets go of the picture while both still exist. The picture is declared first
    // and is therefore destroyed last.
    ~ColourReductionMethods() override { proc->SetAttachedCVBitmap(nullptr); }

    TCVBitmap picture;
    TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
    TReportLog log;
};

TEST_F(ColourReductionMethods, ConvertToByColourCount)
{
    struct Case
    {
        int32_t colours;
        TCVDitherMethod dither;
        TCVPixelFormat format;
        // An upper limit, because a reduction may end up using fewer colours than it was allowed.
        size_t maxDistinct;
    };
    // Counts of two or less, negative ones included, end in a cv1g picture. Larger counts keep
    // cv24RGB and only limit how many different colours appear in it.
    const Case cases[] = {
        {2, cvOrdered, cv1g, 2},
        {-5, cvThreshold, cv1g, 2},
        {256, cvThreshold, cv24RGB, 256},
        {3, cvThreshold, cv24RGB, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colours);
        // The previous case has already reduced the picture, so each one starts again from the
        // full gradient.
        FillGradient(picture, 30, 20);
        proc->ConvertTo(c.colours, c.dither);
        EXPECT_EQ(picture.GetPixelFormat(), c.format);
        EXPECT_LE(DistinctColours(picture), c.maxDistinct);
        // The caption carries the number as it was passed in, so the second case gives "ConvertTo
        // -5". The newest undo step has the highest index.
        EXPECT_EQ(proc->GetUndoCaptions(proc->GetUndoCount() - 1), "ConvertTo " + std::to_string(c.colours));
    }
    EXPECT_EQ(log.Finished, 4);
    EXPECT_EQ(log.Values.back(), 100);
}

TEST_F(ColourReductionMethods, MoreThan1024ColoursChangeNothingButStillRecordUndoAndFinish)
{
    const std::vector<uint8_t> before = PixelBytesOf(picture);
    proc->ConvertTo(2000, cvOrdered);
    EXPECT_EQ(PixelBytesOf(picture), before);
    EXPECT_EQ(picture.GetPixelFormat(), cv24RGB);
    // The undo step is recorded even though the pixels are the same before and after.
    ASSERT_EQ(proc->GetUndoCount(), 1);
    EXPECT_EQ(proc->GetUndoCaptions(0), "ConvertTo 2000");
    EXPECT_EQ(log.Finished, 1);
}

TEST_F(ColourReductionMethods, ConvertToPaletteHandsOverThePaletteUsed)
{
    std::array<TRGB, 8> palette{};
    // The filler colour 9, 9, 9 makes it visible that the call replaces the first two entries. For
    // two colours these are black and white, matching the clear and set bits of the cv1g result.
    palette.fill(TRGB{9, 9, 9});
    proc->ConvertToPalette(2, palette, cvThreshold);
    EXPECT_EQ(picture.GetPixelFormat(), cv1g);
    EXPECT_TRUE(EqualRGB(palette[0], TRGB{0, 0, 0}));
    EXPECT_TRUE(EqualRGB(palette[1], TRGB{255, 255, 255}));
    EXPECT_EQ(proc->GetUndoCaptions(0), "ConvertToPalette");

    FillGradient(picture, 30, 20);
    proc->ConvertToPalette(8, palette, cvThreshold);
    // Every pixel is now one of the eight entries handed back.
    for (int32_t y = 0; y < picture.GetHeight(); ++y)
        for (int32_t x = 0; x < picture.GetWidth(); ++x) {
            const TRGB c = picture.GetPixels(x, y);
            EXPECT_TRUE(std::any_of(palette.begin(), palette.end(), [&](const TRGB& e) { return EqualRGB(e, c); }));
        }

    // The count is taken after two conversions, so the comparison shows whether the call with 0
    // colours adds a step.
    const int32_t undo = proc->GetUndoCount();
    proc->ConvertToPalette(0, palette, cvThreshold);
    EXPECT_EQ(proc->GetUndoCount(), undo) << "no colours: nothing at all";
    // Only the two real conversions have finished; the call with 0 colours does not report a
    // finish.
    EXPECT_EQ(log.Finished, 2);
}

TEST_F(ColourReductionMethods, CalcImagePaletteFillsThePaletteAndLeavesThePicture)
{
    const std::vector<uint8_t> before = PixelBytesOf(picture);
    std::array<TRGB, 16> palette{};
    // The marker colour shows which entries were written; one changed entry is enough, as the
    // gradient may not need a particular place in the palette.
    palette.fill(TRGB{1, 2, 3});
    proc->CalcImagePalette(palette, 16);
    EXPECT_EQ(PixelBytesOf(picture), before);
    // Calculating a palette only reads the picture, so neither an undo step nor a finish report
    // follows, although undo is on and the log is listening.
    EXPECT_EQ(proc->GetUndoCount(), 0);
    EXPECT_EQ(log.Finished, 0);
    EXPECT_TRUE(std::any_of(palette.begin(), palette.end(), [](const TRGB& e) { return !EqualRGB(e, TRGB{1, 2, 3}); }));
}

TEST_F(ColourReductionMethods, ConvertTo24BitExpandsOnlyOneBitPictures)
{
    proc->ConvertTo24Bit();
    EXPECT_EQ(picture.GetPixelFormat(), cv24RGB);
    EXPECT_EQ(proc->GetUndoCount(), 0);
    EXPECT_EQ(log.Finished, 0);

    picture.Allocate(3, 2, cv8g);
    picture.Fill(0);
    proc->ConvertTo24Bit();
    EXPECT_EQ(picture.GetPixelFormat(), cv8g) << "a grey picture is not converted on the way";
    EXPECT_EQ(log.Finished, 0);

    // Ten pixels spill into a second byte of each row. Pixel 9 on the last row checks that the
    // expansion goes on past the first byte.
    picture.Allocate(10, 2, cv1g);
    picture.Fill(0);
    picture.SetPixels_cv1g(1, 0, true);
    picture.SetPixels_cv1g(9, 1, true);
    proc->ConvertTo24Bit();
    ASSERT_EQ(picture.GetPixelFormat(), cv24RGB);
    EXPECT_TRUE(EqualRGB(picture.GetPixels_cv24RGB(1, 0), TRGB{255, 255, 255}));
    EXPECT_TRUE(EqualRGB(picture.GetPixels_cv24RGB(0, 0), TRGB{0, 0, 0}));
    EXPECT_TRUE(EqualRGB(picture.GetPixels_cv24RGB(9, 1), TRGB{255, 255, 255}));
    // This is the first undo step, because the two refused calls before it recorded nothing.
    EXPECT_EQ(proc->GetUndoCaptions(0), "ConvertTo24Bit");
    EXPECT_EQ(log.Finished, 1);
}

TEST(ConvertTo24BitOnALentBitmap, ExpandsOneBitAndRefusesOtherDepths)
{
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf8bit);
    bitmap.SetSize(9, 2);
    TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
    proc->SetAttachedBitmap(&bitmap);
    proc->ConvertTo24Bit();
    // An 8-bit lent bitmap is refused and keeps its depth, just as a cv8g picture is.
    EXPECT_EQ(bitmap.GetPixelFormat(), pf8bit);

    bitmap.SetPixelFormat(pf1bit);
    bitmap.SetSize(9, 2);
    // Nine one-bit pixels need two bytes, so both are set in each row: all clear in the first and
    // all set in the second. Pixel 8, checked below, is the top bit of the second byte.
    std::memset(bitmap.ScanLine(0), 0, 2);
    std::memset(bitmap.ScanLine(1), 0xFF, 2);
    proc->ConvertTo24Bit();
    // The expanded picture is read from the component, not from the lent bitmap.
    TCVBitmap* picture = proc->GetCVBitmap();
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->GetPixelFormat(), cv24RGB);
    EXPECT_EQ(picture->GetWidth(), 9);
    EXPECT_TRUE(EqualRGB(picture->GetPixels_cv24RGB(8, 0), TRGB{0, 0, 0}));
    EXPECT_TRUE(EqualRGB(picture->GetPixels_cv24RGB(8, 1), TRGB{255, 255, 255}));
    proc->SetAttachedBitmap(nullptr);
}

TEST(ConvertToEx, ReducesOnlyCv24RGBAndReportsByTheHalfRowRule)
{
    TCVBitmap grey(4, 2, cv8g);
    grey.Fill(77);
    _ConvertToEx(grey, 4, {}, nullptr, nullptr);
    // Eight bytes for 4 x 2 pixels, all still 77: a cv8g picture passes through unchanged.
    EXPECT_EQ(PixelBytesOf(grey), std::vector<uint8_t>(8, 77));

    TCVBitmap colour;
    FillGradient(colour, 16, 4);
    TReportLog log;
    _ConvertToEx(colour, 5, {}, log.Event(), nullptr);
    EXPECT_LE(DistinctColours(colour), 5u);
    // trunc((y + 1) x 100 / 4.5)
    EXPECT_EQ(log.Values, (std::vector<int32_t>{22, 44, 66, 88}));
}

TEST(CreateWinPalette, EntriesInOrderAtMost256)
{
    // More colours than a palette can take, so the limit of 256 entries comes into play.
    std::vector<TRGB> colours(300);
    for (size_t i = 0; i < colours.size(); ++i)
        colours[i] = TRGB{static_cast<uint8_t>(i), 2, 3};
    const HPALETTE big = _CreateWinPalette(colours, 300);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->Version, 0x300);
    ASSERT_EQ(big->Entries.size(), 256u);
    EXPECT_EQ(big->Entries[255].rgbBlue, 255);
    // The colours are written blue, green, red, so the 3 in third place is the red of every entry.
    EXPECT_EQ(big->Entries[1].rgbRed, 3);
    EXPECT_EQ(big->Entries[1].rgbReserved, 0);
    EXPECT_EQ(_CreateWinPalette(colours, 2)->Entries.size(), 2u);
    // The span's own length also limits the entries: ten are asked for but only three are there.
    EXPECT_EQ(_CreateWinPalette(std::span<const TRGB>(colours).first(3), 10)->Entries.size(), 3u);
    // A count of 0 gives no palette at all instead of an empty one.
    EXPECT_EQ(_CreateWinPalette(colours, 0), nullptr);
}

// One conversion of a single row. The width is in pixels, while result is the number of bytes the
// row takes in the destination, or 0 when the pair of depths is not supported. For example, 3
// pixels at 4 bits take 2 bytes.
struct RowCase
{
    uint16_t xbits;
    uint16_t ybits;
    uint16_t width;
    std::vector<uint8_t> source;
    std::vector<uint8_t> expected; // the destination's first bytes, starting from a zeroed row
    int32_t result;
};

TEST(ConvertXBitsToYBits, EveryPairOfTheTable)
{
    // Palette entry i = (blue i, green 10 + i, red 20 + i).
    std::array<TRGB, 16> palette{};
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = TRGB{static_cast<uint8_t>(i), static_cast<uint8_t>(10 + i), static_cast<uint8_t>(20 + i)};
    // Pixels are packed from the top bit or top half-byte down. Bits 101 from 0xA0 become the
    // half-bytes 1, 0, 1, giving 0x10 0x10 with the last half left 0. In the ten-pixel row from 8
    // to 1, pixels 0, 3, 7 and 8 are set, giving 0x91 0x80. To 24 bits the source is an index:
    // 0x2F takes entries 2 and 15.
    const RowCase cases[] = {
        {1, 1, 10, {0xA5, 0xC0}, {0xA5, 0xC0}, 2},
        {1, 4, 3, {0xA0}, {0x10, 0x10}, 2},
        {1, 8, 4, {0x60}, {0, 1, 1, 0}, 4},
        {1, 24, 2, {0x40}, {0, 10, 20, 1, 11, 21}, 6},
        {4, 4, 3, {0x12, 0x30}, {0x12, 0x30}, 2},
        {4, 8, 3, {0x12, 0x30}, {1, 2, 3}, 3},
        {4, 24, 2, {0x2F}, {2, 12, 22, 15, 25, 35}, 6},
        {8, 1, 10, {1, 0, 0, 1, 0, 0, 0, 1, 1, 0}, {0x91, 0x80}, 2},
        {8, 1, 3, {0, 2, 255}, {0x60}, 1}, // any non-zero byte sets only its own bit
        {8, 8, 3, {7, 8, 9}, {7, 8, 9}, 3},
        {8, 24, 2, {3, 200}, {3, 13, 23, 0, 0, 0}, 6}, // past the palette: black
        {24, 24, 2, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, 6},
        {32, 24, 2, {1, 2, 3, 99, 4, 5, 6, 98}, {1, 2, 3, 4, 5, 6}, 6},
        {24, 1, 2, {1, 2, 3, 4, 5, 6}, {0, 0}, 0},
        {8, 4, 2, {1, 2}, {0}, 0},
        {16, 24, 2, {1, 2, 3, 4}, {0, 0, 0}, 0},
        {1, 32, 8, {0xFF}, {0, 0}, 0},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.xbits) + " to " + std::to_string(c.ybits));
        // A zeroed row makes stray writes visible: for unsupported pairs the first bytes must
        // still be 0.
        std::vector<uint8_t> dest(64, 0);
        EXPECT_EQ(_ConvertXBitsToYBits(c.source.data(), dest.data(), c.xbits, c.ybits, c.width, palette, nullptr),
                  c.result);
        EXPECT_EQ(std::vector<uint8_t>(dest.begin(), dest.begin() + static_cast<ptrdiff_t>(c.expected.size())),
                  c.expected);
    }
}

TEST(ConvertXBitsToYBits, EightToOneClearsTheDestinationFirst)
{
    const std::vector<uint8_t> source{0, 1, 0};
    // The set bits of 0xFF must disappear, leaving only pixel 1 as 0x40. The second byte lies
    // beyond a three-pixel row and has to keep 0xEE.
    std::vector<uint8_t> dest{0xFF, 0xEE};
    EXPECT_EQ(_ConvertXBitsToYBits(source.data(), dest.data(), 8, 1, 3, {}, nullptr), 1);
    EXPECT_EQ(dest, (std::vector<uint8_t>{0x40, 0xEE}));
}

TEST(ConvertXBitsToYBits, TwentyFourBitsTakeTheQuantizersIndices)
{
    TCVBitmap picture(2, 1, cv24RGB);
    picture.SetPixels_cv24RGB(0, 0, TRGB{0, 0, 200});
    picture.SetPixels_cv24RGB(1, 0, TRGB{0, 200, 0});
    std::array<TRGB, 4> palette{};
    // The quantizer is built from the picture and palette before any row is converted. The 24-bit
    // source needs it to turn a colour into an index, whereas the supported pairs in the table
    // above work with a null quantizer.
    const TCVQuantizer quantizer(picture, palette, 4);
    const uint8_t* row = picture.GetScanLine(0);
    const int32_t red = quantizer.GetRGBIndex(TRGB{0, 0, 200});
    const int32_t green = quantizer.GetRGBIndex(TRGB{0, 200, 0});
    // If both colours shared an index, swapped or repeated pixels would go unnoticed.
    ASSERT_NE(red, green);
    std::vector<uint8_t> bytes(2, 0);
    EXPECT_EQ(_ConvertXBitsToYBits(row, bytes.data(), 24, 8, 2, palette, &quantizer), 2);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{static_cast<uint8_t>(red), static_cast<uint8_t>(green)}));
    std::vector<uint8_t> nibbles(1, 0);
    EXPECT_EQ(_ConvertXBitsToYBits(row, nibbles.data(), 24, 4, 2, palette, &quantizer), 1);
    // The first pixel goes in the upper half-byte: indices 1 and 2, say, would give 0x12.
    EXPECT_EQ(nibbles[0], red << 4 | green);
}

} // namespace
