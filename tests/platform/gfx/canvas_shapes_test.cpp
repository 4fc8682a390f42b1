// The canvas's curves, polylines, text, pattern brushes, halftone stretches and indexed DIBs, and the arc angle
// rules they rest on.
#include "platform/gfx/canvas.h"

#include "platform/gfx/font.h"
#include "platform/gfx/gdi_rules.h"
#include "support/canvas_picture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr TColor kPaper = 0xF0F0F0;
constexpr TColor kInk = 0x000080;  // dark red
constexpr TColor kFill = 0x00C000; // green

// A 32-bit bitmap filled with paper, pen kInk and brush kFill.
class Sheet
{
public:
    Sheet(int32_t w, int32_t h)
    {
        FBitmap.SetPixelFormat(pf32bit);
        FBitmap.SetSize(w, h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                Canvas().SetPixel(x, y, kPaper);
        Canvas().GetPen()->SetColor(kInk);
        Canvas().GetBrush()->SetColor(kFill);
    }

    TCanvas& Canvas() { return *FBitmap.GetCanvas(); }
    TColor At(int32_t x, int32_t y) { return Canvas().GetPixel(x, y); }

    // Rows of '#' (ink), 'o' (fill), '.' (paper) and '?' (anything else).
    std::string Picture()
    {
        return qm::test::CanvasPicture(Canvas(), FBitmap.GetWidth(), FBitmap.GetHeight(), [](TColor c) {
            return c == kInk ? '#' : c == kFill ? 'o' : c == kPaper ? '.' : '?';
        });
    }

    // The box of every pixel that is not paper: left, top, right, bottom (inclusive).
    TRect Touched() { return qm::test::CanvasTouched(Canvas(), FBitmap.GetWidth(), FBitmap.GetHeight(), kPaper); }

    bool MirrorSymmetric()
    {
        const int32_t w = FBitmap.GetWidth(), h = FBitmap.GetHeight();
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                if (At(x, y) != At(w - 1 - x, y) || At(x, y) != At(x, h - 1 - y))
                    return false;
        return true;
    }

private:
    TBitmap FBitmap;
};

} // namespace

// ---- Arc angles ------------------------------------------------------------------------------------------------

TEST(GdiRules, RadialArcsRunCounterClockwiseFromTheFirstRayToTheSecond)
{
    struct Case
    {
        double X3, Y3, X4, Y4, Start, Sweep;
    };
    // Centre (0, 0); screen y grows downwards.
    const Case cases[] = {
        {10, 0, 0, -10, 0, 90},   // right to top: a quarter
        {0, -10, 10, 0, 90, 270}, // top to right: three quarters
        {-5, 0, 0, 7, 180, 90},   // left to bottom
        {3, 3, 6, 6, -45, 360},   // the same ray: the whole ellipse
    };
    for (const Case& c : cases) {
        const qm::TArcAngles arc = qm::RadialArc(0, 0, c.X3, c.Y3, c.X4, c.Y4);
        EXPECT_NEAR(arc.Start, c.Start, 1e-9) << c.X3 << "," << c.Y3;
        EXPECT_NEAR(arc.Sweep, c.Sweep, 1e-9) << c.X3 << "," << c.Y3;
    }
}

TEST(GdiRules, RayAnglesBecomeTheEllipsesParametricAnglesKeepingQuadrantsAndTurns)
{
    // On an ellipse twice as wide as high, the ray at 45 degrees meets the point of parameter atan(2).
    const double t45 = std::atan(2.0) * 180 / M_PI;
    qm::TArcAngles arc = qm::ParametricArc({45, 90}, 20, 10);
    EXPECT_NEAR(arc.Start, t45, 1e-9);
    EXPECT_NEAR(arc.Start + arc.Sweep, 180 - t45, 1e-9);
    // Axis angles and circles are unchanged; the sweep keeps its sign past a whole turn.
    arc = qm::ParametricArc({-90, -180}, 20, 10);
    EXPECT_NEAR(arc.Start, -90, 1e-9);
    EXPECT_NEAR(arc.Sweep, -180, 1e-9);
    arc = qm::ParametricArc({30, 400}, 7, 7);
    EXPECT_NEAR(arc.Start, 30, 1e-9);
    EXPECT_NEAR(arc.Sweep, 400, 1e-9);
    arc = qm::ParametricArc({350, 20}, 20, 10);
    EXPECT_GT(arc.Sweep, 0);
    EXPECT_LT(arc.Sweep, 90) << "crossing 0 degrees does not add a turn";
}

