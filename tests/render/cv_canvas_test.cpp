// The drawing canvas: the service's load count, pen and brush opacity, and the two ways of drawing each shape, with
// the pixels each way gives.
#include "render/cv_canvas.h"

#include "platform/base/exceptions.h"
#include "support/canvas_picture.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// TColor keeps red in the low byte and blue in the high one. Paper has red 255 while ink and fill
// have red 0, so the red level left on a pixel tells how opaque the drawing over it was.
constexpr TColor kPaper = 0xFFFFFF;
constexpr TColor kInk = 0x000000;
constexpr TColor kFill = 0xFF0000; // blue

// Each test starts from the unit as the library starts it, and leaves it so.
class DrawingCanvas : public testing::Test
{
protected:
    // The permission flag and the load count are globals of the unit, so they are reset on both
    // sides of a test. A test may therefore end with loads outstanding or the service forbidden
    // without changing what the next one sees.
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        cvgUseGDIPlus = true;
        CVInitialize_cvgdiplus();
    }
};

// A white 32-bit bitmap with a drawing canvas over it: through the service (loaded for the sheet's life) or not.
class Sheet
{
public:
    // The service has to be loaded before the TCVCanvas is built, because the canvas decides at
    // construction which way it draws. Loading afterwards would leave a sheet asked for with
    // service = true drawing through the plain canvas.
    Sheet(int32_t w, int32_t h, bool service, bool antialias = false)
    {
        FBitmap.SetPixelFormat(pf32bit);
        FBitmap.SetSize(w, h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                FBitmap.GetCanvas()->SetPixel(x, y, kPaper);
        if (service)
            CVGDIPLoadLibrary();
        // Remembers whether this sheet took a load, so that the destructor gives back exactly that
        // one. Several sheets can then overlap, each holding its own count.
        FLoaded = service;
        FCanvas = std::make_unique<TCVCanvas>(FBitmap.GetCanvas(), antialias, service);
        // Colours are set through the wrapper's pen and brush rather than the bitmap's, so that
        // they reach both the plain objects and the service's.
        FCanvas->GetPen()->SetTColor(kInk);
        FCanvas->GetBrush()->SetTColor(kFill);
    }
    ~Sheet()
    {
        // The canvas goes first, while the service is still loaded. Left to the member
        // destructors, it would be destroyed after this body, and so after the unload.
        FCanvas.reset();
        if (FLoaded)
            CVGDIPUnLoadLibrary();
    }

    TCVCanvas& Canvas() { return *FCanvas; }
    // Both ways of drawing end in the same bitmap, so pixels are read back here whichever way the
    // sheet uses.
    TCanvas& Plain() { return *FBitmap.GetCanvas(); }
    TColor At(int32_t x, int32_t y) { return Plain().GetPixel(x, y); }
    int32_t Blue(int32_t x, int32_t y) { return (At(x, y) >> 16) & 0xFF; }
    int32_t Red(int32_t x, int32_t y) { return At(x, y) & 0xFF; }

    // Rows of '#' (ink), 'o' (fill), '.' (paper) and '+' (anything else).
    std::string Picture()
    {
        return qm::test::CanvasPicture(Plain(), FBitmap.GetWidth(), FBitmap.GetHeight(), {kInk, kFill, kPaper, '+'});
    }

    // The box of every pixel that is not paper, inclusive.
    TRect Touched() { return qm::test::CanvasTouched(Plain(), FBitmap.GetWidth(), FBitmap.GetHeight(), kPaper); }

private:
    // Declared before FCanvas, which draws on this bitmap's canvas: members are built in this
    // order and destroyed in reverse, so the bitmap outlives its user.
    TBitmap FBitmap;
    std::unique_ptr<TCVCanvas> FCanvas;
    bool FLoaded = false;
};

} // namespace

// ---- Load count ------------------------------------------------------------------------------------------------

