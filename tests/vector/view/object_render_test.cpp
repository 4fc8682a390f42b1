// Vector objects drawn over the picture and burnt into it, checked on the pixels of the view's back buffer and of
// burnt pictures: direct and composed drawing on both drawing paths, the marker effect, arrow heads, the drawing
// events, the paint lock, bitmap objects at a zoom, polylines under supersampling, every pixel format and the
// dragging state.
#include "vector/view/object_render.h"

#include "platform/gfx/system_metrics.h"
#include "platform/ui/windows/timer.h"
#include "render/cv_canvas.h"
#include "tests/vector/vector_test_support.h"
#include "vector/vector_test_support.h"
#include "vector/view/corvane_vect.h"
#include "view/view_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

// Colours compare by their three channels (internal to this file: found by argument lookup in the global namespace).
static bool operator==(const TRGB& A, const TRGB& B)
{
    return A.r == B.r && A.g == B.g && A.b == B.b;
}

namespace {

using qm::test::kBlackColour;
using qm::test::kBlackPixel;
using qm::test::kBluePixel;
using qm::test::kRedPixel;
using qm::test::kWhitePixel;
using qm::test::TViewOnForm;

// A TColor holds red in its lowest byte and blue in its third, so 0x00FFFF is full red and full
// green: the Rgb(255, 255, 0) that the marker tests look for.
constexpr TColor kYellowColour = 0x00FFFF;
// A colour by its red, green and blue.
constexpr TRGB Rgb(uint8_t R, uint8_t G, uint8_t B)
{
    // TRGB lists its channels blue first, hence the reversed arguments. Pixel() fills it in that
    // same order from the bytes of a row.
    return TRGB{B, G, R};
}

// Switches the vector-drawing service for one test and puts it back.
class TDrawingService
{
public:
    // The initialiser saves the old setting before the body overwrites it. A test that runs both
    // settings must build the object inside its loop, so that each round puts the setting back
    // before the next one saves it.
    explicit TDrawingService(bool Enabled) : FSaved(cvgUseGDIPlus) { cvgUseGDIPlus = Enabled; }
    // The destructor also runs when a failed ASSERT leaves the test early, so the setting does not
    // leak into the tests that follow.
    ~TDrawingService() { cvgUseGDIPlus = FSaved; }
    TDrawingService(const TDrawingService&) = delete;
    TDrawingService& operator=(const TDrawingService&) = delete;

private:
    bool FSaved;
};

// A vector view 120 x 90 over a picture of one colour, shown at 100 %.
class ObjectRender : public ::testing::Test
{
protected:
    void SetUp() override { Fill(kWhitePixel); }

    void Fill(TRGB Colour, int32_t Width = 120, int32_t Height = 90)
    {
        view->GetCVBitmap()->AssignImage(*qm::test::SolidBitmap(Width, Height, Colour));
        view->Update();
    }

