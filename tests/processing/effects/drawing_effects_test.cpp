// Merge, fill, marks and the pen marker: the routines' worked cases and the methods' frames.
#include "processing/effects/drawing_effects.h"

#include "core/base/pixel_routines.h"
#include "platform/gfx/bitmap.h"
#include "processing/component/corvane_proc.h"
#include "processing/filter_test_support.h"
#include "processing/resample/stretch.h"
#include "processing/view_double.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <set>
#include <utility>
#include <vector>

namespace {

using qm::test::Bytes;
using qm::test::TViewDouble;
using qm::test::TViewKind;

// The seed shifts the column handed to Scattered, so a picture painted with seed 7 holds at column
// x what one with seed 0 holds at column x + 7. Two pictures of one size and seed start out byte
// for byte alike, which the comparison of a grey and a colour source relies on.
void PaintScattered(TCVBitmap& b, int32_t seed = 0)
{
    qm::test::PaintBytes(b, [seed](int32_t x, int32_t y, int32_t c) { return qm::test::Scattered(x + seed, y, c); });
}

// ---- Merge

TEST(Merge, HundredKeepsTheDestinationAndZeroTakesTheStretchedSource)
{
    TCVBitmap source(5, 4, cv24RGB);
    PaintScattered(source, 7);
    TCVBitmap dest(12, 10, cv24RGB);
    PaintScattered(dest);
    const auto before = Bytes(dest);
    _Merge(dest, source, 100, 0, 0, 12, 10);
    EXPECT_EQ(Bytes(dest), before);

    // The first merge has left the picture as it was, so the saved bytes still serve as the
    // expected values outside this rectangle. Right and bottom are exclusive: columns 2 to 8 and
    // rows 3 to 7 change, an area of 7 x 5, which is why the reference stretch below has that
    // size.
    _Merge(dest, source, 0, 2, 3, 9, 8);
    TCVBitmap stretched(7, 5, cv24RGB);
    _CVBmpStretchEx(source, stretched);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 12; ++x) {
            const bool inside = x >= 2 && x < 9 && y >= 3 && y < 8;
            // The saved bytes are indexed as packed rows of three bytes per pixel, with no padding
            // at the row ends.
            const TRGB expected = inside ? stretched.GetPixels_cv24RGB(x - 2, y - 3)
                                         : TRGB{before[static_cast<size_t>((y * 12 + x) * 3)],
                                                before[static_cast<size_t>((y * 12 + x) * 3 + 1)],
                                                before[static_cast<size_t>((y * 12 + x) * 3 + 2)]};
            ASSERT_TRUE(EqualRGB(dest.GetPixels_cv24RGB(x, y), expected)) << x << "," << y;
        }
}

// Each channel is round(dest x p + source x (1 - p)), halves to even.
TEST(Merge, BlendsEachChannelRoundingHalvesToEven)
{
    struct Case
    {
        uint8_t Dest, Source;
        int32_t Percent;
        uint8_t Expected;
    };
    // The first three give 150.5, 151.5 and 150.5, which go to the even neighbours 150, 152 and
    // 150; 255 x 0.7 = 178.5 likewise gives 178. The percentage itself is not limited to 0..100:
    // at 250 the sum is 500 - 150 = 350, cut to 255, and at -100 it is -200 + 200 = 0, where a
    // percentage limited to 0 would give 100.
    const Case cases[] = {{100, 201, 50, 150}, {100, 203, 50, 152},  {101, 200, 50, 150},
                          {0, 255, 30, 178},   {200, 100, 250, 255}, {200, 100, -100, 0}};
    for (const Case& c : cases) {
        TCVBitmap dest(1, 1, cv24RGB);
        dest.SetPixels_cv24RGB(0, 0, CreateRGB(c.Dest, c.Dest, c.Dest));
        TCVBitmap source(1, 1, cv24RGB);
        source.SetPixels_cv24RGB(0, 0, CreateRGB(c.Source, c.Source, c.Source));
        _Merge(dest, source, c.Percent, 0, 0, 1, 1);
        EXPECT_EQ(dest.GetPixels_cv24RGB(0, 0).g, c.Expected)
            << int{c.Dest} << "/" << int{c.Source} << " at " << c.Percent;
    }
}

