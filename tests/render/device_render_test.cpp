// Pictures on devices: the DIB path and the strip-wise print path with gamma and their print-log traces, composing over
// a canvas, packed DIBs, the DrawDib wrappers, and stretched copies with alpha.
#include "render/device_render.h"

#include "core/base/numeric.h"
#include "core/base/print_log.h"
#include "core/bitmap/dib_exchange.h"
#include "processing/resample/resample.h"
#include "processing/resample/resample_linear.h"
#include "render/print_trace.h"
#include "render_test_util.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using qm::test::MakePicture;
using qm::test::MakeRGB;

// Gives nearly each pixel its own colour: blue tells the column, green the row, and red depends on
// both. TRGB lists blue first. The casts wrap modulo 256, so columns up to 6 and rows up to 8 keep
// their plain values, while column 7 gives 285 - 256 = 29.
TRGB Colour(int32_t x, int32_t y)
{
    return TRGB{static_cast<uint8_t>(40 * x + 5), static_cast<uint8_t>(30 * y + 7), static_cast<uint8_t>(x * y + 64)};
}

// A 24-bit class-library bitmap filled with one colour, the canvas pictures are rendered on.
class Target
{
public:
    // The default grey differs from the pictures drawn over it, so a pixel that still reads 0x40
    // in each channel was not touched.
    Target(int32_t w, int32_t h, TColor fill = 0x404040)
    {
        FBitmap.SetPixelFormat(pf24bit);
        FBitmap.SetSize(w, h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                Canvas().SetPixel(x, y, fill);
    }
    TCanvas& Canvas() { return *FBitmap.GetCanvas(); }
    TRGB At(int32_t x, int32_t y)
    {
        const TColor c = Canvas().GetPixel(x, y);
        // A TColor has blue in its high byte and TRGB starts with blue, hence the shifts from high
        // to low.
        return TRGB{static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)};
    }

private:
    TBitmap FBitmap;
};

// Adds the prefix of RenderToCanvas's own trace lines. The lines of PrintPict have a different
// prefix and are added separately by the strip test.
std::vector<std::string> Prefixed(std::initializer_list<const char*> texts)
{
    std::vector<std::string> out;
    for (const char* t : texts)
        out.push_back(std::string("TCVBitmap.RenderToCanvas: ") + t);
    return out;
}

// Works out a gamma table entry independently: scale to 0..1, raise to 1 / gamma, scale back,
// round and limit to a byte. For 200 and gamma 2 that is 255 * sqrt(200 / 255) = 225.8, so 226.
uint8_t StripGamma(uint8_t v, double gamma)
{
    return static_cast<uint8_t>(std::clamp(qm::RoundToInt32(CVPower(v / 255.0, 1.0 / gamma) * 255.0), 0, 255));
}

} // namespace

// ---- Strip heights ---------------------------------------------------------------------------------------------

TEST(PrintStripHeight, FollowsTheThresholdAndStaysBelowFortyMegabytes)
{
    struct Case
    {
        // May be 0, in which case no division can be made and the full height is expected.
        int64_t RowLen;
        int32_t Height;
        int64_t MinFileSize;
        int32_t Expected;
    };
    const Case cases[] = {
        {3000, 1000, 33554432, 1000},   // 8388608 div 3000 = 2796 rows allowed: one strip
        {3000, 1000, 400000, 33},       // 100000 div 3000
        {3000, 1000, 11999, 1},         // less than a row: one row a strip
        {3000, 1000, -1, 1},            //
        {100000, 1000, INT64_MAX, 419}, // 419 rows of 100000 bytes fit in 41943040
        {50000000, 10, INT64_MAX, 1},   // a row beyond 40 MB still goes, alone
        {0, 7, 400000, 7},              // alignments below 8 give rows of 0 bytes: nothing to limit
    };
    for (const Case& c : cases)
        EXPECT_EQ(qm::PrintStripHeight(c.RowLen, c.Height, c.MinFileSize), c.Expected)
            << c.RowLen << " " << c.Height << " " << c.MinFileSize;
    // The second argument is bits per pixel and the third the row alignment in bits: 1000 pixels
    // take 3000 bytes, already a multiple of 4.
    EXPECT_EQ(CVBitmapRowLen(1000, 24, 32), 3000);
}

// ---- RenderToCanvas --------------------------------------------------------------------------------------------

