// The canvas: the system's line pixels and edge rules, pen modes and copy raster operations on every kind of
// surface, stretched DIB copies with inversion, and indexed bitmaps mapped back to their colour tables.
#include "platform/gfx/canvas.h"
#include "platform/gfx/region.h"

#include "platform/gfx/dib.h"
#include "platform/gfx/gdi_line.h"
#include "support/canvas_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

// TColor keeps red in its low byte and blue in its third, the reverse of the byte order in a
// 24-bit row. The three components differ, so swapped channels show up in a comparison.
constexpr TColor kGround = 0x302010; // R 0x10, G 0x20, B 0x30
constexpr TColor kRed = 0x0000FF;

// What a canvas can draw on: a class-library bitmap of a format, or a bottom-up DIB section.
enum class Kind
{
    Bitmap24,
    Bitmap32,
    Dib24,
};

// The result becomes part of the parameterised test names, which gtest limits to letters, digits
// and underscores and which must differ between kinds.
std::string KindName(Kind k)
{
    switch (k) {
    case Kind::Bitmap24:
        return "Bitmap24";
    case Kind::Bitmap32:
        return "Bitmap32";
    default:
        return "Dib24";
    }
}

// A positive height describes a bottom-up DIB and a negative one a top-down DIB. Entry 1 of the
// colour table is white, so with SRCINVERT a set bit of a 1-bit DIB flips all 24 colour bits of
// its destination pixel.
TBitmapInfo DibInfo(int32_t width, int32_t height, uint16_t bits)
{
    TBitmapInfo info;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biBitCount = bits;
    info.bmiColors[1] = {255, 255, 255, 0};
    return info;
}

// A w x h surface of one kind, filled with a colour, with its canvas.
class Surface
{
public:
    // The DIB branch creates the section first, because the canvas draws on the surface that the
    // section hands out. Fill runs last, as it needs the finished canvas and the surface's size.
    Surface(Kind kind, int32_t w, int32_t h, TColor fill)
    {
        if (kind == Kind::Dib24) {
            FDib = TDibSection::Create(DibInfo(w, h, 24));
            FDibCanvas = std::make_unique<TCanvas>();
            FDibCanvas->SelectSurface(FDib->GetSurface());
        } else {
            FBitmap.SetPixelFormat(kind == Kind::Bitmap24 ? pf24bit : pf32bit);
            FBitmap.SetSize(w, h);
        }
        Fill(fill);
    }

    // A non-null FDib doubles as the mark of the DIB kind, so no separate Kind is stored.
    TCanvas& Canvas() { return FDib ? *FDibCanvas : *FBitmap.GetCanvas(); }

    // This goes through SetPixel, so the fill does not depend on the pen, brush or copy mode set
    // on the canvas.
    void Fill(TColor c)
    {
        TCanvas& canvas = Canvas();
        const qm::TPixelSurface s = canvas.GetSurface();
        for (int32_t y = 0; y < s.Height; ++y)
            for (int32_t x = 0; x < s.Width; ++x)
                canvas.SetPixel(x, y, c);
    }

    // Pixels come row by row from the top, so pixel (x, y) is at index y * Width + x. Tests
    // compare whole vectors to catch stray writes anywhere on the surface.
    std::vector<TColor> Pixels()
    {
        const qm::TPixelSurface s = Canvas().GetSurface();
        std::vector<TColor> out;
        for (int32_t y = 0; y < s.Height; ++y)
            for (int32_t x = 0; x < s.Width; ++x)
                out.push_back(Canvas().GetPixel(x, y));
        return out;
    }

    // The pixels as rows of '#' (colour c) and '.' (anything else).
    std::string Picture(TColor c)
    {
        const qm::TPixelSurface s = Canvas().GetSurface();
        return qm::test::CanvasPicture(Canvas(), s.Width, s.Height, [c](TColor p) { return p == c ? '#' : '.'; });
    }

    // This holds pixels only for the two bitmap kinds; for Dib24 it stays an unsized bitmap.
    TBitmap& Bitmap() { return FBitmap; }

private:
    TBitmap FBitmap;
    // Members are destroyed in reverse order, so the canvas goes before the section whose pixels
    // it draws on. Keep FDib declared ahead of FDibCanvas.
    std::unique_ptr<TDibSection> FDib;
    std::unique_ptr<TCanvas> FDibCanvas;
};

// The clip reaches well past every point used with this helper, so the expected lists show the
// line rule alone.
std::vector<TPoint> Line(TPoint from, TPoint to)
{
    return qm::GdiLinePixels(from, to, Rect(-100, -100, 100, 100));
}

} // namespace

// ---- Line pixels -------------------------------------------------------------------------------------------