TEST_F(DrawingCanvas, StartsAllowedAndNotLoaded)
{
    EXPECT_TRUE(cvgUseGDIPlus);
    EXPECT_FALSE(CVGDIPAvailable());
    // Available tells that the service is loaded; enabled needs it to be allowed by cvgUseGDIPlus
    // as well.
    EXPECT_FALSE(CVGDIPEnabled());
    EXPECT_EQ(qm::GDIPLoadCount(), 0);
}

// The count goes 2, 1, 0 and the service stays loaded until it reaches 0, so one user's unload
// cannot take the service from another.
TEST_F(DrawingCanvas, TwoLoadsAndOneUnloadKeepTheServiceTheSecondUnloadEndsIt)
{
    CVGDIPLoadLibrary();
    CVGDIPLoadLibrary();
    EXPECT_TRUE(CVGDIPEnabled());
    CVGDIPUnLoadLibrary();
    EXPECT_TRUE(CVGDIPAvailable());
    EXPECT_EQ(qm::GDIPLoadCount(), 1);
    CVGDIPUnLoadLibrary();
    EXPECT_FALSE(CVGDIPAvailable());
    EXPECT_EQ(qm::GDIPLoadCount(), 0);
}

TEST_F(DrawingCanvas, ANotAllowedServiceIsCountedButNotLoaded)
{
    cvgUseGDIPlus = false;
    CVGDIPLoadLibrary();
    // The load is counted although nothing was loaded, so the caller's later unload still has its
    // partner.
    EXPECT_EQ(qm::GDIPLoadCount(), 1);
    EXPECT_FALSE(CVGDIPAvailable());
    EXPECT_FALSE(CVGDIPEnabled());
    // Allowed again, the next load loads it.
    cvgUseGDIPlus = true;
    // The count goes from 1 to 2 here and the service is loaded nonetheless: loading depends on
    // whether it is loaded already, not on the count leaving 0.
    CVGDIPLoadLibrary();
    EXPECT_TRUE(CVGDIPEnabled());
    // Forbidden while loaded: still available, no longer enabled.
    cvgUseGDIPlus = false;
    EXPECT_TRUE(CVGDIPAvailable());
    EXPECT_FALSE(CVGDIPEnabled());
}

// The count stops at 0 instead of going to -1, so the load and unload that follow form a normal
// pair.
TEST_F(DrawingCanvas, AnUnloadWithoutALoadChangesNothing)
{
    CVGDIPUnLoadLibrary();
    EXPECT_EQ(qm::GDIPLoadCount(), 0);
    // Otherwise the next user's load would be matched by nothing and the service would never unload.
    CVGDIPLoadLibrary();
    CVGDIPUnLoadLibrary();
    EXPECT_FALSE(CVGDIPAvailable());
}

// The last constructor argument asks for the service, and being enabled at that moment grants it.
// Both are needed, and a canvas built too early does not switch over when the service is loaded
// later.
TEST_F(DrawingCanvas, UsesTheServiceOnlyWhenAskedAndEnabledAtConstruction)
{
    TBitmap bitmap;
    TCVCanvas unloaded(bitmap.GetCanvas(), true, true);
    EXPECT_FALSE(unloaded.GetUseGDIPlus());
    CVGDIPLoadLibrary();
    TCVCanvas asked(bitmap.GetCanvas(), true, true);
    TCVCanvas notAsked(bitmap.GetCanvas(), true, false);
    EXPECT_TRUE(asked.GetUseGDIPlus());
    EXPECT_FALSE(notAsked.GetUseGDIPlus());
    EXPECT_EQ(asked.GetHandle(), bitmap.GetCanvas());
    CVGDIPUnLoadLibrary();
    EXPECT_TRUE(asked.GetUseGDIPlus()) << "decided once, at construction";
    // The service is unloaded by now, yet the null device is still refused, so the check does not
    // depend on the way of drawing. The message is compared whole, which makes its wording part of
    // the contract.
    try {
        TCVCanvas none(nullptr, false, true);
        FAIL() << "a canvas without a device";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Cannot create TCVCanvas. GdipCreateFromHDC failed.");
    }
}

