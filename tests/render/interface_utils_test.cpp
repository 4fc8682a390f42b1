// Interface utilities: shadow bands and the rectangle shadow by their pixels, 3D frames, hint boxes, dialog
// backgrounds, font styles, and the session and mouse-button questions.
#include "render/cv_canvas.h"
#include "render/interface_utils.h"

#include "platform/base/clipboard_formats.h"
#include "platform/gfx/clipboard.h"
#include "platform/gfx/system_metrics.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Runs the drawing functions on small in-memory bitmaps and compares the pixels that come back
// with values worked out by hand or recomputed in the test. The usual path is Filled for a known
// ground, one CV call, then ExpectPixels; the rectangle shadow is instead checked pixel by pixel
// against ReferenceShadowMask. Colours hold red in the low byte and blue in the third. The later
// tests draw nothing: they set session, mouse and clipboard state that outlives a single test, so
// their fixtures put it back in TearDown. Clipboard formats can be listed only between opening and
// closing the clipboard.
constexpr TColor kWhite = 0xFFFFFF;
constexpr TColor kGround = 0x030201; // R 1, G 2, B 3: marks pixels nothing drew on

// A 24-bit bitmap filled with one colour.
std::unique_ptr<TBitmap> Filled(int32_t w, int32_t h, TColor colour)
{
    // The canvas brush keeps the fill colour after this returns. A test whose function paints with
    // the brush has to set another colour first, or the drawing would not show against the ground.
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(pf24bit);
    b->SetSize(w, h);
    b->GetCanvas()->GetBrush()->SetColor(colour);
    b->GetCanvas()->FillRect(Rect(0, 0, w, h));
    return b;
}

// Repeats one level in all three channels, so byte order does not matter: Grey(51) is 0x333333.
// The level must lie in 0 to 255, because a larger one would spill into the next channel.
TColor Grey(int32_t g)
{
    return g | (g << 8) | (g << 16);
}

// One pixel to read back, with the exact colour wanted there; no tolerance is applied, so expected
// levels must be truncated or rounded just as the drawing code does it.
struct PixelCase
{
    int32_t X, Y;
    TColor Expected;
};

// Uses EXPECT, not ASSERT, so one run reports every wrong pixel of a shape along with its
// coordinates. That shows whether an edge has moved or a level is off.
void ExpectPixels(TBitmap& b, std::initializer_list<PixelCase> cases)
{
    for (const PixelCase& c : cases)
        EXPECT_EQ(b.GetCanvas()->GetPixel(c.X, c.Y), c.Expected) << "pixel (" << c.X << ", " << c.Y << ")";
}

TEST(ShadowBands, SolidFillsThePartBelowTheOffsetWithTheBrush)
{
    auto b = Filled(32, 32, kWhite);
    // Filled left the brush white, which would make a solid band invisible here. Black separates
    // the band from the ground.
    b->GetCanvas()->GetBrush()->SetColor(0);
    CVRightShadow(*b->GetCanvas(), nullptr, 10, 0, 13, 19, cvstSolid, 0);
    // Width 4: rows from y1 + 4 to y2, columns x1 .. x2 - 1.
    ExpectPixels(*b, {{10, 4, 0}, {12, 19, 0}, {10, 3, kWhite}, {13, 10, kWhite}, {10, 20, kWhite}});

    auto c = Filled(32, 32, kWhite);
    c->GetCanvas()->GetBrush()->SetColor(0);
    // The same band with the axes exchanged: height 13 - 10 + 1 = 4, so columns run from 0 + 4 to
    // 19 and rows from 10 to 12. Row 13 stays white just as column 13 does above.
    CVBottomShadow(*c->GetCanvas(), nullptr, 0, 10, 19, 13, cvstSolid, 0);
    ExpectPixels(*c, {{4, 10, 0}, {19, 12, 0}, {3, 10, kWhite}, {19, 13, kWhite}, {20, 10, kWhite}});
}

