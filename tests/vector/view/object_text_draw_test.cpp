// The drawings of texts, text curves, memos, line labels, rulers and angles, checked on the pixels of a canvas over
// a bitmap and on the extents they grow.
#include "vector/view/corvane_vect.h"

#include "core/words/words.h"
#include "platform/base/strings.h"
#include "platform/gfx/logical_font.h"
#include "vector/geometry/measure.h"
#include "vector/text/text_test_support.h"
#include "vector/vector_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

using qm::test::TScratch;

constexpr TColor kWhite = 0xFFFFFF;
constexpr TRect kNoExtent{2000000000, 2000000000, -2000000000, -2000000000};

// A canvas over a white picture with the pen and brush the object drawing leaves: a white one-pixel pen (frames
// vanish on the white) and a clear brush.
struct TSheet : TScratch
{
    explicit TSheet(int32_t Width = 300, int32_t Height = 200) : TScratch(Width, Height)
    {
        Canvas->GetPen()->SetTColor(kWhite);
        Canvas->GetPen()->SetWidth(1);
        Canvas->GetBrush()->SetStyle(bsClear);
    }
    bool Ink(int32_t X, int32_t Y) { return Picture.GetCanvas()->GetPixel(X, Y) != kWhite; }
    int32_t InkIn(const TRect& R)
    {
        int32_t n = 0;
        for (int32_t y = R.Top; y < R.Bottom; ++y)
            for (int32_t x = R.Left; x < R.Right; ++x)
                n += Ink(x, y) ? 1 : 0;
        return n;
    }
    // The smallest rectangle (right and bottom excluded) holding the ink inside R.
    TRect InkBox(const TRect& R)
    {
        TRect b = Rect(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);
        for (int32_t y = R.Top; y < R.Bottom; ++y)
            for (int32_t x = R.Left; x < R.Right; ++x)
                if (Ink(x, y))
                    b = Rect(std::min(b.Left, x), std::min(b.Top, y), std::max(b.Right, x + 1),
                             std::max(b.Bottom, y + 1));
        return b;
    }
    TRect InkBox() { return InkBox(Rect(0, 0, Picture.GetWidth(), Picture.GetHeight())); }
    int32_t Differences(TSheet& Other)
    {
        int32_t n = 0;
        for (int32_t y = 0; y < Picture.GetHeight(); ++y)
            for (int32_t x = 0; x < Picture.GetWidth(); ++x)
                n += Picture.GetCanvas()->GetPixel(x, y) != Other.Picture.GetCanvas()->GetPixel(x, y) ? 1 : 0;
        return n;
    }
};

LOGFONTA Record(int32_t Height, int32_t Escapement = 0)
{
    LOGFONTA f;
    qm::SetLogFontFace(f, "DejaVu Sans");
    f.lfHeight = Height;
    f.lfEscapement = Escapement;
    f.lfWeight = FW_NORMAL;
    return f;
}

TCVVObject TextObject(TCVVObjectKind Kind, const std::string& Text, const LOGFONTA& Font)
{
    TCVVObject o;
    o.Kind = Kind;
    o.Text = Text;
    o.LogFont = std::make_unique<LOGFONTA>(Font);
    o.FontQuality = cvfqNonAntialiased;
    o.PenColor = clBlack;
    o.PenStyle = psSolid;
    o.PenWidth = 1;
    o.BrushStyle = bsClear;
    return o;
}

// The font a record makes, as the drawings select it.
TFont MadeFont(LOGFONTA Record)
{
    Record.lfQuality = NONANTIALIASED_QUALITY;
    TFont f;
    qm::TLogicalFont(Record).AssignTo(f);
    f.SetColor(clBlack);
    return f;
}

class TextDrawing : public ::testing::Test
{
protected:
    TextDrawing()
    {
        view->SetDPIX(96);
        view->SetDPIY(96);
    }
    ~TextDrawing() override { FormatSettings.DecimalSeparator = '.'; }
    TComponentPtr<qm::test::TCountingVect> view = qm::test::MakeVect();
    TRect extent = kNoExtent;
};

// Single-line texts -------------------------------------------------------------------------------------------------