TEST(RenderToCanvas, EmptySizesLogOnlyTheBeginLine)
{
    qm::test::PrintTrace trace;
    auto picture = MakeRGB(4, 3, Colour);
    Target target(8, 8);
    picture->RenderToCanvas(target.Canvas(), 0, 0, 0, 5, rfNone, 1);
    picture->RenderToCanvas(target.Canvas(), 0, 0, 5, -3, rfTriangle, 1);
    EXPECT_EQ(trace.Lines(), Prefixed({"begin", "begin"}));
    EXPECT_EQ(target.At(0, 0), (TRGB{0x40, 0x40, 0x40}));
}

TEST(RenderToCanvas, WithoutAFilterStretchesOneDIBOnTheCanvas)
{
    qm::test::PrintTrace trace;
    auto picture = MakeRGB(3, 2, Colour);
    Target target(9, 6);
    // Each source pixel becomes a block of 2 by 2, which is why the loop expects Colour(x / 2, y /
    // 2). A gamma of 0 means no gamma.
    picture->RenderToCanvas(target.Canvas(), 1, 1, 6, 4, rfNone, 0);
    EXPECT_EQ(trace.Lines(), Prefixed({"begin", "filter=none, gamma=1, gamma=0", "calling _DIBDrawTo", "end"}));
    // The path leaves its stretch mode set on the canvas; COLORONCOLOR drops or repeats pixels
    // without mixing them, so exact colours can be compared.
    EXPECT_EQ(target.Canvas().GetStretchBltMode(), COLORONCOLOR);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x)
            ASSERT_EQ(target.At(1 + x, 1 + y), Colour(x / 2, y / 2)) << x << "," << y;
    // The picture covers columns 1 to 6 and rows 1 to 4, so these two pixels lie just outside
    // opposite corners.
    EXPECT_EQ(target.At(0, 0), (TRGB{0x40, 0x40, 0x40}));
    EXPECT_EQ(target.At(7, 5), (TRGB{0x40, 0x40, 0x40}));

    // DrawToCanvas: the same at the picture's own size.
    Target own(5, 4);
    // Three by two pixels placed at (2, 1) end exactly at (4, 2), which is the picture's last
    // pixel.
    picture->DrawToCanvas(own.Canvas(), 2, 1);
    EXPECT_EQ(own.At(2, 1), Colour(0, 0));
    EXPECT_EQ(own.At(4, 2), Colour(2, 1));
}

TEST(RenderToCanvas, GammaOnTheDIBPathAppliesToEveryChannelAndOneOrZeroChangeNothing)
{
    auto picture = MakeRGB(2, 2, [](int32_t x, int32_t y) {
        return TRGB{static_cast<uint8_t>(64 * x), static_cast<uint8_t>(64 * y), 200};
    });
    for (const double gamma : {0.0, 1.0, 2.0}) {
        Target target(2, 2);
        picture->RenderToCanvas(target.Canvas(), 0, 0, 2, 2, rfNone, gamma);
        const uint8_t g64 = gamma == 2.0 ? 128 : 64; // round(255 * sqrt(64 / 255)) = round(127.75)
        EXPECT_EQ(target.At(1, 1).b, g64) << gamma;
        EXPECT_EQ(target.At(1, 1).g, g64) << gamma;
        // Black stays black whatever the gamma, so this pixel's blue must be 0 in each round,
        // while its red of 200 follows the curve.
        EXPECT_EQ(target.At(0, 0).b, 0) << gamma;
        EXPECT_EQ(target.At(0, 0).r, gamma == 2.0 ? StripGamma(200, 2) : 200) << gamma;
    }
}

TEST(RenderToCanvas, TheFilteredPathSendsTheResampledPictureInStrips)
{
    qm::test::PrintTrace trace;
    auto picture = MakeRGB(20, 30, Colour);
    // Rows of 60 bytes; a threshold of 4 * 60 * 7 bytes allows 7 rows a strip: 0, 7, 14, 21 and a last of 2.
    picture->SetMinFileSize(4 * 60 * 7);
    Target target(24, 36);
    // A copy mode that would combine the strips with the grey beneath. The path must replace it by
    // cmSrcCopy, and it leaves that mode on the canvas.
    target.Canvas().SetCopyMode(cmSrcInvert);
    // The size is unchanged at 20 by 30, yet a filter other than rfNone still takes the path
    // through _ResampleEx and the strips.
    picture->RenderToCanvas(target.Canvas(), 2, 3, 20, 30, rfTriangle, 1);

    std::vector<std::string> expected = Prefixed({"begin", "stripHeight=7", "allocating 20x30", "_ResampleEx"});
    // 1680 / 4 = 420 bytes hold 7 rows of 60, so 30 rows make four full strips and one with rows
    // 28 and 29. Each strip builds, draws and releases a DIB of its own.
    for (const int32_t y : {0, 7, 14, 21, 28}) {
        expected.push_back("TCVBitmap.RenderToCanvas: PrintPict y=" + std::to_string(y));
        expected.insert(expected.end(), {"PrintPict: calling _CopyBitmaptoDIBEx", "PrintPict: calling _DIBDrawTo",
                                         "PrintPict: calling GlobalFree"});
    }
    expected.push_back("TCVBitmap.RenderToCanvas: end");
    EXPECT_EQ(trace.Lines(), expected);
    EXPECT_EQ(target.Canvas().GetCopyMode(), cmSrcCopy);

    // The reference is resampled in one piece. Equal pixels throughout show that the strips join
    // without a gap, an overlap or a seam.
    auto reference = MakePicture(20, 30, cv24RGB);
    _ResampleEx(*picture, *reference, rfTriangle);
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 20; ++x)
            ASSERT_EQ(target.At(2 + x, 3 + y), reference->GetPixels_cv24RGB(x, y)) << x << "," << y;
    // The first row under the picture, 3 + 30, where a last strip of full height would have drawn
    // too far.
    EXPECT_EQ(target.At(2, 33), (TRGB{0x40, 0x40, 0x40}));
}

