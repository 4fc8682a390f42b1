// The ruler control: its defaults, the ticks and labels it shows (plain, mirrored, vertical, hexadecimal and
// decimal) and their redrawing in a new font, the grips' shapes and limits, guarded indices and scales, and the mouse:
// picking, clicking, dragging and scrolling step by step past an end while the button is held.
#include "dialogs/controls/ruler_box.h"

#include "platform/base/exceptions.h"
#include "platform/gfx/font.h"
#include "tests/dialogs/controls/control_test_support.h"
#include "tests/view/picture/mouse_events.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using qm::test::Shown;
using qm::test::TControlOnForm;
using qm::test::THeldPointer;
using qm::test::TMouse;

constexpr TColor kScale = 0xFFFFFF;
constexpr TColor kBand = 0x00C000;
constexpr TColor kInk = clBlack;

// A ruler on a form with a white scale, a green grip band and no grips, unless a test adds them.
class Ruler : public ::testing::Test
{
protected:
    Ruler() : Box(10, 20), Mouse(*Box)
    {
        Box->SetRulerColor(kScale);
        Box->SetBackground(kBand);
        Box->SetGripsCount(0);
    }

    // The pixels along the ruler that show ink at Across (a row of a horizontal ruler, a column of a vertical one).
    std::vector<int32_t> InkAlong(int32_t Across)
    {
        Box->Repaint();
        const bool horizontal = Box->GetRulerDir() == rdHorizontal;
        const int32_t length = horizontal ? Box->GetWidth() : Box->GetHeight();
        std::vector<int32_t> ink;
        for (int32_t p = 0; p < length; ++p)
            if (Shown(*Box, horizontal ? p : Across, horizontal ? Across : p) == kInk)
                ink.push_back(p);
        return ink;
    }

    qm::test::TSmoothDrawing Smooth;
    TControlOnForm<TRulerBox> Box;
    TMouse Mouse;
};

std::vector<int32_t> Every(int32_t First, int32_t Step, int32_t Last)
{
    std::vector<int32_t> v;
    for (int32_t p = First; p <= Last; p += Step)
        v.push_back(p);
    return v;
}

TEST(RulerDefaults, PublishedPropertiesStartAtTheirDefaults)
{
    const auto r = MakeComponent<TRulerBox>(nullptr);
    EXPECT_EQ(r->GetBackground(), clBtnFace);
    EXPECT_EQ(r->GetGripBaseDim(), 12);
    EXPECT_EQ(r->GetGripsDir(), gdUp);
    EXPECT_TRUE(r->GetRuler());
    EXPECT_EQ(r->GetViewPos(), 0);
    EXPECT_EQ(r->GetDotPerUnit(), 1);
    EXPECT_EQ(r->GetFrequency(), 10);
    EXPECT_EQ(r->GetLabelFreq(), 40);
    EXPECT_EQ(r->GetRulerColor(), clBtnFace);
    EXPECT_EQ(r->GetRulerDir(), rdHorizontal);
    EXPECT_EQ(r->GetViewMin(), 0);
    EXPECT_EQ(r->GetViewMax(), 0);
    EXPECT_EQ(r->MaxGripHeight, 15);
    EXPECT_FALSE(r->GetFitInView());
    EXPECT_EQ(r->GetGripsCount(), 1);
    EXPECT_FALSE(r->GetHexLabels());
    EXPECT_FALSE(r->GetInverted());
    EXPECT_EQ(r->GetWidth(), 300);
    EXPECT_EQ(r->GetHeight(), 40);
    EXPECT_EQ(r->GetBackBuffer()->GetWidth(), 300);
    EXPECT_EQ(r->GetBackBuffer()->GetHeight(), 40);
    // The scale band of the default font (11 pixels high): trunc(11 x 1.7) + 3.
    EXPECT_EQ(r->GetRulerHeight(), 21);
}

