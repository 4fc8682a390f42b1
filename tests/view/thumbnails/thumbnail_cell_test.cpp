// Drawing one thumbnail cell, read back from the view's back buffer: where the fitted picture goes and how large,
// the fills, the 3-D frames, the selection marks, the picture's place inside its shadow, the cache and its alpha,
// and captions cut to the cell.
#include "platform/base/strings.h"
#include "platform/base/system_colours.h"
#include "platform/gfx/font.h"
#include "platform/ui/windows/forms.h"
#include "tests/view/thumbnails/thumbnail_test_support.h"
#include "view/thumbnails/thumbnail_view.h"
#include "view/view_fixture.h"
#include "view/view_test_util.h"

#include <gtest/gtest.h>

namespace {

using qm::test::Pixel24;
using TThumbsOnForm = qm::test::TViewOnForm<TCorvaneMView>;

// The colours all differ from one another, so one pixel tells whether the picture, the selection,
// the cell's fill or the view's background was drawn there.
constexpr TColor kRed = 0x0000FF;
constexpr TColor kGreen = 0x00FF00;
constexpr TColor kCellFill = 0x224466;
constexpr TColor kViewBack = 0x553311;
using qm::test::kFirstCellAt;

// A view on a form showing one picture in one flat 100 x 100 cell, not selected.
struct TOneCell
{
    // The 220 x 140 client area leaves room on all sides of the 100 x 100 cell, which starts at 4,
    // so the tests can also read the gap around it.
    explicit TOneCell(int32_t Width, int32_t Height, TColor Colour = kRed, uint8_t Alpha = 255) : v(220, 140)
    {
        v->SetStyle(cvmsFlat);
        v->SetBackGround(kViewBack);
        v->SetThumbnailsBackground(kCellFill);
        TCVBitmap picture;
        qm::test::FillSolid(picture, Width, Height, Colour, Alpha);
        v->SetCVBitmap(v->AppendImage(), &picture);
        // Deselecting comes last, after the image is in: a selected image would draw its mark over
        // the very pixels that are compared with the plain background.
        v->Deselect();
    }

    // Returns the view's own back buffer by reference, not a copy. Read the pixels of one state
    // before changing the view and painting the next.
    TBitmap& Paint()
    {
        qm::test::PaintAll(*v);
        return *v->GetBackBuffer();
    }

