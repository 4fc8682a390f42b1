// The metafile player: what a metafile's header says of its size, how records map onto the destination, and
// how damaged records, bad object indices and huge coordinates end or stay inside the playback.
#include "platform/gfx/metafile.h"

#include "platform/base/exceptions.h"
#include "platform/base/streams.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/font.h"
#include "platform/gfx/metafile_player.h"
#include "support/metafile_records.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

using qm::test::TEmfBuilder;
using qm::test::TWmfBuilder;

namespace {

constexpr TColor kMetafilePaper = 0xF0F0F0;
constexpr TColor kMetafileRed = 0x0000FF;
constexpr TColor kBlue = 0xFF0000;

// Windows metafile functions.
constexpr uint16_t META_SETWINDOWEXT = 0x020C;
constexpr uint16_t META_SETMAPMODE = 0x0103;
constexpr uint16_t META_CREATEPENINDIRECT = 0x02FA;
constexpr uint16_t META_CREATEBRUSHINDIRECT = 0x02FC;
constexpr uint16_t META_SELECTOBJECT = 0x012D;
constexpr uint16_t META_RECTANGLE = 0x041B;
constexpr uint16_t META_INTERSECTCLIPRECT = 0x0416;
constexpr uint16_t META_SAVEDC = 0x001E;
constexpr uint16_t META_RESTOREDC = 0x0127;

// Enhanced metafile records.
constexpr uint32_t EMR_SETMAPMODE = 17;
constexpr uint32_t EMR_SETWINDOWEXTEX = 9;
constexpr uint32_t EMR_SETVIEWPORTEXTEX = 11;
constexpr uint32_t EMR_SETWORLDTRANSFORM = 35;
constexpr uint32_t EMR_SELECTOBJECT = 37;
constexpr uint32_t EMR_CREATEBRUSHINDIRECT = 39;
constexpr uint32_t EMR_RECTANGLE = 43;
constexpr uint32_t EMR_SETTEXTCOLOR = 24;
constexpr uint32_t EMR_SETBKMODE = 18;
constexpr uint32_t EMR_SETTEXTALIGN = 22;
constexpr uint32_t EMR_STRETCHDIBITS = 81;
constexpr uint32_t EMR_EXTCREATEFONTINDIRECTW = 82;
constexpr uint32_t EMR_EXTTEXTOUTW = 84;
constexpr uint32_t EMR_EXTSELECTCLIPRGN = 75;
constexpr uint32_t kNullPen = 0x80000008;

uint16_t W(int32_t v)
{
    return static_cast<uint16_t>(v);
}
uint32_t F(float v)
{
    return std::bit_cast<uint32_t>(v);
}

// A 24-bit sheet of paper with a canvas.
class MetafileSheet
{
public:
    MetafileSheet(int32_t w, int32_t h)
    {
        FBitmap.SetPixelFormat(pf24bit);
        FBitmap.SetSize(w, h);
        Canvas().GetBrush()->SetColor(kMetafilePaper);
        Canvas().FillRect(Rect(0, 0, w, h));
    }
    TCanvas& Canvas() { return *FBitmap.GetCanvas(); }
    TColor At(int32_t x, int32_t y) { return Canvas().GetPixel(x, y); }
    void Play(const std::vector<uint8_t>& bytes, const TRect& dest)
    {
        TMetafile m;
        ASSERT_TRUE(m.LoadFromBytes(bytes));
        m.Play(Canvas(), dest);
    }
    // The box of every pixel that is not paper (left, top, right, bottom inclusive); left INT32_MAX when none.
    TRect Touched()
    {
        TRect box{INT32_MAX, INT32_MAX, -1, -1};
        for (int32_t y = 0; y < FBitmap.GetHeight(); ++y)
            for (int32_t x = 0; x < FBitmap.GetWidth(); ++x)
                if (At(x, y) != kMetafilePaper)
                    box = {std::min(box.Left, x), std::min(box.Top, y), std::max(box.Right, x),
                           std::max(box.Bottom, y)};
        return box;
    }

private:
    TBitmap FBitmap;
};

// A placeable Windows metafile 100 x 100 units (96 an inch) that selects a null pen (slot 0) and a red brush
// (slot 1), then the given records.
TWmfBuilder RedWmf()
{
    TWmfBuilder wmf(0, 0, 100, 100, 96);
    wmf.Record(META_CREATEPENINDIRECT, {5, 0, 0, 0, 0})
        .Record(META_SELECTOBJECT, {0})
        .Record(META_CREATEBRUSHINDIRECT, {0, 0x00FF, 0, 0})
        .Record(META_SELECTOBJECT, {1});
    return wmf;
}

// An enhanced metafile of 96 x 96 reference pixels (or Frame hundredths of a millimetre square, 96 pixels an inch)
// that selects the null pen and a red brush (handle 1).
TEmfBuilder RedEmf(int32_t Frame = 2540)
{
    TEmfBuilder emf(Frame, Frame);
    emf.Record(EMR_SELECTOBJECT, {kNullPen})
        .Record(EMR_CREATEBRUSHINDIRECT, {1, 0, kMetafileRed, 0})
        .Record(EMR_SELECTOBJECT, {1});
    return emf;
}

TEST(Metafile, TheHeaderGivesTheSizeInPixelsAtNinetySixAnInch)
{
    struct Case
    {
        const char* What;
        std::vector<uint8_t> Bytes;
        bool Enhanced;
        int32_t Width, Height;
    };
    const Case cases[] = {
        {"placeable, 1440 units an inch", TWmfBuilder(0, 0, 2880, 1440, 1440).Bytes(), false, 192, 96},
        {"placeable, box from -50", TWmfBuilder(-50, -50, 50, 150, 96).Bytes(), false, 100, 200},
        {"without placeable header", TWmfBuilder().Record(META_SETWINDOWEXT, {30, 40}).Bytes(), false, 40, 30},
        {"without placeable header, short records first",
         TWmfBuilder().Record(META_SETMAPMODE, {8}).Record(META_SAVEDC, {}).Record(META_SETWINDOWEXT, {30, 40}).Bytes(),
         false, 40, 30},
        {"without any window", TWmfBuilder().Bytes(), false, 0, 0},
        {"enhanced, frame 1 by 2 inches", TEmfBuilder(2540, 5080).Bytes(), true, 96, 192},
    };
    for (const Case& c : cases) {
        TMetafile m;
        ASSERT_TRUE(m.LoadFromBytes(c.Bytes)) << c.What;
        EXPECT_EQ(m.GetEnhanced(), c.Enhanced) << c.What;
        EXPECT_EQ(m.GetWidth(), c.Width) << c.What;
        EXPECT_EQ(m.GetHeight(), c.Height) << c.What;
    }
}

TEST(Metafile, BytesThatAreNoMetafileAreRefused)
{
    std::vector<uint8_t> emf = TEmfBuilder(100, 100).Bytes();
    std::vector<uint8_t> wmf = TWmfBuilder().Bytes();
    std::vector<uint8_t> badSignature = emf;
    badSignature[40] = 'X';
    std::vector<uint8_t> badHeaderLength = wmf;
    badHeaderLength[2] = 8;
    for (const std::vector<uint8_t>& bytes :
         {badSignature, badHeaderLength, std::vector<uint8_t>(emf.begin(), emf.begin() + 60),
          std::vector<uint8_t>(wmf.begin(), wmf.begin() + 10), std::vector<uint8_t>{}}) {
        TMetafile m;
        EXPECT_FALSE(m.LoadFromBytes(bytes));
        EXPECT_TRUE(m.GetEmpty());
    }
    TMemoryStream stream;
    stream.WriteBuffer(badSignature.data(), static_cast<int32_t>(badSignature.size()));
    stream.SetPosition(0);
    TMetafile m;
    EXPECT_THROW(m.LoadFromStream(&stream), EInvalidGraphic);
}

TEST(MetafilePlayer, AWindowsMetafilesBoxIsStretchedOntoTheDestination)
{
    MetafileSheet sheet(60, 60);
    // The rectangle (20, 20)-(60, 60) of 100 x 100 units, drawn into 50 x 50 pixels at (5, 5): pixels 15 to 35,
    // less the far column and row, and one more of each without a pen.
    sheet.Play(RedWmf().Record(META_RECTANGLE, {60, 60, 20, 20}).Bytes(), Rect(5, 5, 55, 55));
    EXPECT_EQ(sheet.Touched(), (TRect{15, 15, 33, 33}));
    EXPECT_EQ(sheet.At(20, 20), kMetafileRed);
}

TEST(MetafilePlayer, EnhancedMetafilesFollowTheMappingModeAndTheWorldTransform)
{
    MetafileSheet sheet(100, 100);
    // 100 x 100 logical units onto 48 x 48 reference pixels, then scaled by 2 and moved by (10, 0) in the world:
    // the rectangle (0, 0)-(20, 20) covers world (10, 0)-(50, 40), pixels 4.8 .. 24 by 0 .. 19.2.
    sheet.Play(RedEmf()
                   .Record(EMR_SETMAPMODE, {8})
                   .Record(EMR_SETWINDOWEXTEX, {100, 100})
                   .Record(EMR_SETVIEWPORTEXTEX, {48, 48})
                   .Record(EMR_SETWORLDTRANSFORM, {F(2), F(0), F(0), F(2), F(10), F(0)})
                   .Record(EMR_RECTANGLE, {0, 0, 20, 20})
                   .Bytes(),
               Rect(0, 0, 96, 96));
    const TRect touched = sheet.Touched();
    EXPECT_EQ(touched.Left, 5);
    EXPECT_EQ(touched.Top, 0);
    EXPECT_NEAR(touched.Right, 23, 1);
    EXPECT_NEAR(touched.Bottom, 18, 1);
}

TEST(MetafilePlayer, ATurningTransformDrawsBoxesAndCurvesAsPolygons)
{
    // A quarter turn about the origin, then 96 pixels right: (x, y) goes to (96 - y, x).
    const uint32_t turn[] = {F(0), F(1), F(-1), F(0), F(96), F(0)};
    struct Case
    {
        const char* What;
        uint32_t Type;
        std::vector<uint32_t> Params;
    };
    const Case cases[] = {
        {"rectangle", EMR_RECTANGLE, {0, 0, 20, 40}},
        {"ellipse", 42, {0, 0, 20, 40}},
        {"pie", 47, {0, 0, 20, 40, 20, 20, 10, 0}},
    };
    for (const Case& c : cases) {
        TEmfBuilder emf = RedEmf();
        emf.Record(EMR_SETWORLDTRANSFORM, {turn[0], turn[1], turn[2], turn[3], turn[4], turn[5]});
        emf.RawBytes([&] {
            std::vector<uint8_t> bytes;
            for (const uint32_t v : {c.Type, static_cast<uint32_t>(8 + 4 * c.Params.size())})
                for (int k = 0; k < 4; ++k)
                    bytes.push_back(static_cast<uint8_t>(v >> (8 * k)));
            for (const uint32_t v : c.Params)
                for (int k = 0; k < 4; ++k)
                    bytes.push_back(static_cast<uint8_t>(v >> (8 * k)));
            return bytes;
        }());
        MetafileSheet sheet(100, 100);
        sheet.Play(emf.Bytes(), Rect(0, 0, 96, 96));
        const TRect touched = sheet.Touched();
        // The box 20 wide and 40 high lies 40 wide and 20 high at (56, 0).
        EXPECT_GE(touched.Left, 55) << c.What;
        EXPECT_LE(touched.Right, 96) << c.What;
        EXPECT_GE(touched.Top, 0) << c.What;
        EXPECT_LE(touched.Bottom, 21) << c.What;
        EXPECT_EQ(sheet.At(84, 15), kMetafileRed) << c.What; // (15, 12) before the turn: inside all three
    }
}

TEST(MetafilePlayer, ADamagedRecordEndsThePlaybackAndKeepsWhatWasDrawn)
{
    MetafileSheet wmf(50, 50);
    wmf.Play(RedWmf()
                 .Record(META_RECTANGLE, {20, 20, 0, 0})
                 .Raw({0xFFFF, 0x00FF, META_RECTANGLE, 100, 100, 50, 50}) // longer than the file
                 .Record(META_RECTANGLE, {100, 100, 60, 60})
                 .Bytes(),
             Rect(0, 0, 50, 50));
    EXPECT_EQ(wmf.Touched(), (TRect{0, 0, 8, 8}));

    // A bitmap whose bits lie past its record ends an enhanced metafile the same way.
    MetafileSheet emf(96, 96);
    emf.Play(RedEmf()
                 .Record(EMR_RECTANGLE, {0, 0, 10, 10})
                 .Record(EMR_STRETCHDIBITS, {0,  0,    0,  0, 40,       40, 0,  0,  2, 2, 80,
                                             40, 4000, 16, 0, 0xCC0020, 40, 40, 40, 2, 2, 1 | (24 << 16),
                                             0,  0,    0,  0, 0,        0})
                 .Record(EMR_RECTANGLE, {50, 50, 60, 60})
                 .Bytes(),
             Rect(0, 0, 96, 96));
    EXPECT_EQ(emf.Touched(), (TRect{0, 0, 8, 8}));
}

TEST(MetafilePlayer, ObjectIndicesOutsideTheTableAreIgnored)
{
    MetafileSheet sheet(50, 50);
    TWmfBuilder wmf = RedWmf();
    wmf.Objects(2)
        .Record(META_CREATEBRUSHINDIRECT, {0, 0, 0x00FF, 0}) // the table is full: not created
        .Record(META_SELECTOBJECT, {2})
        .Record(META_SELECTOBJECT, {0xFFFF})
        .Record(META_RECTANGLE, {20, 20, 0, 0});
    sheet.Play(wmf.Bytes(), Rect(0, 0, 50, 50));
    EXPECT_EQ(sheet.At(5, 5), kMetafileRed);

    MetafileSheet emf(96, 96);
    emf.Play(RedEmf()
                 .Handles(2)
                 .Record(EMR_CREATEBRUSHINDIRECT, {7, 0, kBlue, 0})
                 .Record(EMR_SELECTOBJECT, {7})
                 .Record(EMR_SELECTOBJECT, {0x7FFFFFFF})
                 .Record(EMR_RECTANGLE, {0, 0, 10, 10})
                 .Bytes(),
             Rect(0, 0, 96, 96));
    EXPECT_EQ(emf.At(5, 5), kMetafileRed);
}

TEST(MetafilePlayer, ClippingLimitsDrawingAndARestoredStateTakesItsClipBack)
{
    MetafileSheet sheet(50, 50);
    sheet.Play(RedWmf()
                   .Record(META_SAVEDC, {})
                   .Record(META_INTERSECTCLIPRECT, {40, 40, 20, 20})
                   .Record(META_RECTANGLE, {100, 100, 0, 0})
                   .Record(META_RESTOREDC, {W(-1)})
                   .Record(META_RECTANGLE, {10, 10, 0, 0})
                   .Bytes(),
               Rect(0, 0, 50, 50));
    EXPECT_EQ(sheet.At(15, 15), kMetafileRed);
    EXPECT_EQ(sheet.At(25, 25), kMetafilePaper); // clipped away
    EXPECT_EQ(sheet.At(2, 2), kMetafileRed);     // drawn after the restore
    EXPECT_EQ(sheet.At(8, 8), kMetafilePaper);
    // The caller's clip region is the canvas's again afterwards: none.
    EXPECT_EQ(sheet.Canvas().GetClipRegion(), nullptr);
}

TEST(MetafilePlayer, BitmapsAreStretchedIntoTheirRectangle)
{
    MetafileSheet sheet(96, 96);
    // 2 x 2 pixels, bottom row first: blue, green; red, white.
    sheet.Play(TEmfBuilder(2540, 2540)
                   .Record(EMR_STRETCHDIBITS,
                           {0,  0,   0,  0, 0,        0,  0,          0,          2,          2,         80,
                            40, 120, 16, 0, 0xCC0020, 40, 40,         40,         2,          2,         1 | (24 << 16),
                            0,  16,  0,  0, 0,        0,  0x000000FF, 0x000000FF, 0xFFFF0000, 0x0000FFFF})
                   .Bytes(),
               Rect(0, 0, 96, 96));
    EXPECT_EQ(sheet.At(10, 10), kMetafileRed);
    EXPECT_EQ(sheet.At(30, 10), 0xFFFFFF);
    EXPECT_EQ(sheet.At(10, 30), kBlue);
    EXPECT_EQ(sheet.At(30, 30), 0x00FF00);
    EXPECT_EQ(sheet.At(45, 45), kMetafilePaper);
}

TEST(MetafilePlayer, HugeCoordinatesStayOnTheCanvas)
{
    MetafileSheet sheet(40, 40);
    sheet.Play(RedEmf().Record(EMR_RECTANGLE, {0x80000001, 0x80000001, 0x7FFFFFFF, 0x7FFFFFFF}).Bytes(),
               Rect(0, 0, 40, 40));
    EXPECT_EQ(sheet.At(0, 0), kMetafileRed);
    EXPECT_EQ(sheet.At(39, 39), kMetafileRed);
    // A destination far larger than the canvas.
    MetafileSheet far(40, 40);
    far.Play(RedEmf().Record(EMR_RECTANGLE, {0, 0, 96, 96}).Bytes(), Rect(-2000000000, 0, 2000000000, 40));
    EXPECT_EQ(far.At(20, 20), kMetafileRed);
}

// An enhanced metafile writing Text in blue at (X, Y) (its cell's top-left corner) on a transparent background,
// in "DejaVu Sans" 20 pixels high, bold.
std::vector<uint8_t> TextMetafile(int32_t X, int32_t Y, const std::u16string& Text, uint32_t Align = 0)
{
    const std::u16string face = u"DejaVu Sans";
    std::vector<uint32_t> font = {EMR_EXTCREATEFONTINDIRECTW, 0, 1, static_cast<uint32_t>(-20), 0, 0, 0, 700, 0, 0};
    for (size_t i = 0; i < 32; i += 2) {
        const uint32_t a = i < face.size() ? face[i] : 0, b = i + 1 < face.size() ? face[i + 1] : 0;
        font.push_back(a | (b << 16));
    }
    font[1] = static_cast<uint32_t>(4 * font.size());
    // Bounds, graphics mode, scales, the point, the characters at offset 76, no options, no rectangle, no spacing.
    std::vector<uint32_t> text = {EMR_EXTTEXTOUTW,
                                  0,
                                  0,
                                  0,
                                  0,
                                  0,
                                  1,
                                  0,
                                  0,
                                  static_cast<uint32_t>(X),
                                  static_cast<uint32_t>(Y),
                                  static_cast<uint32_t>(Text.size()),
                                  76,
                                  0,
                                  0,
                                  0,
                                  0,
                                  0,
                                  0};
    for (size_t i = 0; i < Text.size(); i += 2)
        text.push_back(Text[i] | (i + 1 < Text.size() ? static_cast<uint32_t>(Text[i + 1]) << 16 : 0));
    text[1] = static_cast<uint32_t>(4 * text.size());
    const auto bytes = [](const std::vector<uint32_t>& words) {
        std::vector<uint8_t> out;
        for (const uint32_t v : words)
            for (int k = 0; k < 4; ++k)
                out.push_back(static_cast<uint8_t>(v >> (8 * k)));
        return out;
    };
    TEmfBuilder emf(2540, 2540);
    emf.Record(EMR_SETTEXTCOLOR, {kBlue})
        .Record(EMR_SETBKMODE, {1})
        .Record(EMR_SETTEXTALIGN, {Align})
        .RawBytes(bytes(font))
        .Record(EMR_SELECTOBJECT, {1})
        .RawBytes(bytes(text));
    return emf.Bytes();
}

TEST(MetafilePlayer, TextIsWrittenInTheTextColourAtItsReferencePoint)
{
    MetafileSheet sheet(96, 96);
    sheet.Play(TextMetafile(20, 20, u"Hi"), Rect(0, 0, 96, 96));
    const TRect touched = sheet.Touched();
    ASSERT_NE(touched.Left, INT32_MAX) << "no text drawn";
    // Aligned by its cell's top-left corner, two letters of a 20-pixel font.
    EXPECT_GE(touched.Left, 20);
    EXPECT_GE(touched.Top, 20);
    EXPECT_LE(touched.Right, 60);
    EXPECT_LE(touched.Bottom, 48);
    int blue = 0, other = 0;
    for (int32_t y = touched.Top; y <= touched.Bottom; ++y)
        for (int32_t x = touched.Left; x <= touched.Right; ++x) {
            const TColor c = sheet.At(x, y);
            blue += c == kBlue;
            other += c != kBlue && c != kMetafilePaper;
        }
    EXPECT_GT(blue, 20);
    EXPECT_EQ(other, 0); // no smoothing, and a transparent background

    // Aligned by the baseline instead, capitals stand on the row above it.
    MetafileSheet baseline(96, 96);
    baseline.Play(TextMetafile(20, 60, u"HE", 24), Rect(0, 0, 96, 96));
    EXPECT_NEAR(baseline.Touched().Bottom, 59, 1);
    EXPECT_LT(baseline.Touched().Top, 50);
}

TEST(MetafilePlayer, ALineReachingFarPastTheCanvasShowsItsLettersWhereTheWholeLinePutsThem)
{
    // Only the letters near the canvas are laid out; they land where the whole line, drawn at once, puts them.
    const std::u16string line = std::u16string(60, u'M') + u"Hi there";
    MetafileSheet played(96, 40);
    played.Play(TextMetafile(-1000, 10, line), Rect(0, 0, 96, 96));
    MetafileSheet whole(96, 40);
    TFont font;
    font.SetName("DejaVu Sans");
    font.SetHeight(-20);
    TFontStyles bold;
    bold.Include(fsBold);
    font.SetStyle(bold);
    font.SetColor(kBlue);
    whole.Canvas().GetBrush()->SetStyle(bsClear);
    qm::TextOut(whole.Canvas(), font, -1000, 10, std::string(60, 'M') + "Hi there");
    ASSERT_NE(whole.Touched().Left, INT32_MAX) << "the line should reach the canvas";
    int64_t differing = 0;
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 96; ++x)
            differing += played.At(x, y) != whole.At(x, y);
    EXPECT_EQ(differing, 0);
}

