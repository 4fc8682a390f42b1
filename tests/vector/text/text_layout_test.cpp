// The rich-text layout: usable area, wrapping at spaces and inside words, alignment and justification, zoom, the
// caches and caret it leaves, the control's own paint, and the caret moves and mouse that read the layout.
#include "platform/ui/controls/std_controls.h"
#include "platform/ui/windows/application.h"
#include "platform/ui/windows/forms.h"
#include "vector/text/text_test_support.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using qm::test::Layout;
using qm::test::MakeTextControl;
using qm::test::Press;
using qm::test::TScratch;

constexpr TColor kRedColour = 0x0000FF;

// Monospaced, so that the tests can say how many characters a line holds.
TComponentPtr<TCVTextControl> MonoControl(const std::string& Text)
{
    auto c = MakeTextControl();
    c->GetFont()->SetName("DejaVu Sans Mono");
    c->SetText(Text);
    c->Init();
    c->SetRecordFormattedText(true);
    return c;
}

int32_t CharWidth()
{
    TFont font;
    font.SetName("DejaVu Sans Mono");
    font.SetHeight(-12);
    return qm::TextExtent(font, "a").cx;
}

// A box W pixels wide whose lines hold exactly Chars monospaced characters.
int32_t BoxFor(int32_t Chars)
{
    // A character fits while its right edge + 2 stays left of the usable width (box width - 2).
    return (Chars + 1) * CharWidth() + 4;
}

int32_t X(const TCVTextControl& C, int32_t I)
{
    return C.GetCaches().X[static_cast<size_t>(I)];
}

int32_t Y(const TCVTextControl& C, int32_t I)
{
    return C.GetCaches().Y[static_cast<size_t>(I)];
}

TEST(TextLayout, TheUsableAreaLiesInsideTheMargins)
{
    auto c = MonoControl("a");
    for (auto set : {&TCVTextControl::SetMarginLeft, &TCVTextControl::SetMarginTop, &TCVTextControl::SetMarginRight,
                     &TCVTextControl::SetMarginBottom})
        (c.get()->*set)(10.0);
    Layout(*c, 200, 100);
    EXPECT_EQ(X(*c, 0), 21);
    EXPECT_EQ(Y(*c, 0), 11);
    // Right-aligned, the character ends one pixel left of the usable width 158.
    c->InsertAlign(cvjRight);
    Layout(*c, 200, 100);
    EXPECT_EQ(X(*c, 0) + CharWidth(), 21 + 158 - 1);
}

TEST(TextLayout, ABoxUnderTwoPixelsDrawsNothingAndKeepsTheCaches)
{
    auto c = MonoControl("abc");
    Layout(*c, 200, 100);
    const int32_t laidOut = X(*c, 0);
    ASSERT_GE(laidOut, 0);
    ASSERT_EQ(c->GetFormattedText(), "abc");
    TScratch scratch(20, 120);
    c->PaintTo(*scratch.Canvas, 0, 0, 1, 100);
    for (int32_t y = 0; y < 120; ++y)
        for (int32_t x = 0; x < 20; ++x)
            ASSERT_EQ(scratch.Picture.GetCanvas()->GetPixel(x, y), clWhite) << x << "," << y;
    EXPECT_EQ(X(*c, 0), laidOut);
    EXPECT_EQ(c->GetFormattedText(), "abc") << "the last layout's record stands";
}

TEST(TextLayout, AnEmptyTextPutsTheCaretAtTheStartWithTheCanvasFontsHeight)
{
    auto c = MakeTextControl();
    TScratch scratch(100, 50);
    scratch.Canvas->GetFont()->SetHeight(-30);
    c->PaintTo(*scratch.Canvas, 0, 0, 100, 50);
    EXPECT_EQ(c->GetCaretPos(), (TPoint{1, 1}));
    EXPECT_EQ(c->GetCaretHeight(), qm::GetTextMetrics(*scratch.Canvas->GetFont()).tmHeight);
}

