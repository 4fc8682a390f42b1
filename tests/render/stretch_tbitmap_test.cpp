// The class-library bitmap stretch: nearest-neighbour columns and rows, 1-bit and 24-bit sources, other depths.
#include "render/stretch_tbitmap.h"

#include "platform/gfx/canvas.h"
#include "platform/gfx/drawdib.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The five colours differ, so a stretched pixel shows which source column it came from.
constexpr TColor kColours[5] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF};

// The width may be at most 5, because column x takes kColours[x]; format and size are set before
// the pixels are written.
void MakeRow(TBitmap& b, TPixelFormat format, int32_t width)
{
    b.SetPixelFormat(format);
    b.SetSize(width, 1);
    for (int32_t x = 0; x < width; ++x)
        b.GetCanvas()->SetPixel(x, 0, kColours[x]);
}

// The vector is as long as the bitmap is wide, so comparing it with a literal list checks the
// width as well.
std::vector<TColor> Row(TBitmap& b, int32_t y = 0)
{
    std::vector<TColor> out;
    for (int32_t x = 0; x < b.GetWidth(); ++x)
        out.push_back(b.GetCanvas()->GetPixel(x, y));
    return out;
}

} // namespace

TEST(CVBmpStretch, EnlargingAndReducingPickTruncatedColumns)
{
    TBitmap two;
    MakeRow(two, pf24bit, 2);
    TBitmap five;
    five.SetSize(5, 2);
    // The counts are compared with this snapshot, so draws made by earlier tests don't matter: one
    // stretch adds one to Opened and leaves Open where it was.
    const qm::TDrawDibCounts before = qm::DrawDibCounts();
    _CVBmpStretch(two, five);
    EXPECT_EQ(five.GetPixelFormat(), pf24bit) << "Dest takes Source's format";
    // 0.4 * i truncated: 0, 0, 0, 1, 1; every row from the one source row.
    const std::vector<TColor> enlarged = {kColours[0], kColours[0], kColours[0], kColours[1], kColours[1]};
    EXPECT_EQ(Row(five, 0), enlarged);
    EXPECT_EQ(Row(five, 1), enlarged);
    EXPECT_EQ(qm::DrawDibCounts().Opened, before.Opened + 1);
    EXPECT_EQ(qm::DrawDibCounts().Open, before.Open);

    TBitmap wide;
    MakeRow(wide, pf24bit, 5);
    TBitmap narrow;
    narrow.SetSize(2, 1);
    _CVBmpStretch(wide, narrow);
    // The step is 5 / 2 = 2.5, so column 1 reads 2.5 truncated to 2; rounding up would pick
    // kColours[3].
    EXPECT_EQ(Row(narrow), (std::vector<TColor>{kColours[0], kColours[2]}));
}

TEST(CVBmpStretch, OneBitSourcesAreDrawnBlackAndWhiteIntoOneBitDestinations)
{
    TBitmap bits;
    bits.SetPixelFormat(pf1bit);
    bits.SetSize(3, 2);
    bits.GetCanvas()->SetPixel(1, 0, clWhite);
    bits.GetCanvas()->SetPixel(2, 1, clWhite);
    TBitmap dest;
    // Starting at 24 bits makes the switch to the source's 1-bit format visible.
    dest.SetPixelFormat(pf24bit);
    dest.SetSize(6, 4);
    _CVBmpStretch(bits, dest);
    EXPECT_EQ(dest.GetPixelFormat(), pf1bit);
    // Both axes step by 0.5: columns read 0, 0, 1, 1, 2, 2 and rows 0, 0, 1, 1, so row 3 shows
    // source row 1.
    EXPECT_EQ(Row(dest, 0), (std::vector<TColor>{0, 0, clWhite, clWhite, 0, 0}));
    EXPECT_EQ(Row(dest, 1), Row(dest, 0));
    EXPECT_EQ(Row(dest, 3), (std::vector<TColor>{0, 0, 0, 0, clWhite, clWhite}));
}

TEST(CVBmpStretch, OtherDepthsAreDrawnFromTheirColours)
{
    // An 8-bit source read as 24 bits would run past its rows; its colours are drawn instead.
    TBitmap indexed;
    indexed.SetPixelFormat(pf8bit);
    indexed.SetSize(2, 1);
    indexed.GetCanvas()->SetPixel(0, 0, clWhite);
    indexed.GetCanvas()->SetPixel(1, 0, clBlack);
    TBitmap dest;
    dest.SetSize(4, 1);
    _CVBmpStretch(indexed, dest);
    EXPECT_EQ(dest.GetPixelFormat(), pf8bit);
    EXPECT_EQ(Row(dest), (std::vector<TColor>{clWhite, clWhite, clBlack, clBlack}));

    // A source that was never given a size must leave the pixels of the previous stretch in dest,
    // so this check depends on the one above.
    TBitmap empty;
    _CVBmpStretch(empty, dest);
    EXPECT_EQ(Row(dest), (std::vector<TColor>{clWhite, clWhite, clBlack, clBlack})) << "nothing to draw";
}