TEST(GdiLinePixels, StepsAlongTheLongerAxisAndStopsBeforeTheFarEnd)
{
    EXPECT_EQ(Line({0, 0}, {5, 0}), (std::vector<TPoint>{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}));
    EXPECT_EQ(Line({0, 3}, {0, 0}), (std::vector<TPoint>{{0, 3}, {0, 2}, {0, 1}}));
    // y = 2 + 3x/5: 2, 2.6, 3.2, 3.8, 4.4 rounded to the nearest pixel.
    EXPECT_EQ(Line({0, 2}, {5, 5}), (std::vector<TPoint>{{0, 2}, {1, 3}, {2, 3}, {3, 4}, {4, 4}}));
    EXPECT_EQ(Line({2, 2}, {-1, -1}), (std::vector<TPoint>{{2, 2}, {1, 1}, {0, 0}}));
    // A line's end point is left out, so a line that ends where it starts has no pixels at all.
    EXPECT_TRUE(Line({7, 7}, {7, 7}).empty());
}

TEST(GdiLinePixels, HalfwayTiesTakeTheSmallerCoordinateInBothDirections)
{
    // At x = 2 the line (0,0)-(4,1) is exactly at y = 0.5.
    EXPECT_EQ(Line({0, 0}, {4, 1}), (std::vector<TPoint>{{0, 0}, {1, 0}, {2, 0}, {3, 1}}));
    // Walking backwards still puts x = 2 at y = 0, so both directions agree on the pixels between
    // the ends. Rounding ties along the direction of travel would give y = 1 here.
    EXPECT_EQ(Line({4, 1}, {0, 0}), (std::vector<TPoint>{{4, 1}, {3, 1}, {2, 0}, {1, 0}}));
    // A steep line: at y = 2 the line (0,0)-(1,4) is exactly at x = 0.5.
    EXPECT_EQ(Line({0, 0}, {1, 4}), (std::vector<TPoint>{{0, 0}, {0, 1}, {0, 2}, {1, 3}}));
}

// The line spans 4,000,000,000 columns, which is more than int32_t can hold, yet only the ten
// columns inside the clip come back. Visiting every column would make this test impractically
// slow.
TEST(GdiLinePixels, HugeLinesAreWalkedOnlyInsideTheClip)
{
    const std::vector<TPoint> pixels = qm::GdiLinePixels({-2000000000, 5}, {2000000000, 5}, Rect(0, 0, 10, 10));
    ASSERT_EQ(pixels.size(), 10u);
    EXPECT_EQ(pixels.front(), (TPoint{0, 5}));
    EXPECT_EQ(pixels.back(), (TPoint{9, 5}));
    // The steepest extremes: a full-range diagonal, exact at every step.
    const std::vector<TPoint> diagonal =
        qm::GdiLinePixels({INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}, Rect(0, 0, 3, 3));
    // Each axis spans 4294967295 steps, and a product of two such spans exceeds the signed 64-bit
    // range. The walk must therefore enter the clip at (0, 0), 2147483648 steps from the start,
    // without such an overflow.
    EXPECT_EQ(diagonal, (std::vector<TPoint>{{0, 0}, {1, 1}, {2, 2}}));
}

// ---- Shapes ------------------------------------------------------------------------------------------------

class CanvasOnEverySurface : public testing::TestWithParam<Kind>
{
};

// The first line paints x = 0 to 3. The second starts at the pen position (4, 1), paints it and
// stops before (4, 0), which gives five pixels in one row and none above.
TEST_P(CanvasOnEverySurface, LineToLeavesTheFarEndAndMovesThePen)
{
    Surface s(GetParam(), 6, 3, kGround);
    TCanvas& c = s.Canvas();
    c.GetPen()->SetColor(kRed);
    c.MoveTo(0, 1);
    c.LineTo(4, 1);
    c.LineTo(4, 0);
    EXPECT_EQ(c.GetPenPos(), (TPoint{4, 0}));
    EXPECT_EQ(s.Picture(kRed), "......\n#####.\n......\n");
}

// XOR with the same value cancels itself, so the second pass must touch the same pixels as often
// as the first. Overlaps between line, rectangle and the self-crossing star do no harm, since the
// order of XORs does not matter.
TEST_P(CanvasOnEverySurface, XorTwiceRestoresEveryPixel)
{
    Surface s(GetParam(), 9, 7, kGround);
    s.Canvas().SetPixel(3, 3, 0x00FF00);
    const std::vector<TColor> before = s.Pixels();
    TCanvas& c = s.Canvas();
    c.GetPen()->SetMode(pmXor);
    c.GetPen()->SetColor(0x5A5A5A);
    c.GetBrush()->SetColor(0x0F0F0F);
    const TPoint star[] = {{1, 1}, {7, 2}, {2, 6}, {5, 0}, {8, 6}};
    for (int pass = 0; pass < 2; ++pass) {
        c.MoveTo(0, 0);
        c.LineTo(8, 5);
        c.Rectangle(2, 2, 7, 6);
        c.Polygon(star, 5);
        if (pass == 0) {
            // Without this check the test would also pass if nothing were drawn.
            EXPECT_NE(s.Pixels(), before);
        }
    }
    EXPECT_EQ(s.Pixels(), before);
}