TEST(TextLayout, LinesBreakAfterTheirLastSpaceOrInsideAWordTooLong)
{
    struct TCase
    {
        const char* Text;
        const char* Lines;
    };
    const TCase cases[] = {
        {"aaa bbb ccc", "aaa bbb\nccc"},    // the space after bbb starts no line
        {"abcdefghijkl", "abcdefghi\njkl"}, // no space: cut where the line is full
        {"ab\n\ncd", "ab\n\ncd"},           // line feeds end lines, and are not drawn
        {"aaaa bbbbbbbbbbbb", "aaaa\nbbbbbbbbb\nbbb"},
    };
    for (const TCase& k : cases) {
        auto c = MonoControl(k.Text);
        Layout(*c, BoxFor(9), 100);
        EXPECT_EQ(c->GetFormattedText(), k.Lines) << k.Text;
    }
    auto c = MonoControl("aaa bbb ccc");
    Layout(*c, BoxFor(9), 100);
    EXPECT_EQ(X(*c, 8), 1) << "the line after the break starts with c";
    EXPECT_GT(Y(*c, 8), Y(*c, 6));
    EXPECT_EQ(Y(*c, 7), Y(*c, 6)) << "the skipped space stays on its line";
}

TEST(TextLayout, JustifiedLinesReachTheUsableWidthButTheParagraphsLastLineDoesNot)
{
    auto c = MonoControl("aaa bbb ccc\nddd");
    c->InsertAlign(cvjJustify);
    const int32_t box = BoxFor(9);
    const int32_t usable = box - 2;
    const int32_t cw = CharWidth();
    TScratch scratch(box, 100);
    c->PaintTo(*scratch.Canvas, 0, 0, box, 100);
    ASSERT_EQ(c->GetFormattedText(), "aaa bbb\nccc\nddd");
    // The first line's last character ends within a character of the usable width, and inside it.
    const int32_t right = X(*c, 6) + cw;
    EXPECT_GT(right, 1 + usable - cw);
    EXPECT_LE(right, 1 + usable);
    EXPECT_GT(X(*c, 4) - X(*c, 2), 2 * cw) << "stretched";
    // "ccc" ends its paragraph and "ddd" the text: neither is stretched.
    EXPECT_EQ(X(*c, 10) - X(*c, 8), 2 * cw);
    EXPECT_EQ(X(*c, 14) - X(*c, 12), 2 * cw);
    // Ink reaches the last columns of the first line only.
    const auto inkRight = [&](int32_t top, int32_t bottom) {
        int32_t r = -1;
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = 1; x < box - 1; ++x)
                if (scratch.Picture.GetCanvas()->GetPixel(x, y) == clBlack)
                    r = std::max(r, x);
        return r;
    };
    EXPECT_GT(inkRight(Y(*c, 0) + 1, Y(*c, 8)), usable - cw);
    EXPECT_LT(inkRight(Y(*c, 8) + 1, Y(*c, 12)), 1 + 3 * cw);
}

TEST(TextLayout, LineHeightsComeFromTheFontsOrTheFixedHeightWithTheLineSpaceBetween)
{
    TFont mono;
    mono.SetName("DejaVu Sans Mono");
    mono.SetHeight(-12);
    const int32_t fontLine = qm::GetTextMetrics(mono).tmHeight;
    struct TCase
    {
        int32_t FixedHeight;
        int32_t LineSpace;
        int32_t SecondLineTop;
    };
    const TCase cases[] = {{0, 0, 1 + fontLine}, {0, 5, 1 + fontLine + 5}, {30, 0, 31}, {30, 4, 35}};
    for (const TCase& k : cases) {
        auto c = MonoControl("a\nb");
        c->SetFixedHeight(k.FixedHeight);
        c->SetLineSpace(k.LineSpace);
        Layout(*c);
        EXPECT_EQ(Y(*c, 2), k.SecondLineTop) << k.FixedHeight << " " << k.LineSpace;
    }
}

TEST(TextLayout, AFontLockedControlLaysOutEveryCharacterInItsOwnFontAndAlignment)
{
    auto c = MonoControl("ab");
    Press(*c, VK_END, TShiftState{ssCtrl, ssShift});
    c->IncFontSize();
    for (int32_t i = 0; i < 20; ++i)
        c->IncFontSize();
    c->InsertAlign(cvjRight);
    Layout(*c);
    const int32_t bigWidth = X(*c, 1) - X(*c, 0);
    ASSERT_GT(bigWidth, CharWidth());
    EXPECT_GT(X(*c, 0), 100) << "right-aligned by the characters' format";
    c->SetFontLocked(true);
    Layout(*c);
    EXPECT_EQ(X(*c, 1) - X(*c, 0), CharWidth());
    EXPECT_EQ(X(*c, 0), 1) << "the control's alignment";
}