TEST(ShadowBands, NoneDrawsNothingAndAnEmptyBandIsIgnored)
{
    auto b = Filled(16, 16, kWhite);
    CVRightShadow(*b->GetCanvas(), b.get(), 2, 2, 5, 12, cvstNone, 0);
    // The width would be 2 - 5 + 1 = -2. A smooth style is used so that the empty band, not the
    // style, is what stops the drawing.
    CVBottomShadow(*b->GetCanvas(), b.get(), 5, 2, 2, 12, cvstSmooth2, 0); // x2 < x1
    // The whole bitmap is scanned because a stray pixel could land anywhere. ASSERT stops at the
    // first one instead of reporting up to 256 failures.
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
            ASSERT_EQ(b->GetCanvas()->GetPixel(x, y), kWhite);
}

// Right band (10, 0)-(13, 19), width 4: column k is darkened by e^(-0.1 - t^2 / 6), t = (4 - k) / (4 / 3), on rows
// 4 .. 18 + k, cut at the band's last row 19. White becomes 51, 99, 158, 210 across the band.
TEST(ShadowBands, Smooth1DarkensTheRightBandInsideItsRectangle)
{
    auto b = Filled(32, 32, kWhite);
    // The canvas and the bitmap are the same surface here, so it makes no difference which of them
    // a pixel is written through. Column 0 has t = 4 / (4 / 3) = 3, a factor of e^(-0.1 - 1.5) =
    // 0.202, and 255 * 0.202 is cut to 51.
    CVRightShadow(*b->GetCanvas(), b.get(), 10, 0, 13, 19, cvstSmooth1, 0);
    ExpectPixels(*b, {
                         {10, 4, Grey(51)},
                         {11, 4, Grey(99)},
                         {12, 4, Grey(158)},
                         {13, 4, Grey(210)},
                         {10, 3, kWhite},
                         {9, 4, kWhite},
                         {14, 4, kWhite},
                         {10, 18, Grey(51)},
                         {10, 19, kWhite}, // the slanted end: column 0 stops at row 18
                         {11, 19, Grey(99)},
                         {13, 19, Grey(210)},
                         {13, 20, kWhite},
                         {13, 21, kWhite}, // the slant would reach two rows past the band
                     });
}

TEST(ShadowBands, Smooth1DarkensTheBottomBandOnTheSlant)
{
    auto b = Filled(32, 32, kWhite);
    // The slant differs from the right band's: row k ends at 16 + k, where column k there ends at
    // 18 + k. The last row, k = 3, ends at 19, exactly the band's edge, so nothing has to be cut.
    // Expected values cannot be carried over from one direction to the other by swapping x and y.
    CVBottomShadow(*b->GetCanvas(), b.get(), 0, 10, 19, 13, cvstSmooth1, 0);
    // Height 4: row k from column 4 to 16 + k.
    ExpectPixels(*b, {{4, 10, Grey(51)},
                      {3, 10, kWhite},
                      {16, 10, Grey(51)},
                      {17, 10, kWhite},
                      {19, 13, Grey(210)},
                      {20, 13, kWhite},
                      {4, 14, kWhite}});
}

TEST(ShadowBands, Smooth1WritesTheBitmapRowsAndTheCanvasBeyondThem)
{
    // The canvas's own surface and a narrower bitmap: columns the bitmap holds change there, the rest on the canvas.
    auto screen = Filled(32, 32, kWhite);
    // Twelve columns, 0 to 11, split the band 10 to 13 in the middle: its first two columns fall
    // inside the bitmap and the last two beyond it.
    auto back = Filled(12, 32, kWhite);
    // The two surfaces are separate, so each pixel shows where it was written. Columns 10 and 11
    // must stay white on the screen: a write to both places would darken them twice when the
    // bitmap is the canvas's own.
    CVRightShadow(*screen->GetCanvas(), back.get(), 10, 0, 13, 19, cvstSmooth1, 0);
    ExpectPixels(*back, {{10, 4, Grey(51)}, {11, 4, Grey(99)}});
    ExpectPixels(*screen, {{10, 4, kWhite}, {11, 4, kWhite}, {12, 4, Grey(158)}, {13, 4, Grey(210)}});

    // Without a bitmap everything goes through the canvas, with the same result.
    auto alone = Filled(32, 32, kWhite);
    CVRightShadow(*alone->GetCanvas(), nullptr, 10, 0, 13, 19, cvstSmooth1, 0);
    ExpectPixels(*alone, {{10, 4, Grey(51)}, {13, 19, Grey(210)}, {13, 20, kWhite}});
}