TEST_P(CanvasOnEverySurface, NotModeInvertsWhateverThePenColour)
{
    Surface s(GetParam(), 4, 1, kGround);
    TCanvas& c = s.Canvas();
    c.GetPen()->SetMode(pmNot);
    c.GetPen()->SetColor(kRed);
    c.MoveTo(0, 0);
    c.LineTo(2, 0);
    // 0x302010 with all 24 bits flipped is 0xCFDFEF. The red of the pen leaves no trace, and x = 2
    // is the excluded end of the line.
    EXPECT_EQ(s.Pixels(), (std::vector<TColor>{0xCFDFEF, 0xCFDFEF, kGround, kGround}));
}

TEST_P(CanvasOnEverySurface, RectangleOutlinesUpToTheLastInsidePixelAndFillsTheInside)
{
    Surface s(GetParam(), 6, 5, kGround);
    TCanvas& c = s.Canvas();
    c.GetPen()->SetColor(kRed);
    c.GetBrush()->SetColor(0x00FF00);
    // Once sorted, the box runs from (1, 0) to (5, 4) with the far edges excluded: the outline
    // lies on columns 1 and 4 and rows 0 and 3, leaving columns 2 to 3 and rows 1 to 2 for the
    // brush.
    c.Rectangle(5, 4, 1, 0); // corners in any order
    EXPECT_EQ(s.Picture(kRed), ".####.\n.#..#.\n.#..#.\n.####.\n......\n");
    EXPECT_EQ(s.Picture(0x00FF00), "......\n..##..\n..##..\n......\n......\n");
}

// The box spans columns 1 to 4 and rows 0 to 3 when outlined. With a clear pen the fill stops at
// column 3 and row 2, so it does not grow into the place of the missing right and bottom outline.
TEST_P(CanvasOnEverySurface, RectangleWithoutPenFillsOnePixelLessEachWay)
{
    Surface s(GetParam(), 6, 5, kGround);
    TCanvas& c = s.Canvas();
    c.GetPen()->SetStyle(psClear);
    c.GetBrush()->SetColor(kRed);
    c.Rectangle(1, 0, 5, 4);
    EXPECT_EQ(s.Picture(kRed), ".###..\n.###..\n.###..\n......\n......\n");
}

TEST_P(CanvasOnEverySurface, FillRectExcludesRightAndBottomAndIgnoresThePenMode)
{
    Surface s(GetParam(), 5, 4, kGround);
    TCanvas& c = s.Canvas();
    c.GetPen()->SetMode(pmXor);
    c.GetBrush()->SetColor(kRed);
    c.FillRect(Rect(1, 1, 3, 3));
    // Had the pen's XOR mode applied, the pixels would be 0x3020EF instead of pure red.
    EXPECT_EQ(s.Picture(kRed), ".....\n.##..\n.##..\n.....\n");
    c.GetBrush()->SetStyle(bsClear);
    // Setting a colour after bsClear must leave the brush clear; a brush turned solid again would
    // cover the red square with green.
    c.GetBrush()->SetColor(0x00FF00);
    c.FillRect(Rect(0, 0, 5, 4));
    EXPECT_EQ(s.Picture(kRed), ".....\n.##..\n.##..\n.....\n");
}

TEST_P(CanvasOnEverySurface, PolygonFillsPixelCentresInsideAndOutlinesItsEdges)
{
    Surface s(GetParam(), 7, 7, kGround);
    TCanvas& c = s.Canvas();
    const TPoint square[] = {{1, 1}, {5, 1}, {5, 5}, {1, 5}};
    c.GetPen()->SetStyle(psClear);
    c.GetBrush()->SetColor(kRed);
    c.Polygon(square, 4);
    // The unoutlined fill takes columns and rows 1 to 4. The vertices at 5 add nothing, just as a
    // box leaves out its far edges.
    EXPECT_EQ(s.Picture(kRed), ".......\n.####..\n.####..\n.####..\n.####..\n.......\n.......\n");
    c.GetPen()->SetStyle(psSolid);
    c.GetPen()->SetColor(0x00FF00);
    c.GetBrush()->SetStyle(bsClear);
    c.Polygon(square, 4);
    // The left side comes from the closing edge (1, 5) to (1, 1), since the array does not repeat
    // its first point. The outline does include column and row 5, unlike the fill.
    EXPECT_EQ(s.Picture(0x00FF00), ".......\n.#####.\n.#...#.\n.#...#.\n.#...#.\n.#####.\n.......\n");
}