TEST(TextLayout, TheAlphaPassKeepsTheColoursTheCallerSet)
{
    // Ink colours of a character formatted red, drawn normally and for the alpha pass.
    const auto inkColours = [](bool Alpha) {
        auto c = MonoControl("W");
        Press(*c, VK_RIGHT, TShiftState{ssShift});
        c->SetXBackColor(clWhite);
        TFont red = *c->GetFont();
        red.SetColor(kRedColour);
        c->SetXFont(red);
        Press(*c, VK_LEFT);
        c->SetDrawingAlpha(Alpha);
        c->GetBorderPen()->SetStyle(psClear);
        TScratch scratch(40, 30);
        c->PaintTo(*scratch.Canvas, 0, 0, 40, 30);
        std::set<TColor> ink;
        for (int32_t y = 0; y < 30; ++y)
            for (int32_t x = 0; x < 40; ++x)
                if (const TColor p = scratch.Picture.GetCanvas()->GetPixel(x, y); p != clWhite)
                    ink.insert(p);
        return ink;
    };
    EXPECT_EQ(inkColours(false), std::set<TColor>{kRedColour});
    EXPECT_EQ(inkColours(true), std::set<TColor>{clBlack}) << "the control's font colour the frame step set";
}

TEST(TextLayout, AtZoomTwoTheSameLinesAreDrawnTwiceAsLarge)
{
    const std::string text = "aaa bbb ccc ddd";
    auto one = MonoControl(text);
    auto two = MonoControl(text);
    two->SetZoom(2.0);
    const int32_t box = BoxFor(9);
    TScratch small(box, 60);
    TScratch large(2 * box, 120);
    one->PaintTo(*small.Canvas, 0, 0, box, 60);
    two->PaintTo(*large.Canvas, 0, 0, box, 60);
    EXPECT_EQ(two->GetFormattedText(), one->GetFormattedText());
    for (int32_t i = 0; i <= static_cast<int32_t>(text.size()); ++i) {
        EXPECT_EQ(X(*two, i), 2 * X(*one, i)) << i;
        EXPECT_EQ(Y(*two, i), 2 * Y(*one, i)) << i;
    }
    EXPECT_EQ(two->GetCaretPos(), (TPoint{2 * one->GetCaretPos().X, 2 * one->GetCaretPos().Y}));
    EXPECT_EQ(two->GetCaretHeight(), 2 * one->GetCaretHeight());
    // The glyphs are twice as high: the ink's rows span about twice as many.
    const auto inkRows = [](TScratch& s, int32_t w, int32_t h) {
        int32_t first = -1, last = -1;
        for (int32_t y = 1; y < h - 1; ++y)
            for (int32_t x = 1; x < w - 1; ++x)
                if (s.Picture.GetCanvas()->GetPixel(x, y) == clBlack) {
                    first = first < 0 ? y : first;
                    last = y;
                }
        return last - first + 1;
    };
    const int32_t rows = inkRows(small, box, 60);
    EXPECT_NEAR(inkRows(large, 2 * box, 120), 2 * rows, 3);
}

// A shown control on a panel: its own paint, through its back buffer onto its surface.
struct TShownControl
{
    TComponentPtr<TPanel> Panel = MakeComponent<TPanel>(nullptr);
    TComponentPtr<TCVTextControl> Control = MonoControl("ab");

    TShownControl()
    {
        Control->SetParent(Panel.get());
        Control->SetBounds(0, 0, 60, 30);
    }
    ~TShownControl() { Control->SetParent(nullptr); }
    TColor Pixel(int32_t X, int32_t Y) { return Control->GetSurface()->GetCanvas()->GetPixel(X, Y); }
    // The share of black pixels in character I's cell.
    double Dark(int32_t I)
    {
        const int32_t x0 = X(*Control, I);
        const int32_t y0 = Y(*Control, I);
        int32_t dark = 0, all = 0;
        for (int32_t y = y0; y < y0 + Control->GetCaretHeight(); ++y)
            for (int32_t x = x0; x < x0 + CharWidth(); ++x, ++all)
                dark += Pixel(x, y) == clBlack ? 1 : 0;
        return static_cast<double>(dark) / all;
    }
};