TEST(MetafilePlayer, FlatteningCurvesStopsAtItsBudget)
{
    // Two long curves flatten into 64 points each; a budget below that cuts the line short.
    using qm::metafile::TPointD;
    const std::vector<TPointD> controls = {{300, 0}, {600, 300}, {900, 0}, {1200, -300}, {1500, 300}, {1800, 0}};
    const struct
    {
        size_t Budget;
        size_t Points;
    } cases[] = {{0, 0}, {1, 1}, {50, 50}, {128, 128}, {1000, 128}};
    for (const auto& c : cases) {
        const std::vector<TPointD> flat = qm::metafile::FlattenBeziers({0, 0}, controls, c.Budget);
        ASSERT_EQ(flat.size(), c.Points) << "budget " << c.Budget;
        if (c.Points == 128) {
            EXPECT_DOUBLE_EQ(flat.back().X, 1800);
            EXPECT_DOUBLE_EQ(flat.back().Y, 0);
        }
    }
}

TEST(MetafilePlayer, APathKeepsNoMorePointsOrFiguresThanItsLimits)
{
    using namespace qm::metafile;
    MetafileSheet sheet(8, 8);
    const auto points = [](const TPath& path) {
        size_t total = 0;
        for (const auto& f : path.Figures)
            total += f.size();
        return total;
    };
    // A figure nearly at the limit, then a new figure from the current position that lines extend: together they
    // would pass it.
    {
        TPlayer player(sheet.Canvas(), 0, TXForm{});
        player.BeginPath();
        player.Polyline(std::vector<TPointD>(kMaxPathPoints - 1, TPointD{1, 1}));
        player.MoveTo({2, 2});
        player.PolylineTo(std::vector<TPointD>(5, TPointD{3, 3}));
        const std::vector<TPointD> curve = {{4, 4}, {5, 5}, {6, 6}};
        player.PolyBezierTo(curve);
        EXPECT_LE(points(player.Path()), kMaxPathPoints);
        EXPECT_EQ(player.Path().PointCount, points(player.Path()));
    }
    // Figures of one point each stop at the figure limit.
    {
        TPlayer player(sheet.Canvas(), 0, TXForm{});
        player.BeginPath();
        const std::vector<TPointD> one = {{1, 1}};
        for (size_t i = 0; i < kMaxPathFigures + 10; ++i)
            player.Polyline(one);
        EXPECT_EQ(player.Path().Figures.size(), kMaxPathFigures);
        EXPECT_EQ(player.Path().PointCount, kMaxPathFigures);
    }
}