// The dot pattern is three pixels on and three off, so eight pixels show 0 to 2 and 6 to 7 in ink.
// It starts afresh on the second line, which therefore has its gaps in the same columns.
TEST_P(CanvasOnEverySurface, DottedPenGapsTakeTheSolidBrushColourOrStayAsTheyAre)
{
    Surface s(GetParam(), 8, 2, kGround);
    TCanvas& c = s.Canvas();
    c.GetPen()->SetStyle(psDot);
    c.GetPen()->SetColor(kRed);
    c.GetBrush()->SetColor(0x00FF00);
    c.MoveTo(0, 0);
    c.LineTo(8, 0);
    c.GetBrush()->SetStyle(bsClear);
    c.MoveTo(0, 1);
    c.LineTo(8, 1);
    EXPECT_EQ(s.Picture(kRed), "###...##\n###...##\n");
    EXPECT_EQ(s.Picture(0x00FF00), "...###..\n........\n");
}

// A read outside the surface gives -1, which no 24-bit colour can equal. A write there is dropped:
// x = 3 on row 0 must not spill into the next row.
TEST_P(CanvasOnEverySurface, PixelsReadAndWriteColoursAndIgnoreOutsidePoints)
{
    Surface s(GetParam(), 3, 2, kGround);
    TCanvas& c = s.Canvas();
    c.GetPen()->SetMode(pmXor); // not used by pixel writes
    c.SetPixel(2, 1, 0x123456);
    c.SetPixel(3, 0, kRed);
    c.SetPixel(-1, 0, kRed);
    EXPECT_EQ(c.GetPixel(2, 1), 0x123456);
    EXPECT_EQ(c.GetPixel(0, 0), kGround);
    EXPECT_EQ(c.GetPixel(3, 0), -1);
    EXPECT_EQ(c.GetPixel(0, -1), -1);
    EXPECT_EQ(s.Picture(kRed), "...\n...\n");
}

INSTANTIATE_TEST_SUITE_P(Surfaces, CanvasOnEverySurface, testing::Values(Kind::Bitmap24, Kind::Bitmap32, Kind::Dib24),
                         [](const testing::TestParamInfo<Kind>& i) { return KindName(i.param); });

// ---- Pen modes and copy raster operations, as bit operations on P (or S) and D -----------------------------

namespace {

// Within each byte, these two values pair up every combination of a pen bit and a pixel bit: 0x0F
// with 0x3C, for instance, covers 00, 01, 11 and 10. Two different bitwise operations therefore
// cannot give the same result in any channel.
constexpr uint32_t kP = 0x0FF0A5;
constexpr uint32_t kD = 0x3C33C3;
// The ~ operator works on 32 bits and sets the top byte, which is no part of the colour, so the
// inverted results are masked to 24 bits.
constexpr uint32_t kNot = 0xFFFFFF;

struct ModeCase
{
    TPenMode Mode;
    uint32_t Result;
};

// These are all sixteen functions of two bits. For pmMaskPenNot, kP & ~kD is 0x03C024; the AND
// with kP already clears the top byte, so it needs no mask.
const ModeCase kPenModes[] = {
    {pmBlack, 0},
    {pmWhite, 0xFFFFFF},
    {pmNop, kD},
    {pmNot, ~kD& kNot},
    {pmCopy, kP},
    {pmNotCopy, ~kP& kNot},
    {pmMergePenNot, (kP | ~kD) & kNot},
    {pmMaskPenNot, kP & ~kD},
    {pmMergeNotPen, (~kP | kD) & kNot},
    {pmMaskNotPen, ~kP& kD},
    {pmMerge, kP | kD},
    {pmNotMerge, ~(kP | kD) & kNot},
    {pmMask, kP& kD},
    {pmNotMask, ~(kP& kD) & kNot},
    {pmXor, kP ^ kD},
    {pmNotXor, ~(kP ^ kD) & kNot},
};

struct RopCase
{
    uint32_t Rop;
    uint32_t Result;
};

// Here kP stands for the source pixel. DSTINVERT, BLACKNESS and WHITENESS give results that do not
// depend on it. For MERGEPAINT, (~kP | kD) & kNot is 0xFC3FDB.
const RopCase kRops[] = {
    {SRCCOPY, kP},
    {SRCPAINT, kP | kD},
    {SRCAND, kP& kD},
    {SRCINVERT, kP ^ kD},
    {SRCERASE, kP & ~kD},
    {NOTSRCCOPY, ~kP& kNot},
    {NOTSRCERASE, ~(kP | kD) & kNot},
    {MERGEPAINT, (~kP | kD) & kNot},
    {DSTINVERT, ~kD& kNot},
    {BLACKNESS, 0},
    {WHITENESS, 0xFFFFFF},
};

} // namespace

TEST_P(CanvasOnEverySurface, EveryPenModeCombinesPenAndPixelBitwise)
{
    for (const ModeCase& m : kPenModes) {
        // A new surface for each mode puts kD back under the pen; otherwise one mode's result
        // would feed the next.
        Surface s(GetParam(), 2, 1, static_cast<TColor>(kD));
        TCanvas& c = s.Canvas();
        c.GetPen()->SetMode(m.Mode);
        c.GetPen()->SetColor(static_cast<TColor>(kP));
        c.MoveTo(0, 0);
        c.LineTo(1, 0);
        EXPECT_EQ(c.GetPixel(0, 0), static_cast<TColor>(m.Result)) << "mode " << int(m.Mode);
        // The line ends before x = 1, so this neighbour must keep its colour in every mode,
        // pmBlack and pmWhite included.
        EXPECT_EQ(c.GetPixel(1, 0), static_cast<TColor>(kD)) << "mode " << int(m.Mode);
    }
}

