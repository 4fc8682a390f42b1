// The smooth painter: pixel geometry with and without antialiasing, opacity, hatches, dashes, arcs measured along
// rays, joined path parts, the alternate fill rule, and indexed surfaces.
#include "platform/gfx/smooth_painter.h"

#include "platform/gfx/canvas.h"
#include "support/canvas_picture.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using qm::MakeArgb;
using qm::TSmoothBrush;
using qm::TSmoothPainter;
using qm::TSmoothPen;

// The tests rely on these defaults being opaque black, with a solid pen one pixel wide, so a fully
// covered pixel reads as red 0.
constexpr TSmoothPen kBlackPen{};
constexpr TSmoothBrush kBlack{};

// A white 32-bit bitmap of w x h with a painter in the given mode.
class Paper
{
public:
    // The result of SetSmoothingMode is dropped here: a refused mode would leave the painter in
    // the mode it had before.
    Paper(int32_t w, int32_t h, qm::TSmoothingMode mode, TPixelFormat format = pf32bit)
    {
        FBitmap.SetPixelFormat(format);
        FBitmap.SetSize(w, h);
        // Each pixel has to start white, since Red and Picture take 255 to mean that nothing was
        // drawn there.
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                FBitmap.GetCanvas()->SetPixel(x, y, clWhite);
        FPainter.SetSmoothingMode(mode);
    }

    TSmoothPainter& Painter() { return FPainter; }
    TBitmap& Bitmap() { return FBitmap; }
    // The red channel of a pixel: 255 untouched white, 0 black.
    int32_t Red(int32_t x, int32_t y) { return FBitmap.GetCanvas()->GetPixel(x, y) & 0xFF; }

    // Rows of '#' (black), '.' (white) and '+' (anything between).
    std::string Picture()
    {
        // Only the red byte is looked at, which is enough for greys; a colour with red 0 would
        // also show as '#'.
        return qm::test::CanvasPicture(*FBitmap.GetCanvas(), FBitmap.GetWidth(), FBitmap.GetHeight(), [](TColor c) {
            const int32_t r = c & 0xFF;
            return r == 0 ? '#' : r == 255 ? '.' : '+';
        });
    }

private:
    // Must stay declared before FPainter, which is built from this bitmap's canvas and, by member
    // order, is destroyed first. The constructor body sets format and size after the painter
    // exists, so the painter has to follow its canvas onto the new pixels.
    TBitmap FBitmap;
    TSmoothPainter FPainter{*FBitmap.GetCanvas()};
};

} // namespace

TEST(SmoothPainter, AliasedFillCoversThePixelsFromTheCornerUpToButExcludingTheFarEdge)
{
    Paper paper(6, 5, qm::smHighSpeed);
    // The last two arguments are width and height: columns 1 to 3 and rows 1 to 2 are filled.
    paper.Painter().FillRectangle(kBlack, 1, 1, 3, 2);
    EXPECT_EQ(paper.Picture(), "......\n"
                               ".###..\n"
                               ".###..\n"
                               "......\n"
                               "......\n");
}

TEST(SmoothPainter, AntialiasedFillPutsPixelCentresOnWholeNumbersSoIntegerEdgesCoverHalfPixels)
{
    Paper paper(6, 5, qm::smAntiAlias);
    // Pixel n spans n - 0.5 to n + 0.5 here. The rectangle runs from 1 to 4 across and 1 to 3
    // down, so columns 1 and 4 and rows 1 and 3 are half covered, and only (2, 2) and (3, 2) are
    // full.
    paper.Painter().FillRectangle(kBlack, 1, 1, 3, 2);
    EXPECT_EQ(paper.Picture(), "......\n"
                               ".++++.\n"
                               ".+##+.\n"
                               ".++++.\n"
                               "......\n");
    // Half coverage leaves 255 * 0.5 = 127.5, a corner 255 * 0.75 = 191.25; the tolerance absorbs
    // rounding.
    EXPECT_NEAR(paper.Red(2, 1), 128, 2) << "an edge covers half of its pixels";
    EXPECT_NEAR(paper.Red(1, 1), 191, 2) << "a corner covers a quarter of its pixel";
}