// The expected values apply the curve to the resampled reference, not to the source: gamma comes
// after the filter, and the other order would give different colours at the edges between pixels.
TEST(RenderToCanvas, GammaOnTheStripPathUsesItsTableAndIgnoresOneAndNegativeValues)
{
    auto picture = MakeRGB(6, 4, Colour);
    auto reference = MakePicture(12, 8, cv24RGB);
    _ResampleEx(*picture, *reference, rfBilinear);
    for (const double gamma : {2.2, 1.0, -2.0}) {
        Target target(12, 8);
        picture->RenderToCanvas(target.Canvas(), 0, 0, 12, 8, rfBilinear, gamma);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 12; ++x) {
                TRGB want = reference->GetPixels_cv24RGB(x, y);
                // Gamma 1 would change nothing, and a negative one is ignored instead of giving an
                // inverted curve.
                if (gamma > 0 && gamma != 1)
                    want = TRGB{StripGamma(want.b, gamma), StripGamma(want.g, gamma), StripGamma(want.r, gamma)};
                ASSERT_EQ(target.At(x, y), want) << gamma << ": " << x << "," << y;
            }
    }
}

TEST(RenderToCanvas, OneBitAndOtherFormatsTakeTheirOwnResizers)
{
    qm::test::PrintTrace trace;
    auto bits = MakePicture(4, 2, cv1g);
    bits->Fill(0);
    bits->SetPixels_cv1g(1, 0, true);
    Target projected(8, 4);
    bits->RenderToCanvas(projected.Canvas(), 0, 0, 8, 4, rfProjectBW, 1);
    // The resizer's name is the fourth line, after begin, the strip height and the allocation.
    EXPECT_EQ(trace.Lines(false)[3], "TCVBitmap.RenderToCanvas: _Resample1BitEx");

    auto grey = MakePicture(2, 1, cv8g);
    // An 8-bit grey picture cannot go through _ResampleEx here: the filter asked for is set aside
    // and _CVBmpStretchEx repeats the pixels, so 10 and 250 arrive unmixed.
    grey->SetPixels_cv8(0, 0, 10);
    grey->SetPixels_cv8(1, 0, 250);
    Target stretched(4, 1);
    grey->RenderToCanvas(stretched.Canvas(), 0, 0, 4, 1, rfLanczos3, 2);
    const std::vector<std::string> lines = trace.Lines(false);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "TCVBitmap.RenderToCanvas: _CVBmpStretchEx"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "TCVBitmap.RenderToCanvas: gamma"), 0);
    // Nearest neighbour, and no gamma: the temporary is not cv24RGB.
    EXPECT_EQ(stretched.At(1, 0), (TRGB{10, 10, 10}));
    EXPECT_EQ(stretched.At(2, 0), (TRGB{250, 250, 250}));
}

// ---- Composing over a canvas -------------------------------------------------------------------------------------