// A clip region record of Count strips 2 pixels wide, Step apart from Left, reaching far above and below.
std::vector<uint8_t> StripRegion(int32_t Left, int32_t Step, uint32_t Count, uint32_t Mode)
{
    std::vector<uint32_t> words = {
        EMR_EXTSELECTCLIPRGN, 8 + 8 + 32 + 16 * Count, 32 + 16 * Count, Mode, 32, 1, Count, 16 * Count, 0, 0, 0, 0};
    for (uint32_t i = 0; i < Count; ++i) {
        const int32_t x = Left + Step * static_cast<int32_t>(i);
        words.insert(words.end(),
                     {static_cast<uint32_t>(x), static_cast<uint32_t>(-100000), static_cast<uint32_t>(x + 2), 100000});
    }
    std::vector<uint8_t> bytes;
    for (const uint32_t w : words)
        for (int k = 0; k < 4; ++k)
            bytes.push_back(static_cast<uint8_t>(w >> (8 * k)));
    return bytes;
}

TEST(MetafilePlayer, AClipRegionPastTheSpanLimitLeavesTheClipAsItWas)
{
    // One reference pixel to a canvas pixel; clip regions reach 1608 pixels past each side, 4824 rows. Strips
    // every 8 pixels there are 603 records' worth of spans on each row: under the limit alone, over it twice.
    constexpr int32_t kSide = 1608;
    constexpr uint32_t kStrips = 603;
    const auto evens = [&](uint32_t mode) { return StripRegion(-kSide, 8, kStrips, mode); };
    const auto odds = [&](uint32_t mode) { return StripRegion(-kSide + 4, 8, kStrips, mode); };
    const struct
    {
        const char* Name;
        std::vector<std::vector<uint8_t>> Regions;
        TColor Even, Odd, Between;
    } cases[] = {
        // The first region, within the limit, clips; the union with the second would pass it.
        {"a union past the limit is not taken",
         {evens(RGN_COPY), odds(RGN_OR)},
         kMetafileRed,
         kMetafilePaper,
         kMetafilePaper},
        {"one record past the limit is not taken",
         {StripRegion(-kSide, 4, 2 * kStrips, RGN_COPY)},
         kMetafileRed,
         kMetafileRed,
         kMetafileRed},
    };
    for (const auto& c : cases) {
        TEmfBuilder emf = RedEmf(kSide * 2540 / 96);
        for (const auto& r : c.Regions)
            emf.RawBytes(r);
        MetafileSheet sheet(kSide, kSide);
        sheet.Play(emf.Record(EMR_RECTANGLE, {0, 0, kSide, kSide}).Bytes(), Rect(0, 0, kSide, kSide));
        EXPECT_EQ(sheet.At(400, 800), c.Even) << c.Name;
        EXPECT_EQ(sheet.At(404, 800), c.Odd) << c.Name;
        EXPECT_EQ(sheet.At(402, 800), c.Between) << c.Name;
    }
}

} // namespace