// The source is always 24-bit while the destination kind varies, so each operation is also checked
// across differing pixel layouts.
TEST_P(CanvasOnEverySurface, EveryCopyModeCombinesSourceAndDestinationBitwise)
{
    TBitmap source;
    source.SetPixelFormat(pf24bit);
    source.SetSize(1, 1);
    source.GetCanvas()->SetPixel(0, 0, static_cast<TColor>(kP));
    for (const RopCase& r : kRops) {
        Surface s(GetParam(), 2, 1, static_cast<TColor>(kD));
        TCanvas& c = s.Canvas();
        c.SetCopyMode(static_cast<TCopyMode>(r.Rop));
        c.Draw(0, 0, source);
        EXPECT_EQ(c.GetPixel(0, 0), static_cast<TColor>(r.Result)) << std::hex << "rop " << r.Rop;
        EXPECT_EQ(c.GetPixel(1, 0), static_cast<TColor>(kD)) << std::hex << "rop " << r.Rop;
    }
}

// A fill, an XOR line and an inverting copy each write the pixels in their own way, and none may
// leave anything in the byte above the colour.
TEST(Canvas, ThirtyTwoBitPixelsKeepTheirFourthByteZero)
{
    TBitmap b;
    b.SetPixelFormat(pf32bit);
    b.SetSize(3, 1);
    TCanvas& c = *b.GetCanvas();
    c.GetBrush()->SetColor(kRed);
    c.FillRect(Rect(0, 0, 3, 1));
    c.GetPen()->SetMode(pmXor);
    c.MoveTo(0, 0);
    c.LineTo(2, 0);
    c.SetCopyMode(cmSrcInvert);
    // The bitmap is drawn onto itself: only its column 0 lands inside, at x = 2, and the rest is
    // cut off on the right.
    c.Draw(2, 0, b);
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(b.ScanLine(0)[4 * x + 3], 0) << x;
}

// ---- Copies ------------------------------------------------------------------------------------------------

TEST(Canvas, DrawPlacesABitmapAtAPointAndClipsIt)
{
    // Only the first of the three copies lands inside. The others fall one column past the right
    // edge and one before the left, and must not wrap into a neighbouring row.
    Surface s(Kind::Bitmap24, 3, 3, kGround);
    TBitmap pixel;
    pixel.SetPixelFormat(pf24bit);
    pixel.SetSize(1, 1);
    pixel.GetCanvas()->SetPixel(0, 0, kRed);
    s.Canvas().Draw(1, 2, pixel);
    s.Canvas().Draw(3, 0, pixel);
    s.Canvas().Draw(-1, 0, pixel);
    EXPECT_EQ(s.Picture(kRed), "...\n...\n.#.\n");
}

TEST(Canvas, A24BitPictureDrawnOnA32BitSurfaceKeepsItsColoursAndTheRestOfTheSurface)
{
    TBitmap picture;
    picture.SetPixelFormat(pf24bit);
    picture.SetSize(5, 4);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 5; ++x) {
            uint8_t* p = picture.ScanLine(y) + 3 * x;
            // Blue varies with both x and y, so a pixel copied from the wrong row or column is
            // noticed.
            p[0] = static_cast<uint8_t>(10 * x + y);
            p[1] = static_cast<uint8_t>(100 + y);
            p[2] = static_cast<uint8_t>(200 + x);
        }
    for (const bool clipped : {false, true}) {
        TBitmap surface;
        surface.SetPixelFormat(pf32bit);
        surface.SetSize(6, 5);
        // One run covers the whole surface because 32-bit rows need no padding; it relies on
        // ScanLine(0) being the lowest address. The pattern also fills the fourth byte, which
        // shows whether a pixel was written at all.
        std::fill_n(surface.ScanLine(0), 6 * 5 * 4, uint8_t{0x55});
        const qm::TRegion clip = CreateRectRgn(0, 0, 4, 5);
        if (clipped)
            SelectClipRgn(*surface.GetCanvas(), &clip);
        surface.GetCanvas()->Draw(2, 1, picture);
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 6; ++x) {
                const uint8_t* q = surface.ScanLine(y) + 4 * x;
                // The picture reaches x = 6 and y = 4, so it covers the surface down to its lower
                // right corner and needs no upper bounds here. The clip, when selected, cuts it
                // off before column 4.
                const bool inside = x >= 2 && y >= 1 && (!clipped || x < 4);
                const uint8_t* p = inside ? picture.ScanLine(y - 1) + 3 * (x - 2) : nullptr;
                // A written pixel gets a zero fourth byte, while one outside the picture or the
                // clip keeps 0x55 in all four.
                const std::array<uint8_t, 4> want = inside ? std::array<uint8_t, 4>{p[0], p[1], p[2], 0}
                                                           : std::array<uint8_t, 4>{0x55, 0x55, 0x55, 0x55};
                EXPECT_EQ((std::array<uint8_t, 4>{q[0], q[1], q[2], q[3]}), want)
                    << x << "," << y << (clipped ? " clipped" : "");
            }
    }
}

