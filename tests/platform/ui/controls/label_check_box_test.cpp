// The label and the check box: a label's text over its own colour or, transparent, its parent's, and its size taken
// from the text; a check box
// whose state the control keeps, toggled by the user's click or set by program, with OnClick on each change.
#include "platform/base/system_colours.h"
#include "platform/ui/controls/std_controls.h"
#include "platform/ui/windows/application.h"
#include "platform/ui/windows/forms.h"

#include <QApplication>
#include <QCheckBox>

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

} // namespace