// Bottom band (0, 10)-(19, 13): column i has g = 255 e^((20 - 3i) / 20 - 1); rows j from max(0, i - 17) get
// max(255 e^(j / 4 - 1), g).
TEST(ShadowBands, Smooth2PaintsGreyLevelsInsideItsRectangle)
{
    // This style writes fixed grey levels instead of darkening what is there, and its lightest
    // level is 255. On a white ground that pixel could not be told from an untouched one, hence
    // the marked ground.
    auto b = Filled(32, 32, kGround);
    CVBottomShadow(*b->GetCanvas(), nullptr, 0, 10, 19, 13, cvstSmooth2, 0);
    ExpectPixels(*b, {
                         {0, 10, Grey(255)},  // g(0) = 255
                         {10, 10, Grey(93)},  // g(10) = 56 against the gradient's 93
                         {10, 12, Grey(154)}, // 255 e^-0.5
                         {10, 13, Grey(198)}, // 255 e^-0.25
                         {19, 10, kGround},
                         {19, 11, kGround}, // the slanted end: column 19 starts at row 2
                         {19, 12, Grey(154)},
                         {20, 12, kGround}, // column w lies past the band
                         {10, 14, kGround}, // row h lies past the band
                     });

    auto r = Filled(32, 32, kGround);
    // The formula holds with x and y exchanged. Row 18 starts at column 18 - 17 = 1, so (10, 18)
    // stays ground and (11, 18) gets 255 e^(1 / 4 - 1) = 120.
    CVRightShadow(*r->GetCanvas(), nullptr, 10, 0, 13, 19, cvstSmooth2, 0);
    // Width 4, height 20: rows past 17 start further right; column 14 and row 20 are not drawn.
    ExpectPixels(*r, {{10, 0, Grey(255)},
                      {10, 18, kGround},
                      {11, 18, Grey(120)},
                      {14, 5, kGround},
                      {13, 20, kGround},
                      {13, 19, Grey(198)}});
}

// The rectangle shadow against a plain reference: the whole mask built, blurred row by row and column by column
// with the library's Gaussian kernel at radius 2.5, and applied.
std::vector<uint8_t> ReferenceShadowMask(int32_t w, int32_t h)
{
    // Five cells of margin on each side, so mask cell (5, 5) corresponds to the rectangle's top
    // left pixel. The caller's index arithmetic depends on this offset.
    const int32_t mw = w + 10, mh = h + 10;
    std::vector<uint8_t> mask(static_cast<size_t>(mw * mh), 0);
    // The filled part is two cells longer than the rectangle in each direction. For w = 13 the
    // mask has 23 columns and cells 5 to 19 are set, which leaves five empty columns on the left
    // but three on the right; the shadow is therefore heavier to the right and below.
    for (int32_t y = 5; y <= h + 6; ++y)
        for (int32_t x = 5; x <= w + 6; ++x)
            mask[static_cast<size_t>(y * mw + x)] = 255;
    std::array<double, 201> g{};
    double sum = 0;
    // The sum runs over the same 201 samples that are kept, so dividing by it brings the weights
    // to a total of about 1 before they are scaled.
    for (int d = -100; d <= 100; ++d)
        sum += g[static_cast<size_t>(d + 100)] = std::exp(-(d / 2.5) * (d / 2.5) / 2);
    std::array<uint32_t, 201> weight{};
    // Weights become 16-bit fixed-point fractions, since results are compared for equality and
    // plain floating-point sums could round differently. The centre weight is about 65536 / 6.267
    // = 10458.
    for (size_t i = 0; i < 201; ++i)
        weight[i] = static_cast<uint32_t>(std::nearbyint(g[i] * 65536 / sum));
    // Writes to a separate buffer because each cell needs its neighbours' unblurred values. The
    // accumulator stays near 255 * 65536 at most, about 16.7 million, well within 32 bits.
    const auto blurLine = [&](std::vector<uint8_t>& line) {
        std::vector<uint8_t> out(line.size());
        const int n = static_cast<int>(line.size());
        for (int k = 0; k < n; ++k) {
            uint32_t acc = 0;
            // Clamping repeats the end cell for positions outside the line. The kernel reaches 100
            // cells each way, far beyond these short lines, so without the clamp the index would
            // leave the vector.
            for (int d = -100; d <= 100; ++d)
                acc += weight[static_cast<size_t>(d + 100)] * line[static_cast<size_t>(std::clamp(k + d, 0, n - 1))];
            // Adding half of 65536 before the shift rounds to the nearest level instead of cutting
            // down.
            out[static_cast<size_t>(k)] = static_cast<uint8_t>((acc + 32768) >> 16);
        }
        line = out;
    };
    // Rows come first and are rounded back to bytes before the columns read them. Keeping
    // fractions between the passes, or exchanging the passes, could change single levels and break
    // the exact comparison.
    for (int32_t y = 0; y < mh; ++y) {
        std::vector<uint8_t> line(mask.begin() + y * mw, mask.begin() + (y + 1) * mw);
        blurLine(line);
        std::copy(line.begin(), line.end(), mask.begin() + y * mw);
    }
    for (int32_t x = 0; x < mw; ++x) {
        std::vector<uint8_t> line(static_cast<size_t>(mh));
        for (int32_t y = 0; y < mh; ++y)
            line[static_cast<size_t>(y)] = mask[static_cast<size_t>(y * mw + x)];
        blurLine(line);
        for (int32_t y = 0; y < mh; ++y)
            mask[static_cast<size_t>(y * mw + x)] = line[static_cast<size_t>(y)];
    }
    return mask;
}