// ---- Curves ----------------------------------------------------------------------------------------------------

TEST(CanvasCurves, EllipsesFillTheBoxUpToButExcludingItsFarEdges)
{
    Sheet sheet(12, 12);
    sheet.Canvas().Ellipse(0, 0, 10, 10);
    EXPECT_EQ(sheet.Touched(), (TRect{0, 0, 9, 9}));
    EXPECT_EQ(sheet.At(5, 0), kInk);
    EXPECT_EQ(sheet.At(0, 5), kInk);
    EXPECT_EQ(sheet.At(9, 4), kInk);
    EXPECT_EQ(sheet.At(4, 9), kInk);
    EXPECT_EQ(sheet.At(0, 0), kPaper) << "the box's corner lies outside the ellipse";
    EXPECT_EQ(sheet.At(5, 5), kFill);

    // Corners in any order give the same ellipse.
    Sheet swapped(12, 12);
    swapped.Canvas().Ellipse(10, 10, 0, 0);
    EXPECT_EQ(swapped.Picture(), sheet.Picture());
}

TEST(CanvasCurves, EllipsesAreSymmetricAndWithoutAPenOnePixelSmaller)
{
    Sheet outlined(10, 10);
    outlined.Canvas().Ellipse(0, 0, 10, 10);
    EXPECT_TRUE(outlined.MirrorSymmetric()) << outlined.Picture();

    for (const bool round : {false, true}) {
        Sheet filled(10, 10);
        filled.Canvas().GetPen()->SetStyle(psClear);
        if (round)
            filled.Canvas().RoundRect(0, 0, 10, 10, 4, 4);
        else
            filled.Canvas().Ellipse(0, 0, 10, 10);
        EXPECT_EQ(filled.Touched(), (TRect{0, 0, 8, 8})) << round;
        EXPECT_EQ(filled.At(4, 0), kFill) << round;
        EXPECT_EQ(filled.At(0, 4), kFill) << round;
    }
}

TEST(CanvasCurves, RoundRectanglesCutTheirCornersAndKeepTheFarEdgesOut)
{
    Sheet sheet(14, 12);
    sheet.Canvas().GetBrush()->SetStyle(bsClear);
    sheet.Canvas().RoundRect(1, 1, 13, 11, 6, 6);
    EXPECT_EQ(sheet.Touched(), (TRect{1, 1, 12, 10}));
    EXPECT_EQ(sheet.At(1, 1), kPaper);
    EXPECT_EQ(sheet.At(12, 10), kPaper);
    EXPECT_EQ(sheet.At(1, 6), kInk);
    EXPECT_EQ(sheet.At(12, 6), kInk);
    EXPECT_EQ(sheet.At(7, 1), kInk);
    EXPECT_EQ(sheet.At(7, 5), kPaper) << "a clear brush leaves the inside";
}

TEST(CanvasCurves, ArcsRunCounterClockwiseBetweenTheRaysAndCloseToAnEllipseOnOneRay)
{
    Sheet quarter(12, 12);
    // From the ray to the right to the ray upwards: the upper right quarter.
    quarter.Canvas().Arc(0, 0, 10, 10, 10, 5, 5, 0);
    const TRect box = quarter.Touched();
    EXPECT_GE(box.Left, 4);
    EXPECT_LE(box.Bottom, 5);
    EXPECT_EQ(box.Right, 9);
    EXPECT_EQ(box.Top, 0);

    Sheet whole(12, 12);
    whole.Canvas().Arc(0, 0, 10, 10, 9, 2, 9, 2);
    Sheet ellipse(12, 12);
    ellipse.Canvas().GetBrush()->SetStyle(bsClear);
    ellipse.Canvas().Ellipse(0, 0, 10, 10);
    EXPECT_EQ(whole.Picture(), ellipse.Picture());
}