    // Repaints the window and answers its back buffer's pixel (x, y).
    void Repaint()
    {
        // Perform hands WM_PAINT to the window directly instead of waiting for a message loop, so
        // the back buffer is finished on return. Changes to objects show in Pixel() and Count()
        // only after another Repaint().
        view->Update();
        view->Perform(WM_PAINT, 0, 0);
    }
    TRGB Pixel(int32_t X, int32_t Y)
    {
        // The back buffer is read as 24-bit rows, three bytes to a pixel: x = 20 reads bytes 60 to
        // 62. Nothing checks the range, so X and Y must lie inside the buffer.
        const uint8_t* p = view->GetBackBuffer()->ScanLine(Y) + 3 * X;
        return TRGB{p[0], p[1], p[2]};
    }
    // The back buffer's pixels of Colour in the client, and their bounding box (right and bottom excluded).
    int32_t Count(TRGB Colour, TRect* Box = nullptr)
    {
        int32_t n = 0;
        // The box starts inverted, so the first match sets all four sides: a pixel at (20, 30)
        // gives {20, 30, 21, 31}. With no match it is handed back inverted, so check the count
        // before using it.
        TRect b{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (int32_t y = 0; y < view->GetClientHeight(); ++y)
            for (int32_t x = 0; x < view->GetClientWidth(); ++x)
                if (Pixel(x, y) == Colour) {
                    ++n;
                    b = {std::min(b.Left, x), std::min(b.Top, y), std::max(b.Right, x + 1), std::max(b.Bottom, y + 1)};
                }
        if (Box != nullptr)
            *Box = b;
        return n;
    }

    // Both corners of R belong to the box: {10, 10, 29, 29} covers 20 x 20 pixels. Pen and brush
    // get the same colour, so frame and inside cannot be told apart and one colour count covers
    // the whole shape. A Transparency of 255 is opaque and 128 about half.
    int32_t Box(const TRect& R, TColor Colour, int32_t Transparency = 255)
    {
        const int32_t h = view->AddNewObject(cvkBOX, R, Colour);
        view->SetObjBrushColor(h, Colour);
        view->SetObjBrushStyle(h, bsSolid);
        view->SetObjTransparency(h, Transparency);
        return h;
    }
    // The font is 40 high so that the strokes have fully covered cores. Those hold the exact
    // transparency, while smoothed edges hold less, and the tests count more than 50 such core
    // pixels.
    int32_t Text(const TRect& R, const std::string& S, TColor Colour, int32_t Transparency)
    {
        const int32_t h = view->AddNewObject(cvkTEXT, R, Colour);
        view->SetObjText(h, S);
        view->SetObjFontHeight(h, 40);
        view->SetObjFontName(h, "DejaVu Sans");
        view->SetObjTransparency(h, Transparency);
        return h;
    }

    TViewOnForm<qm::test::TCountingVect> view{120, 90};
};

// The levels of the back buffer's red channel along row Y.
std::set<uint8_t> RowLevels(TCVBitmap& Picture, int32_t Y)
{
    // Counting distinct levels tells a hard edge from a smoothed one: black on white has two
    // levels when hard and at least three when smoothed. Red alone is enough for shapes without
    // colour.
    std::set<uint8_t> levels;
    for (int32_t x = 0; x < Picture.GetWidth(); ++x)
        levels.insert(Picture.GetPixels(x, Y).r);
    return levels;
}

// GetObjBitmap() tells which way an object was drawn: it stays null until something has to be
// composed. The order of the two halves matters, since the null check on the boxes must come
// before the text creates the bitmap.
TEST_F(ObjectRender, ShapesGoStraightToTheWindowWhileHalfTransparentTextIsComposedWithItsAlpha)
{
    const TDrawingService service(true);
    Box({10, 10, 29, 29}, kBlackColour);
    const int32_t half = Box({40, 10, 59, 29}, kBlackColour, 128);
    Repaint();
    EXPECT_EQ(Pixel(20, 20), kBlackPixel);
    // The service blends the half-transparent box itself: no composition bitmap was needed.
    const TRGB blended = Pixel(50, 20);
    // White under black at 128 of 255 leaves 255 - 128 = 127; the tolerance of 2 allows for
    // rounding in the blend.
    EXPECT_NEAR(blended.r, 127, 2);
    EXPECT_EQ(view->GetObjBitmap(), nullptr);

    // The half-transparent box covers 400 pixels of the very grey counted below, so leaving it in
    // would satisfy that count without a single glyph.
    view->RemoveObject(half);
    Text({10, 40, 110, 85}, "Hi", kBlackColour, 128);
    Repaint();
    ASSERT_NE(view->GetObjBitmap(), nullptr);
    TCVBitmap& alpha = *view->GetObjBitmap()->GetAlphaChannel();
    int32_t at128 = 0, above = 0;
    for (int32_t y = 0; y < alpha.GetHeight(); ++y)
        for (int32_t x = 0; x < alpha.GetWidth(); ++x) {
            at128 += alpha.GetPixels_cv8(x, y) == 128 ? 1 : 0;
            above += alpha.GetPixels_cv8(x, y) > 128 ? 1 : 0;
        }
    EXPECT_GT(at128, 50) << "the glyphs' cores hold the text's transparency";
    EXPECT_EQ(above, 0);
    // On the window the glyphs are half black over the white picture.
    EXPECT_GT(Count(Rgb(127, 127, 127)) + Count(Rgb(128, 128, 128)), 50);
    // Only the text's box is scanned, its right and bottom corners included. The opaque box still
    // stands in rows 10 to 29 and would add black pixels if the whole client were counted.
    int32_t blackGlyphPixels = 0;
    for (int32_t y = 40; y < 86; ++y)
        for (int32_t x = 10; x < 111; ++x)
            blackGlyphPixels += Pixel(x, y) == kBlackPixel ? 1 : 0;
    EXPECT_EQ(blackGlyphPixels, 0);
}

TEST_F(ObjectRender, WithoutTheServiceAHalfTransparentBoxIsOpaqueUnlessTheGraphicRenderComposesIt)
{
    const TDrawingService service(false);
    Box({10, 10, 29, 29}, kBlackColour, 128);
    Repaint();
    EXPECT_EQ(Pixel(20, 20), kBlackPixel);
    // The same object, untouched, now goes through composition, which honours its transparency:
    // 127 instead of black at (20, 20). Both smoothing settings must agree inside the box, since
    // smoothing may change edges only.
    view->SetObjGraphicRender(true);
    for (const bool antialias : {false, true}) {
        view->SetObjAntialias(antialias);
        Repaint();
        EXPECT_NEAR(Pixel(20, 20).r, 127, 2) << "antialias " << antialias;
        EXPECT_EQ(Pixel(5, 5), kWhitePixel);
    }
}

// The marker combines brush and picture bit by bit with AND. Yellow (255, 255, 0) over white stays
// yellow; over blue (0, 0, 255) no bit is shared, which leaves black.
TEST_F(ObjectRender, TheMarkerKeepsTheBitsThePictureSharesWithTheBrush)
{
    for (const bool service : {true, false}) {
        const TDrawingService s(service);
        for (const auto& [picture, expected] :
             {std::pair{kWhitePixel, Rgb(255, 255, 0)}, std::pair{kBluePixel, kBlackPixel}}) {
            Fill(picture);
            view->RemoveAllObjects();
            const int32_t h = Box({20, 20, 59, 39}, kYellowColour);
            // The width is set before the marker is switched on, and it reads back as 1 after the
            // paint. The marked area is then exactly the box, 40 x 20 pixels, with nothing added
            // by a thick frame.
            view->SetObjPenWidth(h, 5);
            view->SetObjBoxHighLight(h, true);
            Repaint();
            TRect marked;
            EXPECT_EQ(Count(expected, &marked), 40 * 20) << "service " << service;
            EXPECT_EQ(marked, (TRect{20, 20, 60, 40}));
            EXPECT_EQ(view->GetObjPenWidth(h), 1);
        }
    }
}

// The far corner belongs to the box, so its excluded edge would be INT32_MAX + 1, which 32 bits
// cannot hold. The marker has to be cut to the client first; at 120 x 90 that leaves 100 x 60
// pixels.
TEST_F(ObjectRender, AMarkerBoxToTheEndOfTheCoordinateRangeMarksUpToTheWindowsEdge)
{
    const int32_t h = Box({20, 30, INT32_MAX, INT32_MAX}, kYellowColour);
    view->SetObjBoxHighLight(h, true);
    Repaint();
    const int32_t w = view->GetClientWidth();
    const int32_t ht = view->GetClientHeight();
    TRect marked;
    EXPECT_EQ(Count(Rgb(255, 255, 0), &marked), (w - 20) * (ht - 30));
    EXPECT_EQ(marked, (TRect{20, 30, w, ht}));
}

// The last two arguments are the head's width and length. An out arrow has its tip on End and its
// base 20 back toward Other; an in arrow has its base across End and its tip 20 toward Other.
// Either way the head stays within the line.
TEST(LineEndTriangle, ArrowsLieOnTheLineSideOfTheirEnd)
{
    struct TCase
    {
        const char* Name;
        TPoint End, Other;
        TCVShape Shape;
        std::array<TPoint, 3> Triangle;
    };
    // In the slanted case the line is 100 long with direction (0.6, 0.8). The base centre is (60 -
    // 12, 80 - 16) = (48, 64), and half the width across the line is (4, 3), giving (52, 61) and
    // (44, 67). A line of zero length has no direction and is treated as running straight down.
    // The order of the corners is compared too.
    const TCase cases[] = {
        {"out, horizontal", {100, 10}, {10, 10}, cvsOUTARROW, {{{80, 5}, {80, 15}, {100, 10}}}},
        {"in, horizontal", {10, 10}, {100, 10}, cvsINARROW, {{{10, 15}, {10, 5}, {30, 10}}}},
        {"out, vertical", {50, 100}, {50, 10}, cvsOUTARROW, {{{55, 80}, {45, 80}, {50, 100}}}},
        {"in, vertical", {50, 10}, {50, 100}, cvsINARROW, {{{45, 10}, {55, 10}, {50, 30}}}},
        {"out, slanted", {60, 80}, {0, 0}, cvsOUTARROW, {{{52, 61}, {44, 67}, {60, 80}}}},
        {"zero length", {40, 40}, {40, 40}, cvsOUTARROW, {{{45, 20}, {35, 20}, {40, 40}}}},
    };
    for (const TCase& c : cases) {
        const auto t = qm::LineEndTriangle(c.End, c.Other, c.Shape, 10, 20);
        // A missing triangle must end the test here, because the next line dereferences the
        // optional.
        ASSERT_TRUE(t.has_value()) << c.Name;
        EXPECT_EQ(*t, c.Triangle) << c.Name;
    }
    // Without an arrow shape there is no triangle, and a number that names neither arrow is
    // treated the same way rather than drawn as one of them.
    EXPECT_FALSE(qm::LineEndTriangle({0, 0}, {9, 9}, cvsNONE, 10, 20));
    EXPECT_FALSE(qm::LineEndTriangle({0, 0}, {9, 9}, static_cast<TCVShape>(3), 10, 20));
}

TEST_F(ObjectRender, ALineDrawsItsArrowHeadsFilledAtItsEnds)
{
    const TDrawingService service(false);
    const int32_t h = view->AddNewObject(cvkLINE, {10, 50, 100, 50}, kBlackColour);
    // The heads are filled with the object's brush, so its colour and solid style are set along
    // with the pen.
    view->SetObjBrushColor(h, kBlackColour);
    view->SetObjBrushStyle(h, bsSolid);
    view->SetObjEndShape(h, cvsOUTARROW);
    view->SetObjBeginShape(h, cvsINARROW);
    Repaint();
    const TRGB black = kBlackPixel;
    // The begin arrow's base stands across (10, 50), the end arrow's base 20 pixels left of its tip.
    EXPECT_EQ(Pixel(10, 46), black);
    EXPECT_EQ(Pixel(80, 54), black);
    EXPECT_EQ(Pixel(99, 50), black);
    EXPECT_EQ(Pixel(10, 40), kWhitePixel);
    // Five pixels before the tip the head is only 5 * 5 / 20 = 1.25 pixels high on each side of
    // the line, so row 54 is already outside it.
    EXPECT_EQ(Pixel(95, 54), kWhitePixel);
    // PaintedRect is filled while painting, so it is read after Repaint(). The heads widen it to 5
    // pixels on either side of row 50, and it holds the outermost coordinates themselves, without
    // an extra pixel at the right or bottom.
    const TRect painted = view->GetObj(h)->PaintedRect;
    EXPECT_EQ(painted, (TRect{10, 45, 100, 55}));
}

TEST_F(ObjectRender, AThickLineIsSolidWithRoundEndsWithoutTheService)
{
    const TDrawingService service(false);
    const int32_t h = view->AddNewObject(cvkLINE, {20, 45, 80, 45}, kBlackColour);
    view->SetObjPenWidth(h, 9);
    view->SetObjPenStyle(h, psDash);
    Repaint();
    int32_t gaps = 0;
    // A pen of 9 around row 45 covers rows 41 to 49, so the middle and both outer rows are tested
    // in every column. A dash pattern would show up as gaps.
    for (int32_t x = 20; x <= 80; ++x)
        gaps += Pixel(x, 45) == kBlackPixel && Pixel(x, 41) == kBlackPixel && Pixel(x, 49) == kBlackPixel ? 0 : 1;
    EXPECT_EQ(gaps, 0) << "solid across its width along its whole length, whatever the style";
    EXPECT_EQ(Pixel(16, 45), kBlackPixel) << "the round end reaches half the width beyond the end point";
    // The point lies 4 left of and 4 above the end point, about 5.7 pixels away and beyond the
    // radius of 4.5. A square end would have covered it.
    EXPECT_EQ(Pixel(16, 41), kWhitePixel) << "but not into the square's corner";
    EXPECT_EQ(Pixel(84, 45), kBlackPixel);
    EXPECT_EQ(Pixel(84, 49), kWhitePixel);
}

TEST_F(ObjectRender, HandledObjectsAreSkippedButTheAfterEventStillFires)
{
    const int32_t h = Box({10, 10, 29, 29}, kBlackColour);
    std::vector<std::string> calls;
    // Setting Handled tells the renderer that the object has been dealt with, so its own drawing
    // is left out. At 100 % the rectangle's left side is the box's own 10.
    view->OnBeforeDrawObject = [&](TObject*, int32_t HObj, TBitmap*, const TRect& R, bool Alpha, bool& Handled) {
        calls.push_back("before " + std::to_string(HObj) + " " + std::to_string(R.Left) + (Alpha ? " alpha" : ""));
        Handled = true;
    };
    view->OnAfterDrawObject = [&](TObject*, int32_t HObj, TBitmap*, const TRect&, bool, bool&) {
        calls.push_back("after " + std::to_string(HObj));
    };
    Repaint();
    EXPECT_EQ(Count(kBlackPixel), 0);
    const std::string id = std::to_string(h);
    // The whole list is compared, so a second pass over the object or a swapped order fails as
    // well as a missing call.
    EXPECT_EQ(calls, (std::vector<std::string>{"before " + id + " 10", "after " + id}));
}

TEST_F(ObjectRender, ThePaintLockAndHiddenObjectsDrawNothing)
{
    const int32_t box = Box({10, 10, 29, 29}, kBlackColour);
    const int32_t poly = view->AddNewObject(cvkPOLYLINE, {0, 0, 0, 0}, kBlackColour);
    view->SetObjPolylinePoints(poly, {{60, 60}, {90, 60}, {90, 80}});
    view->AddSelObject(poly);
    // The polyline is selected and its editing switched on, so that the paint adds red vertex
    // markers. The checks below need them to tell the paint lock, which suppresses markers too,
    // from hiding, which does not.
    view->SetMouseInteractVt(TCVMouseInteractVt{miEditPolyline});
    Repaint();
    ASSERT_GT(Count(kRedPixel), 0) << "the vertex markers of the selected polyline";
    ASSERT_EQ(Pixel(20, 20), kBlackPixel);

    view->ObjLockPaint();
    Repaint();
    EXPECT_EQ(Count(kWhitePixel), 120 * 90) << "neither objects nor markers";
    // The lock has to be released before the objects are hidden, otherwise the white pixels below
    // would prove nothing about hiding.
    view->ObjUnLockPaint();

    // Hidden objects leave the polyline's vertex markers, which belong to the editing, not to the objects.
    view->SetAllObjectsHidden(true);
    Repaint();
    EXPECT_EQ(Pixel(20, 20), kWhitePixel);
    EXPECT_EQ(Pixel(75, 60), kWhitePixel) << "the polyline's edge";
    EXPECT_EQ(Pixel(60, 60), kRedPixel);
    TBitmap sheet;
    sheet.SetPixelFormat(pf24bit);
    sheet.SetSize(50, 50);
    // Calling DrawObject directly shows that the hidden state is respected there as well, not just
    // by the paint loop: it returns false for both kinds.
    for (const int32_t h : {box, poly})
        EXPECT_FALSE(view->DrawObject(*view->GetObj(h), h, sheet, false, false, nullptr, 1, false));
}

TEST_F(ObjectRender, ATwoByTwoBitmapAtFourHundredPercentCoversEightByEightPixels)
{
    const int32_t h = view->AddNewObject(cvkBITMAP, {3, 2, 4, 3}, kBlackColour);
    auto red = qm::test::SolidBitmap(2, 2, kRedPixel);
    view->SetObjBitmap(h, red.get());
    view->SetZoom(400);
    Repaint();
    TRect covered;
    EXPECT_EQ(Count(kRedPixel, &covered), 64);
    // The conversions depend on the zoom and on where the view places the picture, so the expected
    // corner is computed after SetZoom. The size is two picture pixels times four, 8 each way.
    const TRect expected{view->XBmp2Scr(3), view->YBmp2Scr(2), view->XBmp2Scr(3) + 8, view->YBmp2Scr(2) + 8};
    EXPECT_EQ(covered, expected);
}

TEST_F(ObjectRender, ABitmapObjectWithoutPictureDrawsItsPlaceholderCross)
{
    const int32_t h = view->AddNewObject(cvkBITMAP, {10, 10, 50, 50}, kBlackColour);
    view->SetObjBitmapIdxNU(h, -1);
    Repaint();
    const TRGB black = kBlackPixel;
    // The diagonals of the box from 10 to 50 run through x = y and x + y = 60. They meet at (30,
    // 30) and pass (20, 20) and (40, 20), while (30, 20) lies on neither.
    EXPECT_EQ(Pixel(30, 30), black) << "the crossing";
    EXPECT_EQ(Pixel(20, 20), black);
    EXPECT_EQ(Pixel(40, 20), black);
    EXPECT_EQ(Pixel(10, 30), black) << "the frame";
    EXPECT_EQ(Pixel(30, 20), kWhitePixel);
}

TEST_F(ObjectRender, ABitmapObjectsBorderGrowsInwardUntilItFillsTheBox)
{
    const int32_t h = view->AddNewObject(cvkBITMAP, {10, 10, 50, 50}, 0xFF0000);
    auto red = qm::test::SolidBitmap(4, 4, kRedPixel);
    view->SetObjBitmap(h, red.get());
    view->SetObjBitmapBorder(h, true);
    // The box is 41 pixels square; a pen as wide as a file may say leaves no room for the picture.
    for (const int32_t pen : {1, 3, 20, 21, INT32_MAX}) {
        view->SetObjPenWidth(h, pen);
        Repaint();
        // Doubling INT32_MAX needs 64 bits. A pen of 20 leaves 41 - 40 = 1 red pixel; a pen of 21
        // would leave -1, which is clamped to 0, so all 1681 pixels become the frame's blue.
        const int64_t inner = std::max<int64_t>(41 - 2 * int64_t{pen}, 0);
        TRect framed;
        EXPECT_EQ(Count(kBluePixel, &framed), 41 * 41 - inner * inner) << "pen " << pen;
        EXPECT_EQ(framed, (TRect{10, 10, 51, 51})) << "pen " << pen;
        EXPECT_EQ(Count(kRedPixel), inner * inner) << "pen " << pen;
    }
}

TEST_F(ObjectRender, PolylineScreenPointsStayInWindowPixelsUnderSupersampling)
{
    const TDrawingService service(false);
    view->SetZoom(200);
    const int32_t h = view->AddNewObject(cvkPOLYLINE, {0, 0, 0, 0}, kBlackColour);
    const std::vector<TPoint> vertices{{5, 5}, {30, 8}, {20, 30}};
    view->SetObjPolylinePoints(h, vertices);
    view->SetObjGraphicRender(true);
    view->SetObjAntialias(true);
    Repaint();
    std::vector<TPoint> expected;
    for (const TPoint& p : vertices)
        expected.push_back({view->XBmp2Scr(p.X), view->YBmp2Scr(p.Y)});
    // Supersampling draws on a surface with doubled coordinates. The stored points must still be
    // those of the window, as XBmp2Scr and YBmp2Scr give them, not the doubled ones used for
    // drawing.
    EXPECT_EQ(view->GetObj(h)->PolylineScreenPoints, expected);
}

TEST_F(ObjectRender, ASoftShadowDarkensThePictureBesideTheComposedBox)
{
    const int32_t h = Box({20, 20, 49, 49}, 0x0000FF);
    TCVVSoftShadow& s = *view->GetObjSoftShadow(h);
    s.Enabled = true;
    s.OffsetX = 6;
    s.OffsetY = 6;
    Repaint();
    EXPECT_EQ(Pixel(35, 35), kRedPixel);
    // The box covers 20 to 49, and its shadow, moved by 6, reaches 55 before softening. So (53,
    // 53) is in shadow but outside the box. Equal red and blue show a neutral darkening with none
    // of the box's red in it.
    const TRGB shadow = Pixel(53, 53);
    EXPECT_LT(shadow.r, 200);
    EXPECT_EQ(shadow.r, shadow.b);
    EXPECT_EQ(Pixel(15, 15), kWhitePixel) << "the shadow falls away from the offset's opposite side";
}

TEST_F(ObjectRender, AComposedBitmapObjectIsDrawnOnceAndBringsItsOwnAlpha)
{
    const int32_t h = view->AddNewObject(cvkBITMAP, {10, 10, 29, 29}, kBlackColour);
    auto red = qm::test::SolidBitmap(2, 2, kRedPixel);
    view->SetObjBitmap(h, red.get());
    view->GetObjSoftShadow(h)->Enabled = true; // composed on the direct path
    std::vector<bool> passes;
    // Handled is left alone, so the object is really drawn, and the handler only records which
    // passes ask for it. The single false means that the picture and its alpha came from one
    // drawing.
    view->OnBeforeDrawObject = [&](TObject*, int32_t, TBitmap*, const TRect&, bool Alpha, bool&) {
        passes.push_back(Alpha);
    };
    Repaint();
    EXPECT_EQ(passes, std::vector<bool>{false}) << "one drawing and no alpha pass";
    EXPECT_EQ(Pixel(20, 20), kRedPixel);
    EXPECT_EQ(Pixel(100, 5), kWhitePixel);
}

TEST_F(ObjectRender, EachComposedObjectClearsTheAlphaTheOneBeforeLeft)
{
    // The two texts share one composition bitmap. Their different transparencies serve as labels:
    // an alpha of 128 can come only from the first, since the second never exceeds 64.
    Text({5, 5, 60, 50}, "Hi", kBlackColour, 128);
    Text({60, 45, 118, 88}, "Hi", kBlackColour, 64);
    // The second round starts with the bitmap the first one left behind, so clearing is tested on
    // a reused bitmap as well as on a new one.
    for (int32_t paint = 0; paint < 2; ++paint) {
        Repaint();
        TCVBitmap& alpha = *view->GetObjBitmap()->GetAlphaChannel();
        int32_t first = 0, last = 0;
        for (int32_t y = 0; y < alpha.GetHeight(); ++y)
            for (int32_t x = 0; x < alpha.GetWidth(); ++x) {
                first += alpha.GetPixels_cv8(x, y) == 128 ? 1 : 0;
                last += alpha.GetPixels_cv8(x, y) == 64 ? 1 : 0;
            }
        EXPECT_EQ(first, 0) << "paint " << paint;
        EXPECT_GT(last, 50) << "the last object's alpha stays until the next object";
    }
}

TEST_F(ObjectRender, BurningLeavesTheWindowsCompositionBitmapAsItWas)
{
    Text({10, 10, 110, 60}, "Hi", kBlackColour, 128);
    Repaint();
    ASSERT_NE(view->GetObjBitmap(), nullptr);
    // The picture is larger than the 120 x 90 client, so the size of the composition bitmap read
    // afterwards shows whether burning replaced the window's own.
    auto picture = qm::test::SolidBitmap(300, 200, kWhitePixel);
    EXPECT_TRUE(view->DrawObjectsToBitmap(*picture, true));
    int32_t grey = 0;
    for (int32_t y = 10; y < 60; ++y)
        for (int32_t x = 10; x < 110; ++x)
            grey += picture->GetPixels(x, y).r == 127 || picture->GetPixels(x, y).r == 128 ? 1 : 0;
    EXPECT_GT(grey, 50) << "the half-transparent text was composed into the picture";
    // Not the picture's size times two, which the burning needed.
    ASSERT_NE(view->GetObjBitmap(), nullptr);
    EXPECT_EQ(view->GetObjBitmap()->GetWidth(), view->GetClientWidth());
    EXPECT_EQ(view->GetObjBitmap()->GetHeight(), view->GetClientHeight());
}

TEST_F(ObjectRender, APaintIntoAPictureInMemoryLeavesItWhereItIs)
{
    Box({10, 10, 29, 29}, kBlackColour);
    TCVBitmap target;
    target.SetLocation(cvMemory);
    target.Allocate(120, 90, cv24RGB);
    std::vector<uint8_t*> rows;
    // The row pointers are taken after Allocate, which creates the rows. Moving or reallocating
    // the target during the paint would leave them dangling, which is why the location and the
    // first row are checked again afterwards.
    for (int32_t y = 0; y < 90; ++y)
        rows.push_back(target.GetScanLine(y));
    view->PaintToEx(target, rows.data(), nullptr, false, false);
    EXPECT_EQ(target.GetLocation(), cvMemory);
    EXPECT_EQ(target.GetScanLine(0), rows[0]) << "the caller's rows stay valid";
}

// Burning ------------------------------------------------------------------------------------------------------

TEST(ObjectBurn, EveryPixelFormatComesBackInItsFormatWithTheObjectBurntIn)
{
    const TCVPixelFormat formats[] = {cv1g, cv8p, cv8g, cv16g, cv24RGB, cv32RGB, cv48RGB, cv32f, cvCMYK, cvCIELab};
    const auto vect = qm::test::MakeVect();
    const int32_t h = vect->AddNewObject(cvkBOX, {10, 10, 29, 29}, kBlackColour);
    vect->SetObjBrushColor(h, kBlackColour);
    vect->SetObjBrushStyle(h, bsSolid);
    for (const TCVPixelFormat format : formats) {
        TCVBitmap picture;
        picture.AssignImage(*qm::test::SolidBitmap(40, 40, kWhitePixel));
        ASSERT_TRUE(picture.ConvertToPixelFormat(format)) << format;
        for (const bool antialias : {false, true}) {
            TCVBitmap burnt;
            // Each round burns into a fresh copy, so the converted picture stays available as the
            // reference for what white looks like in its format.
            burnt.AssignImage(picture);
            vect->DrawObjectsToBitmap(burnt, antialias);
            EXPECT_EQ(burnt.GetPixelFormat(), format);
            EXPECT_EQ(burnt.GetWidth(), 40);
            // Compared with the picture as its format holds white: the box darkens, the rest stays as it was.
            const TRGB inside = burnt.GetPixels(20, 20);
            // The three channels together must stay below 120, an average of 40. An exact 0 cannot
            // be asked of formats that convert their colours on the way.
            EXPECT_LT(inside.r + inside.g + inside.b, 3 * 40) << int{format} << " antialias " << antialias;
            // Up to the small drift of a colour-space round trip (CIE Lab through 24 bits and back).
            const TRGB outside = burnt.GetPixels(5, 5);
            const TRGB before = picture.GetPixels(5, 5);
            EXPECT_NEAR(outside.r, before.r, 8) << int{format};
            EXPECT_NEAR(outside.g, before.g, 8) << int{format};
            EXPECT_NEAR(outside.b, before.b, 8) << int{format};
        }
    }
    EXPECT_EQ(vect->ObjectsCount(), 1) << "the objects stay";
}

TEST(ObjectBurn, AGreyPictureTakesTheObjectsInGrey)
{
    const auto vect = qm::test::MakeVect();
    const int32_t h = vect->AddNewObject(cvkBOX, {4, 4, 15, 15}, 0x0000FF);
    vect->SetObjBrushColor(h, 0x0000FF);
    vect->SetObjBrushStyle(h, bsSolid);
    TCVBitmap grey(20, 20, cv8g);
    grey.Fill(255);
    vect->DrawObjectsToBitmap(grey, false);
    ASSERT_EQ(grey.GetPixelFormat(), cv8g);
    EXPECT_EQ(grey.GetPixels_cv8(0, 0), 255);
    // Pure red has a brightness strictly between black and white. A 255 here would mean that
    // nothing was drawn, and a 0 that the box was drawn as black.
    const uint8_t inside = grey.GetPixels_cv8(10, 10);
    EXPECT_GT(inside, 0);
    EXPECT_LT(inside, 255);
}

TEST(ObjectBurn, APictureKeepsItsPlaceAndItsAlphaChannel)
{
    const auto vect = qm::test::MakeVect();
    const int32_t h = vect->AddNewObject(cvkBOX, {10, 10, 29, 29}, kBlackColour);
    vect->SetObjBrushColor(h, kBlackColour);
    vect->SetObjBrushStyle(h, bsSolid);
    for (const TCVPixelFormat format : {cv24RGB, cv8g, cv48RGB}) {
        for (const TCVLocation place : {cvMemory, cvTBitmap}) {
            if (place == cvTBitmap && format == cv48RGB)
                continue; // a class-library bitmap holds no 48-bit pixels
            TCVBitmap picture;
            picture.SetLocation(place);
            picture.AssignImage(*qm::test::SolidBitmap(40, 40, kWhitePixel));
            ASSERT_TRUE(picture.ConvertToPixelFormat(format));
            auto alpha = std::make_unique<TCVBitmap>(40, 40, cv8g);
            // The value 7 is neither clear nor opaque, so both a wiped and a refilled alpha
            // channel would be noticed. It is read at (20, 20), inside the box, where the picture
            // itself has changed.
            alpha->Fill(7);
            picture.SetAlphaChannel(std::move(alpha));
            EXPECT_TRUE(vect->DrawObjectsToBitmap(picture, false)) << int{format} << " place " << int{place};
            EXPECT_EQ(picture.GetLocation(), place);
            EXPECT_EQ(picture.GetPixelFormat(), format);
            EXPECT_EQ(picture.GetPixels(20, 20), kBlackPixel) << int{format} << " place " << int{place};
            EXPECT_EQ(picture.GetPixels(5, 5), kWhitePixel);
            ASSERT_TRUE(picture.GetHasAlphaChannel());
            EXPECT_EQ(picture.GetAlphaChannel()->GetPixels_cv8(20, 20), 7);
        }
    }
}

TEST(ObjectBurn, OneObjectBurnsAloneAndAHandleOutsideTheDrawingOrderBurnsNothing)
{
    const auto vect = qm::test::MakeVect();
    const int32_t a = vect->AddNewObject(cvkBOX, {0, 0, 4, 4}, kBlackColour);
    const int32_t b = vect->AddNewObject(cvkBOX, {10, 10, 14, 14}, kBlackColour);
    // Both boxes get the same solid fill, so the white pixel at (2, 2) can only mean that the
    // first one was left out.
    for (const int32_t h : {a, b}) {
        vect->SetObjBrushColor(h, kBlackColour);
        vect->SetObjBrushStyle(h, bsSolid);
    }
    auto picture = qm::test::SolidBitmap(20, 20, kWhitePixel);
    vect->DrawOneObjectToBitmap(b, *picture, false);
    EXPECT_EQ(picture->GetPixels(2, 2), kWhitePixel);
    EXPECT_EQ(picture->GetPixels(12, 12), kBlackPixel);
    auto untouched = qm::test::SolidBitmap(20, 20, kWhitePixel);
    // A handle beyond the existing objects and a negative one are both accepted and leave the
    // picture as it was.
    vect->DrawOneObjectToBitmap(99, *untouched, false);
    vect->DrawOneObjectToBitmap(-2, *untouched, false);
    EXPECT_EQ(untouched->GetPixels(2, 2), kWhitePixel);
    EXPECT_EQ(untouched->GetPixels(12, 12), kWhitePixel);
}

TEST(ObjectBurn, ObjectsReachingTheEndOfTheCoordinateRangeBurnWithinThePicture)
{
    // Smoothed burning doubles every coordinate; the far corner lies past what 32 bits hold. The smoothed shapes
    // reaching that far draw nothing, as shapes beyond the surface do; nothing lands before the near corner, and
    // the marker, which works on the pixels, covers the picture from there on.
    struct TCase
    {
        TCVVObjectKind Kind;
        bool Marker;
    };
    for (const TCase c : {TCase{cvkBOX, true}, TCase{cvkBOX, false}, TCase{cvkRULER, false}, TCase{cvkELLIPSE, false},
                          TCase{cvkARC, false}}) {
        const auto vect = qm::test::MakeVect();
        const int32_t h = vect->AddNewObject(c.Kind, {10, 10, INT32_MAX, INT32_MAX}, kBlackColour);
        vect->SetObjBrushColor(h, kBlackColour);
        vect->SetObjBrushStyle(h, bsSolid);
        vect->SetObjPenWidth(h, 3);
        vect->SetObjBoxHighLight(h, c.Marker);
        auto picture = qm::test::SolidBitmap(40, 40, kWhitePixel);
        vect->DrawObjectsToBitmap(*picture, true);
        // With a pen of 3 the frame reaches only about one pixel beyond the corner at (10, 10), so
        // the points at 0 and 5 stay white for every kind.
        for (const int32_t at : {0, 5})
            EXPECT_EQ(picture->GetPixels(at, at), kWhitePixel) << int{c.Kind} << " at " << at;
        if (c.Marker) {
            for (const int32_t at : {10, 20, 39})
                EXPECT_EQ(picture->GetPixels(at, at), kBlackPixel) << "the marker at " << at;
        }
    }
}

TEST(ObjectBurn, AntialiasedBurningSmoothsEdgesOnBothPaths)
{
    for (const bool service : {true, false}) {
        // The scope of one round puts the setting back before the next round changes it.
        const TDrawingService s(service);
        const auto vect = qm::test::MakeVect();
        const int32_t h = vect->AddNewObject(cvkELLIPSE, {5, 5, 54, 54}, kBlackColour);
        vect->SetObjBrushColor(h, kBlackColour);
        vect->SetObjBrushStyle(h, bsSolid);
        for (const bool antialias : {false, true}) {
            // The service smooths by the view's setting, the supersampling follows the call's.
            vect->SetObjAntialias(antialias);
            auto picture = qm::test::SolidBitmap(60, 60, kWhitePixel);
            vect->DrawObjectsToBitmap(*picture, antialias);
            // Row 15 crosses the ellipse's sloping edge on both sides.
            const size_t levels = RowLevels(*picture, 15).size();
            // The hard ellipse must give exactly black and white, while smoothing adds at least
            // one level between them. The exact number is left open because the two paths smooth
            // differently.
            if (antialias)
                EXPECT_GE(levels, 3u) << "service " << service;
            else
                EXPECT_EQ(levels, 2u) << "service " << service;
        }
    }
}

TEST_F(ObjectRender, CopyingObjectsToTheBackBurnsThemIntoThePicture)
{
    Box({10, 10, 19, 19}, kBlackColour);
    EXPECT_TRUE(view->CopyObjectsToBack(false));
    // The picture itself is read, not the back buffer, so no repaint is needed. The object remains
    // in the view after being burnt, as the count shows.
    EXPECT_EQ(view->GetCVBitmap()->GetPixels(15, 15), kBlackPixel);
    EXPECT_EQ(view->GetCVBitmap()->GetPixels(25, 25), kWhitePixel);
    EXPECT_EQ(view->ObjectsCount(), 1);
}

// The dragging state -------------------------------------------------------------------------------------------

TEST_F(ObjectRender, HoldingTheButtonDrawsFastUntilTheTimerSeesItReleased)
{
    const TDrawingService service(true);
    // With manual timers only FireTimer runs the handler, so the test decides when the view looks
    // at the button again.
    qm::SetTimersManual(true);
    Text({10, 10, 110, 60}, "Hi", kBlackColour, 128);
    qm::SetMouseButtonsDown(qm::kLeftButton);
    // The paint itself notices the held button: it enters the moving state, starts the timer and
    // draws without composition.
    Repaint();
    EXPECT_TRUE(view->GetMouseMoving());
    TTimer& timer = *view->GetMouseStableTimer();
    EXPECT_TRUE(timer.GetEnabled());
    EXPECT_EQ(view->GetObjBitmap(), nullptr) << "no composition while the button is held";

    // Firing while the button is still down must change nothing. Only a tick that finds it
    // released ends the state, stops the timer and asks for exactly one update, the one that
    // brings back full quality.
    qm::FireTimer(timer);
    EXPECT_TRUE(view->GetMouseMoving());
    const int32_t updates = view->Updates;
    qm::SetMouseButtonsDown(0);
    qm::FireTimer(timer);
    EXPECT_FALSE(view->GetMouseMoving());
    EXPECT_FALSE(timer.GetEnabled());
    EXPECT_EQ(view->Updates, updates + 1);
    Repaint();
    EXPECT_NE(view->GetObjBitmap(), nullptr) << "full quality again";
    // The simulated button and the manual timers are not part of the view and would outlive it, so
    // both are reset for the tests that follow.
    qm::SetMouseButtonsDown(std::nullopt);
    qm::SetTimersManual(false);
}

} // namespace
