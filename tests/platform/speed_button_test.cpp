// The speed button: its glyph drawn without the transparent colour, beside the caption, sunk when down; a click
// of the mouse fires OnClick.
#include "platform/base/system_colours.h"
#include "platform/ui/forms.h"
#include "platform/ui/speed_button.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Tests a speed button by reading pixels off its surface and by sending Qt mouse events to its
// widget. The pixel tests give the button a small two-colour glyph and compare chosen points with
// system colours. Each read through this helper repaints first, so a change such as SetDown shows
// in the next pixel. The click test puts the button on a shown form, since the events need a
// widget to go to.
TColor Shown(TSpeedButton& Button, int32_t X, int32_t Y)
{
    Button.Repaint();
    return Button.GetSurface()->GetCanvas()->GetPixel(X, Y);
}

// A 4 x 4 glyph: a red square on a green ground, green being its bottom-left pixel.
void MakeGlyph(TBitmap& Glyph)
{
    Glyph.SetPixelFormat(pf24bit);
    Glyph.SetSize(4, 4);
    TCanvas& c = *Glyph.GetCanvas();
    // A TColor keeps red in its low byte, so this is green and 0x0000FF below is red.
    c.GetBrush()->SetColor(0x00FF00);
    c.FillRect(Rect(0, 0, 4, 4));
    c.GetBrush()->SetColor(0x0000FF);
    // Right and bottom are exclusive: red fills 1..2 both ways and leaves a green border one pixel
    // wide.
    c.FillRect(Rect(1, 1, 3, 3));
}

TEST(SpeedButton, TheGlyphIsCentredWithoutItsTransparentColourAndMovesWhenDown)
{
    TComponentPtr<TSpeedButton> button = MakeComponent<TSpeedButton>(nullptr);
    button->SetBounds(0, 0, 20, 20);
    TBitmap glyph;
    MakeGlyph(glyph);
    button->SetGlyph(glyph);
    const TColor face = ColorToRGB(clBtnFace);
    // The glyph lies at (8, 8): its red inside at (9..10, 9..10), its green ground left out.
    EXPECT_EQ(Shown(*button, 9, 9), 0x0000FFu);
    // Centring gives (20 - 4) / 2 = 8, so this is the glyph's green corner and must show the
    // button face.
    EXPECT_EQ(Shown(*button, 8, 8), face);
    EXPECT_EQ(Shown(*button, 11, 11), face);
    EXPECT_EQ(Shown(*button, 0, 0), ColorToRGB(clBtnHighlight));
    button->SetDown(true);
    // Down moves the glyph by one pixel: red now covers 10..11, so (11, 11) turns red and (9, 9)
    // falls on the left-out border.
    EXPECT_EQ(Shown(*button, 11, 11), 0x0000FFu);
    EXPECT_EQ(Shown(*button, 9, 9), face);
    EXPECT_EQ(Shown(*button, 0, 0), ColorToRGB(clBtnShadow));
}

TEST(SpeedButton, ACaptionSitsRightOfTheGlyph)
{
    TComponentPtr<TSpeedButton> button = MakeComponent<TSpeedButton>(nullptr);
    button->SetBounds(0, 0, 80, 20);
    button->GetFont()->SetColor(0xFF0000);
    button->SetCaption("<<");
    TBitmap glyph;
    MakeGlyph(glyph);
    button->SetGlyph(glyph);
    button->Repaint();
    TCanvas& shown = *button->GetSurface()->GetCanvas();
    int32_t firstGlyph = -1;
    int32_t firstText = -1;
    // Going column by column makes the first hit of each colour its leftmost x.
    for (int32_t x = 0; x < 80; ++x)
        for (int32_t y = 0; y < 20; ++y) {
            const TColor c = shown.GetPixel(x, y);
            if (c == 0x0000FF && firstGlyph < 0)
                firstGlyph = x;
            if (c == 0xFF0000 && firstText < 0)
                firstText = x;
        }
    ASSERT_GE(firstGlyph, 0);
    ASSERT_GE(firstText, 0);
    // Red starts one column inside the glyph, so the glyph ends at firstGlyph + 2 and at least one
    // free column must follow.
    EXPECT_GT(firstText, firstGlyph + 3);
}

TEST(SpeedButton, AMouseClickFiresOnClick)
{
    TComponentPtr<TForm> form = MakeComponent<TForm>(nullptr);
    TSpeedButton* button = TComponent::Create<TSpeedButton>(form.get());
    button->SetParent(form.get());
    button->SetBounds(5, 5, 21, 25);
    int clicks = 0;
    button->OnClick = [&](TObject*) { ++clicks; };
    form->Show();
    QWidget* w = button->GetClientWidget();
    ASSERT_NE(w, nullptr);
    const QPointF at(10, 10);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(w, &release);
    EXPECT_EQ(clicks, 1);
    // Click called directly fires the same handler without any mouse event.
    button->Click();
    EXPECT_EQ(clicks, 2);
}

} // namespace