TEST(Canvas, StretchDrawTakesTheFloorOfTheScaledPosition)
{
    // Source columns 0 1 2 into 2 and into 5 destination columns: floor(i * 3 / 2) = 0 1; floor(i * 3 / 5) = 0 0 1 1 2.
    TBitmap source;
    source.SetPixelFormat(pf24bit);
    source.SetSize(3, 1);
    const TColor colours[] = {0x000001, 0x000002, 0x000003};
    for (int x = 0; x < 3; ++x)
        source.GetCanvas()->SetPixel(x, 0, colours[x]);
    Surface s(Kind::Bitmap24, 7, 2, kGround);
    // Shrinking three columns to two drops the last one, and no colours are blended.
    s.Canvas().StretchDraw(Rect(0, 0, 2, 1), source);
    s.Canvas().StretchDraw(Rect(2, 1, 7, 2), source);
    EXPECT_EQ(s.Pixels(), (std::vector<TColor>{1, 2, kGround, kGround, kGround, kGround, kGround, //
                                               kGround, kGround, 1, 1, 2, 2, 3}));
}

TEST(Canvas, CopyRectOntoItselfReadsTheSourceBeforeDrawing)
{
    Surface s(Kind::Bitmap24, 4, 1, kGround);
    TCanvas& c = s.Canvas();
    for (int x = 0; x < 4; ++x)
        c.SetPixel(x, 0, x + 1);
    // The row 1 2 3 4 moves right by one. Copying left to right in place would reread pixels
    // already overwritten and give 1 1 1 1.
    c.CopyRect(Rect(1, 0, 4, 1), c, Rect(0, 0, 3, 1));
    EXPECT_EQ(s.Pixels(), (std::vector<TColor>{1, 1, 2, 3}));
}

TEST(Canvas, CopyLeavesPixelsWhoseSourceLiesOutsideTheSource)
{
    Surface from(Kind::Bitmap24, 2, 2, kRed);
    Surface to(Kind::Dib24, 4, 4, kGround);
    // Source and destination are both 4 x 4, so destination (x, y) reads source (x - 1, y - 1).
    // Only columns and rows 1 to 2 find a source pixel; the border keeps the ground colour.
    to.Canvas().CopyRect(Rect(0, 0, 4, 4), from.Canvas(), Rect(-1, -1, 3, 3));
    EXPECT_EQ(to.Picture(kRed), "....\n.##.\n.##.\n....\n");
}

// These calls must return without touching any pixels, since there is no surface or no area to
// draw on.
TEST(Canvas, ACanvasWithoutSurfaceAndEmptyBitmapsDrawNothing)
{
    TCanvas nothing;
    nothing.MoveTo(0, 0);
    nothing.LineTo(5, 5);
    nothing.FillRect(Rect(0, 0, 5, 5));
    EXPECT_EQ(nothing.GetPixel(0, 0), -1);
    TBitmap empty;
    empty.GetCanvas()->Rectangle(0, 0, 4, 4);
    Surface s(Kind::Bitmap24, 2, 2, kGround);
    s.Canvas().Draw(0, 0, empty);
    s.Canvas().StretchDraw(Rect(2, 2, 0, 0), s.Bitmap()); // negative extents
    EXPECT_EQ(s.Picture(kGround), "##\n##\n");
}

TEST(Canvas, ABitmapsCanvasFollowsItsSizeAndFormat)
{
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(2, 2);
    // The canvas pointer is taken before the size and format change and must stay usable
    // afterwards, reaching the pixel (4, 2) that did not exist when it was fetched.
    TCanvas* c = b.GetCanvas();
    b.SetSize(5, 3);
    b.SetPixelFormat(pf32bit);
    c->SetPixel(4, 2, kRed);
    EXPECT_EQ(b.GetCanvas(), c);
    // Pixel 4 starts at byte 16 of a 32-bit row, and red is the third byte of a pixel.
    EXPECT_EQ(b.ScanLine(2)[4 * 4 + 2], 0xFF);
}

// ---- DIB sections and stretched DIBs with inversion ---------------------------------------------------------

