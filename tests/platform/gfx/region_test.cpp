// Regions: rectangles, rounded rectangles and polygons as whole pixels with exclusive far edges, their
// combinations, the canvas's clip region and mirrored stretched copies, and MulDiv's rounding.
#include "platform/gfx/canvas.h"
#include "platform/gfx/gdi_rules.h"
#include "platform/gfx/region.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The region's pixels inside (0, 0, w, h) as rows of '#' and '.'.
std::string Picture(const qm::TRegion& r, int32_t w, int32_t h)
{
    std::string out;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x)
            out += r.Contains(x, y) ? '#' : '.';
        out += '\n';
    }
    return out;
}

TEST(Region, RectanglesExcludeTheirFarEdgesAndTakeCornersInAnyOrder)
{
    EXPECT_EQ(Picture(CreateRectRgn(1, 1, 3, 2), 4, 3), "....\n.##.\n....\n");
    EXPECT_EQ(CreateRectRgn(3, 2, 1, 1), CreateRectRgn(1, 1, 3, 2));
    EXPECT_TRUE(CreateRectRgn(2, 2, 2, 5).IsEmpty());
    const TRect b = CreateRectRgn(-3, -2, 4, 5).Bounds();
    EXPECT_EQ(b.Left, -3);
    EXPECT_EQ(b.Bottom, 5);
}

TEST(Region, CombinationsFollowTheirSetRules)
{
    const qm::TRegion a = CreateRectRgn(0, 0, 3, 2);
    const qm::TRegion b = CreateRectRgn(2, 1, 5, 3);
    struct Case
    {
        int32_t Mode;
        int32_t Kind;
        const char* Pixels;
    };
    const Case cases[] = {
        {RGN_OR, COMPLEXREGION, "###..\n#####\n..###\n"},  {RGN_AND, SIMPLEREGION, ".....\n..#..\n.....\n"},
        {RGN_XOR, COMPLEXREGION, "###..\n##.##\n..###\n"}, {RGN_DIFF, COMPLEXREGION, "###..\n##...\n.....\n"},
        {RGN_COPY, SIMPLEREGION, "###..\n###..\n.....\n"},
    };
    for (const Case& c : cases) {
        qm::TRegion out;
        EXPECT_EQ(CombineRgn(out, a, b, c.Mode), c.Kind) << c.Mode;
        EXPECT_EQ(Picture(out, 5, 3), c.Pixels) << c.Mode;
    }
    qm::TRegion kept = a;
    EXPECT_EQ(CombineRgn(kept, a, b, 9), RGN_ERROR);
    EXPECT_EQ(kept, a);
    qm::TRegion none;
    EXPECT_EQ(CombineRgn(none, a, CreateRectRgn(7, 7, 9, 9), RGN_AND), NULLREGION);
}

TEST(Region, AdjacentRectanglesMergeIntoOne)
{
    qm::TRegion r = CreateRectRgn(0, 0, 2, 2);
    r.Combine(CreateRectRgn(2, 0, 4, 2), RGN_OR);
    r.Combine(CreateRectRgn(0, 2, 4, 3), RGN_OR);
    ASSERT_EQ(r.Rects().size(), 1u);
    EXPECT_EQ(r.PixelCount(), 12);
}

TEST(Region, RoundRectanglesFollowTheirCornerEllipses)
{
    // 8 x 8 with a 4 x 4 corner: rows 0 and 7 lose one pixel at each end (centre 0.5 lies 1.5 above the corner
    // ellipse's centre row, inset 2 - 2 sqrt(1 - 0.5625) = 0.68, rounding to one pixel), the rest are full.
    EXPECT_EQ(Picture(CreateRoundRectRgn(0, 0, 8, 8, 4, 4), 8, 8),
              ".######.\n########\n########\n########\n########\n########\n########\n.######.\n");
    // A corner as large as the rectangle makes the ellipse the rectangle holds: pixel (1, 0) has its centre at
    // (1.5, 0.5), (1.5/3)^2 + (2.5/3)^2 < 1 from the centre (3, 3), so it is in; (0, 0) is not.
    EXPECT_EQ(Picture(CreateRoundRectRgn(0, 0, 6, 6, 6, 6), 6, 6), ".####.\n######\n######\n######\n######\n.####.\n");
    // Oversized corners are clamped to the rectangle; a 0 corner is the plain rectangle.
    EXPECT_EQ(CreateRoundRectRgn(0, 0, 6, 6, 60, 60), CreateRoundRectRgn(0, 0, 6, 6, 6, 6));
    EXPECT_EQ(CreateRoundRectRgn(1, 1, 5, 4, 0, 0), CreateRectRgn(1, 1, 5, 4));
}

TEST(Region, PolygonsHoldThePixelsWhoseCentresAreInside)
{
    const TPoint triangle[] = {{0, 0}, {4, 0}, {0, 4}};
    // Row 0's centre line meets the slanted edge at x = 3.5: pixels 0 .. 2 have their centres left of it.
    EXPECT_EQ(Picture(CreatePolygonRgn(triangle, 3, WINDING), 5, 5), "###..\n##...\n#....\n.....\n.....\n");
    // A square traced twice in the same direction: winding keeps it, alternate leaves nothing.
    const TPoint twice[] = {{0, 0}, {3, 0}, {3, 3}, {0, 3}, {0, 0}, {3, 0}, {3, 3}, {0, 3}};
    EXPECT_EQ(CreatePolygonRgn(twice, 8, WINDING).PixelCount(), 9);
    EXPECT_TRUE(CreatePolygonRgn(twice, 8, ALTERNATE).IsEmpty());
    EXPECT_TRUE(CreatePolygonRgn(triangle, 2, WINDING).IsEmpty());
}

