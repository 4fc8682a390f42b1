// The speed button: its glyph drawn without the transparent colour, beside the caption, sunk when down; a click
// of the mouse fires OnClick.
#include "platform/base/system_colours.h"
#include "platform/ui/controls/speed_button.h"
#include "platform/ui/windows/forms.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TColor Shown(TSpeedButton& Button, int32_t X, int32_t Y)
{
    Button.Repaint();
    return Button.GetSurface()->GetCanvas()->GetPixel(X, Y);
}

// The leftmost column of an 80 x 20 canvas holding Colour; -1 without one.
int32_t FirstColumnOf(TCanvas& Canvas, TColor Colour)
{
    for (int32_t x = 0; x < 80; ++x)
        for (int32_t y = 0; y < 20; ++y)
            if (Canvas.GetPixel(x, y) == Colour)
                return x;
    return -1;
}

// A 4 x 4 glyph: a red square on a green ground, green being its bottom-left pixel.
void MakeGlyph(TBitmap& Glyph)
{
    Glyph.SetPixelFormat(pf24bit);
    Glyph.SetSize(4, 4);
    TCanvas& c = *Glyph.GetCanvas();
    c.GetBrush()->SetColor(0x00FF00);
    c.FillRect(Rect(0, 0, 4, 4));
    c.GetBrush()->SetColor(0x0000FF);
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
    EXPECT_EQ(Shown(*button, 8, 8), face);
    EXPECT_EQ(Shown(*button, 11, 11), face);
    EXPECT_EQ(Shown(*button, 0, 0), ColorToRGB(clBtnHighlight));
    button->SetDown(true);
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
    const int32_t firstGlyph = FirstColumnOf(shown, 0x0000FF);
    const int32_t firstText = FirstColumnOf(shown, 0xFF0000);
    ASSERT_GE(firstGlyph, 0);
    ASSERT_GE(firstText, 0);
    // How far right of where it is written the caption's ink starts, measured on a bitmap of its own.
    TBitmap alone;
    alone.SetPixelFormat(pf24bit);
    alone.SetSize(80, 20);
    alone.GetCanvas()->GetBrush()->SetColor(ColorToRGB(clBtnFace));
    alone.GetCanvas()->FillRect(Rect(0, 0, 80, 20));
    alone.GetCanvas()->GetBrush()->SetStyle(bsClear);
    qm::TextOut(*alone.GetCanvas(), *button->GetFont(), 0, 0, "<<");
    const int32_t bearing = FirstColumnOf(*alone.GetCanvas(), 0xFF0000);
    ASSERT_GE(bearing, 0);
    // The glyph's red starts at its second column; the caption is written after its 4 columns and 4 of spacing.
    EXPECT_EQ(firstText - bearing, firstGlyph - 1 + 4 + 4);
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
    button->Click();
    EXPECT_EQ(clicks, 2);
}

} // namespace