TEST(CanvasCurves, ChordsAndPiesCloseTheArcAcrossOrThroughTheCentre)
{
    // From the ray to the right to the ray upwards: the upper right quarter of a 20 x 20 circle.
    Sheet pie(22, 22);
    pie.Canvas().Pie(0, 0, 20, 20, 20, 10, 10, 0);
    EXPECT_EQ(pie.At(14, 6), kFill);  // inside the quarter
    EXPECT_EQ(pie.At(11, 9), kFill);  // next to the centre, which the pie reaches
    EXPECT_EQ(pie.At(5, 14), kPaper); // the opposite quarter
    EXPECT_EQ(pie.At(5, 5), kPaper);
    const TRect box = pie.Touched();
    EXPECT_GE(box.Left, 9);
    EXPECT_LE(box.Bottom, 11);

    Sheet chord(22, 22);
    chord.Canvas().Chord(0, 0, 20, 20, 20, 10, 10, 0);
    EXPECT_EQ(chord.At(15, 4), kFill);  // between the arc and the chord's line
    EXPECT_EQ(chord.At(12, 8), kPaper); // between the line and the centre
    EXPECT_EQ(chord.At(5, 14), kPaper);
}

TEST(CanvasCurves, PolyPolygonsFillTheirOverlapsByTheFillMode)
{
    // A square with a smaller one inside, both drawn the same way round: the alternate rule leaves a hole, the
    // winding rule does not. A count below two refuses the call.
    const std::array<TPoint, 8> points = {TPoint{1, 1}, {15, 1}, {15, 15}, {1, 15}, {5, 5}, {11, 5}, {11, 11}, {5, 11}};
    const std::array<int32_t, 2> counts = {4, 4};
    struct Case
    {
        int32_t FillMode;
        TColor Centre;
    };
    for (const Case c : {Case{ALTERNATE, kPaper}, Case{WINDING, kFill}}) {
        Sheet sheet(17, 17);
        sheet.Canvas().GetPen()->SetStyle(psClear);
        sheet.Canvas().PolyPolygon(points.data(), counts.data(), 2, c.FillMode);
        EXPECT_EQ(sheet.At(8, 8), c.Centre) << c.FillMode;
        EXPECT_EQ(sheet.At(3, 3), kFill);
        EXPECT_EQ(sheet.At(16, 16), kPaper);
    }
    Sheet outlined(17, 17);
    outlined.Canvas().PolyPolygon(points.data(), counts.data(), 2, ALTERNATE);
    EXPECT_EQ(outlined.At(1, 8), kInk);
    EXPECT_EQ(outlined.At(5, 8), kInk); // the inner polygon's outline too
    const std::array<int32_t, 2> refused = {4, 1};
    Sheet none(17, 17);
    none.Canvas().PolyPolygon(points.data(), refused.data(), 2, ALTERNATE);
    EXPECT_EQ(none.Touched().Left, INT32_MAX);
}

TEST(CanvasCurves, AClipRegionLimitsLinesAndShapesAsWellAsCopies)
{
    Sheet sheet(20, 20);
    const qm::TRegion clip = CreateRectRgn(5, 5, 10, 10);
    SelectClipRgn(sheet.Canvas(), &clip);
    sheet.Canvas().Rectangle(0, 0, 20, 20);
    sheet.Canvas().Ellipse(0, 0, 20, 20);
    sheet.Canvas().MoveTo(0, 7);
    sheet.Canvas().LineTo(20, 7);
    const TRect touched = sheet.Touched();
    EXPECT_EQ(touched.Left, 5);
    EXPECT_EQ(touched.Top, 5);
    EXPECT_EQ(touched.Right, 9);
    EXPECT_EQ(touched.Bottom, 9);
}