TEST(RenderToCanvasWithAlpha, BlendsOverWhatTheCanvasShowsInsideTheRectangleOnly)
{
    auto picture = MakeRGB(4, 4, Colour);
    Target target(10, 8, 0x646464);
    picture->RenderToCanvasWithAlpha(target.Canvas(), 3, 2, 4, 4, 0, 0, 4, 4, 128, rfNone, cvlNormal);

    auto reference = MakeRGB(4, 4, [](int32_t, int32_t) { return TRGB{100, 100, 100}; });
    picture->RenderToTCVBitmapEx(*reference, 0, 0, 4, 4, 0, 0, 4, 4, 128, rfNone, cvlNormal);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            ASSERT_EQ(target.At(3 + x, 2 + y), reference->GetPixels_cv24RGB(x, y)) << x << "," << y;
    // Makes sure the blend changed something; a call that drew nothing on either side would pass
    // the comparison above.
    EXPECT_NE(target.At(3, 2), (TRGB{100, 100, 100}));
    // The three pixels are the direct neighbours to the left, to the right and below the rectangle
    // at columns 3 to 6 and rows 2 to 5.
    EXPECT_EQ(target.At(2, 2), (TRGB{100, 100, 100}));
    EXPECT_EQ(target.At(7, 5), (TRGB{100, 100, 100}));
    EXPECT_EQ(target.At(3, 6), (TRGB{100, 100, 100}));

    // Partly outside the canvas and empty rectangles draw what fits or nothing.
    picture->RenderToCanvasWithAlpha(target.Canvas(), 8, 6, 4, 4, 0, 0, 4, 4, 255, rfNone, cvlNormal);
    // Placed at (8, 6), the canvas's last pixel shows picture pixel (1, 1). Opacity 255 means it
    // arrives unblended.
    EXPECT_EQ(target.At(9, 7), Colour(1, 1));
    picture->RenderToCanvasWithAlpha(target.Canvas(), 0, 0, 0, 4, 0, 0, 4, 4, 255, rfNone, cvlNormal);
    EXPECT_EQ(target.At(0, 0), (TRGB{100, 100, 100}));
}

// ---- Packed DIBs and DrawDib -----------------------------------------------------------------------------------

TEST(DIBDrawTo, DrawsIndexedDIBsByTheirTableAndNothingFromATruncatedBlock)
{
    auto picture = MakePicture(3, 1, cv8p);
    // The table entries are far apart in each channel and the pixels use them as 2, 1, 2, so
    // reading the wrong table entry shows at once.
    picture->SetPalette(1, TRGB{10, 20, 30});
    picture->SetPalette(2, TRGB{200, 100, 50});
    picture->SetPixels_cv8(0, 0, 2);
    picture->SetPixels_cv8(1, 0, 1);
    picture->SetPixels_cv8(2, 0, 2);
    qm::TDIBBlock dib = _CopyBitmaptoDIBEx(*picture, 0, 0, 0, 0, 200, 200);
    ASSERT_FALSE(dib.IsEmpty());
    Target target(3, 1);
    // Set to something else beforehand, so that finding COLORONCOLOR afterwards proves that
    // _DIBDrawTo sets the mode itself.
    SetStretchBltMode(target.Canvas(), HALFTONE);
    _DIBDrawTo(target.Canvas(), dib.Bytes(), 0, 0, 3, 1, 0, 0, 3, 1);
    EXPECT_EQ(target.Canvas().GetStretchBltMode(), COLORONCOLOR);
    EXPECT_EQ(target.At(0, 0), (TRGB{200, 100, 50}));
    EXPECT_EQ(target.At(1, 0), (TRGB{10, 20, 30}));

    Target untouched(3, 1);
    // The size is checked against what the header promises before drawing: this block lacks bytes
    // at its end, and the next one, with 30 bytes, does not even hold the 40-byte header.
    _DIBDrawTo(untouched.Canvas(), dib.Bytes().first(dib.Size() - 8), 0, 0, 3, 1, 0, 0, 3, 1);
    _DIBDrawTo(untouched.Canvas(), dib.Bytes().first(30), 0, 0, 3, 1, 0, 0, 3, 1);
    EXPECT_EQ(untouched.At(0, 0), (TRGB{0x40, 0x40, 0x40}));
}

namespace {

// A DIB of 2 x 1 at 8 or 24 bits: black, white.
struct TinyDIB
{
    TBitmapInfoHeader Header;
    // Starts zeroed, so index 0 is black without further work. At 24 bits the table is not used.
    std::array<TRGBQuad, 256> Colors{};
    // One row: two pixels of 24 bits take 6 bytes, padded to 8 because DIB rows are aligned to 4
    // bytes. At 8 bits the row needs 4.
    std::array<uint8_t, 8> Bits{};

    explicit TinyDIB(uint16_t bits)
    {
        Header.biWidth = 2;
        Header.biHeight = 1;
        Header.biBitCount = bits;
        Colors[1] = TRGBQuad{255, 255, 255, 0};
        // The second pixel is made white: as table index 1 at 8 bits, or as its three bytes 3 to 5
        // at 24 bits.
        if (bits == 8)
            Bits[1] = 1;
        else
            std::fill(Bits.begin() + 3, Bits.begin() + 6, 255);
    }
};

} // namespace