    TThumbsOnForm v;
};

// The rectangle (right and bottom exclusive) of Colour's pixels inside the cell, or an empty one.
TRect ExtentOf(TBitmap& Buffer, TColor Colour)
{
    // Starts inside out: Left and Top lie above any scanned coordinate (4 to 103) and Right and
    // Bottom below, so the first matching pixel sets all four.
    TRect r{1000, 1000, -1, -1};
    // Only the cell is scanned, so the same colour outside it, such as a selection frame, does not
    // widen the result.
    for (int32_t y = kFirstCellAt; y < kFirstCellAt + 100; ++y)
        for (int32_t x = kFirstCellAt; x < kFirstCellAt + 100; ++x)
            if (Pixel24(Buffer, x, y) == Colour) {
                r.Left = std::min(r.Left, x);
                r.Top = std::min(r.Top, y);
                r.Right = std::max(r.Right, x + 1);
                r.Bottom = std::max(r.Bottom, y + 1);
            }
    // Any match makes Right at least 5, so a negative Right means that the colour was not found.
    return r.Right < 0 ? TRect{} : r;
}

TEST(ThumbnailCell, ThePictureIsFittedIntoTheCellAndCentred)
{
    struct Case
    {
        const char* what;
        int32_t width, height;
        bool resampleMinor;
        TRect drawn;
    };
    // The spare room is halved, rounding down, and added to the cell's start at 4. A 400 x 300
    // picture becomes 100 x 75, leaving 25 rows: 25 / 2 = 12, so it runs from 16 to 91. A 50 x 200
    // one becomes 25 x 100, leaving 75 columns: 75 / 2 = 37, so it runs from 41 to 66.
    const Case cases[] = {
        {"400 x 300 becomes 100 x 75, 12 pixels below the top", 400, 300, true, {4, 16, 104, 91}},
        {"a small picture keeps its size without resampling on minor", 40, 30, false, {34, 39, 74, 69}},
        {"a small picture grows to the cell by default", 40, 30, true, {4, 16, 104, 91}},
        {"a tall picture", 50, 200, true, {41, 4, 66, 104}},
    };
    for (const Case& c : cases) {
        TOneCell cell(c.width, c.height);
        cell.v->SetEnableResamplingOnMinor(c.resampleMinor);
        TBitmap& buffer = cell.Paint();
        EXPECT_EQ(ExtentOf(buffer, kRed), c.drawn) << c.what;
        // GetImageRect counts from the corner of the drawn thumbnail, not of the client area.
        // Without a shadow it therefore starts at 0, 0 and carries just the size.
        EXPECT_EQ(cell.v->GetImageRect(0), (TRect{0, 0, c.drawn.Right - c.drawn.Left, c.drawn.Bottom - c.drawn.Top}))
            << c.what;
        // The bottom left corner, 4, 103, is outside the picture in all four cases: it is either
        // below the picture or to the left of it.
        EXPECT_EQ(Pixel24(buffer, kFirstCellAt, kFirstCellAt + 100 - 1), kCellFill)
            << c.what << ": the cell's corner is filled";
        EXPECT_EQ(Pixel24(buffer, kFirstCellAt + 100, kFirstCellAt), kViewBack) << c.what << ": the gap shows the view";
    }
}

TEST(ThumbnailCell, TheCellIsFilledInTheChosenColourOrNotAtAll)
{
    TOneCell cell(400, 300);
    // Row 8 is in the cell but above the picture, which starts at row 16, so this pixel shows what
    // lies behind the picture.
    EXPECT_EQ(Pixel24(cell.Paint(), 50, 8), kCellFill);

    cell.v->SetImageBackground(0, kGreen);
    cell.v->SetDrawImageBackground(true);
    EXPECT_EQ(Pixel24(cell.Paint(), 50, 8), kGreen) << "the image's own background";

    // The image's own green background is still switched on here, so the check also shows that an
    // unfilled cell leaves it out.
    cell.v->SetFillThumbnail(false);
    TBitmap& buffer = cell.Paint();
    EXPECT_EQ(Pixel24(buffer, 50, 8), kViewBack) << "an unfilled cell shows the view's background";
    EXPECT_EQ(ExtentOf(buffer, kRed), (TRect{4, 16, 104, 91}));
}

TEST(ThumbnailCell, RaisedAndSunkenFramesInThe3DStyle)
{
    TOneCell cell(400, 300);
    cell.v->SetStyle(cvmsACD);
    cell.v->SetUpperGap(3);
    TBitmap& buffer = cell.Paint();
    // The picture area is 97 high below the upper strip: the 100 x 75 picture lies at y 4 + 3 + 11.
    const int32_t top = kFirstCellAt + 3 + (97 - 75) / 2;
    EXPECT_EQ(Pixel24(buffer, 50, top), 0xFFFFFF) << "the picture's top edge is light";
    // The picture has 75 rows, so top + 74 is its last one. 8421504 is 0x808080.
    EXPECT_EQ(Pixel24(buffer, 50, top + 74), 8421504) << "the picture's bottom edge is grey";
    // One row further in the picture's own colour is back, so the light edge is a single pixel
    // thick.
    EXPECT_EQ(Pixel24(buffer, 50, top + 1), kRed);
    EXPECT_EQ(Pixel24(buffer, 50, kFirstCellAt), 0x000000) << "the cell's sunken top edge";
    EXPECT_EQ(Pixel24(buffer, 103, 50), 0xFFFFFF) << "the cell's sunken right edge";
    EXPECT_EQ(Pixel24(buffer, 50, kFirstCellAt + 99), 0xFFFFFF) << "the cell's sunken bottom edge";
}

TEST(ThumbnailCell, SelectionMarksByFrameOrByColours)
{
    TOneCell cell(400, 300);
    // Without antialiasing the frame has exactly the selection colour and can be compared pixel by
    // pixel.
    cell.v->SetSelectionAntialiased(false);
    cell.v->SetSelectionColor(kGreen);
    cell.v->SetSelectionWidthNoFocus(3);
    cell.v->SetSelectedItem(0);
    ASSERT_FALSE(cell.v->Focused());
    TBitmap& framed = cell.Paint();
    // The three frame lines lie outside the cell, at x 3, 2 and 1. The column at x 0 must still be
    // background, which fixes the width at exactly 3.
    for (int32_t i = 1; i <= 3; ++i)
        EXPECT_EQ(Pixel24(framed, kFirstCellAt - i, 50), kGreen) << "frame line " << i << " around the cell";
    EXPECT_EQ(Pixel24(framed, kFirstCellAt - 4, 50), kViewBack)
        << "without the focus the frame is SelectionWidthNoFocus wide";
    EXPECT_EQ(Pixel24(framed, 50, 8), kCellFill);

    cell.v->SetSelectionAntialiased(true);
    TBitmap& smooth = cell.Paint();
    EXPECT_NE(Pixel24(smooth, 50, kFirstCellAt), kCellFill) << "the antialiased frame runs along the cell's edge";
    EXPECT_EQ(Pixel24(smooth, kFirstCellAt - 3, 50), kViewBack);

    // This style marks by colour instead of by a frame, so the same pixel at row 8 that kept the
    // cell's fill above must now change.
    cell.v->SetSelectionStyle(cvssACD);
    TBitmap& coloured = cell.Paint();
    EXPECT_EQ(Pixel24(coloured, 50, 8), ColorToRGB(clHighlight)) << "a selected cell takes the highlight colour";
    EXPECT_EQ(Pixel24(coloured, kFirstCellAt - 1, 50), kViewBack) << "and no frame";
    cell.v->GetImageBottomText(0)->SetCaption(u"i");
    cell.v->Update();
    TBitmap& captioned = cell.Paint();
    EXPECT_EQ(Pixel24(captioned, kFirstCellAt + 1, kFirstCellAt + 98), ColorToRGB(clHighlight))
        << "the caption's strip takes the highlight colour too";
    // Counts text pixels in a 20 x 20 window around the middle of the cell's lower edge, where the
    // short caption is centred. One is enough, so the test does not depend on the shape of the
    // letter.
    int32_t textPixels = 0;
    for (int32_t y = kFirstCellAt + 80; y < kFirstCellAt + 100; ++y)
        for (int32_t x = kFirstCellAt + 40; x < kFirstCellAt + 60; ++x)
            textPixels += Pixel24(captioned, x, y) == ColorToRGB(clHighlightText) ? 1 : 0;
    EXPECT_GT(textPixels, 0) << "the caption is written in the highlight-text colour";

    cell.v->SetSelectionStyle(cvssAround);
    cell.v->SetVisibleSelection(false);
    EXPECT_EQ(Pixel24(cell.Paint(), kFirstCellAt - 1, 50), kViewBack) << "VisibleSelection false hides the mark";
}

TEST(ThumbnailCell, TakingTheFocusRepaintsTheWiderSelectionFrame)
{
    TOneCell cell(400, 300);
    cell.v->SetSelectionAntialiased(false);
    cell.v->SetSelectionColor(kGreen);
    cell.v->SetSelectedItem(0);
    // A frame one pixel wide covers only x 3, so x 2 tells the two widths apart: background now,
    // green once the view has the focus.
    EXPECT_EQ(Pixel24(cell.Paint(), kFirstCellAt - 2, 50), kViewBack) << "SelectionWidthNoFocus 1 without the focus";
    // The form is shown before the focus is asked for, as a control on a hidden form cannot take
    // it.
    GetParentForm(&*cell.v)->Show();
    cell.v->SetFocus();
    ASSERT_TRUE(cell.v->Focused());
    // The messages are sent directly instead of calling Paint(), so the wider frame has to come
    // from the view's own handling of the focus and paint messages.
    cell.v->Perform(WM_SETFOCUS, 0, 0);
    cell.v->Perform(WM_PAINT, 0, 0);
    TBitmap& focused = *cell.v->GetBackBuffer();
    EXPECT_EQ(Pixel24(focused, kFirstCellAt - 2, 50), kGreen) << "with the focus the frame is SelectionWidth wide";
    EXPECT_EQ(Pixel24(focused, kFirstCellAt - 3, 50), kViewBack);
}

TEST(ThumbnailCell, WithAShadowImageRectCoversOnlyThePictureInsideIt)
{
    TOneCell cell(400, 300);
    cell.v->GetThumbShadow().Enabled = true;
    cell.v->SetThumbnailsInternalBorder(true);
    cell.v->SetThumbnailsInternalBorderColor(kGreen);
    TRect reported{};
    // The handler runs during Paint() and writes to the local rectangle, which is therefore
    // compared only afterwards.
    cell.v->OnImageDraw2 = [&](TObject*, int32_t, int32_t, int32_t, TRect ImageRect, TCanvas*) {
        reported = ImageRect;
    };
    TBitmap& buffer = cell.Paint();
    EXPECT_EQ(reported, (TRect{4, 16, 104, 91})) << "the event reports the whole thumbnail";
    // The shadowed 100 x 75 picture grows by 2 x 3 + trunc(5 x 3) = 21 to 121 x 96 and shrinks back: the picture
    // lies at trunc(10 x 100 / 121) = 8, trunc(10 x 75 / 96) = 7 to trunc(110 x 100 / 121) + 1 = 91,
    // trunc(85 x 75 / 96) + 1 = 67.
    const TRect r = cell.v->GetImageRect(0);
    EXPECT_EQ(r, (TRect{8, 7, 91, 67}));
    // ImageRect is relative to the thumbnail, so its corner at 4, 16 is added: the border columns
    // are 4 + 8 = 12 and 4 + 91 - 1 = 94. Row 46 lies well between the picture's top at 23 and its
    // bottom at 83.
    EXPECT_EQ(Pixel24(buffer, 4 + r.Left, 16 + 30), kGreen) << "the internal border follows ImageRect";
    EXPECT_EQ(Pixel24(buffer, 4 + r.Right - 1, 16 + 30), kGreen);
}

TEST(ThumbnailCell, TheCacheKeepsTheAlphaItWasMadeWith)
{
    // A fully transparent picture: composed with its alpha the cell's fill shows through.
    TOneCell cell(400, 300, kRed, 0);
    // The point lies inside the fitted picture, rows 16 to 90, so the cell's fill can appear there
    // only through the picture's alpha.
    const int32_t x = 50, y = 50;
    EXPECT_EQ(Pixel24(cell.Paint(), x, y), kCellFill);
    EXPECT_EQ(cell.v->GetThumbnailCache().GetImageCount(), 1);
    EXPECT_EQ(Pixel24(cell.Paint(), x, y), kCellFill) << "drawn again from the cache";
    EXPECT_EQ(cell.v->GetThumbnailCache().GetImageCount(), 1) << "the cached thumbnail is reused";

    cell.v->SetEnableAlphaChannel(false);
    EXPECT_EQ(cell.v->GetThumbnailCache().GetImageCount(), 0) << "the change clears the cache";
    // The next two checks look alike but their order matters: the first painting finds the cache
    // empty and draws directly, the second takes the thumbnail that the first one stored.
    EXPECT_NE(Pixel24(cell.Paint(), x, y), kCellFill) << "the next drawing ignores the alpha";
    EXPECT_EQ(Pixel24(cell.Paint(), x, y), kCellFill) << "the cached thumbnail is always composed with its alpha";

    cell.v->SetEnableImageCaching(false);
    cell.Paint();
    EXPECT_EQ(cell.v->GetThumbnailCache().GetImageCount(), 0);
}

// The bottom caption strip of the cell as the view drew it, against the same text drawn by the font engine.
// The caption as the longest end ("..." before it) or beginning ("..." after it, at least two characters cut)
// that fits Width.
std::string FittedCaption(const std::u16string& Caption, TCVMTruncSide Side, const TFont& Font, int32_t Width)
{
    // Measures with the font given, so the expected cut follows the real glyph widths and no fixed
    // text length is written into the test.
    const auto fits = [&](const std::string& s) { return qm::TextExtent(Font, s).cx <= Width; };
    if (fits(Utf16ToUtf8(Caption)))
        return Utf16ToUtf8(Caption);
    const size_t longest = Side == cvmtsLeft ? Caption.size() - 2 : Caption.size() - 1;
    // Tries the longest piece first, so the first that fits is the longest possible. For the
    // 27-character name cvmtsLeft starts with its first 25 characters, the other side with its
    // last 26.
    for (size_t n = longest; n >= 1; --n) {
        // cvmtsLeft keeps the beginning and puts the dots after it; otherwise the end is kept and
        // the dots come first.
        const std::string s = Side == cvmtsLeft ? Utf16ToUtf8(Caption.substr(0, n)) + "..."
                                                : "..." + Utf16ToUtf8(Caption.substr(Caption.size() - n));
        if (fits(s))
            return s;
    }
    // Not even one character fits beside the dots.
    return "";
}

// The bottom caption strip of the cell as the view drew it, against the same text drawn by the font engine.
TEST(ThumbnailCell, LongCaptionsAreCutAtTheChosenSide)
{
    const std::u16string longName = u"a rather long file name.jpg";
    struct Case
    {
        TCVMTruncSide side;
        std::u16string caption;
        const char* starts;
        const char* ends;
    };
    const Case cases[] = {
        {cvmtsRight, longName, "...", ".jpg"},
        {cvmtsLeft, longName, "a rather", "..."},
        {cvmtsRight, u"short", "short", "short"},
    };
    for (const Case& c : cases) {
        TOneCell cell(400, 300);
        TCVMText& text = *cell.v->GetImageBottomText(0);
        text.SetTruncSide(c.side);
        text.SetBackground(0xFFFFFF);
        text.GetFont().SetColor(0x000000);
        text.SetCaption(c.caption);
        cell.v->Update();
        TBitmap& buffer = cell.Paint();

        const TFont& font = text.GetFont();
        const std::string expected = FittedCaption(c.caption, c.side, font, 100);
        // These two checks guard the expectation itself: a font that left the long name whole, or
        // cut the short one, would stop the test before the pixels are compared. rfind from
        // position 0 matches only at the start.
        ASSERT_EQ(expected.rfind(c.starts, 0), 0U) << expected;
        ASSERT_EQ(expected.substr(expected.size() - std::string(c.ends).size()), c.ends) << expected;
        // The strip as the font engine draws the expected text: the fill, then the text centred.
        const TSize extent = qm::TextExtent(font, expected);
        // The strip is one row higher than the text and ends with the cell's last row, 103. With
        // text 13 high it starts at 4 + 100 - 13 - 1 = 90 and has 14 rows.
        const int32_t stripTop = kFirstCellAt + 100 - extent.cy - 1;
        auto strip = qm::test::Bitmap24(100, extent.cy + 1, 0xFFFFFF);
        TCanvas& canvas = *strip->GetCanvas();
        canvas.GetBrush()->SetColor(0xFFFFFF);
        // Centres the text with one pixel kept free on each side: a text 60 wide starts at (100 -
        // 60 - 2) / 2 + 1 = 20. The rounding must agree with the view's, as a shift of one pixel
        // would count as a difference.
        qm::TextOut(canvas, font, (100 - extent.cx - 2) / 2 + 1, 0, expected);
        int32_t differing = 0;
        // The bound is inclusive because the strip has extent.cy + 1 rows.
        for (int32_t y = 0; y <= extent.cy; ++y)
            for (int32_t x = 0; x < 100; ++x)
                differing += Pixel24(buffer, kFirstCellAt + x, stripTop + y) != Pixel24(*strip, x, y) ? 1 : 0;
        EXPECT_EQ(differing, 0) << Utf16ToUtf8(c.caption) << " should read " << expected;
    }
}

} // namespace