TEST(Merge, ASourceOfAnotherFormatIsMergedAsItsColourCopy)
{
    TCVBitmap grey(3, 2, cv8g);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x)
            grey.GetScanLine(y)[x] = static_cast<uint8_t>(40 * x + 100 * y);
    TCVBitmap colour;
    // The conversion is done on a copy, so the grey source is still cv8g when it goes into its own
    // merge.
    colour.Assign(&grey);
    ASSERT_TRUE(colour.ConvertToPixelFormat(cv24RGB));
    // Both destinations are painted with the same seed, so a difference after the merges can come
    // only from the source's format.
    TCVBitmap viaGrey(9, 4, cv24RGB);
    PaintScattered(viaGrey);
    TCVBitmap viaColour(9, 4, cv24RGB);
    PaintScattered(viaColour);
    _Merge(viaGrey, grey, 25, 0, 0, 9, 4);
    _Merge(viaColour, colour, 25, 0, 0, 9, 4);
    EXPECT_EQ(Bytes(viaGrey), Bytes(viaColour));
    EXPECT_EQ(grey.GetPixelFormat(), cv8g) << "the caller's picture keeps its format";
}

// ---- Fill and marks

TEST(Fill, ColourAndBitPicturesTakeTheColourOthersAreUnchanged)
{
    TCVBitmap colour(5, 4, cv24RGB);
    PaintScattered(colour);
    const auto before = Bytes(colour);
    std::vector<int32_t> reports;
    // The bottom of 100 lies past the picture and is limited to its 4 rows, so rows 1 to 3 are
    // filled with one report for each. The last report is 120: a listener must not count on 100 as
    // the upper bound.
    _Fill(colour, 1, 1, 3, 100, CreateRGB(9, 8, 7), [&](TObject*, int32_t per) { reports.push_back(per); });
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 5; ++x) {
            const bool inside = x >= 1 && x < 3 && y >= 1;
            const auto i = static_cast<size_t>((y * 5 + x) * 3);
            const TRGB expected = inside ? CreateRGB(9, 8, 7) : TRGB{before[i], before[i + 1], before[i + 2]};
            EXPECT_TRUE(EqualRGB(colour.GetPixels_cv24RGB(x, y), expected)) << x << "," << y;
        }
    EXPECT_EQ(reports, (std::vector<int32_t>{40, 80, 120}));

    TCVBitmap bits(10, 3, cv1g);
    bits.Fill(0);
    // A bit picture goes by the red byte: 1 is enough to set the bits here, while green and blue
    // at 255 do not stop the later fill from clearing them.
    _Fill(bits, 2, 0, 6, 2, CreateRGB(1, 0, 0));
    EXPECT_TRUE(bits.GetPixels_cv1g(2, 1) && bits.GetPixels_cv1g(5, 0));
    EXPECT_FALSE(bits.GetPixels_cv1g(6, 0) || bits.GetPixels_cv1g(2, 2) || bits.GetPixels_cv1g(1, 0));
    _Fill(bits, 0, 0, 10, 3, CreateRGB(0, 255, 255));
    EXPECT_TRUE(bits.IsAllBlack()) << "a red byte of 0 clears the bits";

    TCVBitmap grey(3, 3, cv8g);
    grey.Fill(77);
    _Fill(grey, 0, 0, 3, 3, CreateRGB(1, 2, 3));
    EXPECT_EQ(grey.GetScanLine(1)[1], 77);
}

TEST(PaintMark, EveryStepPlusOnethPixelOfEveryStepPlusOnethRow)
{
    for (const int32_t step : {0, 1, 2}) {
        TCVBitmap b(9, 7, cv24RGB);
        b.Fill(0);
        _PaintMark(b, 1, 2, 8, 7, step, CreateRGB(255, 0, 0));
        for (int32_t y = 0; y < 7; ++y)
            for (int32_t x = 0; x < 9; ++x) {
                // The grid is counted from the rectangle's corner (1, 2), not from the picture's:
                // step 2 marks columns 1, 4 and 7 on rows 2 and 5, and step 0 marks each pixel of
                // the rectangle.
                const bool marked = x >= 1 && x < 8 && y >= 2 && (x - 1) % (step + 1) == 0 && (y - 2) % (step + 1) == 0;
                EXPECT_EQ(b.GetPixels_cv24RGB(x, y).r, marked ? 255 : 0) << step << " at " << x << "," << y;
            }
    }
    // Step -1 is tested apart from the loop because its spacing, step + 1, is 0 and the remainder
    // in the expectation above would divide by it.
    TCVBitmap b(4, 4, cv24RGB);
    b.Fill(0);
    _PaintMark(b, 0, 0, 4, 4, -1, CreateRGB(255, 0, 0));
    EXPECT_TRUE(b.IsAllBlack()) << "a negative step marks nothing";
}