TEST(SmoothPainter, AntialiasedOnePixelLinesOnWholeNumbersStayCrisp)
{
    Paper paper(8, 3, qm::smAntiAlias);
    // One pixel wide around y = 1, the line spans 0.5 to 1.5, exactly row 1. It ends at the
    // centres of pixels 1 and 6, which are therefore half covered.
    paper.Painter().DrawLine(kBlackPen, 1, 1, 6, 1);
    EXPECT_EQ(paper.Picture(), "........\n"
                               ".+####+.\n"
                               "........\n");
}

TEST(SmoothPainter, ColoursBlendByTheirAlpha)
{
    for (const qm::TSmoothingMode mode : {qm::smHighSpeed, qm::smAntiAlias}) {
        Paper paper(6, 6, mode);
        paper.Painter().FillRectangle({MakeArgb(128, 0, 0, 0)}, 0, 0, 6, 6);
        // white * (1 - 128 / 255)
        EXPECT_NEAR(paper.Red(3, 3), 127, 1) << int(mode);
        // Painted over the grey of the first fill, so any effect would move the value away from
        // 127.
        paper.Painter().FillRectangle({MakeArgb(0, 0, 0, 0)}, 0, 0, 6, 6);
        EXPECT_NEAR(paper.Red(3, 3), 127, 1) << "alpha 0 draws nothing";
    }
}

TEST(SmoothPainter, HatchesDrawEveryEighthLineOverTheirBackground)
{
    Paper clear(10, 10, qm::smHighSpeed);
    TSmoothBrush hatch{MakeArgb(255, 0, 0, 0), true, qm::hsHorizontal, 0};
    clear.Painter().FillRectangle(hatch, 0, 0, 10, 10);
    std::vector<int32_t> lines;
    for (int32_t y = 0; y < 10; ++y) {
        if (clear.Red(5, y) == 0)
            lines.push_back(y);
        else
            EXPECT_EQ(clear.Red(5, y), 255) << "a transparent background leaves row " << y;
    }
    // The pattern's phase is left open: a first line in row 0 or 1 repeats in row 8 or 9, while
    // one in rows 2 to 7 has no second within ten rows.
    ASSERT_EQ(lines.size(), 1u + (lines.front() + 8 < 10 ? 1u : 0u));

    Paper opaque(10, 10, qm::smHighSpeed);
    hatch.BackColor = MakeArgb(255, 100, 100, 100);
    hatch.Hatch = qm::hsVertical;
    opaque.Painter().FillRectangle(hatch, 0, 0, 10, 10);
    int32_t black = 0;
    // Eight columns are one full period, so exactly one is black whatever the phase; the others
    // show the background's 100.
    for (int32_t x = 0; x < 8; ++x) {
        const int32_t r = opaque.Red(x, 4);
        EXPECT_TRUE(r == 0 || r == 100) << x;
        black += r == 0;
    }
    EXPECT_EQ(black, 1);
}

TEST(SmoothPainter, DashesRunThreeOnOneOffAndDotsOneOnOneOffInPenWidths)
{
    Paper paper(16, 6, qm::smHighSpeed);
    TSmoothPen pen;
    pen.DashStyle = qm::dsDash;
    paper.Painter().DrawLine(pen, 0, 0, 16, 0);
    pen.DashStyle = qm::dsDot;
    paper.Painter().DrawLine(pen, 0, 1, 16, 1);
    // Dash lengths scale with the width: at 2 a dash is 6 pixels on and 2 off, giving columns 0 to
    // 5 and 8 to 13. The line around y = 3 fills rows 2 and 3.
    pen.DashStyle = qm::dsDash;
    pen.Width = 2;
    paper.Painter().DrawLine(pen, 0, 3, 16, 3);
    EXPECT_EQ(paper.Picture(), "###.###.###.###.\n"
                               "#.#.#.#.#.#.#.#.\n"
                               "######..######..\n"
                               "######..######..\n"
                               "................\n"
                               "................\n");
}

TEST(SmoothPainter, ArcsRunClockwiseFromTheStartAngle)
{
    // From 12 o'clock (-90) clockwise to 3 o'clock: the upper right quarter only.
    Paper paper(12, 12, qm::smAntiAlias);
    // The box's centre is (6, 6), so the arc runs from (6, 1) to (11, 6); the bound x >= 5 leaves
    // one column of slack at the start.
    paper.Painter().DrawArc(kBlackPen, 1, 1, 10, 10, -90, 90);
    bool any = false;
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 12; ++x)
            if (paper.Red(x, y) < 255) {
                any = true;
                EXPECT_TRUE(x >= 5 && y <= 6) << x << "," << y;
            }
    // Without this, an arc that drew nothing would pass the loop above.
    EXPECT_TRUE(any);
}