// The small ticks lie on the multiples of the frequency counted from the one toward zero of ViewPos / Frequency,
// at round((v - ViewPos) x DotPerUnit), mirrored from the far end when inverted; row 20 lies inside every tick.
TEST_F(Ruler, SmallTicksStandOnTheMultiplesOfTheFrequency)
{
    struct Case
    {
        double ViewPos;
        double DotPerUnit;
        double Frequency;
        bool Inverted;
        std::vector<int32_t> Columns;
    };
    const Case cases[] = {
        {0, 1, 10, false, Every(0, 10, 290)},
        {15, 1, 10, false, Every(5, 10, 295)}, // the value 10 lies at -5, outside
        {-5, 1, 10, false, Every(5, 10, 295)}, // counted from 0, so no tick at the left edge
        {0, 2, 10, false, Every(0, 20, 280)},
        {0, 1, 7, false, Every(0, 7, 294)},
        {0, 1, 7, true, Every(6, 7, 293)}, // ViewPos at pixel 300, 300 at pixel 0
    };
    Box->SetLabelFreq(1000); // a label at 0 only, whose tick is a small tick too
    for (const Case& c : cases) {
        Box->SetDPU(c.DotPerUnit);
        Box->SetFrequency(c.Frequency);
        Box->SetInverted(c.Inverted);
        Box->SetViewPos(c.ViewPos);
        EXPECT_EQ(InkAlong(20), c.Columns)
            << c.ViewPos << " " << c.DotPerUnit << " " << c.Frequency << " " << c.Inverted;
    }
}

TEST_F(Ruler, TicksRunFromTheBandsInnerEdgeAcrossAQuarterOrHalfOfIt)
{
    // RH = 21: small ticks cover rows 21 down to 17, numbered ones 21 down to 12 (end points excluded); the
    // label's cell, drawn after its tick, covers the rows above.
    const int32_t labelRows = qm::TextExtent(*Box->GetFont(), "40").cy;
    Box->Repaint();
    for (int32_t y = 0; y < 30; ++y) {
        const bool small = y >= 17 && y <= 21;
        const bool numbered = y >= std::max(12, labelRows) && y <= 21;
        EXPECT_EQ(Shown(*Box, 10, y) == kInk, small) << "row " << y;
        if (y >= labelRows || y > 21) {
            EXPECT_EQ(Shown(*Box, 40, y) == kInk, numbered) << "row " << y;
        }
    }
    // With the grips pointing down the scale lies at the bottom and the ticks run down from row 40 - 21.
    Box->SetGripsDir(gdDown);
    EXPECT_EQ(InkAlong(19 + 4), Every(0, 10, 290));
    EXPECT_EQ(InkAlong(19 - 1), std::vector<int32_t>{});
}

TEST_F(Ruler, ANewFontRedrawsTheScaleWithoutBeingAsked)
{
    // The band is 1.7 character heights and 3 pixels thick: 21 rows at 11 pixels, 35 at 19. The small tick at
    // column 10 stands on the band's inner edge.
    TBitmap& buffer = *Box->GetBackBuffer();
    EXPECT_EQ(qm::test::PixelOf(buffer, 10, 21), kInk);
    EXPECT_NE(qm::test::PixelOf(buffer, 10, 35), kInk);
    Box->GetFont()->SetSize(14);
    EXPECT_EQ(qm::test::PixelOf(buffer, 10, 35), kInk);
    EXPECT_NE(qm::test::PixelOf(buffer, 10, 21), kInk);
    Box->GetFont()->SetColor(0x0000FF);
    EXPECT_EQ(qm::test::PixelOf(buffer, 10, 35), 0x0000FF) << "the ticks are drawn in the font's colour";
}

TEST_F(Ruler, ALabelIsCentredOnItsTickAtTheTop)
{
    Box->Repaint();
    const TFont& font = *Box->GetFont();
    for (const int32_t value : {40, 120}) {
        const std::string text = std::to_string(value);
        const TSize extent = qm::TextExtent(font, text);
        TBitmap expected;
        expected.SetPixelFormat(pf24bit);
        expected.SetSize(extent.cx, extent.cy);
        TCanvas& c = *expected.GetCanvas();
        c.GetBrush()->SetColor(kScale);
        c.FillRect(Rect(0, 0, extent.cx, extent.cy));
        qm::TextOut(c, font, 0, 0, text);
        const int32_t left = value - extent.cx / 2;
        for (int32_t y = 0; y < extent.cy; ++y)
            for (int32_t x = 0; x < extent.cx; ++x)
                ASSERT_EQ(Shown(*Box, left + x, y), qm::test::PixelOf(expected, x, y))
                    << text << " at " << x << ", " << y;
    }
}