TEST(RectShadow, DarkensAroundTheRectangleByTheBlurredMask)
{
    struct Case
    {
        int32_t x1, y1, x2, y2;
    };
    // Inside the picture, and reaching past its corner.
    for (const Case c : {Case{8, 6, 20, 14}, Case{-3, 20, 4, 31}}) {
        // The three channels differ (red F0, green C0, blue 80), so channels that are swapped or
        // scaled alike by mistake show up.
        const TColor ground = 0x80C0F0;
        auto b = Filled(32, 32, ground);
        CVRectShadow(*b, c.x1, c.y1, c.x2, c.y2, 0);
        // The corners are inclusive: 8 to 20 gives w = 13. The second case gives w = 8 and h = 12,
        // with a shadow covering x from -8 to 9 and y from 15 to 36, so it is cut at the left and
        // bottom of the picture.
        const int32_t w = c.x2 - c.x1 + 1, h = c.y2 - c.y1 + 1;
        const std::vector<uint8_t> mask = ReferenceShadowMask(w, h);
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 32; ++x) {
                TColor expected = ground;
                const bool near = x >= c.x1 - 5 && x <= c.x2 + 5 && y >= c.y1 - 5 && y <= c.y2 + 5;
                // The part left unchanged excludes column x2 and row y2, although w and h count
                // them. Those pixels are darkened like the surroundings.
                const bool inside = x >= c.x1 && x < c.x2 && y >= c.y1 && y < c.y2;
                if (near && !inside) {
                    // Shifts the picture position by the margin of five. In the first case x = 3
                    // reads mask column 0 and x = 25 reads column 22, the last of 23.
                    const uint32_t m = mask[static_cast<size_t>((y - c.y1 + 5) * (w + 10) + (x - c.x1 + 5))];
                    // Each channel is scaled by 255 - m and divided with truncation, so m = 0
                    // leaves it as it was and m = 255 gives black. Rounding here would put many
                    // pixels off by one.
                    const auto k = [m](uint32_t v) { return static_cast<TColor>(v * (255 - m) / 255); };
                    expected = k(0xF0) | (k(0xC0) << 8) | (k(0x80) << 16);
                }
                ASSERT_EQ(b->GetCanvas()->GetPixel(x, y), expected) << "pixel (" << x << ", " << y << ")";
            }
    }
}