// ---- Pen and brush ---------------------------------------------------------------------------------------------

TEST_F(DrawingCanvas, PensStartFromTheCanvasPenAndKeepItInStep)
{
    CVGDIPLoadLibrary();
    TBitmap bitmap;
    TPen& plain = *bitmap.GetCanvas()->GetPen();
    // Three different bytes make a swapped channel visible: red 0x56, green 0x34 and blue 0x12
    // become 0xFF563412 once the opacity 255 is put in front.
    plain.SetColor(0x123456);
    plain.SetWidth(3);
    plain.SetMode(pmXor);
    TCVCanvas canvas(bitmap.GetCanvas(), false, true);
    TCVPen& pen = *canvas.GetPen();
    EXPECT_EQ(pen.GetColor(), 0x123456);
    EXPECT_EQ(pen.GetWidth(), 3.0f);
    EXPECT_EQ(pen.GetMode(), pmXor);
    EXPECT_EQ(pen.GetTransparency(), 255);
    EXPECT_EQ(pen.GetLineJoin(), cvljRound);
    // ASSERT rather than EXPECT, since the lines below dereference the service's pen.
    ASSERT_TRUE(pen.GetGPPen());
    EXPECT_EQ(pen.GetGPPen()->LineJoin, qm::ljRound);
    EXPECT_EQ(pen.GetRGBAColor(), 0xFF563412u) << "ARGB with the red and blue of the TColor";

    // The plain pen has whole widths and gets 2, while the service's pen keeps the fraction.
    pen.SetWidth(2.7f);
    EXPECT_EQ(plain.GetWidth(), 2) << "truncated";
    EXPECT_EQ(pen.GetGPPen()->Width, 2.7f);
    pen.SetStyle(psDashDot);
    EXPECT_EQ(plain.GetStyle(), psDashDot);
    EXPECT_EQ(pen.GetGPPen()->DashStyle, qm::dsDashDot);
    // The plain style has no dash counterpart in the service, so the dash-dot set just before must
    // give way to solid.
    pen.SetStyle(psInsideFrame);
    EXPECT_EQ(pen.GetGPPen()->DashStyle, qm::dsSolid);
    pen.SetMode(pmCopy);
    EXPECT_EQ(plain.GetMode(), pmCopy);
    pen.SetLineJoin(cvljMiterClipped);
    EXPECT_EQ(pen.GetGPPen()->LineJoin, qm::ljMiterClipped);
    CVGDIPUnLoadLibrary();
}

// Clear sets the alpha in the colour to 0 but leaves the stored transparency of 128 alone. That is
// what lets a later solid style restore the half-opaque pen.
TEST_F(DrawingCanvas, AClearPenSetBackToSolidDrawsWithItsColourAndOpacityAgain)
{
    Sheet sheet(12, 3, true);
    TCVPen& pen = *sheet.Canvas().GetPen();
    pen.SetTransparency(128);
    pen.SetStyle(psClear);
    EXPECT_EQ(pen.GetRGBAColor() >> 24, 0u);
    sheet.Canvas().DrawLine(1, 1, 10, 1);
    // Touched finds no pixel that differs from paper, and its box then keeps the starting Left of
    // INT32_MAX.
    EXPECT_EQ(sheet.Touched().Left, INT32_MAX) << "a clear pen draws nothing";
    pen.SetStyle(psSolid);
    EXPECT_EQ(pen.GetRGBAColor() >> 24, 128u);
    sheet.Canvas().DrawLine(1, 1, 10, 1);
    // Black at 128 of 255 over white leaves 255 * 127 / 255 = 127; the tolerance of 1 allows for
    // rounding in the blend.
    EXPECT_NEAR(sheet.Red(5, 1), 127, 1);
}