TEST(RulerLabels, HexadecimalAndDecimalTexts)
{
    struct Case
    {
        double Value;
        bool Hex;
        const char* Text;
    };
    const Case cases[] = {
        {0, true, "0"},      {16, true, "10"},      {160, true, "A0"},         {4096, true, "1000"},
        {-16, true, "-10"},  {-0.5, true, "-0"},    {255.9, true, "FF"},       {0, false, "0"},
        {0.1, false, "0.1"}, {0.2, false, "0.2"},   {1.0 / 3, false, "0.333"}, {3 * 0.1, false, "0.3"},
        {320, false, "320"}, {-2.5, false, "-2.5"}, {2.0 / 3, false, "0.667"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RulerLabelText(c.Value, c.Hex), c.Text) << c.Value;
}

// A vertical ruler's labels are the upright text turned a quarter: counter-clockwise from the left edge with
// the scale on the left (reading up from row p - cell height div 2), clockwise from the right edge with the scale
// on the right (reading down from row p - text width div 2).
TEST_F(Ruler, AVerticalRulerTurnsItsLabels)
{
    Box->SetRulerDir(rdVertical);
    Box->SetBounds(Box->GetLeft(), Box->GetTop(), 40, 300);
    // The scale is the width less the grip band: 25 columns; ticks run left from column 25.
    ASSERT_EQ(Box->GetRulerHeight(), 25);
    EXPECT_EQ(InkAlong(24), Every(0, 10, 290));
    const TFont& font = *Box->GetFont();
    const TSize extent = qm::TextExtent(font, "120");
    TBitmap upright;
    upright.SetPixelFormat(pf24bit);
    upright.SetSize(extent.cx, extent.cy);
    upright.GetCanvas()->GetBrush()->SetColor(kScale);
    upright.GetCanvas()->FillRect(Rect(0, 0, extent.cx, extent.cy));
    qm::TextOut(*upright.GetCanvas(), font, 0, 0, "120");
    for (const TGripsDir dir : {gdUp, gdDown}) {
        Box->SetGripsDir(dir);
        Box->Repaint();
        for (int32_t v = 0; v < extent.cy; ++v)
            for (int32_t u = 0; u < extent.cx; ++u) {
                const int32_t x = dir == gdUp ? v : 40 - 1 - v;
                const int32_t y = dir == gdUp ? 120 - extent.cy / 2 - 1 - u : 120 - extent.cx / 2 + u;
                ASSERT_EQ(Shown(*Box, x, y), qm::test::PixelOf(upright, u, v)) << int{dir} << ": " << u << ", " << v;
            }
    }
    // With the scale on the right the ticks run right from column 40 - 25.
    EXPECT_EQ(InkAlong(15 + 4), Every(0, 10, 290));
}

TEST_F(Ruler, FitInViewAndTheViewRange)
{
    Box->SetBounds(Box->GetLeft(), Box->GetTop(), 289, 40);
    Box->SetViewMax(255);
    Box->SetFitInView(true);
    EXPECT_DOUBLE_EQ(Box->GetDotPerUnit(), 289.0 / 255);
    Box->SetFitInView(false);
    Box->SetBounds(Box->GetLeft(), Box->GetTop(), 300, 40);
    Box->SetDPU(1);
    Box->SetViewMax(100);
    Box->SetViewPos(50);
    EXPECT_EQ(Box->GetViewPos(), 0) << "the whole range fits";
    Box->SetViewMax(1000);
    Box->SetViewPos(800);
    EXPECT_EQ(Box->GetViewPos(), 700);
    Box->SetViewPos(-20);
    EXPECT_EQ(Box->GetViewPos(), 0);
}

TEST_F(Ruler, GripLimitsHoldThePositionAndReportItTwice)
{
    Box->SetGripsCount(2);
    Box->SetGripsMin(0, 10);
    Box->SetGripsMax(0, 20);
    std::vector<double> seen;
    Box->OnRulerPosChange = [&](TObject*, int32_t Grip) { seen.push_back(Box->GetGripsPos(Grip)); };
    Box->SetGripsPos(0, 25);
    EXPECT_EQ(Box->GetGripsPos(0), 20);
    EXPECT_EQ(seen, (std::vector<double>{20, 20}));
    seen.clear();
    Box->SetGripsPos(0, 15);
    EXPECT_EQ(seen, (std::vector<double>{15}));
    // Equal limits hold nothing.
    Box->SetGripsMin(1, 5);
    Box->SetGripsMax(1, 5);
    Box->SetGripsPos(1, 25);
    EXPECT_EQ(Box->GetGripsPos(1), 25);
    // The view's limits replace every grip's own, without moving the grips.
    Box->SetViewMin(-3);
    EXPECT_EQ(Box->GetGripsMin(0), -3);
    EXPECT_EQ(Box->GetGripsMin(1), -3);
    EXPECT_EQ(Box->GetGripsPos(0), 15);
}

TEST_F(Ruler, IndicesPastTheGripsAreIgnoredAndNegativeOnesRaise)
{
    Box->SetGripsCount(1);
    Box->SetGripsPos(3, 50);
    Box->SetGripsMin(3, 5);
    Box->SetGripsCol(3, 0xFF);
    Box->SetGripsKind(3, gkArrow);
    EXPECT_EQ(Box->GetGripsPos(3), 0);
    EXPECT_EQ(Box->GetGripsMax(3), 0);
    EXPECT_EQ(Box->GetGripsCol(3), 0);
    EXPECT_EQ(Box->GetGripsKind(3), gkTriangle);
    EXPECT_THROW(Box->SetGripsPos(-1, 5), EListError);
    EXPECT_THROW((void)Box->GetGripsPos(-1), EListError);
    // A new grip takes today's background and the view's range.
    Box->SetViewMax(500);
    Box->SetGripsCount(2);
    EXPECT_EQ(Box->GetGripsCol(1), kBand);
    EXPECT_EQ(Box->GetGripsMax(1), 500);
}

// A scale that is not positive divides the length: it draws neither ticks nor labels, and a tiny frequency draws
// a bounded number of ticks.
TEST_F(Ruler, ScalesThatAreNotPositiveDrawNoTicks)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        double DotPerUnit, Frequency, LabelFreq;
    };
    for (const Case c : {Case{0, 10, 40}, Case{-1, 10, 40}, Case{nan, 10, 40}, Case{1, 0, 0}, Case{1, -10, -40},
                         Case{1, nan, std::numeric_limits<double>::infinity()}}) {
        Box->SetDPU(c.DotPerUnit);
        Box->SetFrequency(c.Frequency);
        Box->SetLabelFreq(c.LabelFreq);
        Box->Repaint();
        for (int32_t y = 0; y <= 21; ++y)
            EXPECT_EQ(InkAlong(y), std::vector<int32_t>{}) << c.DotPerUnit << " " << c.Frequency << " row " << y;
    }
    // A view range upside down gives a negative fitted scale.
    Box->SetFrequency(10);
    Box->SetLabelFreq(40);
    Box->SetDPU(1);
    Box->SetViewMin(100);
    Box->SetFitInView(true);
    EXPECT_LT(Box->GetDotPerUnit(), 0);
    EXPECT_EQ(InkAlong(20), std::vector<int32_t>{});
    Box->SetFitInView(false);
    Box->SetViewMin(0);
    Box->SetDPU(1);
    Box->SetFrequency(1e-300);
    EXPECT_EQ(InkAlong(20), Every(0, 40, 280)) << "every small tick at 0, the numbered ones as ever";
}

