// Fonts and text on a canvas: point sizes as pixels, text cells, and glyphs stored in the font's colour only.
#include "platform/gfx/font.h"

#include "platform/gfx/text_caching.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

TEST(Font, PointSizesBecomePixelsAtNinetySixPerInch)
{
    const struct
    {
        int32_t points, pixels;
    } cases[] = {{8, 11}, {9, 12}, {12, 16}, {0, 0}, {-9, -12}};
    for (const auto& c : cases) {
        TFont font;
        font.SetSize(c.points);
        EXPECT_EQ(font.PixelHeight(), c.pixels) << c.points;
    }
}

TEST(Font, LongerTextIsWiderAndEveryLineIsAsHigh)
{
    TFont font;
    const TSize short_ = qm::TextExtent(font, "Ab");
    const TSize long_ = qm::TextExtent(font, "Ab Ab Ab");
    EXPECT_GT(short_.cx, 0);
    EXPECT_GT(long_.cx, short_.cx);
    EXPECT_EQ(long_.cy, short_.cy);
    EXPECT_EQ(qm::TextExtent(font, "").cx, 0);
    TFont big;
    big.SetSize(24);
    EXPECT_GT(qm::TextExtent(big, "Ab").cy, short_.cy);
}

// Farsi words with their access key inside draw wider than their advances (the underline parts the joined
// letters): they are measured by their ink, up to the widest line whose ink is measured; a runaway line is measured
// by its advances.
TEST(DrawnTextWidth, FarsiWordsWithAnAccessKeyInsideAreAsWideAsTheirInkUpToTheBound)
{
    TFont font;
    font.SetName("Tahoma");
    font.SetHeight(-11);
    // "Progressive", its access key on its second letter.
    const std::string keyed = "\u067e&\u064a\u0634\u0631\u0648\u0646\u062f\u0647";
    const std::string shown = "\u067e\u064a\u0634\u0631\u0648\u0646\u062f\u0647";
    const int32_t advance = qm::TextExtent(font, shown).cx;
    // The advances of a long line with its key and without it may round a pixel apart.
    constexpr int32_t kRounding = 1;
    EXPECT_GT(qm::DrawnTextWidth(font, keyed, qm::TAccessKeys::Marked), advance + kRounding);
    EXPECT_EQ(qm::DrawnTextWidth(font, shown, qm::TAccessKeys::None), advance);
    EXPECT_EQ(qm::DrawnTextWidth(font, "", qm::TAccessKeys::Marked), 0);

    // The same words followed by a run of letters, their advances just short of the bound and just beyond it.
    const auto padded = [&](const std::string& Words, int32_t Width) {
        std::string line = Words + " ";
        while (qm::TextExtent(font, shown + " " + line.substr(Words.size() + 1) + "m").cx < Width)
            line += 'm';
        return line;
    };
    const std::string longest = padded(keyed, qm::kWidestInkMeasured - 1);
    const int32_t longestAdvance = qm::TextExtent(font, shown + longest.substr(keyed.size())).cx;
    ASSERT_LT(longestAdvance, qm::kWidestInkMeasured);
    EXPECT_GT(qm::DrawnTextWidth(font, longest, qm::TAccessKeys::Marked), longestAdvance + kRounding);
    const std::string runaway = longest + "mm";
    const int32_t runawayAdvance = qm::TextExtent(font, shown + runaway.substr(keyed.size())).cx;
    ASSERT_GE(runawayAdvance, qm::kWidestInkMeasured);
    EXPECT_NEAR(qm::DrawnTextWidth(font, runaway, qm::TAccessKeys::Marked), runawayAdvance, kRounding);
}

// Counts the pixels of each colour inside and outside the text cell at (X, Y).
struct Census
{
    int32_t Ink = 0, Background = 0, Other = 0, Outside = 0;
};

Census Count(TBitmap& b, TRect cell, TColor ink, TColor background, TColor ground)
{
    Census c;
    for (int32_t y = 0; y < b.GetHeight(); ++y)
        for (int32_t x = 0; x < b.GetWidth(); ++x) {
            const TColor p = b.GetCanvas()->GetPixel(x, y);
            const bool in = x >= cell.Left && x < cell.Right && y >= cell.Top && y < cell.Bottom;
            if (!in)
                c.Outside += p != ground ? 1 : 0;
            else if (p == ink)
                ++c.Ink;
            else if (p == background)
                ++c.Background;
            else
                ++c.Other;
        }
    return c;
}

