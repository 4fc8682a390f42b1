// Where text lands and how it is rendered: turned by the font's orientation, placed on its reference point by the
// alignment flags, smoothed only for the antialiased qualities, shown in part when far larger than the surface;
// glyph black boxes; exact pixel heights and cell heights of logical fonts, also for cells beyond a face's sizes.
#include "platform/gfx/font.h"
#include "platform/gfx/logical_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>

namespace {

constexpr TColor kWhite = 0xFFFFFF;

struct TPicture
{
    TBitmap Bitmap;
    explicit TPicture(int32_t Size = 120)
    {
        Bitmap.SetPixelFormat(pf24bit);
        Bitmap.SetSize(Size, Size);
        Bitmap.GetCanvas()->GetBrush()->SetColor(kWhite);
        Bitmap.GetCanvas()->FillRect(Rect(0, 0, Size, Size));
        Bitmap.GetCanvas()->GetBrush()->SetStyle(bsClear);
    }
    TColor At(int32_t X, int32_t Y) { return Bitmap.GetCanvas()->GetPixel(X, Y); }
    // The smallest rectangle (right and bottom excluded) holding every pixel that is not white.
    TRect Ink()
    {
        TRect r = Rect(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);
        for (int32_t y = 0; y < Bitmap.GetHeight(); ++y)
            for (int32_t x = 0; x < Bitmap.GetWidth(); ++x)
                if (At(x, y) != kWhite)
                    r = Rect(std::min(r.Left, x), std::min(r.Top, y), std::max(r.Right, x + 1),
                             std::max(r.Bottom, y + 1));
        return r;
    }
};

TFont TestFont(int32_t Orientation = 0, uint8_t Quality = NONANTIALIASED_QUALITY)
{
    TFont f;
    f.SetName("DejaVu Sans");
    f.SetHeight(-16);
    f.SetOrientation(Orientation);
    f.SetQuality(Quality);
    return f;
}

TEST(TextPlacement, TheOrientationTurnsTheTextCounterClockwiseAboutItsReferencePoint)
{
    const std::string text = "HHHHHH";
    const TSize e = qm::TextExtent(TestFont(), text);
    ASSERT_GT(e.cx, 2 * e.cy) << "a text much longer than high shows which way it runs";
    constexpr int32_t X = 60, Y = 60;
    // Where the turned cell lies for each quarter turn: right of the point, above it, left of it, below it.
    const struct
    {
        int32_t Orientation;
        TRect Cell;
    } cases[] = {
        {0, Rect(X, Y, X + e.cx, Y + e.cy)},    {900, Rect(X, Y - e.cx, X + e.cy, Y)},
        {1800, Rect(X - e.cx, Y - e.cy, X, Y)}, {2700, Rect(X - e.cy, Y, X, Y + e.cx)},
        {-900, Rect(X - e.cy, Y, X, Y + e.cx)},
    };
    for (const auto& c : cases) {
        TPicture p;
        qm::TextOut(*p.Bitmap.GetCanvas(), TestFont(c.Orientation), X, Y, text);
        const TRect ink = p.Ink();
        EXPECT_GE(ink.Left, c.Cell.Left - 1) << c.Orientation;
        EXPECT_GE(ink.Top, c.Cell.Top - 1) << c.Orientation;
        EXPECT_LE(ink.Right, c.Cell.Right + 1) << c.Orientation;
        EXPECT_LE(ink.Bottom, c.Cell.Bottom + 1) << c.Orientation;
        const bool runsAcross = c.Cell.Right - c.Cell.Left > c.Cell.Bottom - c.Cell.Top;
        EXPECT_EQ(ink.Right - ink.Left > ink.Bottom - ink.Top, runsAcross) << c.Orientation;
    }
    // Half a right angle: the text climbs up and to the right of the point, about as far in both directions.
    TPicture p;
    qm::TextOut(*p.Bitmap.GetCanvas(), TestFont(450), X, Y, text);
    const TRect ink = p.Ink();
    EXPECT_GE(ink.Left, X - e.cy);
    EXPECT_LE(ink.Bottom, Y + e.cy);
    EXPECT_GT(ink.Right - X, e.cx / 2);
    EXPECT_GT(Y - ink.Top, e.cx / 2);
}

TEST(TextPlacement, AlignmentFlagsMoveTheTextOntoItsReferencePoint)
{
    const TFont font = TestFont();
    const std::string text = "Tag";
    const TSize e = qm::TextExtent(font, text);
    const int32_t ascent = qm::GetTextMetrics(font).tmAscent;
    constexpr int32_t X = 60, Y = 60;
    // Each alignment against the same text written from its cell's top-left corner.
    const struct
    {
        uint32_t Align;
        int32_t Left, Top;
    } cases[] = {
        {TA_BASELINE | TA_CENTER, X - e.cx / 2, Y - ascent},
        {TA_RIGHT | TA_TOP, X - e.cx, Y},
        {TA_CENTER | TA_BOTTOM, X - e.cx / 2, Y - e.cy},
        {TA_LEFT | TA_BASELINE, X, Y - ascent},
    };
    for (const auto& c : cases) {
        TPicture aligned, plain;
        aligned.Bitmap.GetCanvas()->SetTextAlign(c.Align);
        aligned.Bitmap.GetCanvas()->GetFont()->SetName("DejaVu Sans");
        aligned.Bitmap.GetCanvas()->GetFont()->SetHeight(-16);
        aligned.Bitmap.GetCanvas()->TextOut(X, Y, text);
        qm::TextOut(*plain.Bitmap.GetCanvas(), font, c.Left, c.Top, text);
        int32_t differing = 0;
        for (int32_t y = 0; y < 120; ++y)
            for (int32_t x = 0; x < 120; ++x)
                differing += aligned.At(x, y) != plain.At(x, y) ? 1 : 0;
        EXPECT_EQ(differing, 0) << c.Align;
        EXPECT_NE(plain.Ink().Right, INT32_MIN) << "something was written";
    }
}

TEST(TextPlacement, OnlyTheAntialiasedQualitiesSmoothGlyphEdges)
{
    const struct
    {
        uint8_t Quality;
        bool Smooth;
    } cases[] = {
        {DEFAULT_QUALITY, false},          {DRAFT_QUALITY, false},      {PROOF_QUALITY, false},
        {NONANTIALIASED_QUALITY, false},   {ANTIALIASED_QUALITY, true}, {CLEARTYPE_QUALITY, true},
        {CLEARTYPE_NATURAL_QUALITY, true},
    };
    for (const auto& c : cases) {
        TPicture p;
        TFont font = TestFont(0, c.Quality);
        font.SetColor(clBlack);
        qm::TextOut(*p.Bitmap.GetCanvas(), font, 10, 10, "Swag");
        std::set<TColor> colours;
        for (int32_t y = 0; y < 40; ++y)
            for (int32_t x = 0; x < 80; ++x)
                colours.insert(p.At(x, y));
        EXPECT_TRUE(colours.count(clBlack)) << int(c.Quality);
        EXPECT_EQ(colours.size() > 2, c.Smooth) << int(c.Quality) << " colours " << colours.size();
    }
}

TEST(TextPlacement, ATurnedTextFarLongerThanTheSurfaceShowsItsVisiblePart)
{
    // Both texts run off the surface after a few characters, so the surface shows the same of each; turned, the
    // long one's cell is millions of pixels on each side, far more than any scratch image can be.
    const std::string shortText(12, 'H');
    const std::string longText(150000, 'H');
    for (const TBrushStyle brush : {bsClear, bsSolid}) {
        TPicture seen[2];
        for (int i = 0; i < 2; ++i) {
            TCanvas& canvas = *seen[i].Bitmap.GetCanvas();
            canvas.GetBrush()->SetStyle(brush);
            canvas.GetBrush()->SetColor(0x00C000);
            TFont font = TestFont(450);
            font.SetHeight(-100);
            qm::TextOut(canvas, font, 10, 110, i == 0 ? shortText : longText, nullptr, TA_LEFT | TA_BASELINE);
        }
        ASSERT_NE(seen[0].Ink().Right, INT32_MIN) << brush;
        int32_t differing = 0;
        for (int32_t y = 0; y < 120; ++y)
            for (int32_t x = 0; x < 120; ++x)
                differing += seen[0].At(x, y) != seen[1].At(x, y) ? 1 : 0;
        EXPECT_EQ(differing, 0) << brush;
    }
}

TEST(TextPlacement, GlyphBlackBoxesHoldTheInkOfOneCharacter)
{
    const TFont font = TestFont();
    for (const std::string c : {"W", "l", ".", "g"}) {
        TPicture p;
        qm::TextOut(*p.Bitmap.GetCanvas(), font, 20, 20, c);
        const TRect ink = p.Ink();
        const TSize box = qm::GlyphBlackBox(font, c);
        // The outline's box: the drawn pixels may leave out a sliver of its edges, never more.
        EXPECT_GE(box.cx, ink.Right - ink.Left) << c;
        EXPECT_LE(box.cx, ink.Right - ink.Left + 2) << c;
        EXPECT_GE(box.cy, ink.Bottom - ink.Top) << c;
        EXPECT_LE(box.cy, ink.Bottom - ink.Top + 2) << c;
    }
    EXPECT_EQ(qm::GlyphBlackBox(font, " "), (TSize{1, 1})) << "a character without ink";
    TFont turned = font;
    turned.SetOrientation(900);
    EXPECT_EQ(qm::GlyphBlackBox(turned, "W"), qm::GlyphBlackBox(font, "W")) << "measured unturned";
}

TEST(FontHeights, APixelHeightSetIsKeptAndAPositiveRecordHeightIsTheCell)
{
    TFont font;
    for (const int32_t pixels : {13, 14, 30, 41}) {
        font.SetHeight(-pixels);
        EXPECT_EQ(font.PixelHeight(), pixels);
    }
    font.SetSize(12);
    EXPECT_EQ(font.PixelHeight(), 16) << "a size set afterwards decides again";

    for (const int32_t cell : {12, 20, 37, 64}) {
        LOGFONTA record;
        qm::SetLogFontFace(record, "DejaVu Sans");
        record.lfHeight = cell;
        record.lfEscapement = 450;
        record.lfQuality = ANTIALIASED_QUALITY;
        record.lfCharSet = GREEK_CHARSET;
        TFont made;
        qm::TLogicalFont(record).AssignTo(made);
        const int32_t got = qm::GetTextMetrics(made).tmHeight;
        EXPECT_LE(got, cell);
        TFont taller = made;
        taller.SetHeight(made.GetHeight() - 1);
        EXPECT_GT(qm::GetTextMetrics(taller).tmHeight, cell) << "the largest character height that fits";
        EXPECT_EQ(made.GetOrientation(), 450);
        EXPECT_EQ(made.GetQuality(), ANTIALIASED_QUALITY);
        EXPECT_EQ(made.GetCharset(), GREEK_CHARSET);
    }
}

TEST(FontHeights, AStoredCellBeyondTheFacesSizesGivesACharacterWithinIt)
{
    // Far beyond the sizes a face is made for, the metrics stop growing or even wrap; the search for the
    // character height must still end, within the cell. The platform font holds at most 32767 pixels.
    for (const char* face : {"DejaVu Sans", "Noto Sans Mono"})
        for (const int32_t stored : {30000, INT32_MAX}) {
            LOGFONTA record;
            qm::SetLogFontFace(record, face);
            record.lfHeight = stored;
            TFont made;
            qm::TLogicalFont(record).AssignTo(made);
            EXPECT_LE(made.GetHeight(), -1) << face << " " << stored;
            EXPECT_GE(made.GetHeight(), -std::min(stored, 32767)) << face << " " << stored;
        }
}

} // namespace