// Grip polygons as (along, across) from the base line to the tip line; RH 21 and thickness 40.
TEST_F(Ruler, GripPolygonsFollowKindAndDirection)
{
    struct Case
    {
        TGripKind Kind;
        TGripsDir Dir;
        std::vector<TPoint> Points;
    };
    const Case cases[] = {
        {gkTriangle, gdUp, {{94, 39}, {106, 39}, {100, 21}}},
        {gkLeftTriangle, gdUp, {{94, 39}, {100, 39}, {100, 21}}},
        {gkRightTriangle, gdUp, {{100, 39}, {106, 39}, {100, 21}}},
        {gkArrow, gdUp, {{97, 39}, {103, 39}, {103, 27}, {106, 27}, {100, 21}, {94, 27}, {97, 27}}},
        {gkArrow2, gdUp, {{94, 39}, {106, 39}, {106, 30}, {100, 21}, {94, 30}}},
        {gkTriangle, gdDown, {{94, 0}, {106, 0}, {100, 18}}},
        {gkArrow, gdDown, {{97, 0}, {103, 0}, {103, 12}, {106, 12}, {100, 18}, {94, 12}, {97, 12}}},
        {gkArrow2, gdDown, {{94, 0}, {106, 0}, {106, 9}, {100, 18}, {94, 9}}},
    };
    Box->SetGripsCount(1);
    Box->SetGripsPos(0, 100);
    for (const Case& c : cases) {
        Box->SetGripsKind(0, c.Kind);
        Box->SetGripsDir(c.Dir);
        TPoint points[7];
        const int32_t n = Box->GetGripPoly(0, points);
        EXPECT_EQ(std::vector<TPoint>(points, points + n), c.Points) << int{c.Kind} << " " << int{c.Dir};
    }
    // A vertical ruler swaps the coordinates.
    Box->SetGripsDir(gdUp);
    Box->SetGripsKind(0, gkTriangle);
    Box->SetRulerDir(rdVertical);
    Box->SetBounds(Box->GetLeft(), Box->GetTop(), 40, 300);
    TPoint points[7];
    ASSERT_EQ(Box->GetGripPoly(0, points), 3);
    EXPECT_EQ(std::vector<TPoint>(points, points + 3), (std::vector<TPoint>{{39, 94}, {39, 106}, {25, 100}}));
    TRect r;
    Box->GetGripRect(0, r);
    EXPECT_EQ(r, Rect(25, 94, 40, 107));
}