TEST(DibSection, RowsAreStoredBottomUpAndTheCanvasDrawsTheTopRowLast)
{
    std::unique_ptr<TDibSection> dib = TDibSection::Create(DibInfo(2, 3, 24));
    ASSERT_NE(dib, nullptr);
    TCanvas c;
    c.SelectSurface(dib->GetSurface());
    c.GetBrush()->SetColor(0x030201);
    c.FillRect(Rect(0, 0, 1, 1));
    const uint8_t* top = dib->GetBits() + 2 * 8; // rows of 6 bytes padded to 8
    EXPECT_EQ(top[0], 0x03);                     // blue, green, red
    EXPECT_EQ(top[1], 0x02);
    EXPECT_EQ(top[2], 0x01);
    // The first stored row is the bottom one, which the fill did not reach.
    EXPECT_EQ(dib->GetBits()[0], 0);
}

TEST(DibSection, RefusesOtherDepthsCompressionAndEmptySizes)
{
    EXPECT_EQ(TDibSection::Create(DibInfo(4, 4, 8)), nullptr);
    EXPECT_EQ(TDibSection::Create(DibInfo(0, 4, 24)), nullptr);
    // A 1-bit depth is accepted, as the last case shows, so the zero height alone causes this
    // refusal.
    EXPECT_EQ(TDibSection::Create(DibInfo(4, 0, 1)), nullptr);
    TBitmapInfo rle = DibInfo(4, 4, 24);
    rle.bmiHeader.biCompression = 1;
    EXPECT_EQ(TDibSection::Create(rle), nullptr);
    EXPECT_NE(TDibSection::Create(DibInfo(4, -4, 1)), nullptr); // top-down
}

namespace {

// A bottom-up 1-bit DIB of 3 x 2 pixels. Top row (stored second): 1 0 1; bottom row (stored first): 0 1 1.
struct MaskDib
{
    TBitmapInfo Info = DibInfo(3, 2, 1);
    // Each row is padded to four bytes and the highest bit is the leftmost pixel: 0x60 is 011 and
    // 0xA0 is 101, followed by unused bits.
    uint8_t Bits[8] = {0x60, 0, 0, 0, 0xA0, 0, 0, 0};
};

} // namespace

TEST(StretchDIBits, SrcInvertDoublesEachMaskPixelIntoTwoByTwoInvertedPixels)
{
    MaskDib mask;
    Surface s(Kind::Bitmap24, 7, 4, kGround);
    // The return value counts the source rows used, 2, rather than the 4 destination rows painted.
    EXPECT_EQ(StretchDIBits(s.Canvas(), 0, 0, 6, 4, 0, 0, 3, 2, mask.Bits, mask.Info, DIB_RGB_COLORS, SRCINVERT), 2);
    const TColor inverted = kGround ^ 0xFFFFFF;
    EXPECT_EQ(s.Picture(inverted), "##..##.\n##..##.\n..####.\n..####.\n");
    EXPECT_EQ(s.Canvas().GetPixel(2, 0), kGround);
    // Twice restores.
    StretchDIBits(s.Canvas(), 0, 0, 6, 4, 0, 0, 3, 2, mask.Bits, mask.Info, DIB_RGB_COLORS, SRCINVERT);
    EXPECT_EQ(s.Picture(kGround), "#######\n#######\n#######\n#######\n");
}

TEST(StretchDIBits, SourceRowsCountFromTheBottomOfABottomUpDib)
{
    // The selection's way of showing the top-down rows ys .. ys + n - 1: source y = height - ys - n.
    MaskDib mask;
    Surface top(Kind::Dib24, 3, 1, kGround);
    // Source row 1 counted from the bottom is the top row 1 0 1. Its zero in the middle leaves the
    // ground colour there.
    StretchDIBits(top.Canvas(), 0, 0, 3, 1, 0, 2 - 0 - 1, 3, 1, mask.Bits, mask.Info, DIB_RGB_COLORS, SRCINVERT);
    EXPECT_EQ(top.Picture(kGround), ".#.\n");
    Surface bottom(Kind::Dib24, 3, 1, kGround);
    StretchDIBits(bottom.Canvas(), 0, 0, 3, 1, 0, 2 - 1 - 1, 3, 1, mask.Bits, mask.Info, DIB_RGB_COLORS, SRCINVERT);
    EXPECT_EQ(bottom.Picture(kGround), "#..\n");
}

TEST(StretchDIBits, ShrinksByTheFloorRuleAndClipsAtTheCanvasEdges)
{
    MaskDib mask;
    // 3 columns into 2: floor(i * 3 / 2) = 0, 1 from the top row 1 0 1.
    Surface shrunk(Kind::Bitmap24, 2, 1, kGround);
    // Source y = 1 again picks the top row of the mask.
    StretchDIBits(shrunk.Canvas(), 0, 0, 2, 1, 0, 1, 3, 1, mask.Bits, mask.Info, DIB_RGB_COLORS, SRCINVERT);
    EXPECT_EQ(shrunk.Picture(kGround), ".#\n");
    // Drawn two pixels left of the canvas: destination columns -2 .. 3 show mask columns 1, 1, 2, 2 from x = 0.
    Surface clipped(Kind::Bitmap24, 4, 2, kGround);
    // Scaling runs from the full destination box and not from its visible part: x = 0 is the third
    // of six columns, so it reads floor(2 * 3 / 6) = 1.
    StretchDIBits(clipped.Canvas(), -2, 0, 6, 2, 0, 0, 3, 2, mask.Bits, mask.Info, DIB_RGB_COLORS, SRCINVERT);
    EXPECT_EQ(clipped.Picture(kGround), "##..\n....\n");
}