TEST(CanvasCurves, EmptyBoxesDrawNothing)
{
    Sheet sheet(6, 6);
    sheet.Canvas().Ellipse(2, 2, 2, 5);
    sheet.Canvas().RoundRect(1, 3, 5, 3, 2, 2);
    sheet.Canvas().Arc(4, 4, 4, 4, 0, 0, 1, 1);
    EXPECT_EQ(sheet.Touched().Left, INT32_MAX);
}

TEST(CanvasCurves, PolylinesJoinTheirPointsAndLeaveTheLastOne)
{
    Sheet sheet(6, 4);
    const std::array<TPoint, 3> points = {TPoint{0, 0}, TPoint{4, 0}, TPoint{4, 3}};
    sheet.Canvas().Polyline(points.data(), 3);
    EXPECT_EQ(sheet.Picture(), "#####.\n"
                               "....#.\n"
                               "....#.\n"
                               "......\n");
}

// ---- Text ------------------------------------------------------------------------------------------------------

TEST(CanvasText, TextIsWrittenInTheFontColourInsideItsExtent)
{
    Sheet sheet(60, 20);
    sheet.Canvas().GetFont()->SetColor(kInk);
    sheet.Canvas().GetBrush()->SetStyle(bsClear);
    const TSize extent = sheet.Canvas().TextExtent("Hi");
    EXPECT_EQ(sheet.Canvas().TextWidth("Hi"), extent.cx);
    EXPECT_EQ(sheet.Canvas().TextHeight("Hi"), extent.cy);
    sheet.Canvas().TextOut(3, 2, "Hi");
    const TRect box = sheet.Touched();
    EXPECT_GE(box.Left, 3);
    EXPECT_GE(box.Top, 2);
    EXPECT_LT(box.Right, 3 + extent.cx);
    EXPECT_LT(box.Bottom, 2 + extent.cy);
    const std::string picture = sheet.Picture();
    EXPECT_NE(picture.find('#'), std::string::npos);
    EXPECT_EQ(picture.find_first_of("o?"), std::string::npos) << "glyph pixels are drawn in the font colour only";
}

TEST(CanvasText, TextRectFillsTheRectangleAndKeepsTheTextInsideIt)
{
    Sheet full(60, 20);
    full.Canvas().GetFont()->SetColor(kInk);
    full.Canvas().GetBrush()->SetStyle(bsClear);
    full.Canvas().TextOut(2, 2, "WWW");

    Sheet clipped(60, 20);
    clipped.Canvas().GetFont()->SetColor(kInk);
    const TRect rect{4, 0, 12, 20};
    clipped.Canvas().TextRect(rect, 2, 2, "WWW");
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 60; ++x) {
            const bool inside = x >= rect.Left && x < rect.Right;
            const TColor expected = !inside ? kPaper : full.At(x, y) == kInk ? kInk : kFill;
            ASSERT_EQ(clipped.At(x, y), expected) << x << "," << y;
        }
    EXPECT_EQ(clipped.Canvas().GetBrush()->GetStyle(), bsSolid) << "the brush is as it was";
}

// ---- Pattern brushes, halftone stretches, indexed DIBs -----------------------------------------------------------