TEST(RectShadow, MarksTheLastColumnAndRowOfTheRectangleAndLeavesOtherFormats)
{
    auto b = Filled(40, 40, kWhite);
    CVRectShadow(*b, 10, 10, 20, 20, 0);
    // The inclusive rectangle's last column and row are outside the kept area and lie deep in the mask.
    EXPECT_LT(b->GetCanvas()->GetPixel(20, 15) & 0xFF, 80);
    EXPECT_EQ(b->GetCanvas()->GetPixel(19, 19), kWhite);
    EXPECT_EQ(b->GetCanvas()->GetPixel(4, 15), kWhite); // 6 pixels away: untouched
    EXPECT_NE(b->GetCanvas()->GetPixel(5, 15), kWhite);

    TBitmap grey;
    grey.SetPixelFormat(pf8bit);
    grey.SetSize(20, 20);
    const uint8_t before = grey.ScanLine(5)[5];
    CVRectShadow(grey, 6, 6, 12, 12, 0);
    EXPECT_EQ(grey.ScanLine(5)[5], before);
}

TEST(Draw3DRect, LeftAndTopInTheFirstColourBottomAndRightInTheSecond)
{
    constexpr TColor kRed = 0x0000FF, kBlue = 0xFF0000;
    auto b = Filled(10, 10, kWhite);
    // Width 3 and XOR are set on purpose: both would alter the pixels below if the function did
    // not set its own pen. It leaves the pen at width 1 and copy mode and does not restore the
    // caller's values.
    b->GetCanvas()->GetPen()->SetWidth(3);
    b->GetCanvas()->GetPen()->SetMode(pmXor);
    CVDraw3DRect(*b->GetCanvas(), 1, 1, 6, 5, kRed, kBlue);
    ExpectPixels(*b, {
                         {1, 1, kRed},
                         {1, 4, kRed},
                         {5, 1, kRed}, // left and top
                         {1, 5, kBlue},
                         {5, 5, kBlue},
                         {6, 5, kBlue},
                         {6, 2, kBlue},  // bottom and right
                         {6, 1, kWhite}, // the far end of both paths
                         {3, 3, kWhite},
                         {0, 1, kWhite},
                         {7, 5, kWhite},
                         {1, 6, kWhite},
                     });
    EXPECT_EQ(b->GetCanvas()->GetPen()->GetWidth(), 1);
    EXPECT_EQ(b->GetCanvas()->GetPen()->GetMode(), pmCopy);
}

// Through the drawing canvas the same edges come out, and the pen keeps the width it had.
TEST(Draw3DRect, ThroughTheDrawingCanvasKeepsThePenWidth)
{
    constexpr TColor kRed = 0x0000FF, kBlue = 0xFF0000;
    auto b = Filled(10, 10, kWhite);
    TCVCanvas canvas(b->GetCanvas(), false, false);
    canvas.GetPen()->SetWidth(1);
    // XOR must again be replaced by copy mode, but this variant leaves the width to the caller.
    // That is why width 1 is set beforehand: the expected pixels assume thin lines.
    canvas.GetPen()->SetMode(pmXor);
    CVDraw3DRect2(canvas, 1, 1, 6, 5, kRed, kBlue);
    ExpectPixels(*b, {
                         {1, 1, kRed},
                         {1, 4, kRed},
                         {5, 1, kRed},
                         {1, 5, kBlue},
                         {5, 5, kBlue},
                         {6, 5, kBlue},
                         {6, 2, kBlue},
                         {3, 3, kWhite},
                         {0, 1, kWhite},
                         {7, 5, kWhite},
                         {1, 6, kWhite},
                     });
    canvas.GetPen()->SetWidth(3);
    // Only the pen is checked after this call, since lines three pixels wide cover more than the
    // pixels listed above.
    CVDraw3DRect2(canvas, 1, 1, 6, 5, kRed, kBlue);
    EXPECT_EQ(canvas.GetPen()->GetWidth(), 3);
    EXPECT_EQ(canvas.GetPen()->GetMode(), pmCopy);
}