TEST_F(TextDrawing, TextsStartWhereTheirAlignmentAndEscapementPutThem)
{
    constexpr int32_t X1 = 40, Y1 = 30, X2 = 240, Y2 = 170;
    const std::string text = "Quillmere";
    for (const int32_t escapement : {0, 900, 450})
        for (const TCVAlignment align : {cvjLeft, cvjRight, cvjCenter}) {
            TSheet drawn;
            TCVVObject o = TextObject(cvkTEXT, text, Record(-18, escapement));
            o.TextAlign = align;
            view->DrawObjectText(*drawn.Canvas, X1, Y1, X2, Y2, o, 0, 1.0, 1.0, false, extent);

            // The text's cell, from its reference point: centred in the box across the baseline; along it at the
            // left (past the turned height and the pen), at the right (before the pen), or in the middle.
            const TFont font = MadeFont(Record(-18, escapement));
            const double g = escapement / 10.0 * std::numbers::pi / 180;
            const TSize e = qm::TextExtent(font, text);
            const int32_t dy = static_cast<int32_t>(std::sin(g) * e.cx + (Y2 - Y1) - std::cos(g) * e.cy) / 2;
            const int32_t pen = 2;
            int32_t dx = static_cast<int32_t>((X2 - X1) - std::cos(g) * e.cx - std::sin(g) * e.cy) / 2;
            if (align == cvjLeft)
                dx = std::abs(static_cast<int32_t>(std::sin(g) * e.cy)) + pen;
            else if (align == cvjRight)
                dx = static_cast<int32_t>((X2 - X1) - std::cos(g) * e.cx) - pen;
            TSheet expected;
            const TRect box = Rect(X1, Y1, X2, Y2);
            qm::TextOut(*expected.Picture.GetCanvas(), font, X1 + dx, Y1 + dy, text, &box);

            // Turned upright and pushed to the right, the text starts at the box's right edge and runs out of it.
            const bool outside = escapement == 900 && align == cvjRight;
            EXPECT_EQ(expected.InkIn(box) > 100, !outside) << escapement << " " << int(align);
            EXPECT_EQ(drawn.Differences(expected), 0) << escapement << " " << int(align);
        }
    EXPECT_EQ(extent, kNoExtent) << "a text paints inside its box, which the caller counts";
}

TEST_F(TextDrawing, ATextWithoutAStoredHeightIsAsTallAsItsBox)
{
    constexpr int32_t Y1 = 20, Y2 = 80;
    TSheet drawn;
    TCVVObject o = TextObject(cvkTEXT, "Hg", Record(0));
    view->DrawObjectText(*drawn.Canvas, 20, Y1, 200, Y2, o, 0, 1.0, 1.0, false, extent);
    const TRect ink = drawn.InkBox();
    // Cap top to descender bottom: most of the cell, which fills the box.
    EXPECT_GE(ink.Bottom - ink.Top, (Y2 - Y1) * 3 / 4);
    EXPECT_GE(ink.Top, Y1);
    EXPECT_LE(ink.Bottom, Y2);
    EXPECT_EQ(o.LogFont->lfHeight, 0) << "the stored height is put back";
    EXPECT_EQ(o.LogFont->lfQuality, NONANTIALIASED_QUALITY) << "the quality byte follows the object's quality";
}

TEST_F(TextDrawing, AnObjectWithoutTextDrawsNothing)
{
    TSheet drawn;
    for (const TCVVObjectKind kind : {cvkTEXT, cvkMEMO, cvkLINELABEL}) {
        TCVVObject o = TextObject(kind, "", Record(-14));
        o.Text.reset();
        o.LabelBorder = cvlRectangle;
        o.LabelBrushColor = 0x0000FF;
        view->DrawObjectText(*drawn.Canvas, 10, 10, 100, 100, o, 0, 1, 1, false, extent);
        view->DrawObjectLineLabel(*drawn.Canvas, 10, 10, 100, 100, o, 1, 1, extent);
    }
    EXPECT_EQ(drawn.InkIn(Rect(0, 0, 300, 200)), 0);
    EXPECT_EQ(extent, kNoExtent);
}