TEST(TextOut, OpaqueBrushFillsTheCellAndGlyphsTakeTheFontColour)
{
    constexpr TColor kGround = 0x102030, kBrush = 0x00FFFF, kInk = 0x0000C0;
    for (const TPixelFormat format : {pf24bit, pf32bit, pf8bit}) {
        TBitmap b;
        b.SetPixelFormat(format);
        b.SetSize(80, 30);
        b.GetCanvas()->GetBrush()->SetColor(kGround);
        b.GetCanvas()->FillRect(Rect(0, 0, 80, 30));
        const TColor ground = b.GetCanvas()->GetPixel(0, 0); // the nearest colour on 8 bits
        TFont font;
        font.SetColor(kInk);
        b.GetCanvas()->GetBrush()->SetColor(kBrush);
        qm::TextOut(*b.GetCanvas(), font, 5, 4, "Hello");
        const TSize e = qm::TextExtent(font, "Hello");
        // On 8 bits the colours are stored as their nearest table entries; only the cell's bounds are compared.
        const bool exact = format != pf8bit;
        const Census c = Count(b, Rect(5, 4, 5 + e.cx, 4 + e.cy), kInk, kBrush, ground);
        EXPECT_EQ(c.Outside, 0) << int(format);
        if (exact) {
            EXPECT_GT(c.Ink, 15) << int(format);
            EXPECT_GT(c.Background, c.Ink) << int(format);
            EXPECT_EQ(c.Other, 0) << "glyph pixels are drawn without smoothing";
        }
    }
}

TEST(TextOut, ClearBrushLeavesTheBackground)
{
    constexpr TColor kGround = 0xFFFFFF;
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(60, 24);
    b.GetCanvas()->GetBrush()->SetColor(kGround);
    b.GetCanvas()->FillRect(Rect(0, 0, 60, 24));
    b.GetCanvas()->GetBrush()->SetStyle(bsClear);
    TFont font;
    font.SetStyle({fsBold, fsUnderline});
    qm::TextOut(*b.GetCanvas(), font, -3, 2, "Wg");
    const TSize e = qm::TextExtent(font, "Wg");
    const Census c = Count(b, Rect(-3, 2, -3 + e.cx, 2 + e.cy), clBlack, kGround, kGround);
    EXPECT_EQ(c.Outside, 0);
    EXPECT_GT(c.Ink, 10);
    EXPECT_GT(c.Background, 0);
    EXPECT_EQ(c.Other, 0);
}

} // namespace

namespace {

TEST(TextMetrics, TheCellIsAscentAndDescentAndItsLeadingWhatLiesAboveTheCharacterHeight)
{
    for (const int32_t height : {-12, -24, -40}) {
        TFont font;
        font.SetName("DejaVu Sans");
        font.SetHeight(height);
        const TTextMetric m = qm::GetTextMetrics(font);
        EXPECT_EQ(m.tmHeight, m.tmAscent + m.tmDescent) << height;
        EXPECT_EQ(m.tmHeight, qm::TextExtent(font, "x").cy) << height;
        EXPECT_EQ(m.tmInternalLeading, m.tmHeight + height) << height;
        EXPECT_GT(m.tmDescent, 0) << height;
        EXPECT_GT(m.tmInternalLeading, 0) << height;
    }
}

// The lowest row of ink of "H" written at Y, with the canvas's text alignment.
int32_t LowestInk(uint32_t Align, int32_t Y)
{
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(40, 80);
    b.GetCanvas()->GetBrush()->SetColor(clWhite);
    b.GetCanvas()->FillRect(Rect(0, 0, 40, 80));
    b.GetCanvas()->GetBrush()->SetStyle(bsClear);
    b.GetCanvas()->SetTextAlign(Align);
    b.GetCanvas()->TextOut(2, Y, "H");
    int32_t lowest = -1;
    for (int32_t y = 0; y < 80; ++y)
        for (int32_t x = 0; x < 40; ++x)
            if (b.GetCanvas()->GetPixel(x, y) != clWhite)
                lowest = y;
    return lowest;
}

TEST(TextMetrics, BaselineAlignmentPutsTheBaselineAtY)
{
    TFont font;
    const int32_t ascent = qm::GetTextMetrics(font).tmAscent;
    EXPECT_EQ(LowestInk(TA_BASELINE, 40), 39) << "H stands on the baseline";
    EXPECT_EQ(LowestInk(TA_TOP, 40), 40 + ascent - 1) << "the cell's top at Y";
}

} // namespace