// The fill has red 0, so through the service red drops from 255 to about 127. The plain canvas has
// no opacity, and the same brush covers the paper completely.
TEST_F(DrawingCanvas, ABrushWithTransparency128FillsHalfOpaqueThroughTheServiceAndOpaquelyWithout)
{
    for (const bool service : {true, false}) {
        Sheet sheet(8, 8, service);
        sheet.Canvas().GetBrush()->SetTransparency(128);
        sheet.Canvas().FillRect(Rect(0, 0, 8, 8));
        if (service)
            EXPECT_NEAR(sheet.Red(3, 3), 127, 1);
        else
            EXPECT_EQ(sheet.At(3, 3), kFill);
    }
}

TEST_F(DrawingCanvas, BrushesFollowTheirStyleAndHatchesTheirBackground)
{
    CVGDIPLoadLibrary();
    TBitmap bitmap;
    TCVCanvas canvas(bitmap.GetCanvas(), false, true);
    TCVBrush& brush = *canvas.GetBrush();
    EXPECT_EQ(brush.GetBackColor(), clBlack);
    // Background opacity starts at 0, so a hatch shows what lies beneath between its lines until a
    // background is asked for.
    EXPECT_EQ(brush.GetBackTransparency(), 0);
    // This TColor is pure red, which is 0xFF0000 in the service's ARGB order.
    brush.SetTColor(0x0000FF);
    brush.SetStyle(bsClear);
    EXPECT_EQ(bitmap.GetCanvas()->GetBrush()->GetStyle(), bsClear);
    ASSERT_TRUE(brush.GetGPBrush());
    // The colour bits survive under alpha 0, so leaving bsClear brings the colour back: the hatch
    // below has 0xFFFF0000 again.
    EXPECT_EQ(brush.GetGPBrush()->Color, 0x00FF0000u) << "clear: alpha 0";
    brush.SetStyle(bsDiagCross);
    brush.SetBackTColor(0x00FF00);
    brush.SetBackTransparency(200);
    ASSERT_TRUE(brush.GetGPBrush());
    EXPECT_TRUE(brush.GetGPBrush()->Hatched);
    EXPECT_EQ(brush.GetGPBrush()->Hatch, qm::hsDiagonalCross);
    EXPECT_EQ(brush.GetGPBrush()->Color, 0xFFFF0000u);
    // The opacity 200 is 0xC8 and goes into the top byte; the green stays in the middle byte in
    // both colour orders.
    EXPECT_EQ(brush.GetGPBrush()->BackColor, 0xC800FF00u);
    CVGDIPUnLoadLibrary();
}

TEST_F(DrawingCanvas, HatchesFillTheirLinesAndShowTheBackgroundAtItsOpacity)
{
    Sheet sheet(8, 16, true);
    TCVBrush& brush = *sheet.Canvas().GetBrush();
    brush.SetStyle(bsHorizontal);
    // The service fills up to R - 2, so a right and bottom edge of 9 covers columns and rows 0 to
    // 7, one full period of the hatch.
    sheet.Canvas().FillRect(Rect(0, 0, 9, 9));
    int32_t lines = 0;
    // One column is enough, because horizontal lines look the same in each column. With the
    // background at opacity 0, a row is either fill or untouched paper.
    for (int32_t y = 0; y < 8; ++y) {
        EXPECT_TRUE(sheet.At(3, y) == kFill || sheet.At(3, y) == kPaper) << y;
        lines += sheet.At(3, y) == kFill;
    }
    EXPECT_EQ(lines, 1);
    // An opaque black background must now cover the gaps, so no paper may remain. Rows 8 to 15 are
    // used, which the first fill left alone.
    brush.SetBackTColor(0x000000);
    brush.SetBackTransparency(255);
    sheet.Canvas().FillRect(Rect(0, 8, 9, 17));
    for (int32_t y = 8; y < 16; ++y)
        EXPECT_TRUE(sheet.At(3, y) == kFill || sheet.At(3, y) == kInk) << y;
}

// ---- Shapes ----------------------------------------------------------------------------------------------------