// ---- The pen marker

// The points the pen plots, written out: the centre and 2 round(2 pi c) points on each ring c.
std::set<std::pair<int32_t, int32_t>> PenPoints(int32_t x, int32_t y, int32_t size, int32_t w, int32_t h,
                                                std::vector<int32_t>& ringSizes)
{
    // A set, because neighbouring angles on a small ring often round to the same pixel.
    std::set<std::pair<int32_t, int32_t>> points{{x, y}};
    for (int32_t c = 1; c <= size / 2; ++c) {
        // Rounding comes before doubling, so the count is even: ring 2 has 12.57, rounded to 13,
        // doubled to 26, whereas rounding last would give 25.
        const auto n = static_cast<int32_t>(std::nearbyint(c * 2 * std::numbers::pi)) * 2;
        ringSizes.push_back(n);
        for (int32_t k = 0; k < n; ++k) {
            const double a = k * 2 * std::numbers::pi / n;
            // Points beyond the edge are moved onto the border rather than dropped: with the
            // centre at (0, 1), ring 3's point (-3, 1) lands on (0, 1).
            points.insert({std::clamp(static_cast<int32_t>(std::nearbyint(std::cos(a) * c + x)), 0, w - 1),
                           std::clamp(static_cast<int32_t>(std::nearbyint(std::sin(a) * c + y)), 0, h - 1)});
        }
    }
    return points;
}

TEST(PenMarker, PlotsTheCentreAndItsRingsOverMatchingPixelsOnly)
{
    struct Case
    {
        int32_t X, Y, Size;
        std::vector<int32_t> Rings;
    };
    // The number of rings is size / 2 in whole numbers: size 1 plots the centre alone, 5 has two
    // rings and 7 has three. The last case sits at the left edge to exercise the limiting of
    // points.
    const Case cases[] = {{6, 6, 1, {}}, {6, 6, 5, {12, 26}}, {0, 1, 7, {12, 26, 38}}};
    for (const Case& c : cases) {
        TCVBitmap b(13, 13, cv24RGB);
        b.Fill(TRGB2TColor(CreateRGB(10, 20, 30)));
        // With a tolerance of 5 this pixel must stay, although the size 5 pen centred on (6, 6)
        // covers it with its first ring.
        b.SetPixels_cv24RGB(7, 6, CreateRGB(10, 20, 36)); // 6 away from the colour to replace in blue
        std::vector<int32_t> rings;
        const auto points = PenPoints(c.X, c.Y, c.Size, 13, 13, rings);
        EXPECT_EQ(rings, c.Rings);
        qm::PlotPenMarker(b, c.X, c.Y, c.Size, CreateRGB(200, 0, 0), CreateRGB(10, 20, 30), 5);
        for (int32_t y = 0; y < 13; ++y)
            for (int32_t x = 0; x < 13; ++x) {
                const bool far = x == 7 && y == 6;
                const bool painted = points.count({x, y}) != 0 && !far;
                EXPECT_EQ(b.GetPixels_cv24RGB(x, y).r, painted ? 200 : 10) << c.Size << " at " << x << "," << y;
            }
    }
}