TEST(MulDiv, RoundsHalvesAwayFromZeroAndRejectsZeroDivisors)
{
    struct Case
    {
        int32_t Number, Numerator, Denominator, Result;
    };
    const Case cases[] = {
        {160, 5, 100, 8},   {44, 1, 90, 0}, {45, 1, 90, 1},         {135, 1, 90, 2},
        {134, 1, 90, 1},    {-3, 1, 2, -2}, {3, 1, -2, -2},         {5, 1, 2, 3},
        {7, 0, 3, 0},       {1, 1, 0, -1},  {0x40000000, 4, 2, -1}, {0x40000000, -4, 2, INT32_MIN},
        {120, 50, 100, 60},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.Number, c.Numerator, c.Denominator), c.Result)
            << c.Number << " " << c.Numerator << " " << c.Denominator;
}

// A 24-bit bitmap whose pixel (x, y) has red x and green y, so copies show where each pixel came from.
void FillCoordinates(TBitmap& b, int32_t w, int32_t h)
{
    b.SetPixelFormat(pf24bit);
    b.SetSize(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            b.GetCanvas()->SetPixel(x, y, static_cast<TColor>(x | (y << 8)));
}

TEST(Canvas, NegativeExtentsMirrorTheStretchedCopy)
{
    TBitmap source;
    FillCoordinates(source, 4, 2);
    struct Case
    {
        TRect Dest;
        std::vector<TColor> Row0; // pixels 0 .. 5 of row 0; 0xFFFFFF untouched
    };
    constexpr TColor U = 0xFFFFFF;
    const Case cases[] = {
        {Rect(0, 0, 4, 2), {0, 1, 2, 3, U, U}},  // positive: as before
        {Rect(3, 0, -1, 2), {3, 2, 1, 0, U, U}}, // width -4 from 3 covers 0 .. 3, reversed
        {Rect(5, 0, 3, 2), {U, U, U, U, 2, 0}},  // width -2: the shrunk copy (0, 2) reversed at 4 .. 5
        {Rect(1, 0, -7, 2), {0, 0, U, U, U, U}}, // width -8 from 1: -6 .. 1 shows 3 3 2 2 1 1 0 0
    };
    for (const Case& c : cases) {
        TBitmap dest;
        dest.SetPixelFormat(pf24bit);
        dest.SetSize(6, 2);
        dest.GetCanvas()->GetBrush()->SetColor(U);
        dest.GetCanvas()->FillRect(Rect(0, 0, 6, 2));
        dest.GetCanvas()->CopyRect(c.Dest, *source.GetCanvas(), Rect(0, 0, 4, 2));
        for (int32_t x = 0; x < 6; ++x)
            EXPECT_EQ(dest.GetCanvas()->GetPixel(x, 0), c.Row0[static_cast<size_t>(x)])
                << c.Dest.Left << ".." << c.Dest.Right << " at " << x;
    }
    // Height alike: rows come upside down.
    TBitmap dest;
    dest.SetPixelFormat(pf24bit);
    dest.SetSize(4, 2);
    dest.GetCanvas()->CopyRect(Rect(0, 1, 4, -1), *source.GetCanvas(), Rect(0, 0, 4, 2));
    EXPECT_EQ(dest.GetCanvas()->GetPixel(2, 0), static_cast<TColor>(2 | (1 << 8)));
    EXPECT_EQ(dest.GetCanvas()->GetPixel(2, 1), 2);
}

TEST(Canvas, TheClipRegionLimitsCopiesUntilRemoved)
{
    TBitmap source;
    FillCoordinates(source, 6, 6);
    TBitmap dest;
    dest.SetPixelFormat(pf24bit);
    dest.SetSize(6, 6);
    TCanvas& c = *dest.GetCanvas();
    c.GetBrush()->SetColor(0xFFFFFF);
    c.FillRect(Rect(0, 0, 6, 6));
    qm::TRegion clip;
    CombineRgn(clip, CreateRectRgn(0, 0, 2, 2), CreateRectRgn(4, 3, 9, 4), RGN_OR);
    EXPECT_EQ(SelectClipRgn(c, &clip), COMPLEXREGION);
    c.Draw(0, 0, source);
    std::string seen;
    for (int32_t y = 0; y < 6; ++y) {
        for (int32_t x = 0; x < 6; ++x)
            seen += c.GetPixel(x, y) == static_cast<TColor>(x | (y << 8)) ? '#' : '.';
        seen += '\n';
    }
    EXPECT_EQ(seen, "##....\n##....\n......\n....##\n......\n......\n");
    EXPECT_EQ(SelectClipRgn(c, nullptr), SIMPLEREGION);
    EXPECT_EQ(c.GetClipRegion(), nullptr);
    c.Draw(0, 0, source);
    EXPECT_EQ(c.GetPixel(5, 5), static_cast<TColor>(5 | (5 << 8)));
}

} // namespace