TEST(TextLayout, TheControlsPaintShowsTheSelectionInverted)
{
    TShownControl shown;
    TCVTextControl& c = *shown.Control;
    c.GetBorderPen()->SetColor(kRedColour);
    Press(c, VK_RIGHT, TShiftState{ssShift});
    c.Repaint();
    EXPECT_EQ(shown.Pixel(0, 0), kRedColour) << "the frame in the border pen";
    EXPECT_GT(shown.Dark(0), 0.6) << "the selected a: white on black";
    EXPECT_LT(shown.Dark(1), 0.4) << "b: black on white";
    EXPECT_GT(shown.Dark(1), 0.0);
}

TEST(TextLayout, ABackgroundPictureShowsThroughABrushThatIsNotSolid)
{
    TShownControl shown;
    TCVTextControl& c = *shown.Control;
    c.SetBounds(10, 5, 60, 30);
    TBitmap picture;
    picture.SetPixelFormat(pf24bit);
    picture.SetSize(100, 100);
    picture.GetCanvas()->GetBrush()->SetColor(0x00FF00);
    picture.GetCanvas()->FillRect(Rect(0, 0, 100, 100));
    picture.GetCanvas()->GetBrush()->SetColor(0xFF0000);
    picture.GetCanvas()->FillRect(Rect(10, 5, 11, 6));
    c.SetBackgroundPicture(&picture);
    c.GetBackgroundBrush()->SetStyle(bsClear);
    c.GetBorderPen()->SetStyle(psClear);
    c.Repaint();
    EXPECT_EQ(shown.Pixel(0, 0), 0xFF0000) << "the picture's pixel under the control's corner";
    EXPECT_EQ(shown.Pixel(50, 25), 0x00FF00);
    c.GetBackgroundBrush()->SetStyle(bsSolid);
    c.Repaint();
    EXPECT_EQ(shown.Pixel(50, 25), clWhite) << "a solid brush covers it";
}

TEST(TextLayout, AutoSizeGrowsTheControlOnceThePaintIsOver)
{
    TShownControl shown;
    TCVTextControl& c = *shown.Control;
    c.SetAutoSize(true);
    c.SetText("a\nb\nc\nd");
    c.Init();
    c.SetBounds(0, 0, 60, 20);
    c.Repaint();
    const int32_t grown = c.GetHeight();
    EXPECT_GT(grown, 20);
    c.Repaint();
    c.Repaint();
    EXPECT_EQ(c.GetHeight(), grown) << "the text fits: painting again keeps the height";
    EXPECT_GE(grown, Y(c, 6) + c.GetCaretHeight());
}

TEST(TextLayout, APaintAutoSizeStopsEarlyLeavesWhatItDidNotPlace)
{
    TShownControl shown;
    TCVTextControl& c = *shown.Control;
    c.SetText("a\nb\nc\nd");
    c.Init();
    c.SetAutoSize(true);
    Layout(c, 60, 200);
    c.MoveTo(0, Y(c, 6));
    ASSERT_EQ(c.GetCaret(), 6);
    c.SetZoom(2.0);
    Layout(c, 60, 200);
    const TPoint caret = c.GetCaretPos();
    const int32_t height = c.GetCaretHeight();
    const std::pair<int32_t, int32_t> last{X(c, 6), Y(c, 6)};
    // Too low for the second line: the paint stops there and waits for the height it asked for. Painting again
    // before the resize must neither take the caret's old cell for one laid out now nor zoom old positions twice.
    for (int32_t paint = 0; paint < 2; ++paint) {
        Layout(c, 60, 20);
        EXPECT_EQ(c.GetCaretPos(), caret) << paint;
        EXPECT_EQ(c.GetCaretHeight(), height) << paint;
        EXPECT_EQ(std::make_pair(X(c, 6), Y(c, 6)), last) << paint;
    }
}

// A text control that notes whether anything resizes it while it paints.
class TPaintProbe : public TCVTextControl
{
public:
    using TCVTextControl::TCVTextControl;
    void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override
    {
        ResizedInPaint = ResizedInPaint || InPaint;
        TCVTextControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    }
    bool InPaint = false;
    bool ResizedInPaint = false;

protected:
    void Paint() override
    {
        InPaint = true;
        TCVTextControl::Paint();
        InPaint = false;
    }
};