TEST_F(Ruler, GripsAreFilledWithTheirColourOverTheBand)
{
    Box->SetGripsCount(2);
    Box->SetGripsPos(0, 100);
    Box->SetGripsCol(0, 0x0000FF);
    Box->SetGripsPos(1, 200);
    Box->SetGripsCol(1, 0xFF0000);
    Box->SetGripsKind(1, gkArrow2);
    Box->Repaint();
    EXPECT_EQ(Shown(*Box, 100, 34), 0x0000FF);
    EXPECT_EQ(Shown(*Box, 200, 34), 0xFF0000);
    EXPECT_EQ(Shown(*Box, 150, 34), kBand);
    EXPECT_EQ(Shown(*Box, 145, 16), kScale);
}

TEST_F(Ruler, PressesPickTheTopGripOrReportTheValue)
{
    Box->SetGripsCount(2);
    Box->SetGripsPos(0, 100);
    Box->SetGripsPos(1, 100);
    std::vector<int32_t> clicks, doubles;
    std::vector<double> values;
    Box->OnRulerGripClick = [&](TObject*, int32_t Grip) { clicks.push_back(Grip); };
    Box->OnRulerGripDblClick = [&](TObject*, int32_t Grip) { doubles.push_back(Grip); };
    Box->OnRulerClick = [&](TObject*, double ps) { values.push_back(ps); };
    Mouse.Click(101, 35);
    EXPECT_EQ(clicks, std::vector<int32_t>{1}) << "two grips at one place: the one drawn last";
    Mouse.Press(101, 35);
    Mouse.Release(102, 35);
    EXPECT_EQ(clicks, std::vector<int32_t>{1}) << "released one pixel away";
    Mouse.DoubleClick(99, 30);
    EXPECT_EQ(doubles, std::vector<int32_t>{1});
    Mouse.Click(150, 35, mbRight);
    EXPECT_EQ(values, std::vector<double>{}) << "only the left button clicks";
    Mouse.Click(150, 35);
    Box->SetInverted(true);
    Box->SetDPU(2);
    Box->SetViewPos(10);
    Mouse.Click(100, 10);
    EXPECT_EQ(values, (std::vector<double>{150, (300 - 100) / 2.0 + 10}));
}

TEST_F(Ruler, DraggingMovesTheGripByTheMouseKeepingItsOffset)
{
    Box->SetGripsCount(1);
    Box->SetGripsPos(0, 100);
    int32_t events = 0;
    Box->OnRulerPosChange = [&](TObject*, int32_t) { ++events; };
    Mouse.Press(103, 35);
    Mouse.Move(153, 35);
    EXPECT_EQ(Box->GetGripsPos(0), 150);
    Mouse.Move(20, 36);
    EXPECT_EQ(Box->GetGripsPos(0), 17);
    EXPECT_EQ(events, 2);
    Mouse.Release(20, 36);
    Mouse.Move(60, 36);
    EXPECT_EQ(Box->GetGripsPos(0), 17) << "no drag once released";
    // Mirrored: the pixel 250 shows the value 300 - 250.
    Box->SetInverted(true);
    Mouse.Press(Box->GetXGripPos(0), 35);
    Mouse.Move(250, 35);
    EXPECT_EQ(Box->GetGripsPos(0), 50);
    Mouse.Release(250, 35);
    Box->Repaint();
    EXPECT_EQ(Shown(*Box, 250, 34), Box->GetGripsCol(0));
}