// Without a handle, 24 bits open one for the single call, while other depths are stretched
// directly and leave the DrawDib counters alone.
TEST(DrawDibDrawEmu, OpensAHandleForTwentyFourBitsAndStretchesOtherDepthsItself)
{
    TinyDIB eight(8);
    Target target(4, 1);
    // The counters run on across tests, so differences from this copy are compared instead of
    // absolute values.
    qm::TDrawDibCounts before = qm::DrawDibCounts();
    EXPECT_TRUE(
        DrawDibDrawEmu(0, target.Canvas(), 0, 0, 4, 1, eight.Header, eight.Colors, eight.Bits.data(), 0, 0, 2, 1, 0));
    EXPECT_EQ(qm::DrawDibCounts().Opened, before.Opened);
    EXPECT_EQ(qm::DrawDibCounts().Drawn, before.Drawn);
    // Two pixels over four columns: columns 0 and 1 are black, 2 and 3 white, so the change falls
    // between the two pixels tested.
    EXPECT_EQ(target.At(1, 0), (TRGB{0, 0, 0}));
    EXPECT_EQ(target.At(2, 0), (TRGB{255, 255, 255}));

    TinyDIB rgb(24);
    Target other(4, 1);
    before = qm::DrawDibCounts();
    EXPECT_TRUE(DrawDibDrawEmu(0, other.Canvas(), 0, 0, 4, 1, rgb.Header, {}, rgb.Bits.data(), 0, 0, 2, 1, 0));
    EXPECT_EQ(qm::DrawDibCounts().Opened, before.Opened + 1);
    EXPECT_EQ(qm::DrawDibCounts().Drawn, before.Drawn + 1);
    // The number of open handles is back where it was, so the handle opened for the call does not
    // leak.
    EXPECT_EQ(qm::DrawDibCounts().Open, before.Open) << "closed again";
    EXPECT_EQ(other.At(3, 0), (TRGB{255, 255, 255}));

    // A handle the caller holds is used as it is.
    const HDRAWDIB handle = CVDrawDibOpen();
    // Counted after the test's own open, so that Opened stays equal only if the call brings no
    // handle of its own.
    before = qm::DrawDibCounts();
    EXPECT_TRUE(DrawDibDrawEmu(handle, other.Canvas(), 0, 0, 4, 1, eight.Header, eight.Colors, eight.Bits.data(), 0, 0,
                               2, 1, 0));
    EXPECT_EQ(qm::DrawDibCounts().Opened, before.Opened);
    // With a handle given, even the 8-bit picture goes through DrawDib, unlike in the first case.
    EXPECT_EQ(qm::DrawDibCounts().Drawn, before.Drawn + 1);
    EXPECT_EQ(CVDrawDibRealize(handle, other.Canvas(), false), 0u);
    // The handle still closes successfully, so the draw call left it to its owner.
    EXPECT_TRUE(CVDrawDibClose(handle));
}

// Halving a black and a white pixel gives 127.5, rounded to 128; a mode that drops pixels would
// give 0 or 255. The mode stays set on the canvas after the call.
TEST(DrawDib, DrawsWithTheHalftoneModeThatAveragesWhenShrinking)
{
    TinyDIB rgb(24);
    Target target(1, 1);
    EXPECT_EQ(DrawDib(target.Canvas(), 0, 0, 1, 1, rgb.Header, {}, rgb.Bits.data(), 0, 0, 2, 1), 1);
    EXPECT_EQ(target.Canvas().GetStretchBltMode(), HALFTONE);
    EXPECT_EQ(target.At(0, 0), (TRGB{128, 128, 128}));
}

// ---- StretchRectTo ---------------------------------------------------------------------------------------------

TEST(StretchRectTo, WritesTheTransparencyAsAlphaWhereTheSourceHasNone)
{
    auto source = MakeRGB(4, 4, Colour);
    auto dest = MakeRGB(8, 8, [](int32_t, int32_t) { return TRGB{1, 2, 3}; });
    // The rectangle covers columns and rows 2 to 5 of the destination, leaving a border of two
    // pixels on each side to show what is not written.
    source->StretchRectTo(*dest, 2, 2, 4, 4, 0, 0, 4, 4, rfNone, 128);
    TCVBitmap& alpha = *dest->GetAlphaChannel();
    // Full would mean that the alpha channel takes no part, so it must be cleared for the 128
    // written here to count.
    EXPECT_FALSE(alpha.GetFull());
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            const bool inside = x >= 2 && x < 6 && y >= 2 && y < 6;
            // Outside the rectangle alpha is 255, so the part of the destination not drawn on
            // stays opaque.
            ASSERT_EQ(alpha.GetPixels_cv8(x, y), inside ? 128 : 255) << x << "," << y;
            ASSERT_EQ(dest->GetPixels_cv24RGB(x, y), inside ? Colour(x - 2, y - 2) : (TRGB{1, 2, 3}));
        }
}