// A refusal returns 0 rows and must leave the surface as it was.
TEST(StretchDIBits, RefusesOtherUsagesOperationsAndLayouts)
{
    MaskDib mask;
    Surface s(Kind::Bitmap24, 3, 2, kGround);
    EXPECT_EQ(StretchDIBits(s.Canvas(), 0, 0, 3, 2, 0, 0, 3, 2, mask.Bits, mask.Info, 1, SRCINVERT), 0);
    EXPECT_EQ(StretchDIBits(s.Canvas(), 0, 0, 3, 2, 0, 0, 3, 2, mask.Bits, mask.Info, DIB_RGB_COLORS, 0x00F00021), 0);
    TBitmapInfo eight = DibInfo(3, 2, 8);
    EXPECT_EQ(StretchDIBits(s.Canvas(), 0, 0, 3, 2, 0, 0, 3, 2, mask.Bits, eight, DIB_RGB_COLORS, SRCCOPY), 0);
    EXPECT_EQ(s.Picture(kGround), "###\n###\n");
}

// ---- Indexed bitmaps: drawn in colour, stored back by the nearest colour ------------------------------------

TEST(Canvas, EightBitBitmapsStoreTheNearestEntryAndKeepUntouchedIndices)
{
    TBitmap b;
    b.SetPixelFormat(pf8bit);
    b.SetSize(4, 2);
    // TRGBQuad lists blue, green, red and a reserved byte, so entries 1 and 2 are two reds.
    TRGBQuad table[256] = {{0, 0, 0, 0},   {0, 0, 255, 0}, {0, 0, 200, 0},
                           {0, 255, 0, 0}, {255, 0, 0, 0}, {255, 0, 0, 0}};
    std::fill(table + 6, table + 256, TRGBQuad{255, 255, 255, 0});
    b.SetColorTable(0, 256, table);
    for (int x = 0; x < 4; ++x)
        b.ScanLine(1)[x] = 5; // the second of two equal blues
    TCanvas& c = *b.GetCanvas();
    // The differences from entry 2 add up to 20, against 55 from the full red of entry 1.
    c.GetPen()->SetColor(0x00000AD2); // (210, 10, 0): nearest is entry 2 (200, 0, 0)
    c.MoveTo(0, 0);
    c.LineTo(3, 0);
    EXPECT_EQ(b.ScanLine(0)[0], 2);
    EXPECT_EQ(b.ScanLine(0)[2], 2);
    EXPECT_EQ(b.ScanLine(0)[3], 0); // the far end
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(b.ScanLine(1)[x], 5) << x;
    // Inverting a grey ramp twice restores it.
    TRGBQuad ramp[256];
    for (int i = 0; i < 256; ++i)
        ramp[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0};
    b.SetColorTable(0, 256, ramp);
    b.ScanLine(0)[1] = 100;
    c.GetPen()->SetMode(pmNot);
    for (int pass = 1; pass <= 2; ++pass) {
        c.MoveTo(0, 0);
        c.LineTo(4, 0);
        EXPECT_EQ(b.ScanLine(0)[1], pass == 1 ? 155 : 100);
    }
}

TEST(Canvas, OneBitBitmapsStoreBlackOrWhiteAndInvertExactly)
{
    TBitmap b;
    b.SetPixelFormat(pf1bit);
    b.SetSize(10, 1);
    TCanvas& c = *b.GetCanvas();
    c.GetBrush()->SetColor(0xC8C8C8); // light grey: white
    c.FillRect(Rect(0, 0, 6, 1));
    c.GetBrush()->SetColor(0x646464); // dark grey: black
    c.FillRect(Rect(0, 0, 2, 1));
    // Pixels 0 to 1 are black and 2 to 5 white, which reads 00111100 with the leftmost pixel in
    // the highest bit. Pixels 8 and 9 need a second byte.
    EXPECT_EQ(b.ScanLine(0)[0], 0x3C);
    EXPECT_EQ(b.ScanLine(0)[1], 0x00);
    MaskDib mask; // top row 1 0 1
    StretchDIBits(c, 2, 0, 6, 1, 0, 1, 3, 1, mask.Bits, mask.Info, DIB_RGB_COLORS, SRCINVERT);
    // Pixels 2..7 were 1 1 1 1 0 0 and are XORed with 1 1 0 0 1 1.
    EXPECT_EQ(b.ScanLine(0)[0], 0x0F);
    // The stretch ends at pixel 7, so the second byte stays zero.
    EXPECT_EQ(b.ScanLine(0)[1], 0x00);
}