TEST(DrawHint, StaysInsideTheAreaAndKeepsWhatItCovers)
{
    constexpr TColor kFill = 0x00E0FF, kLight = 0xFFFFFF, kDark = 0x404040;
    TFont font;
    const TSize text = qm::TextExtent(font, "Hint");
    // The saved area is the text plus 12 each way: 6 pixels of margin at the left and top, then a
    // box with 3 pixels between its outer edge and the text on every side.
    const int32_t tw = text.cx + 12, th = text.cy + 12;
    auto b = Filled(200, 100, kGround);
    b->GetCanvas()->SetPixel(200 - tw + 1, 3, 0x123456); // a mark under the hint, outside its box
    TBrush brush;
    brush.SetColor(kFill);
    std::unique_ptr<TBitmap> saved;
    int32_t x = 190, y = -20;
    // The position is passed by reference and moved into the 200 by 100 area. The box would run
    // past the right edge from x = 190, so x is pulled back, and y = -20 is raised to 0.
    CVDrawHint(*b->GetCanvas(), x, y, "Hint", font, brush, saved, 200, 100, kLight, kDark);
    EXPECT_EQ(x, 200 - tw - 1); // ends 1 pixel inside the area
    EXPECT_EQ(y, 0);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->GetPixelFormat(), pf24bit);
    EXPECT_EQ(saved->GetWidth(), tw);
    EXPECT_EQ(saved->GetHeight(), th);
    // The mark sits at column 200 - tw + 1 and the moved hint starts at 200 - tw - 1, so it
    // appears in column 2 of the saved copy. It is also still on the canvas, which shows that the
    // margin around the box is left unpainted.
    EXPECT_EQ(saved->GetCanvas()->GetPixel(2, 3), 0x123456);
    EXPECT_EQ(b->GetCanvas()->GetPixel(x + 2, 3), 0x123456);
    EXPECT_EQ(saved->GetCanvas()->GetPixel(0, 0), kGround);
    // The box covers x + 6 to x + tw - 1 and y + 6 to y + th - 1, with light left and top edges
    // and dark right and bottom ones. The pixels just outside must still show the ground.
    ExpectPixels(*b, {
                         {x + 6, y + 6, kLight},
                         {x + 6, y + th - 2, kLight},
                         {x + tw - 1, y + th - 1, kDark},
                         {x + tw - 1, y + 8, kDark},
                         {x + tw - 2, y + th - 2, kFill},
                         {x + 7, y + 7, kFill},
                         {x + 5, y + 10, kGround},
                         {x + 10, y + 5, kGround},
                         {x + tw, y + 10, kGround},
                     });
    // The text is written in the font's colour inside the box.
    int32_t inked = 0;
    // Counts exact matches with the font colour in the text's own rectangle. The count is only a
    // lower bound because glyph shapes, and any smoothing at their edges, depend on the font.
    for (int32_t yy = y + 9; yy < y + 9 + text.cy; ++yy)
        for (int32_t xx = x + 9; xx < x + 9 + text.cx; ++xx)
            inked += b->GetCanvas()->GetPixel(xx, yy) == font.GetColor() ? 1 : 0;
    EXPECT_GT(inked, 10);
}

TEST(DrawHint2, HalfTransparentYellowBoxWidenedByTheSecondText)
{
    // Two grounds are needed to tell blending from solid paint. The white left and top edges also
    // stand out only against black, and the frame colours must come out the same on both.
    for (const TColor ground : {kWhite, TColor{0}}) {
        auto b = Filled(300, 60, ground);
        int32_t x = -15, y = 4;
        CVDrawHint2(*b->GetCanvas(), x, y, "A", "A much longer second line");
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 4);
        TFont arial;
        arial.SetName("Arial");
        arial.SetSize(9);
        // The width comes from the longer second text, the height from the first text alone. Both
        // are measured in the same font, Arial 9, so a change of font in the function has to be
        // repeated here.
        const int32_t width = qm::TextExtent(arial, "A much longer second line").cx + 12;
        const int32_t height = qm::TextExtent(arial, "A").cy + 12;
        // Yellow (255, 255, 96) at 128 of 255 over white and over black.
        const TColor blended = ground == kWhite ? 0xAFFFFF : 0x308080;
        ExpectPixels(*b, {
                             {x + 7, y + 7, blended},
                             {x + width - 2, y + height - 2, blended},
                             {x + 6, y + 6, kWhite},
                             {x + 6, y + height - 2, kWhite},
                             {x + 8, y + height - 1, 0x808080},
                             {x + width - 1, y + 8, 0x808080},
                             {x + width, y + 8, ground},
                             {x + 5, y + 8, ground},
                         });
    }
}