TEST(TextLayout, WithAWindowAutoSizePostsTheHeightAndReachesTheSameHeight)
{
    TShownControl headless;
    headless.Control->SetAutoSize(true);
    headless.Control->SetText("a\nb\nc\nd");
    headless.Control->Init();
    headless.Control->SetBounds(0, 0, 60, 20);
    headless.Control->Repaint();

    TComponentPtr<TForm> form = MakeComponent<TForm>(nullptr);
    form->SetBounds(0, 0, 300, 300);
    form->Show();
    auto* probe = TComponent::Create<TPaintProbe>(form.get());
    probe->GetFont()->SetName("DejaVu Sans Mono");
    probe->GetFont()->SetHeight(-12);
    probe->SetParent(form.get());
    probe->SetAutoSize(true);
    probe->SetText("a\nb\nc\nd");
    probe->Init();
    probe->SetBounds(0, 0, 60, 20);
    ASSERT_TRUE(probe->HandleAllocated());
    probe->Repaint();
    EXPECT_EQ(probe->GetHeight(), 20) << "the height waits for the posted message";
    for (int32_t round = 0; round < 20; ++round) {
        Application()->ProcessMessages();
        probe->Repaint();
    }
    EXPECT_FALSE(probe->ResizedInPaint);
    EXPECT_EQ(probe->GetHeight(), headless.Control->GetHeight());
}

// Caret moves over the laid-out lines: "abcd efghij kl\nmn" in lines of nine is "abcd", "efghij kl" and "mn"
// (the first line breaks at its last space before the character that does not fit).
TEST(TextLayout, HomeEndUpAndDownFollowTheLines)
{
    auto c = MonoControl("abcd efghij kl\nmn");
    const auto step = [&](uint16_t key, TShiftState shift = {}) {
        Layout(*c, BoxFor(9), 100);
        Press(*c, key, shift);
        return c->GetCaret();
    };
    ASSERT_EQ(step(VK_RIGHT), 1);
    ASSERT_EQ(step(VK_RIGHT), 2);
    EXPECT_EQ(step(VK_DOWN), 7) << "same column on the next line";
    EXPECT_EQ(step(VK_END), 14) << "before the line feed";
    EXPECT_EQ(step(VK_DOWN), 17) << "past the short last line's end";
    EXPECT_EQ(step(VK_HOME), 15);
    EXPECT_EQ(step(VK_UP), 5);
    EXPECT_EQ(step(VK_UP), 0);
    EXPECT_EQ(step(VK_UP), 0) << "no line above";
    EXPECT_EQ(step(VK_END, TShiftState{ssShift}), 4) << "before the space the line broke at";
    EXPECT_EQ(std::make_pair(c->GetSelStart(), c->GetSelEnd()), std::make_pair(0, 4));
}

TEST(TextLayout, ClicksPlaceTheCaretDragsSelectAndDoubleClicksSelectAWord)
{
    auto c = MonoControl("hello world again");
    const int32_t cw = CharWidth();
    const auto y = [&] {
        Layout(*c, 300, 50);
        return Y(*c, 0) + 3;
    }();
    // Each message after a paint, as the window delivers them: the moves read the layout the paint left.
    const auto send = [&](uint32_t msg, WPARAM keys, int32_t i) {
        Layout(*c, 300, 50);
        c->Perform(msg, keys, MakeLParam(1 + i * cw + 2, y));
    };
    send(WM_LBUTTONDOWN, MK_LBUTTON, 3);
    EXPECT_EQ(c->GetCaret(), 3);
    send(WM_MOUSEMOVE, MK_LBUTTON, 8);
    send(WM_LBUTTONUP, 0, 8);
    EXPECT_EQ(std::make_pair(c->GetSelStart(), c->GetSelEnd()), std::make_pair(3, 8));
    send(WM_MOUSEMOVE, 0, 12);
    EXPECT_EQ(c->GetSelEnd(), 8) << "moves without the button select nothing more";
    send(WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, 10);
    EXPECT_EQ(std::make_pair(c->GetSelStart(), c->GetSelEnd()), std::make_pair(3, 10)) << "shift-click extends";
    send(WM_LBUTTONUP, 0, 10);

    send(WM_LBUTTONDBLCLK, MK_LBUTTON, 8);
    EXPECT_EQ(std::make_pair(c->GetSelStart(), c->GetSelEnd()), std::make_pair(6, 11)) << "world, no space";
    send(WM_LBUTTONUP, 0, 8);
    // Far right of the text puts the caret at its end.
    send(WM_LBUTTONDOWN, MK_LBUTTON, 40);
    EXPECT_EQ(c->GetCaret(), 17);
}

} // namespace