TEST(StretchRectTo, MapsColumnsAndRowsThroughTheFixedPointTables)
{
    auto source = MakeRGB(3, 2, Colour);
    auto dest = MakePicture(6, 2, cv24RGB);
    // zx = 0.5 in 16.14: destination column x reads source column x div 2.
    source->StretchRectTo(*dest, 0, 0, 6, 2, 0, 0, 3, 2, rfNone, 255);
    // With a step of 8192, column 3 reads 3 * 8192 = 24576, which shifted right by 14 is 1.
    // Fractions are cut off, so columns 0 and 1 both read column 0.
    for (int32_t x = 0; x < 6; ++x)
        EXPECT_EQ(dest->GetPixels_cv24RGB(x, 1), Colour(x / 2, 1)) << x;
    EXPECT_EQ(dest->GetAlphaChannel()->GetPixels_cv8(5, 1), 255);

    // Shrinking 5 to 2: zx = trunc(2.5 * 16384) gives columns 0 and 2.
    auto wide = MakeRGB(5, 1, Colour);
    auto narrow = MakePicture(2, 1, cv24RGB);
    wide->StretchRectTo(*narrow, 0, 0, 2, 1, 0, 0, 5, 1, rfNone, 255);
    EXPECT_EQ(narrow->GetPixels_cv24RGB(0, 0), Colour(0, 0));
    // One step of 40960 is 2.5 columns, cut to 2; rounding would have given 3.
    EXPECT_EQ(narrow->GetPixels_cv24RGB(1, 0), Colour(2, 0));
}

// The transparency is an upper limit, not a factor: 40 stays 40 and 250 becomes 100. Multiplying
// would have turned 40 into about 16.
TEST(StretchRectTo, LimitsTheSourceAlphaToTheTransparency)
{
    auto source = MakeRGB(2, 1, Colour);
    TCVBitmap& alpha = *source->GetAlphaChannel();
    alpha.SetPixels_cv8(0, 0, 40);
    alpha.SetPixels_cv8(1, 0, 250);
    // Without this the values just written would be ignored, as the second half of the test shows.
    alpha.SetFull(false);
    auto dest = MakePicture(2, 1, cv24RGB);
    source->StretchRectTo(*dest, 0, 0, 2, 1, 0, 0, 2, 1, rfNone, 100);
    EXPECT_EQ(dest->GetAlphaChannel()->GetPixels_cv8(0, 0), 40);
    EXPECT_EQ(dest->GetAlphaChannel()->GetPixels_cv8(1, 0), 100);

    // A Full alpha channel takes no part: the area gets the transparency.
    alpha.SetFull(true);
    source->StretchRectTo(*dest, 0, 0, 2, 1, 0, 0, 2, 1, rfNone, 100);
    // The same destination is drawn on again, so its earlier alpha of 40 must be replaced, not
    // kept or combined.
    EXPECT_EQ(dest->GetAlphaChannel()->GetPixels_cv8(0, 0), 100);
}

TEST(StretchRectTo, OneBitSourcesBecomeBlackAndWhiteAndOtherFormatsTheirColours)
{
    auto bits = MakePicture(2, 1, cv1g);
    bits->Fill(0);
    bits->SetPixels_cv1g(1, 0, true);
    auto dest = MakePicture(2, 1, cv24RGB);
    bits->StretchRectTo(*dest, 0, 0, 2, 1, 0, 0, 2, 1, rfNone, 255);
    EXPECT_EQ(dest->GetPixels_cv24RGB(0, 0), (TRGB{0, 0, 0}));
    EXPECT_EQ(dest->GetPixels_cv24RGB(1, 0), (TRGB{255, 255, 255}));

    auto grey = MakePicture(2, 1, cv16g);
    grey->SetPixels_cv16g(0, 0, 0x1234);
    grey->SetPixels_cv16g(1, 0, 0xABCD);
    grey->StretchRectTo(*dest, 0, 0, 2, 1, 0, 0, 2, 1, rfNone, 255);
    // Sixteen-bit grey keeps its high byte: 0x1234 gives 0x12, and 0xABCD gives 0xAB with no
    // rounding up.
    EXPECT_EQ(dest->GetPixels_cv24RGB(0, 0), (TRGB{0x12, 0x12, 0x12}));
    EXPECT_EQ(dest->GetPixels_cv24RGB(1, 0), (TRGB{0xAB, 0xAB, 0xAB}));
}