TEST(DialogBackgrounds, PaperRepeatsFourGreyStripes)
{
    TBitmap b;
    CVCreateOSXBackgroundPaper(b, 3, 6);
    ASSERT_EQ(b.GetPixelFormat(), pf24bit);
    ASSERT_EQ(b.GetWidth(), 3);
    ASSERT_EQ(b.GetHeight(), 6);
    // The pattern has a period of four rows. Six rows are taken so that it starts again: row 4 is
    // 240 like row 0, and row 5 is 251 like row 1.
    const int32_t stripes[] = {240, 251, 255, 251, 240, 251};
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 3; ++x)
            EXPECT_EQ(b.GetCanvas()->GetPixel(x, y), Grey(stripes[y])) << x << ", " << y;
}

TEST(DialogBackgrounds, MetalIsABellCurveWithOffsetsAndTheSameEveryTime)
{
    TBitmap a, b;
    CVCreateOSXBackgroundMetal(a, 200, 40);
    CVCreateOSXBackgroundMetal(b, 200, 40);
    ASSERT_EQ(a.GetWidth(), 200);
    ASSERT_EQ(a.GetHeight(), 40);
    bool offsetSeen = false;
    for (int32_t y = 0; y < 40; ++y) {
        // Compares 200 pixels of 3 bytes each, so any offsets must be repeatable from one call to
        // the next and not vary with time or a running state.
        ASSERT_EQ(std::memcmp(a.ScanLine(y), b.ScanLine(y), 600), 0) << "row " << y;
        for (int32_t x = 0; x < 200; ++x) {
            // Maps the column to -1 at the left edge and 0 in the middle, where the curve peaks at
            // 160 + 48 = 208. At x = 50, u is -0.5 and e^-1.125 * 48 is 15.6, which gives 175
            // after truncation.
            const double u = 2.0 * x / 200 - 1;
            const double base = std::exp(-9 * u * u / 2) * 48 + 160;
            const int32_t v = a.GetCanvas()->GetPixel(x, y) & 0xFF;
            ASSERT_EQ(a.GetCanvas()->GetPixel(x, y), Grey(v));
            ASSERT_GE(v, static_cast<int32_t>(base)) << x << ", " << y;
            ASSERT_LE(v, static_cast<int32_t>(base) + 10) << x << ", " << y;
            // The bounds above would also accept the bare curve, so this records that at least one
            // pixel really lies above it.
            offsetSeen = offsetSeen || v != static_cast<int32_t>(base);
        }
    }
    EXPECT_TRUE(offsetSeen);
    // No change before 100 pixels: the first row begins with the plain curve.
    EXPECT_EQ(a.GetCanvas()->GetPixel(0, 0), Grey(160));
    EXPECT_EQ(a.GetCanvas()->GetPixel(50, 0), Grey(175));
}