TEST_F(DrawingCanvas, DrawLineWithoutTheServiceColoursBothEndsAndLeavesThePenPosition)
{
    Sheet sheet(12, 2, false);
    // A position away from the line, so that a DrawLine which moved it would be noticed.
    sheet.Canvas().MoveTo(3, 1);
    sheet.Canvas().DrawLine(0, 0, 10, 0);
    EXPECT_EQ(sheet.At(0, 0), kInk);
    EXPECT_EQ(sheet.At(10, 0), kInk);
    EXPECT_EQ(sheet.At(11, 0), kPaper);
    EXPECT_EQ(sheet.Plain().GetPenPos(), (TPoint{3, 1}));
}

// Through the service the wrapper holds the pen position itself. Each LineTo starts there and
// moves it to its end point, which is how the second line turns the corner at (8, 1).
TEST_F(DrawingCanvas, LineToDrawsFromTheKeptPenPositionThroughTheService)
{
    Sheet sheet(12, 4, true);
    sheet.Canvas().SetPenPos({1, 1});
    sheet.Canvas().LineTo(8, 1);
    EXPECT_EQ(sheet.Canvas().GetPenPos(), (TPoint{8, 1}));
    sheet.Canvas().LineTo(8, 3);
    EXPECT_EQ(sheet.At(4, 1), kInk);
    EXPECT_EQ(sheet.At(8, 2), kInk);
    EXPECT_EQ(sheet.Plain().GetPenPos(), (TPoint{0, 0})) << "the canvas's own position is not used";
}

TEST_F(DrawingCanvas, TheServiceFillsRectanglesOnePixelNarrowerAndLowerThanTheCanvas)
{
    Sheet service(12, 12, true);
    // The corners are given in reverse and must be put in order first. The right edge of 10 then
    // ends at pixel 8 through the service and at pixel 9 on the plain canvas.
    service.Canvas().FillRect(Rect(10, 10, 0, 0));
    EXPECT_EQ(service.Touched(), (TRect{0, 0, 8, 8}));
    Sheet plain(12, 12, false);
    plain.Canvas().FillRect(Rect(0, 0, 10, 10));
    EXPECT_EQ(plain.Touched(), (TRect{0, 0, 9, 9}));

    // Rectangles: the outline reaches the last pixel inside either way, with the fill inside it.
    for (const bool through : {true, false}) {
        Sheet sheet(12, 12, through);
        sheet.Canvas().Rectangle(Rect(1, 1, 9, 7));
        // Unlike FillRect, Rectangle covers the same pixels both ways: edges 9 and 7 give last
        // pixels 8 and 6.
        EXPECT_EQ(sheet.Touched(), (TRect{1, 1, 8, 6})) << through;
        EXPECT_EQ(sheet.At(8, 6), kInk) << through;
        EXPECT_EQ(sheet.At(4, 4), kFill) << through;
    }
}

// The plain sheet asks for antialiasing too, which has no effect without the service.
TEST_F(DrawingCanvas, AntialiasingSoftensEdgesThatTheCanvasDrawsCrisp)
{
    Sheet smooth(14, 14, true, true);
    // Without a fill, a '+' in the picture can come from nothing but a softened outline.
    smooth.Canvas().GetBrush()->SetStyle(bsClear);
    smooth.Canvas().Ellipse(1, 1, 13, 13);
    Sheet crisp(14, 14, false, true);
    crisp.Canvas().GetBrush()->SetStyle(bsClear);
    crisp.Canvas().Ellipse(1, 1, 13, 13);
    EXPECT_NE(smooth.Picture().find('+'), std::string::npos);
    EXPECT_EQ(crisp.Picture().find('+'), std::string::npos);
    // The service's box of width R - L - 1 puts its outline's centre on the pixels the canvas draws.
    EXPECT_EQ(crisp.Touched(), (TRect{1, 1, 12, 12}));
    EXPECT_EQ(smooth.Touched(), (TRect{1, 1, 12, 12}));
}