// The longest run of ink along a row, over the rows of a band.
int32_t LongestRowRun(TSheet& S, const TRect& Band)
{
    int32_t longest = 0;
    for (int32_t y = Band.Top; y < Band.Bottom; ++y)
        for (int32_t x = Band.Left, run = 0; x < Band.Right; ++x) {
            run = S.Ink(x, y) ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    return longest;
}

TEST_F(TextDrawing, CurveCharactersTurnTowardTheirNextPlace)
{
    // Upright "I"s are thin in every row; turned a quarter they lie across the rows.
    const struct
    {
        std::vector<TDPoint> Curve;
        int32_t CharRot;
        bool Across;
    } cases[] = {
        {{{0.5, 0.0}, {0.5, 1.0}}, -10, true},  // straight down: every character at 270 degrees
        {{{0.0, 0.5}, {1.0, 0.5}}, -10, false}, // left to right: at 0 degrees
        {{{0.5, 0.0}, {0.5, 1.0}}, 0, false},   // a fixed rotation whatever the direction
    };
    for (const auto& c : cases) {
        TSheet drawn;
        TCVVObject o = TextObject(cvkTEXT, "IIII", Record(-24));
        o.CurvePoints = c.Curve;
        o.CurveCharRot = c.CharRot;
        TRect grown = kNoExtent;
        view->DrawObjectText(*drawn.Canvas, 50, 20, 250, 180, o, 0, 1, 1, false, grown);
        const TRect ink = drawn.InkBox();
        ASSERT_LT(ink.Left, ink.Right) << c.CharRot;
        const int32_t run = LongestRowRun(drawn, ink);
        EXPECT_EQ(run > 8, c.Across) << c.CharRot << " run " << run;
        // The extent holds each character's place with its unturned black box on either side: all of the ink of
        // upright characters, which stand on their place.
        EXPECT_LT(grown.Left, grown.Right) << c.CharRot;
        if (!c.Across) {
            EXPECT_TRUE(grown.Left <= ink.Left && grown.Top <= ink.Top && grown.Right >= ink.Right - 1 &&
                        grown.Bottom >= ink.Bottom - 1)
                << c.CharRot;
        }
    }
}

// Rulers -------------------------------------------------------------------------------------------------------------

// Columns of row Y with ink.
std::vector<int32_t> InkColumns(TSheet& S, int32_t Y, int32_t From, int32_t To)
{
    std::vector<int32_t> columns;
    for (int32_t x = From; x < To; ++x)
        if (S.Ink(x, Y))
            columns.push_back(x);
    return columns;
}

TEST_F(TextDrawing, AnInchRulerTicksEveryTenthWithLongerHalvesAndWholes)
{
    TSheet drawn(260, 120);
    const LOGFONTA font = Record(-8);
    view->DrawRuler(*drawn.Canvas, -1, 0, 50, 192, 50, cvuINCHES, clBlack, 1, cvrtRULER, 1, 1, extent, &font);
    std::vector<int32_t> all, halves, wholes;
    for (int32_t k = 0; k <= 20; ++k) {
        const int32_t x = static_cast<int32_t>(k * 9.6);
        all.push_back(x);
        if (k % 5 == 0)
            halves.push_back(x);
        if (k % 10 == 0)
            wholes.push_back(x);
    }
    // Below the line, where no label is: half-lengths 6, 8 and 12.
    EXPECT_EQ(InkColumns(drawn, 56, 0, 260), all);
    EXPECT_EQ(InkColumns(drawn, 58, 0, 260), halves);
    EXPECT_EQ(InkColumns(drawn, 62, 0, 260), wholes);
    EXPECT_TRUE(InkColumns(drawn, 63, 0, 260).empty());
    // Beside the line and its ticks stand the labels 0, 1 and 2 and nothing else, each centred on its whole tick,
    // its top twice its height and a pixel above the tick's end, 20 lower.
    TSheet expected(260, 120);
    TCVCanvas& ec = *expected.Canvas;
    ec.GetPen()->SetTColor(clBlack);
    ec.DrawLine(0, 50, 192, 50);
    for (int32_t k = 0; k <= 20; ++k) {
        const int32_t t = k % 10 == 0 ? 12 : (k % 5 == 0 ? 8 : 6);
        ec.DrawLine(all[static_cast<size_t>(k)], 50 - t, all[static_cast<size_t>(k)], 50 + t);
    }
    *ec.GetFont() = *drawn.Canvas->GetFont();
    for (const int32_t k : {0, 1, 2}) {
        const std::string label = std::to_string(k);
        ec.TextOut(96 * k - ec.TextWidth(label) / 2, 38 - (2 * ec.TextHeight(label) + 1) + 20, label);
    }
    EXPECT_EQ(drawn.Differences(expected), 0);
    // The extent holds the line, the ticks and a margin of 15 around each label's top-left corner, which lies half
    // the label's width left of its tick and twice its height and a pixel above the tick's end, 20 lower.
    const int32_t th = drawn.Canvas->TextHeight("0");
    EXPECT_EQ(extent.Left, -(drawn.Canvas->TextWidth("0") / 2) - 15);
    EXPECT_EQ(extent.Right, 192 - drawn.Canvas->TextWidth("2") / 2 + 15);
    EXPECT_EQ(extent.Top, 38 - (2 * th + 1) + 20 - 15);
    EXPECT_EQ(extent.Bottom, 62);
}

TEST_F(TextDrawing, FineUnitsDrawTheLineWithoutTicksAndPixelTicksMergeIntoABand)
{
    const LOGFONTA font = Record(-8);
    const struct
    {
        TCVUnits Unit;
        int32_t TickColumns; // on a row below the line
    } cases[] = {
        {cvuPIXELS, 193},      // ten ticks to a pixel: a band
        {cvuMILLIMETERS, 193}, // about four ticks to a pixel: still a band
        {cvuCENTIMETERS, 0},   // sparse: ticks below the row looked at are 6 long, this row is 3 below
        {cvuMICRONS, 0},       {cvuNANOMETERS, 0},
    };
    for (const auto& c : cases) {
        TSheet drawn(260, 120);
        view->DrawRuler(*drawn.Canvas, -1, 0, 50, 192, 50, c.Unit, clBlack, 1, cvrtRULER, 1, 1, extent, &font);
        EXPECT_EQ(InkColumns(drawn, 50, 0, 260).size(), 193u) << int(c.Unit) << ": the line";
        if (c.Unit == cvuCENTIMETERS)
            EXPECT_LT(InkColumns(drawn, 56, 0, 260).size(), 193u / 2);
        else
            EXPECT_EQ(InkColumns(drawn, 56, 0, 260).size(), static_cast<size_t>(c.TickColumns)) << int(c.Unit);
    }
}

TEST_F(TextDrawing, QuotedLengthsReadTheUsersDecimalSeparator)
{
    // One inch is 2.54 cm; the text starts at the first end, upright, after a space.
    FormatSettings.DecimalSeparator = ',';
    EXPECT_EQ(qm::MeasureText(2.54, 15, 2, " cm"), "2,54 cm");
    const LOGFONTA font = Record(-9);
    TSheet drawn;
    view->DrawRuler(*drawn.Canvas, -1, 20, 60, 116, 60, cvuCENTIMETERS, clBlack, 1, cvrtQUOTEBEGIN, 1, 1, extent,
                    &font);
    TSheet expected;
    TCVCanvas& c = *expected.Canvas;
    c.GetPen()->SetTColor(clBlack);
    c.DrawLine(20, 60, 116, 60);
    c.DrawLine(20, 51, 20, 69);
    c.DrawLine(116, 51, 116, 69);
    c.GetFont()->SetName("DejaVu Sans");
    c.GetFont()->SetSize(9);
    c.GetFont()->SetColor(clBlack);
    c.TextOut(20, 60, " 2,54 cm");
    EXPECT_EQ(drawn.Differences(expected), 0);
    EXPECT_GT(expected.InkIn(Rect(20, 61, 120, 90)), 20);
    // The extent: the bars, and 15 around both the text's corner and the far corner of its unspaced size, whose
    // height comes a pixel short as the full turn's sine is not quite 0.
    const TSize quoted = c.TextExtent("2,54 cm");
    EXPECT_EQ(extent, Rect(5, 45, std::max(116, 20 + quoted.cx + 15), std::max(69, 60 + quoted.cy - 1 + 15)));
}

TEST_F(TextDrawing, QuotedRulersFromRightToLeftStayUprightOnlyWhileTheyKeepToTheHorizon)
{
    const LOGFONTA font = Record(-10);
    TSheet forward, upright, flipped;
    view->SetObjRulerQuoteHorizon(true);
    view->DrawRuler(*forward.Canvas, -1, 50, 100, 250, 100, cvuPIXELS, clBlack, 1, cvrtQUOTECENTER, 1, 1, extent,
                    &font);
    view->DrawRuler(*upright.Canvas, -1, 250, 100, 50, 100, cvuPIXELS, clBlack, 1, cvrtQUOTECENTER, 1, 1, extent,
                    &font);
    view->SetObjRulerQuoteHorizon(false);
    view->DrawRuler(*flipped.Canvas, -1, 250, 100, 50, 100, cvuPIXELS, clBlack, 1, cvrtQUOTECENTER, 1, 1, extent,
                    &font);
    EXPECT_EQ(upright.Differences(forward), 0) << "the same upright text under the middle of the line";
    // Upright text hangs below the line, upside-down text above it (the end bars reach 9 pixels either way).
    EXPECT_GT(upright.InkIn(Rect(60, 110, 240, 130)), 20);
    EXPECT_EQ(upright.InkIn(Rect(60, 70, 240, 99)), 0);
    EXPECT_GT(flipped.InkIn(Rect(60, 70, 240, 99)), 20);
    EXPECT_EQ(flipped.InkIn(Rect(60, 110, 240, 130)), 0);
}

TEST_F(TextDrawing, RulerFontsTakeTheGreekCharacterSetOnAGreekSystem)
{
    const LOGFONTA font = Record(-10);
    for (const char* locale : {"el_GR.UTF-8", "de_DE.UTF-8"}) {
        static const char* current = nullptr;
        current = locale;
        qm::SetUserLocaleQuery([] { return std::string(current); });
        TSheet drawn;
        view->DrawRuler(*drawn.Canvas, -1, 10, 10, 100, 10, cvuPIXELS, clBlack, 1, cvrtQUOTEEND, 1, 1, extent, &font);
        EXPECT_EQ(drawn.Canvas->GetFont()->GetCharset(),
                  std::string(locale) == "el_GR.UTF-8" ? GREEK_CHARSET : DEFAULT_CHARSET)
            << locale;
    }
    qm::SetUserLocaleQuery(nullptr);
}

// Angles ------------------------------------------------------------------------------------------------------------

TEST_F(TextDrawing, AnglesAreLabelledWithTheirValueAndArcedFromTheFirstLegToTheLast)
{
    const LOGFONTA font = Record(-10);
    // The vertex is (150, 100); the first leg runs left, the last one down (90 degrees) or up (270).
    const struct
    {
        TPoint Last;
        bool ShowSmall;
        const char* Label;
        bool ArcUpperLeft; // the arc passes left of and above the vertex, else below it on the left
    } cases[] = {
        {{150, 150}, false, "90.00°", false},
        {{150, 50}, false, "270.00°", false},
        {{150, 50}, true, "90.00°", true},
    };
    for (const auto& c : cases) {
        view->SetObjAngleShowSmall(c.ShowSmall);
        TSheet drawn;
        TRect grown = kNoExtent;
        const std::array<TPoint, 3> points{TPoint{100, 100}, TPoint{150, 100}, c.Last};
        view->DrawAngle(*drawn.Canvas, points, clBlack, 1, grown, false, 1, 1, 1, &font);
        const TSize label = drawn.Canvas->TextExtent(c.Label);
        // The legs, the label from the vertex on, and the arc's box (radius a quarter of the shorter leg, 12).
        EXPECT_EQ(grown.Right, 150 + label.cx) << c.Label;
        EXPECT_EQ(grown.Bottom, std::max({c.Last.Y, 100 + label.cy, 112})) << c.Label;
        EXPECT_EQ(grown.Top, std::min(c.Last.Y, 88)) << c.Label;
        const int32_t upperLeft = drawn.InkIn(Rect(136, 86, 148, 98));
        const int32_t lowerLeft = drawn.InkIn(Rect(136, 102, 148, 114));
        EXPECT_EQ(upperLeft > 0, c.ArcUpperLeft) << c.Label;
        EXPECT_EQ(lowerLeft > 0, !c.ArcUpperLeft) << c.Label;
    }
}

TEST_F(TextDrawing, AnglesDrawUpToTheirFirstUnsetPoint)
{
    const LOGFONTA font = Record(-10);
    TSheet none, legs;
    TRect grown = kNoExtent;
    view->DrawAngle(*none.Canvas, std::array<TPoint, 3>{TPoint{kUnsetAnglePoint, 0}, TPoint{50, 50}, TPoint{90, 50}},
                    clBlack, 1, grown, false, 1, 1, 1, &font);
    EXPECT_EQ(none.InkIn(Rect(0, 0, 300, 200)), 0);
    EXPECT_EQ(grown, kNoExtent);
    view->DrawAngle(*legs.Canvas, std::array<TPoint, 3>{TPoint{10, 10}, TPoint{60, 10}, TPoint{kUnsetAnglePoint, 0}},
                    clBlack, 1, grown, false, 2, 1, 1, &font);
    EXPECT_EQ(legs.InkBox(), Rect(20, 20, 120, 21)) << "one leg, supersampled twice, without label or arc";
    EXPECT_EQ(grown, Rect(20, 20, 120, 20));
}

// Line labels --------------------------------------------------------------------------------------------------------

TEST_F(TextDrawing, ALineLabelSitsAtItsEndOnTheSideAwayFromTheLine)
{
    const struct
    {
        TCVLabelPos Pos;
        TPoint Corner; // where the label box touches the line's end
        bool LeftOfIt, AboveIt;
    } cases[] = {
        {cvlBegin, {100, 100}, true, true},
        {cvlEnd, {160, 140}, false, false},
    };
    for (const auto& c : cases) {
        TSheet drawn;
        TCVVObject o = TextObject(cvkLINELABEL, "Lab", Record(-12));
        o.LabelPos = c.Pos;
        o.LabelBorder = cvlRectangle;
        o.LabelBrushColor = clWhite;
        TRect grown = kNoExtent;
        view->DrawObjectLineLabel(*drawn.Canvas, 100, 100, 160, 140, o, 1, 1, grown);
        const TSize e = qm::TextExtent(MadeFont(Record(-12)), "Lab");
        const int32_t left = c.LeftOfIt ? c.Corner.X - e.cx : c.Corner.X;
        const int32_t top = c.AboveIt ? c.Corner.Y - e.cy : c.Corner.Y;
        EXPECT_EQ(drawn.InkBox(), Rect(left, top, left + e.cx + 1, top + e.cy + 1)) << int(c.Pos);
        EXPECT_EQ(grown, Rect(left, top, left + e.cx + 1, top + e.cy + 1)) << int(c.Pos);
        EXPECT_GT(drawn.InkIn(Rect(left + 1, top + 1, left + e.cx, top + e.cy)), 10) << "the text inside";
        EXPECT_EQ(o.LabelRect, Rect(view->XScr2Bmp(left), view->YScr2Bmp(top), view->XScr2Bmp(left + e.cx),
                                    view->YScr2Bmp(top + e.cy)));
    }
}

// Memos
// ----------------------------------------------------------------------------------------------------------------

TEST_F(TextDrawing, MemosAreLaidOutByTheRichTextControlAtTheirZoom)
{
    const int32_t h = view->AddNewObject(cvkMEMO, Rect(10, 10, 90, 70), clBlack);
    TCVVObject& memo = *view->GetObj(h);
    memo.Text = "alpha beta gamma delta";
    memo.LogFont = std::make_unique<LOGFONTA>(Record(-12));
    memo.PenColor = clBlack;
    memo.MemoBorderColor = clBlack;
    memo.MemoBorderStyle = psSolid;
    memo.BrushStyle = bsClear;
    memo.MemoCharsBrushStyle = bsClear;

    const std::string lines = view->GetMemoFormattedString(h);
    EXPECT_GT(std::count(lines.begin(), lines.end(), '\n'), 0) << lines;
    std::string rejoined = lines;
    std::replace(rejoined.begin(), rejoined.end(), '\n', ' ');
    EXPECT_EQ(rejoined, "alpha beta gamma delta");
    EXPECT_EQ(memo.Text, "alpha beta gamma delta") << "the memo takes its buffers back";
    EXPECT_EQ(memo.MemoCharIndex.size(), memo.Text->size());
    EXPECT_FALSE(memo.MemoCharInfo.empty());
    EXPECT_EQ(view->GetMemoFormattedString(kNoObject), "");

    // The frame covers the box's pixels at zoom 1 and twice as many each way at zoom 2.
    for (const double zoom : {1.0, 2.0}) {
        TSheet drawn;
        view->DrawObjectText(*drawn.Canvas, 10, 10, 10 + static_cast<int32_t>(80 * zoom),
                             10 + static_cast<int32_t>(60 * zoom), memo, h, zoom, zoom, false, extent);
        const int32_t side = static_cast<int32_t>(81 * zoom);
        EXPECT_EQ(drawn.InkBox(), Rect(10, 10, 10 + side, 10 + static_cast<int32_t>(61 * zoom))) << zoom;
        EXPECT_GT(drawn.InkIn(Rect(12, 12, 8 + side, 8 + static_cast<int32_t>(61 * zoom))), 30) << zoom;
    }
}

} // namespace