TEST(PenMarker, MethodPaintsMakesAlphaOpaqueAndRepaintsThePensSquare)
{
    TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
    TComponentPtr<TViewDouble> view = MakeComponent<TViewDouble>(TViewKind::Picture);
    view->Picture().Allocate(20, 20, cv24RGB);
    view->Picture().Fill(0);
    // Alpha starts at 0 so that the 255 found later under the pen can only have come from the
    // call, while (15, 4), 5 columns from the centre and out of the pen's reach, still shows 0.
    view->Picture().GetAlphaChannel()->Fill(0);
    proc->SetAttachedCorvane(view.get());
    proc->SetAutoUndo(true);
    view->Zoom = 200;
    view->ScreenOffsetX = 5;
    int32_t finishes = 0;
    proc->OnFinishWork = [&](TObject*) { ++finishes; };

    // The colours are TColor values with red in the low byte, so 0x0000FF paints red.
    proc->PaintPenMarker(10, 4, 5, 0x0000FF, 0x000000, 0);
    EXPECT_EQ(view->Picture().GetPixels_cv24RGB(10, 4).r, 255);
    EXPECT_EQ(view->Picture().GetPixels_cv24RGB(12, 4).r, 255);
    EXPECT_EQ(view->Picture().GetAlpha(12, 4), 255);
    EXPECT_EQ(view->Picture().GetAlpha(15, 4), 0);
    // Client (25, 8); e = round(3 x 200 / 100) = 6.
    ASSERT_EQ(view->UpdatedRects.size(), 1u);
    // At zoom 200 with an offset of 5, column 10 maps to 10 x 2 + 5 = 25 and row 4 to 8. The
    // square runs from 25 - 6 = 19 to 25 + 6 + 1 = 32 and from 2 to 15, right and bottom being
    // exclusive.
    const TRect r = view->UpdatedRects[0];
    EXPECT_EQ((std::vector<int32_t>{r.Left, r.Top, r.Right, r.Bottom}), (std::vector<int32_t>{19, 2, 32, 15}));
    // Unlike the frame methods, a pen dab makes no undo entry even with auto undo on, raises no
    // finish event and asks for no full update; the view is told of the changed square alone.
    EXPECT_EQ(proc->GetUndoCount(), 0);
    EXPECT_EQ(finishes, 0);
    EXPECT_EQ(view->UpdateCount, 0);

    // Column 20 is one past the last. The pen's rings would still reach columns 18 and 19, but the
    // centre decides.
    proc->PaintPenMarker(20, 4, 5, 0x0000FF, 0x000000, 0);
    EXPECT_EQ(view->UpdatedRects.size(), 1u) << "a point outside the picture does nothing";
}

// ---- The frame methods

TEST(DrawingMethods, CaptionsFormatsAndFinish)
{
    TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
    proc->SetAutoUndo(true);
    proc->SetUndoLimit(10);
    // One picture passes through all three calls, so their order matters: the fill must meet it
    // while it is still grey, and the merge then turns it into the cv24RGB picture that PaintMark
    // draws on.
    TCVBitmap picture(6, 4, cv8g);
    picture.Fill(77);
    proc->SetAttachedCVBitmap(&picture);
    int32_t finishes = 0;
    proc->OnFinishWork = [&](TObject*) { ++finishes; };

    ASSERT_TRUE(proc->Fill(TRGB2TColor(CreateRGB(1, 2, 3))));
    EXPECT_EQ(picture.GetPixelFormat(), cv8g) << "fills take the picture as it is";
    EXPECT_EQ(picture.GetScanLine(2)[3], 77) << "a grey picture is not filled";
    EXPECT_EQ(proc->GetUndoCaptions(0), "Fill");
    EXPECT_EQ(finishes, 1) << "the entry and the finish are made all the same";

    TBitmap overlay;
    overlay.SetPixelFormat(pf24bit);
    overlay.SetSize(2, 2);
    // Six bytes are one row of two 24-bit pixels. With one value throughout, stretching 2 x 2 to 6
    // x 4 cannot alter the level, so the merged result can be worked out by hand.
    for (int32_t y = 0; y < 2; ++y)
        std::fill_n(overlay.ScanLine(y), 6, 200);
    ASSERT_TRUE(proc->Merge(&overlay, 50));
    EXPECT_EQ(picture.GetPixelFormat(), cv24RGB);
    EXPECT_EQ(picture.GetPixels_cv24RGB(5, 3).g, 138) << "round(77 / 2 + 200 / 2) = round(138.5)";
    EXPECT_EQ(proc->GetUndoCaptions(0), "Merge 50");
    EXPECT_EQ(overlay.GetWidth(), 2) << "the wrapped bitmap stays the caller's";

    ASSERT_TRUE(proc->PaintMark(2, CreateRGB(0, 0, 9)));
    // Step 2 marks columns 0 and 3 on rows 0 and 3, so (3, 3) is a marked pixel.
    EXPECT_EQ(picture.GetPixels_cv24RGB(3, 3).b, 9);
    EXPECT_EQ(proc->GetUndoCaptions(0), "PaintMark");
    EXPECT_EQ(finishes, 3);
}

} // namespace