TEST_F(DrawingCanvas, ThickPenEllipseBoxesWidenTinyBoxes)
{
    struct Case
    {
        TRect Box;
        // The step e in the cases is half this width, rounded with ties to even: 1.5 gives 2, 2.5
        // gives 2 and 3.5 gives 4.
        float Width;
        TRect Expected;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, 3, {0, 0, 10, 10}}, // wide enough: unchanged
        {{0, 0, 10, 10}, 1, {0, 0, 10, 10}}, // one-pixel pens: never changed
        {{5, 5, 6, 6}, 3, {3, 3, 7, 7}},     // e = 2: R = L + e, then L = R - e moves L back by e
        {{5, 5, 6, 6}, 5, {3, 3, 7, 7}},     // 2.5 rounds to the even 2
        {{6, 6, 5, 5}, 7, {6, 10, 3, 6}},    // reversed, e = 4: L += e, R = L - e; the last step moves columns only
        {{4, 4, 4, 4}, 0, {3, 3, 3, 3}},     // e = 0: an empty box moves up and left by one
    };
    for (const Case& c : cases) {
        const TRect r = qm::GDIPEllipseBox(c.Box, c.Width);
        EXPECT_EQ(r, c.Expected) << c.Box.Left << "," << c.Box.Top << "," << c.Box.Right << "," << c.Box.Bottom
                                 << " width " << c.Width << " gives " << r.Left << "," << r.Top << "," << r.Right << ","
                                 << r.Bottom;
    }
}

TEST_F(DrawingCanvas, ArcsCoverTheSameQuarterBothWays)
{
    // Counter-clockwise from the ray to the right to the ray upwards.
    const qm::TGDIPArc angles = qm::GDIPArcAngles(0, 0, 20, 20, 20, 10, 10, 0);
    // The service's angles run clockwise from the ray to the right. The arc therefore starts at
    // the second ray, at -90, and sweeps 90 back to the first.
    EXPECT_NEAR(angles.StartAngle, -90, 1e-9);
    EXPECT_NEAR(angles.SweepAngle, 90, 1e-9);
    // With the rays exchanged, the counter-clockwise way from top to right is the long one: it
    // starts at angle 0 and sweeps 270.
    const qm::TGDIPArc reversed = qm::GDIPArcAngles(0, 0, 20, 20, 10, 0, 20, 10);
    EXPECT_NEAR(reversed.StartAngle, 0, 1e-9);
    EXPECT_NEAR(reversed.SweepAngle, 270, 1e-9);

    for (const bool service : {true, false}) {
        Sheet sheet(24, 24, service);
        sheet.Canvas().Arc(0, 0, 20, 20, 20, 10, 10, 0);
        const TRect box = sheet.Touched();
        // Left and Bottom keep the arc inside the upper right quarter, while Top and Right make
        // sure it reaches both its ends. One pixel of slack lets both ways pass.
        EXPECT_GE(box.Left, 9) << service;
        EXPECT_LE(box.Bottom, 11) << service;
        EXPECT_LE(box.Top, 1) << service;
        EXPECT_GE(box.Right, 19) << service;
    }
}

TEST_F(DrawingCanvas, RoundRectanglesThroughTheServiceReachTheFarEdgeAndRoundTheirCorners)
{
    Sheet service(16, 12, true);
    service.Canvas().RoundRect(1, 1, 13, 10, 6, 6);
    // The service includes the edges 13 and 10 themselves; the plain canvas below stops one pixel
    // short, at 12 and 9.
    EXPECT_EQ(service.Touched(), (TRect{1, 1, 13, 10}));
    EXPECT_EQ(service.At(1, 1), kPaper);
    EXPECT_EQ(service.At(13, 5), kInk);
    EXPECT_EQ(service.At(1, 5), kInk) << "the left edge closes the figure";
    EXPECT_EQ(service.At(7, 5), kFill);

    Sheet plain(16, 12, false);
    plain.Canvas().RoundRect(1, 1, 13, 10, 6, 6);
    EXPECT_EQ(plain.Touched(), (TRect{1, 1, 12, 9}));
}