TEST(LogFontStyles, FollowWeightAndFlags)
{
    struct Case
    {
        int32_t weight;
        uint8_t italic, underline, strike;
        TFontStyles expected;
    };
    // The weights 600 and 700 enclose the point where bold begins. The strike-out value 2 shows
    // that any nonzero flag counts, not just 1.
    const Case cases[] = {
        {600, 0, 1, 0, {fsUnderline}},
        {700, 0, 0, 0, {fsBold}},
        {900, 1, 0, 2, {fsBold, fsItalic, fsStrikeOut}},
        {400, 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        LOGFONTA lf;
        lf.lfWeight = c.weight;
        lf.lfItalic = c.italic;
        lf.lfUnderline = c.underline;
        lf.lfStrikeOut = c.strike;
        EXPECT_EQ(CVExtractStylesFromLogFont(&lf), c.expected) << c.weight;
    }
    // A null pointer is accepted and gives the empty style set.
    EXPECT_EQ(CVExtractStylesFromLogFont(nullptr), TFontStyles{});
}

class SystemQuestions : public testing::Test
{
protected:
    void TearDown() override
    {
        qm::SetRemoteSession(false);
        qm::SetMouseButtonsSwapped(false);
        // Clears the stored button state altogether, which differs from storing 0: a stored 0
        // means that no button is down.
        qm::SetMouseButtonsDown(std::nullopt);
    }
};

TEST_F(SystemQuestions, RemoteSessionFollowsTheSystem)
{
    EXPECT_FALSE(CVIsRemoteSession());
    qm::SetRemoteSession(true);
    EXPECT_TRUE(CVIsRemoteSession());
}

TEST_F(SystemQuestions, PrimaryButtonIsThePhysicalRightOneWhenSwapped)
{
    struct Case
    {
        bool swapped;
        uint32_t down;
        bool expected;
    };
    // The buttons passed in are physical ones. With swapping on, the right button answers as the
    // primary one and the left no longer does; the middle button does not count.
    const Case cases[] = {
        {false, qm::kLeftButton, true},
        {false, qm::kRightButton, false},
        {true, qm::kLeftButton, false},
        {true, qm::kRightButton, true},
        {false, 0, false},
        {true, qm::kMiddleButton, false},
    };
    for (const Case& c : cases) {
        qm::SetMouseButtonsSwapped(c.swapped);
        qm::SetMouseButtonsDown(c.down);
        EXPECT_EQ(CVIsLeftMouseButtonPressed(), c.expected) << c.swapped << " " << c.down;
    }
}

namespace clipboard_names {

// What another program put on the clipboard: a named system format, plain text and an image type.
void PutForeignData()
{
    auto* data = new QMimeData;
    data->setData(QStringLiteral("application/x-qt-windows-mime;value=\"Quillmere Test Format\""), "abc");
    data->setData(QStringLiteral("text/plain"), "text");
    data->setData(QStringLiteral("image/png"), "png");
    QGuiApplication::clipboard()->setMimeData(data);
}

class ClipboardNames : public testing::Test
{
protected:
    void SetUp() override { PutForeignData(); }
    // Closes the clipboard for the tests, which open it and never close it themselves. The held
    // flag and the contents are cleared too, so the next test does not start with a blocked or
    // filled clipboard.
    void TearDown() override
    {
        CloseClipboard();
        qm::SetClipboardHeldElsewhere(false);
        QGuiApplication::clipboard()->clear();
    }
};

TEST_F(ClipboardNames, ListsTheNamedFormatsWithTheirNumbers)
{
    ASSERT_TRUE(CVOpenClipboard());
    const std::unique_ptr<TStringList> names = CVEnumClipboardNames();
    ASSERT_EQ(names->GetCount(), 2); // plain text is a predefined format without a name
    EXPECT_EQ(names->GetStrings(0), "Quillmere Test Format");
    EXPECT_EQ(names->GetStrings(1), "PNG"); // image/png is listed under the name other programs register
    // Each listed name carries its format number as the attached object. Registering the same name
    // again returns the same number, so the test needs no fixed value; the lookup by name ignores
    // case.
    EXPECT_EQ(qm::CVClipboardFormatOf(names->GetObjects(0)), RegisterClipboardFormat("Quillmere Test Format"));
    EXPECT_EQ(CVGetClipboardDataByName("QUILLMERE test format"), RegisterClipboardFormat("Quillmere Test Format"));
    EXPECT_EQ(CVGetClipboardDataByName("Nothing Like It"), 0u);
}

TEST_F(ClipboardNames, NothingIsListedWhileTheClipboardIsClosed)
{
    // SetUp has already placed the formats, so the empty list and the 0 come from the missing open
    // call. Callers must open the clipboard before either function.
    EXPECT_EQ(CVEnumClipboardNames()->GetCount(), 0);
    EXPECT_EQ(CVGetClipboardDataByName("Quillmere Test Format"), 0u);
}

TEST_F(ClipboardNames, OpeningGivesUpAfterTenAttempts)
{
    qm::SetClipboardHeldElsewhere(true);
    // The counter keeps running across calls, so the attempts are measured as a difference. A
    // failed open takes ten tries before it returns false, while a free clipboard is opened on the
    // first.
    const int32_t before = qm::ClipboardOpenCalls();
    EXPECT_FALSE(CVOpenClipboard());
    EXPECT_EQ(qm::ClipboardOpenCalls() - before, 10);

    qm::SetClipboardHeldElsewhere(false);
    const int32_t again = qm::ClipboardOpenCalls();
    EXPECT_TRUE(CVOpenClipboard());
    EXPECT_EQ(qm::ClipboardOpenCalls() - again, 1);
}

} // namespace clipboard_names

} // namespace