// Past the right end the view moves one pixel's worth of units per step, the grip staying at the edge: one step
// at the move, then one per timer tick while the pointer stays out and the left button is held.
TEST_F(Ruler, ADragPastAnEndScrollsStepByStepWhileTheButtonIsHeld)
{
    THeldPointer pointer;
    Box->SetViewMax(1000);
    Box->SetGripsCount(1);
    Box->SetGripsPos(0, 290);
    Box->SetGripsCol(0, 0x0000FF);
    std::vector<double> seen;
    Box->OnRulerPosChange = [&](TObject*, int32_t Grip) { seen.push_back(Box->GetGripsPos(Grip)); };
    TTimer& timer = *Box->GetScrollTimer();
    Mouse.Press(290, 35);
    pointer.At(*Box, 310, 35);
    Mouse.Move(310, 35);
    EXPECT_EQ(Box->GetViewPos(), 1);
    EXPECT_EQ(Box->GetGripsPos(0), 300) << "the value at pixel 299 under the moved view";
    EXPECT_TRUE(timer.GetActive());
    qm::FireTimer(timer);
    qm::FireTimer(timer);
    EXPECT_EQ(Box->GetViewPos(), 3);
    EXPECT_EQ(Box->GetGripsPos(0), 302);
    EXPECT_EQ(seen, (std::vector<double>{300, 301, 302}));
    // A further move past the same end leaves the pace to the timer.
    Mouse.Move(330, 35);
    EXPECT_EQ(Box->GetViewPos(), 3);
    Box->Repaint();
    EXPECT_EQ(Shown(*Box, 299, 34), Box->GetGripsCol(0));
    // At the end of the range the view stays and the grip rests one pixel beyond the edge.
    Box->SetViewPos(700);
    qm::FireTimer(timer);
    EXPECT_EQ(Box->GetViewPos(), 700);
    EXPECT_EQ(Box->GetGripsPos(0), 1000);
    // Released, the next tick takes no step and stops the timer.
    pointer.Release();
    seen.clear();
    qm::FireTimer(timer);
    EXPECT_FALSE(timer.GetActive());
    EXPECT_EQ(seen, std::vector<double>{});
    Mouse.Release(330, 35);
}

TEST_F(Ruler, ScrollingStopsWhenThePointerComesBackAndRunsDownAtTheStart)
{
    THeldPointer pointer;
    Box->SetViewMax(1000);
    Box->SetViewPos(5);
    Box->SetGripsCount(1);
    Box->SetGripsPos(0, 8);
    TTimer& timer = *Box->GetScrollTimer();
    Mouse.Press(1, 35); // the grip lies two pixels right of the press, at pixel 3
    pointer.At(*Box, -10, 35);
    Mouse.Move(-10, 35);
    EXPECT_EQ(Box->GetViewPos(), 4);
    EXPECT_EQ(Box->GetGripsPos(0), 6) << "the value at pixel 0 + 2 under the moved view";
    qm::FireTimer(timer);
    EXPECT_EQ(Box->GetViewPos(), 3);
    // Back over the ruler: the pointer drags again and the timer stops.
    pointer.At(*Box, 50, 35);
    qm::FireTimer(timer);
    EXPECT_FALSE(timer.GetActive());
    EXPECT_EQ(Box->GetViewPos(), 3);
    Mouse.Move(50, 35);
    EXPECT_EQ(Box->GetGripsPos(0), 55);
    Mouse.Release(50, 35);
    // On a mirrored ruler the start shows the larger values: the view moves up there.
    Box->SetInverted(true);
    Box->SetGripsPos(0, Box->GetViewPos() + 290);
    Mouse.Press(Box->GetXGripPos(0), 35);
    pointer.At(*Box, -4, 35);
    Mouse.Move(-4, 35);
    EXPECT_EQ(Box->GetViewPos(), 4);
    EXPECT_EQ(Box->GetGripsPos(0), 4 + 300);
    Mouse.Release(-4, 35);
    EXPECT_FALSE(timer.GetActive());
}

} // namespace