TEST_F(DrawingCanvas, RoundRectanglesWithTallCornersCloseWithoutAStrayLine)
{
    // Corner ellipses larger than the rectangle are limited to it: the figure is an ellipse. Its closing edge
    // runs from the last arc's end to the first arc's start, never up into the corner.
    for (const int32_t corner : {100, 8}) {
        Sheet sheet(16, 12, true);
        // The corner width 12 equals the rectangle's width, so the arcs meet in the middle of the
        // top and bottom edges. Height 100 is cut to the rectangle's 9, and height 8 leaves a
        // straight side of one.
        sheet.Canvas().RoundRect(1, 1, 13, 10, 12, corner);
        for (int32_t y = 1; y <= 2; ++y)
            EXPECT_EQ(sheet.At(1, y), kPaper) << corner << ": row " << y;
        EXPECT_EQ(sheet.At(1, 5), kInk) << corner;
        EXPECT_EQ(sheet.At(7, 5), kFill) << corner;
    }
}

TEST_F(DrawingCanvas, ServicePolygonsFillOverTheInnerHalfOfTheirOutline)
{
    const std::array<TPoint, 4> square = {TPoint{4, 4}, TPoint{16, 4}, TPoint{16, 16}, TPoint{4, 16}};
    Sheet sheet(21, 21, true);
    // A pen of 4 centred on the edge at y = 4 covers rows 2 to 5. The service draws the outline
    // first and the fill over it, so rows 4 and 5 end up as fill.
    sheet.Canvas().GetPen()->SetWidth(4);
    sheet.Canvas().Polygon(square);
    EXPECT_EQ(sheet.At(10, 3), kInk) << "outside half of the outline";
    EXPECT_EQ(sheet.At(10, 4), kFill) << "inside half, covered by the fill";
    EXPECT_EQ(sheet.At(10, 10), kFill);

    Sheet plain(21, 21, false);
    plain.Canvas().GetPen()->SetWidth(4);
    plain.Canvas().Polygon(square);
    EXPECT_EQ(plain.At(10, 4), kInk) << "the canvas draws the outline over the fill";
}

TEST_F(DrawingCanvas, PolylinesDrawOpenFiguresBothWays)
{
    const std::array<TPoint, 3> points = {TPoint{1, 1}, TPoint{8, 1}, TPoint{8, 6}};
    for (const bool service : {true, false}) {
        Sheet sheet(10, 8, service);
        sheet.Canvas().Polyline(points);
        // A point on each of the two segments is tested, so neither the first line nor the turn at
        // (8, 1) can be missing.
        EXPECT_EQ(sheet.At(4, 1), kInk) << service;
        EXPECT_EQ(sheet.At(8, 4), kInk) << service;
        EXPECT_EQ(sheet.At(4, 4), kPaper) << "not closed, not filled; " << service;
    }
}

TEST_F(DrawingCanvas, TextGoesThroughTheCanvasEitherWay)
{
    Sheet service(60, 20, true);
    Sheet plain(60, 20, false);
    for (Sheet* sheet : {&service, &plain}) {
        sheet->Canvas().GetFont()->SetColor(kInk);
        // A clear brush keeps the text background from being painted, so the pictures hold just
        // the glyphs over paper.
        sheet->Canvas().GetBrush()->SetStyle(bsClear);
        sheet->Canvas().TextOut(2, 2, "Quill");
        // The text starts at row 12, two rows above the clipping rectangle, so the clipping must
        // agree in both pictures as well.
        sheet->Canvas().TextRect(Rect(0, 14, 60, 20), 2, 12, "Quill");
    }
    EXPECT_EQ(service.Picture(), plain.Picture());
    // Two blank sheets would also be equal, so some ink is required.
    EXPECT_NE(plain.Picture().find('#'), std::string::npos);
    EXPECT_EQ(service.Canvas().TextExtent("Quill").cx, service.Canvas().TextWidth("Quill"));
    EXPECT_GT(service.Canvas().TextHeight("Quill"), 0);
}
