// The label and the check box: a label's text over its own colour or, transparent, its parent's, and its size taken
// from the text; a check box whose state the control keeps, toggled by the user's click or set by program, with
// OnClick on each change; the words of both drawn and measured in the font their control says it has.
#include "platform/base/system_colours.h"
#include "platform/gfx/qt_font.h"
#include "platform/ui/controls/std_controls.h"
#include "platform/ui/windows/application.h"
#include "platform/ui/windows/forms.h"

#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

TEST(Label, TheCaptionIsDrawnInTheFontColourOverTheLabelsOrItsParentsColour)
{
    TComponentPtr<TForm> form = MakeComponent<TForm>(nullptr);
    form->SetColor(0x00FF00);
    TLabel* label = TComponent::Create<TLabel>(form.get());
    label->SetParent(form.get());
    label->SetAutoSize(false);
    label->SetBounds(0, 0, 60, 16);
    label->GetFont()->SetColor(0xFF0000);
    label->SetColor(0x0000FF);
    label->SetCaption("Source:");
    EXPECT_EQ(label->GetWidth(), 60);
    label->Repaint();
    TCanvas& shown = *label->GetSurface()->GetCanvas();
    int32_t inked = 0;
    for (int32_t x = 0; x < 60; ++x)
        for (int32_t y = 0; y < 16; ++y)
            inked += shown.GetPixel(x, y) == 0xFF0000 ? 1 : 0;
    EXPECT_GT(inked, 10);
    EXPECT_EQ(shown.GetPixel(59, 15), 0x0000FFu);
    label->SetTransparent(true);
    label->Repaint();
    EXPECT_EQ(label->GetSurface()->GetCanvas()->GetPixel(59, 15), 0x00FF00u);
    label->SetCaption("");
    label->Repaint();
    EXPECT_EQ(label->GetSurface()->GetCanvas()->GetPixel(2, 8), 0x00FF00u);
}

TEST(CheckBox, TheUsersClickAndTheProgramBothToggleItAndFireOnClickOncePerChange)
{
    TComponentPtr<TForm> form = MakeComponent<TForm>(nullptr);
    TCheckBox* box = TComponent::Create<TCheckBox>(form.get());
    box->SetParent(form.get());
    box->SetCaption("Lock Preview");
    int clicks = 0;
    box->OnClick = [&](TObject*) { ++clicks; };
    box->SetChecked(true);
    box->SetChecked(true);
    EXPECT_EQ(clicks, 1);
    box->HandleNeeded();
    auto* widget = static_cast<QCheckBox*>(box->GetClientWidget());
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(widget->isChecked()); // the state kept before the window came
    EXPECT_EQ(widget->text().toStdString(), "Lock Preview");
    widget->click(); // the user's click
    QApplication::processEvents();
    Application()->ProcessMessages();
    EXPECT_FALSE(box->GetChecked());
    EXPECT_EQ(clicks, 2);
    box->Click();
    EXPECT_TRUE(box->GetChecked());
    EXPECT_TRUE(widget->isChecked());
    EXPECT_EQ(clicks, 3);
}

TEST(Label, AnAutoSizedLabelTakesTheSizeOfItsText)
{
    TComponentPtr<TLabel> label = MakeComponent<TLabel>(nullptr);
    EXPECT_TRUE(label->GetAutoSize());
    label->SetLeft(7);
    label->SetCaption("Original:");
    const TSize extent = qm::TextExtent(*label->GetFont(), "Original:");
    EXPECT_EQ(label->GetBoundsRect(), (TRect{7, 0, 7 + extent.cx, extent.cy}));
    label->SetCaption("Result and more:");
    EXPECT_EQ(label->GetWidth(), qm::TextExtent(*label->GetFont(), "Result and more:").cx);
    EXPECT_GT(label->GetWidth(), extent.cx);
}

// A widget that lays out words of its own (a button's, a check box's) draws them in its control's font, as the
// canvas writes a label's: they measure alike, before the window is made and after, and when the font changes,
// the control's own or the parent's it follows.
TEST(CheckBox, TheWidgetsDrawTheWordsInTheFontTheirControlSays)
{
    TComponentPtr<TForm> form = MakeComponent<TForm>(nullptr);
    form->GetFont()->SetName("MS Sans Serif");
    form->GetFont()->SetHeight(-11);
    TCheckBox* box = TComponent::Create<TCheckBox>(form.get());
    box->SetParent(form.get());
    box->SetCaption("Automatische Vorschau");
    TButton* button = TComponent::Create<TButton>(form.get());
    button->SetParent(form.get());
    button->SetCaption("Abbrechen");
    button->GetFont()->SetStyle(TFontStyles{fsBold});
    TLabel* label = TComponent::Create<TLabel>(form.get());
    label->SetParent(form.get());
    label->SetCaption("Komprimierte Größe:");
    form->HandleNeeded();
    QWidget* boxWidget = box->GetClientWidget();
    QWidget* buttonWidget = button->GetClientWidget();
    ASSERT_NE(qobject_cast<QCheckBox*>(boxWidget), nullptr);
    ASSERT_NE(qobject_cast<QPushButton*>(buttonWidget), nullptr);
    ASSERT_NE(label->GetClientWidget(), nullptr);
    const auto drawsAsSaid = [](TControl& Control, const QWidget& Widget) {
        EXPECT_EQ(Widget.font(), qm::QtFontOf(*Control.GetFont())) << Control.GetCaption();
        EXPECT_EQ(Widget.fontMetrics().horizontalAdvance(QString::fromStdString(Control.GetCaption())),
                  qm::TextExtent(*Control.GetFont(), Control.GetCaption()).cx)
            << Control.GetCaption();
    };
    drawsAsSaid(*box, *boxWidget);
    drawsAsSaid(*button, *buttonWidget);
    // A label's widget measures in the font its canvas writes in.
    drawsAsSaid(*label, *label->GetClientWidget());
    EXPECT_TRUE(buttonWidget->font().bold()) << "the button's own font";
    EXPECT_EQ(boxWidget->font().pixelSize(), 11);

    // The parent's font reaches the widget of the child that follows it, not the one with a font of its own.
    form->GetFont()->SetHeight(-15);
    drawsAsSaid(*box, *boxWidget);
    drawsAsSaid(*label, *label->GetClientWidget());
    EXPECT_EQ(boxWidget->font().pixelSize(), 15);
    EXPECT_EQ(buttonWidget->font().pixelSize(), 11);
    button->GetFont()->SetStyle({});
    drawsAsSaid(*button, *buttonWidget);
    EXPECT_FALSE(buttonWidget->font().bold());
    // A window made again takes the font as well.
    box->RecreateWnd();
    ASSERT_NE(box->GetClientWidget(), nullptr);
    drawsAsSaid(*box, *box->GetClientWidget());
}

} // namespace