TEST(StretchRectTo, SourceCoordinatesOutsideThePictureReadItsNearestEdge)
{
    auto source = MakeRGB(3, 2, Colour);
    auto dest = MakePicture(6, 4, cv24RGB);
    // Two columns and one row before the picture, then the picture, then beyond its right and bottom edges.
    source->StretchRectTo(*dest, 0, 0, 6, 4, -2, -1, 6, 4, rfNone, 255);
    // Destination column x asks for source column x - 2, which runs from -2 to 3 and is limited to
    // 0..2. Rows ask for y - 1, from -1 to 2, limited to 0..1.
    const int32_t cols[6] = {0, 0, 0, 1, 2, 2};
    const int32_t rows[4] = {0, 0, 1, 1};
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x)
            ASSERT_EQ(dest->GetPixels_cv24RGB(x, y), Colour(cols[x], rows[y])) << x << "," << y;

    // Far outside, huge and reversed rectangles read edge pixels, on both paths, alpha included.
    TCVBitmap& alpha = *source->GetAlphaChannel();
    // Makes the alpha channel take part, so its rows are read with the same extreme coordinates as
    // the colours.
    alpha.SetFull(false);
    for (const TResampleFilter filter : {rfNone, rfBilinear}) {
        source->StretchRectTo(*dest, 0, 0, 6, 4, 2000000000, -2000000000, 2, 2, filter, 255);
        // Far to the right and far above, so each pixel comes from the last column and the first
        // row.
        EXPECT_EQ(dest->GetPixels_cv24RGB(3, 2), Colour(2, 0)) << filter;
        // No pixels are compared for this call and the next. They run the coordinate arithmetic
        // with a source size at the integer limit and with negative sizes.
        source->StretchRectTo(*dest, 0, 0, 6, 4, 0, 0, INT32_MAX, INT32_MAX, rfNone, 255);
        source->StretchRectTo(*dest, 0, 0, 6, 4, 2, 1, -3, -2, filter, 255);
    }
}

// A destination of another format is refused before anything happens to it: its pixels stay black
// and no alpha channel is added, with or without a filter.
TEST(StretchRectTo, OnlyATwentyFourBitDestinationIsWritten)
{
    auto source = MakeRGB(2, 2, Colour);
    auto grey = MakePicture(2, 2, cv8g);
    grey->Fill(0);
    source->StretchRectTo(*grey, 0, 0, 2, 2, 0, 0, 2, 2, rfNone, 128);
    // The target area is larger than the destination as well, so the format must be checked ahead
    // of any resampling or drawing.
    source->StretchRectTo(*grey, 0, 0, 4, 4, 0, 0, 2, 2, rfBilinear, 128);
    EXPECT_TRUE(grey->IsAllBlack());
    EXPECT_FALSE(grey->GetHasAlphaChannel());
}

TEST(StretchRectTo, ReducingOneBitPicturesUsesTheBoxReductionEvenForProjectionFilters)
{
    auto bits = MakePicture(8, 4, cv1g);
    bits->Fill(0);
    // Columns 0, 3 and 6 are set, so the reduced columns mix black and white and come out grey
    // instead of pure.
    for (int32_t x = 0; x < 8; x += 3)
        for (int32_t y = 0; y < 4; ++y)
            bits->SetPixels_cv1g(x, y, true);
    auto reference = MakePicture(3, 2, cv24RGB);
    // This call takes the last column and row, 7 and 3, where StretchRectTo takes sizes: 7 columns
    // from 1 and 4 rows from 0 name the same area.
    _SubResample1bitFilteredEx(*bits, 1, 0, 7, 3, *reference);
    for (const TResampleFilter filter : {rfProjectBW, rfTriangle}) {
        // Larger than the area drawn, so that the result has to land at the offset (1, 1).
        auto dest = MakePicture(5, 4, cv24RGB);
        bits->StretchRectTo(*dest, 1, 1, 3, 2, 1, 0, 7, 4, filter, 255);
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 3; ++x)
                ASSERT_EQ(dest->GetPixels_cv24RGB(1 + x, 1 + y), reference->GetPixels_cv24RGB(x, y)) << filter;
    }
}