TEST(CanvasBrush, APatternBitmapRepeatsFromTheSurfaceOrigin)
{
    TBitmap pattern;
    pattern.SetPixelFormat(pf24bit);
    pattern.SetSize(2, 2);
    pattern.GetCanvas()->SetPixel(0, 0, kInk);
    pattern.GetCanvas()->SetPixel(1, 0, kFill);
    pattern.GetCanvas()->SetPixel(0, 1, kFill);
    pattern.GetCanvas()->SetPixel(1, 1, kInk);
    Sheet sheet(6, 4);
    sheet.Canvas().GetBrush()->SetBitmap(&pattern);
    sheet.Canvas().FillRect(Rect(1, 1, 5, 3));
    EXPECT_EQ(sheet.Picture(), "......\n"
                               ".#o#o.\n"
                               ".o#o#.\n"
                               "......\n");
    sheet.Canvas().GetBrush()->SetBitmap(nullptr);
}

namespace {

// A 24-bit bottom-up DIB of 4 x 2: columns black, white, black, white.
struct Stripes
{
    TBitmapInfo Info;
    std::array<uint8_t, 24> Bits{};

    Stripes()
    {
        Info.bmiHeader.biWidth = 4;
        Info.bmiHeader.biHeight = 2;
        Info.bmiHeader.biBitCount = 24;
        for (int row = 0; row < 2; ++row)
            for (int x = 1; x < 4; x += 2)
                for (int c = 0; c < 3; ++c)
                    Bits[static_cast<size_t>(row * 12 + x * 3 + c)] = 255;
    }
};

} // namespace

TEST(CanvasStretch, HalftoneAveragesWhatEachPixelCoversWhenShrinking)
{
    Stripes stripes;
    Sheet sheet(4, 2);
    EXPECT_EQ(SetStretchBltMode(sheet.Canvas(), HALFTONE), BLACKONWHITE);
    StretchDIBits(sheet.Canvas(), 0, 0, 2, 1, 0, 0, 4, 2, stripes.Bits.data(), stripes.Info, DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(sheet.At(0, 0), 0x808080) << "(0 + 255) / 2, rounded";
    EXPECT_EQ(sheet.At(1, 0), 0x808080);
    // Enlarging stays one source pixel per destination pixel.
    StretchDIBits(sheet.Canvas(), 0, 1, 4, 1, 0, 0, 2, 1, stripes.Bits.data(), stripes.Info, DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(sheet.At(0, 1), 0x000000);
    EXPECT_EQ(sheet.At(2, 1), 0xFFFFFF);

    EXPECT_EQ(SetStretchBltMode(sheet.Canvas(), COLORONCOLOR), HALFTONE);
    StretchDIBits(sheet.Canvas(), 0, 0, 2, 1, 0, 0, 4, 2, stripes.Bits.data(), stripes.Info, DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(sheet.At(0, 0), 0x000000);
    EXPECT_EQ(sheet.At(1, 0), 0x000000);
}

TEST(CanvasStretch, IndexedDibsTakeTheirColoursFromTheTableTheHeaderDeclares)
{
    TBitmapInfoHeader header;
    header.biWidth = 2;
    header.biHeight = -1;
    header.biBitCount = 8;
    header.biClrUsed = 3;
    const std::array<uint8_t, 4> bits = {2, 1, 0, 0};
    const std::array<TRGBQuad, 3> colors = {TRGBQuad{0, 0, 0, 0}, TRGBQuad{0, 0xC0, 0, 0}, TRGBQuad{0x80, 0, 0, 0}};
    Sheet sheet(2, 1);
    EXPECT_EQ(
        StretchDIBits(sheet.Canvas(), 0, 0, 2, 1, 0, 0, 2, 1, bits.data(), header, colors, DIB_RGB_COLORS, SRCCOPY), 1);
    EXPECT_EQ(sheet.At(0, 0), 0x800000);
    EXPECT_EQ(sheet.At(1, 0), kFill);

    // A table shorter than the header declares is refused.
    Sheet refused(2, 1);
    EXPECT_EQ(StretchDIBits(refused.Canvas(), 0, 0, 2, 1, 0, 0, 2, 1, bits.data(), header,
                            std::span<const TRGBQuad>(colors.data(), 2), DIB_RGB_COLORS, SRCCOPY),
              0);
    EXPECT_EQ(refused.At(0, 0), kPaper);
}