TEST(SmoothPainter, PathPartsAreJoinedByStraightLines)
{
    Paper paper(8, 6, qm::smHighSpeed);
    qm::TSmoothPath path;
    path.AddLine(1, 1, 6, 1);
    // Starts on the right, below the first line's end, so the joint is vertical; with its ends
    // swapped the joint would slant across to (1, 4).
    path.AddLine(6, 4, 1, 4);
    paper.Painter().DrawPath(kBlackPen, path);
    // The joint from (6, 1) down to (6, 4) is drawn; the figure stays open on the left.
    EXPECT_EQ(paper.Red(6, 2), 0);
    EXPECT_EQ(paper.Red(6, 3), 0);
    EXPECT_EQ(paper.Red(1, 2), 255);
    EXPECT_EQ(paper.Red(1, 3), 255);
}

TEST(SmoothPainter, PolygonsFillByTheAlternateRule)
{
    // A five-pointed star drawn in one stroke: its centre is enclosed twice and stays empty.
    const std::array<TPoint, 5> star = {TPoint{20, 0}, TPoint{32, 38}, TPoint{0, 14}, TPoint{40, 14}, TPoint{8, 38}};
    Paper paper(41, 40, qm::smHighSpeed);
    paper.Painter().FillPolygon(kBlack, star);
    EXPECT_EQ(paper.Red(20, 20), 255) << "the centre";
    EXPECT_EQ(paper.Red(20, 5), 0) << "the top point";
    EXPECT_EQ(paper.Red(5, 15), 0) << "the left point";
}

TEST(SmoothPainter, RefusesTheInvalidSmoothingMode)
{
    Paper paper(2, 2, qm::smAntiAlias);
    // A refusal must also leave the earlier mode in force, which the next line checks.
    EXPECT_FALSE(paper.Painter().SetSmoothingMode(qm::smInvalid));
    EXPECT_EQ(paper.Painter().GetSmoothingMode(), qm::smAntiAlias);
    EXPECT_TRUE(paper.Painter().SetSmoothingMode(qm::smNone));
    EXPECT_EQ(paper.Painter().GetSmoothingMode(), qm::smNone);
}

TEST(SmoothPainter, DrawsOnTwentyFourBitAndIndexedBitmaps)
{
    Paper rgb(4, 4, qm::smHighSpeed, pf24bit);
    rgb.Painter().FillRectangle({MakeArgb(128, 0, 0, 0)}, 0, 0, 2, 4);
    EXPECT_NEAR(rgb.Red(0, 0), 127, 1);
    EXPECT_EQ(rgb.Red(3, 0), 255);

    // The 8-bit standard table holds the grey ramp: half-transparent black lands on its nearest grey.
    Paper indexed(4, 4, qm::smHighSpeed, pf8bit);
    indexed.Painter().FillRectangle({MakeArgb(128, 0, 0, 0)}, 0, 0, 2, 4);
    // The tolerance is wider than for 24 bits because the blend snaps to a table entry.
    EXPECT_NEAR(indexed.Red(0, 0), 127, 4);
    EXPECT_EQ(indexed.Red(3, 0), 255);
}

TEST(SmoothPainter, ShapesOutsideOrBeyondTheSurfaceDrawNothing)
{
    Paper paper(4, 4, qm::smAntiAlias);
    paper.Painter().FillRectangle(kBlack, 1e9f, 1e9f, 10, 10);
    // Row 2 crosses the paper, yet nothing is expected: the ends lie past the int32_t range, and
    // the line is dropped whole, not clipped.
    paper.Painter().DrawLine(kBlackPen, -3e9f, 2, 3e9f, 2);
    paper.Painter().FillEllipse(kBlack, 0, 0, -5, 3);
    // A single point makes no segment.
    paper.Painter().DrawLines(kBlackPen, std::vector<TPoint>{{1, 1}});
    EXPECT_EQ(paper.Picture(), "....\n....\n....\n....\n");
}