TEST(StretchRectTo, TheFilteredPathResamplesColourAndAlphaThenDrawsThemOneToOne)
{
    auto source = MakeRGB(4, 4, Colour);
    TCVBitmap& alpha = *source->GetAlphaChannel();
    // Alpha rises 0, 60, 120, 180 across the columns, so some of the resampled values lie on each
    // side of the limit of 150.
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            alpha.SetPixels_cv8(x, y, static_cast<uint8_t>(60 * x));
    alpha.SetFull(false);
    auto reference = MakePicture(7, 5, cv24RGB);
    // The source rectangle is cut out before filtering. Resampling the whole picture would let
    // pixels outside the rectangle bleed into its edges.
    auto visible = MakePicture(3, 3, cv24RGB);
    source->CopyRectTo(*visible, 1, 1, 0, 0, 3, 3);
    _ResampleEx(*visible, *reference, rfBilinear);
    auto visibleAlpha = MakePicture(3, 3, cv8g);
    alpha.CopyRectTo(*visibleAlpha, 1, 1, 0, 0, 3, 3);
    auto referenceAlpha = MakePicture(7, 5, cv8g);
    // Colour and alpha are resampled apart, each from its own cut-out but with the same filter, so
    // that they still fit together pixel for pixel.
    _Resamplecv8g(*visibleAlpha, *referenceAlpha, rfBilinear);

    auto dest = MakePicture(9, 6, cv24RGB);
    source->StretchRectTo(*dest, 1, 1, 7, 5, 1, 1, 3, 3, rfBilinear, 150);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 7; ++x) {
            ASSERT_EQ(dest->GetPixels_cv24RGB(1 + x, 1 + y), reference->GetPixels_cv24RGB(x, y)) << x << "," << y;
            // The limit applies after resampling. Limiting the source alpha first would give other
            // values near the 180 column.
            ASSERT_EQ(dest->GetAlphaChannel()->GetPixels_cv8(1 + x, 1 + y),
                      std::min<uint8_t>(referenceAlpha->GetPixels_cv8(x, y), 150));
        }
}

namespace {

// Source stretched to Width x Height by Filter must equal its 24-bit colours (as GetPixels gives them)
// resampled by the same filter.
void ExpectResampledAsItsColours(TCVBitmap& source, int32_t width, int32_t height, TResampleFilter filter)
{
    const int32_t w = source.GetWidth();
    const int32_t h = source.GetHeight();
    // Converting to 24 bits first and filtering afterwards is the order StretchRectTo must follow.
    // Filtering in the source's own format could round differently.
    auto asColour = MakeRGB(w, h, [&](int32_t x, int32_t y) { return source.GetPixels(x, y); });
    auto reference = MakePicture(width, height, cv24RGB);
    _ResampleEx(*asColour, *reference, filter);
    auto dest = MakePicture(width, height, cv24RGB);
    source.StretchRectTo(*dest, 0, 0, width, height, 0, 0, w, h, filter, 255);
    // The assertion leaves just this helper when it fails; the calling test goes on with its next
    // picture.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            ASSERT_EQ(dest->GetPixels_cv24RGB(x, y), reference->GetPixels_cv24RGB(x, y)) << x << "," << y;
}

} // namespace

TEST(StretchRectTo, TheFilteredPathResamplesOtherFormatsAsTheirColours)
{
    auto grey = MakePicture(3, 3, cv8g);
    // The values run from 20 to 170 with different steps across and down, so exchanged axes would
    // show.
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 3; ++x)
            grey->SetPixels_cv8(x, y, static_cast<uint8_t>(20 + 70 * x + 5 * y));
    ExpectResampledAsItsColours(*grey, 6, 5, rfBicubic);

    // Sixteen bits a channel: resampled as the picture's 24-bit colours, three bytes a pixel within the rows.
    auto deep = MakePicture(3, 3, cv48RGB);
    deep->Fill(0);
    // TRGB48 lists red first, unlike TRGB. A single bright pixel in the middle of black makes a
    // wrong row or pixel stride visible as a shifted spot.
    deep->SetPixels_cv48RGB(1, 1, TRGB48{0xFFFF, 0x8000, 0x0000});
    ExpectResampledAsItsColours(*deep, 9, 9, rfBilinear);
    auto deepDest = MakePicture(9, 9, cv24RGB);
    deep->StretchRectTo(*deepDest, 0, 0, 9, 9, 0, 0, 3, 3, rfBilinear, 255);
    // The centre of the enlarged picture lies on the bright pixel, whose red is twice its green.
    // This is checked apart from the helper, which takes its colours from GetPixels and would
    // share a mistake made there.
    EXPECT_GT(deepDest->GetPixels_cv24RGB(4, 4).r, deepDest->GetPixels_cv24RGB(4, 4).g);
}