namespace {

// The rectangle of the pixels of B that are not white; empty when there are none.
TRect InkOf(TBitmap& B)
{
    TRect ink{B.GetWidth(), B.GetHeight(), 0, 0};
    for (int32_t y = 0; y < B.GetHeight(); ++y)
        for (int32_t x = 0; x < B.GetWidth(); ++x)
            if (B.GetCanvas()->GetPixel(x, y) != clWhite)
                ink = {std::min(ink.Left, x), std::min(ink.Top, y), std::max(ink.Right, x + 1),
                       std::max(ink.Bottom, y + 1)};
    return ink;
}

// Glyphs whose ink reaches past the text's cell (the dots under Arabic letters at a small size, an italic's
// overhang) are written whole, and TextInkBox is where they lie.
TEST(TextOut, GlyphsReachingPastTheCellAreWrittenWholeWhereTextInkBoxSays)
{
    struct TCase
    {
        const char* Text;
        int32_t Height;
        TFontStyles Style;
    };
    for (const TCase& c : {TCase{"اصلي:", -11, {}}, TCase{"fjf", -30, {fsItalic}}}) {
        for (const bool caching : {true, false}) {
            qm::SetTextCaching(caching);
            TFont font;
            font.SetName("Tahoma");
            font.SetHeight(c.Height);
            font.SetStyle(c.Style);
            TBitmap b;
            b.SetPixelFormat(pf24bit);
            b.SetSize(200, 120);
            b.GetCanvas()->GetBrush()->SetColor(clWhite);
            b.GetCanvas()->FillRect(Rect(0, 0, 200, 120));
            b.GetCanvas()->GetBrush()->SetStyle(bsClear);
            qm::TextOut(*b.GetCanvas(), font, 40, 40, c.Text);
            const TRect ink = InkOf(b);
            const TRect box = qm::TextInkBox(font, c.Text);
            const TSize cell = qm::TextExtent(font, c.Text);
            const std::string where = std::string(c.Text) + (caching ? " kept" : " afresh");
            // Past the cell, else there is nothing to show.
            EXPECT_TRUE(ink.Left < 40 || ink.Top < 40 || ink.Right > 40 + cell.cx || ink.Bottom > 40 + cell.cy)
                << where;
            // The box is the cell and the ink together.
            EXPECT_EQ(box.Left, std::min(0, ink.Left - 40)) << where;
            EXPECT_EQ(box.Top, std::min(0, ink.Top - 40)) << where;
            EXPECT_EQ(box.Right, std::max(cell.cx, ink.Right - 40)) << where;
            EXPECT_EQ(box.Bottom, std::max(cell.cy, ink.Bottom - 40)) << where;
        }
    }
    qm::SetTextCaching(true);
}

// A line just short of the widest measured has its ink read; a runaway line has its cell alone, without drawing it.
TEST(TextInkBox, ALineAsWideAsTheBoundHasItsCellAlone)
{
    TFont font;
    font.SetName("Tahoma");
    font.SetHeight(-11);
    std::string line = "اصلي:";
    while (qm::TextExtent(font, line + "m").cx < qm::kWidestInkMeasured)
        line += 'm';
    const TSize longest = qm::TextExtent(font, line);
    ASSERT_LT(longest.cx, qm::kWidestInkMeasured);
    EXPECT_NE(qm::TextInkBox(font, line), Rect(0, 0, longest.cx, longest.cy)) << "the letters' dots lie past the cell";
    const std::string runaway = line + "m";
    const TSize cell = qm::TextExtent(font, runaway);
    ASSERT_GE(cell.cx, qm::kWidestInkMeasured);
    EXPECT_EQ(qm::TextInkBox(font, runaway), Rect(0, 0, cell.cx, cell.cy));
}

} // namespace
