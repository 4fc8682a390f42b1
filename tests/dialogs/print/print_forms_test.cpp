// The print forms driven as a user would: units and their switch, the up-downs, sizes from the picture's
// resolution, what each way of closing keeps, the words in three languages, and the page each layout previews.
#include "print_forms_test_support.h"

#include "core/base/defs.h"
#include "core/words/words.h"
#include "platform/base/flag_scope.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/group_box.h"
#include "platform/ui/controls/image_control.h"
#include "platform/ui/controls/list_controls.h"
#include "platform/ui/controls/main_menu.h"
#include "platform/ui/controls/speed_button.h"
#include "platform/ui/controls/std_controls.h"
#include "view/picture/corvane_view.h"

#include "support/joined_text.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <string>

namespace qm::test {
namespace {

// A form of the kind on a 200 x 100 red picture at 100 dpi (2 x 1 inches) and the component's layout, in the
// unit given, activated as showing it does. Nothing is printed: the printer prints into a file of its own.
template <class Form>
class FormOnPicture
{
public:
    // Hands the form what it needs by setting its fields directly, in place of the dialog call
    // that would do so. Params refers to the component's own layout, so what a test writes there
    // before Activate is what the form reads, and what the form saves shows up there.
    explicit FormOnPicture(TCVDialogsMeasureUnit Unit = cvduInches, TMsgLanguage Language = msEnglish)
        : IO(RedPictureIO(200, 100, 100)), Params(IO->GetPrintPreviewParams()), F(MakeComponent<Form>(nullptr))
    {
        F->fIO = IO.get();
        F->fMeasureUnit = Unit;
        F->fPrintParams = &Params;
        // Comes after the measure unit is set, because the words include the unit, as in " Margins
        // (cm) ", and some tests read them without ever calling Activate.
        F->SetLanguage(Language);
    }
    // Kept apart from the constructor so that a test can change Params, the picture or the bounds
    // first; activation is what fills the edits from the layout.
    void Activate() { F->FormActivate(); }
    // Edits run top, left, right and bottom margin, then width, height and gamma, as 0 to 6. An
    // index out of range throws instead of reading past the end.
    std::string Text(size_t Edit) const { return F->Edits.at(Edit)->GetText(); }
    TBitmap& Page() const { return *F->CorvaneView1->GetFBitmap(); }

    // Members are built in this order and destroyed in reverse, so the file printer is in place
    // before the component and the form exist and outlasts both.
    TPrinterToFile Printer{300};
    TComponentPtr<TCorvaneIO> IO;
    // Bound to a layout inside IO, so it has to be declared after IO.
    TIOPrintPreviewParams& Params;
    // Declared last to be destroyed first: the form holds plain pointers to the component and to
    // its layout.
    TComponentPtr<Form> F;
};

TEST(PrintForm2, CentimetresShowTheStoredLengthsAndSwitchToInches)
{
    // With a centimetre unit the stored lengths are centimetres too, while the page layout is
    // worked out in inches: 2.54 stored is shown as 2.54 and laid out as 1.0.
    FormOnPicture<TfcvPrnForm2> f(cvduSelectableDefCm);
    f.Params.MarginTop = 2.54;
    f.Params.MarginLeft = 5.08;
    f.Params.Size = psSpecifiedSize;
    f.Params.Width = 12.7;
    f.Params.Height = 2.54;
    f.Activate();
    EXPECT_EQ(f.Text(0), "2.54");
    EXPECT_DOUBLE_EQ(f.F->Layout().Page.MarginTop, 1.0) << "previews as one inch";
    EXPECT_TRUE(f.F->UnitsGroup->GetVisible());
    EXPECT_EQ(f.F->ComboBox2->GetItemIndex(), 1);
    EXPECT_EQ(f.F->MarginsGroup->GetCaption(), " Margins (cm) ");
    EXPECT_EQ(f.F->WidthUnitLabel->GetCaption(), "cm");

    // Item 0 is inches and item 1 is cm. The switch divides each length on show by 2.54: left 5.08
    // becomes 2, width 12.7 becomes 5 and height 2.54 becomes 1.
    f.F->ComboBox2->SelectItem(0);
    EXPECT_EQ(f.F->fMeasureUnit, cvduSelectableDefInches);
    EXPECT_EQ(f.Text(0), "1");
    EXPECT_EQ(f.Text(1), "2");
    EXPECT_EQ(f.Text(4), "5");
    EXPECT_EQ(f.Text(5), "1");
    EXPECT_EQ(f.Text(6), "1") << "gamma is no length";
    EXPECT_DOUBLE_EQ(f.F->Layout().Page.MarginTop, 1.0) << "the same inch";
    EXPECT_EQ(f.F->MarginsGroup->GetCaption(), " Margins (inches) ");
    EXPECT_EQ(f.F->HeightUnitLabel->GetCaption(), "inches");

    // Were the conversion run on every selection, the top margin would drop from 1 to about 0.39
    // here.
    f.F->ComboBox2->SelectItem(0);
    EXPECT_EQ(f.Text(0), "1") << "choosing the same unit converts nothing";
    f.F->ComboBox2->SelectItem(1);
    EXPECT_EQ(f.Text(0), "2.54");
    EXPECT_DOUBLE_EQ(f.Params.MarginTop, 2.54) << "a unit change stores nothing";
}

TEST(PrintForm2, TheUnitsGroupShowsOnlyForSelectableUnits)
{
    // An index of -1 means that nothing is selected, which is what a fixed unit leaves in the
    // hidden group's list.
    for (const auto& [unit, visible, index] :
         {std::tuple{cvduInches, false, -1}, {cvduCm, false, -1}, {cvduSelectableDefInches, true, 0}}) {
        FormOnPicture<TfcvPrnForm2> f(unit);
        f.Activate();
        EXPECT_EQ(f.F->UnitsGroup->GetVisible(), visible) << unit;
        EXPECT_EQ(f.F->ComboBox2->GetItemIndex(), index) << unit;
    }
}

TEST(PrintForms, UpDownsStepTheirEditAndStopAtZero)
{
    // The handlers are numbered from 1 and the edits from 0, so UpDown1Click steps Edits[0] and
    // UpDown7Click steps Edits[6].
    FormOnPicture<TfcvPrnForm2> f;
    f.Params.MarginTop = 0;
    f.Params.Gamma = 1;
    f.Activate();
    // One step down from 0 would give a negative margin; the edit has to stay at 0.
    f.F->UpDown1Click(btPrev);
    EXPECT_EQ(f.Text(0), "0");
    f.F->UpDown2Click(btNext);
    // The left margin was not set above, so it starts from the component's own 1 inch. Margins
    // step by 0.01, gamma by 0.1.
    EXPECT_EQ(f.Text(1), "1.01");
    f.F->UpDown7Click(btNext);
    EXPECT_EQ(f.Text(6), "1.1");
    // The up-down's own arrow, as the user presses it, goes through the same handler.
    f.F->UpDowns[3]->Click(btPrev);
    EXPECT_EQ(f.Text(3), "0.99");
}

TEST(PrintForms, SizesComeFromThePicturesResolution)
{
    FormOnPicture<TfcvPrnForm1> f;
    // Replaces the fixture's picture before activation, since the size is worked out then: 1200 /
    // 300 = 4 inches wide and 600 / 300 = 2 inches high.
    f.IO->GetCVBitmap()->Allocate(1200, 600, cv24RGB);
    f.IO->Params().SetDpiX(300);
    f.IO->Params().SetDpiY(300);
    // A width and height of -1 stand for no stored size, which makes the form take the size from
    // the pixels and the resolution.
    f.Params.Width = -1;
    f.Params.Height = -1;
    f.Activate();
    EXPECT_EQ(f.Text(4), "4");
    EXPECT_EQ(f.Text(5), "2");
    // The edits are filled even while hidden, so the values are ready when the user changes to a
    // specified size.
    EXPECT_FALSE(f.F->Edits[4]->GetVisible()) << "fitted to page: no size to edit";
}

TEST(PrintForms, NormalAfterSpecifiedSizeStoresNoSize)
{
    FormOnPicture<TfcvPrnForm2> f;
    f.Activate();
    // The size edits and their labels are on show only in this mode; choosing another one hides
    // them again.
    f.F->ComboBox1->SelectItem(psSpecifiedSize);
    EXPECT_TRUE(f.F->Edits[4]->GetVisible());
    EXPECT_TRUE(f.F->Edits[4]->GetEnabled());
    EXPECT_TRUE(f.F->WidthLabel->GetVisible());
    f.F->Edits[4]->SetText("3");
    f.F->ComboBox1->SelectItem(psNormal);
    EXPECT_FALSE(f.F->Edits[5]->GetVisible());
    EXPECT_FALSE(f.F->HeightUnitLabel->GetVisible());
    // The 3 typed above must not survive: outside the specified size both lengths are stored as
    // -1, so the next activation derives them from the picture again.
    f.F->SaveParameters();
    EXPECT_EQ(f.Params.Size, psNormal);
    EXPECT_DOUBLE_EQ(f.Params.Width, -1);
    EXPECT_DOUBLE_EQ(f.Params.Height, -1);
}

TEST(PrintForm1, TheMenusCloseKeepsTheLayoutAndTheToolBarsSavesIt)
{
    for (const bool toolBar : {false, true}) {
        FormOnPicture<TfcvPrnForm1> f;
        f.Params.MarginLeft = 1;
        f.Activate();
        // Both an edit and a position button are changed, so that a close which saved only one of
        // them would be noticed.
        f.F->Edits[1]->SetText("2.5");
        f.F->PositionButtons[ppBottomRight]->Click();
        if (toolBar)
            f.F->SpeedButton12Click();
        else
            f.F->Exit1->Click();
        // The answer tells whether a page was printed, not whether the layout was saved: the tool
        // bar's close answers Cancel as well, yet stores 2.5 and the new position.
        EXPECT_EQ(f.F->GetModalResult(), mrCancel) << "nothing was printed";
        EXPECT_DOUBLE_EQ(f.Params.MarginLeft, toolBar ? 2.5 : 1);
        EXPECT_EQ(f.Params.Position, toolBar ? ppBottomRight : ppCenter);
    }
}

// Shown modally without a test's answer the form runs its own loop, where Close alone would answer Cancel. The
// caller reads OK as printed: either close answers OK after a page was printed, and Cancel before.
TEST(PrintForm1, BothClosesAnswerOkFromTheFormsOwnLoopOnlyAfterAPrint)
{
    for (const bool toolBar : {false, true})
        for (const bool print : {false, true}) {
            FormOnPicture<TfcvPrnForm1> f;
            TfcvPrnForm1& form = *f.F;
            // Queued before ShowModal, which blocks until the form closes; the timer fires once
            // the form's own loop runs. Capturing the form by reference is sound because the
            // fixture outlives that loop.
            QTimer::singleShot(0, [&form, toolBar, print] {
                if (print)
                    form.Print1->Click();
                if (toolBar)
                    form.SpeedButton12Click();
                else
                    form.Exit1Click();
            });
            EXPECT_EQ(form.ShowModal(), print ? mrOk : mrCancel)
                << (toolBar ? "tool bar" : "menu") << (print ? ", printed" : "");
        }
}

TEST(PrintForms, SetLanguageSetsTheWordsOfBothForms)
{
    for (const TMsgLanguage language : {msEnglish, msItalian, msGerman}) {
        SCOPED_TRACE(static_cast<int>(language));
        // The expected words come from the same table the form uses, so the checks are about which
        // word goes where and in which language, not about spelling.
        const auto word = [language](TMsgLanguageWords W) { return cvmsgUtf8(W, language); };
        FormOnPicture<TfcvPrnForm2> two(cvduInches, language);
        EXPECT_EQ(two.F->GetCaption(), word(CVMSG_PRINT));
        EXPECT_EQ(two.F->MarginLabels[3]->GetCaption(), word(CVMSG_BOTTOM));
        EXPECT_EQ(two.F->PositionGroup->GetCaption(), Spaced(word(CVMSG_POSITION)));
        EXPECT_EQ(two.F->GammaGroup->GetCaption(), Spaced(word(CVMSG_GAMMACORRECTION)));
        EXPECT_EQ(two.F->ComboBox1->GetItems()->GetStrings(2), word(CVMSG_STRETCHTOPAGE));
        EXPECT_EQ(two.F->GammaLabel->GetCaption(), word(CVMSG_VALUE2));
        EXPECT_EQ(two.F->Button4->GetCaption(), Joined({word(CVMSG_PRINTSETUP), "..."}));
        EXPECT_EQ(two.F->UnitsGroup->GetCaption(), word(CVMSG_MEASUREUNITS));
        EXPECT_EQ(two.F->ComboBox2->GetItems()->GetStrings(0), word(CVMSG_INCHES));
        // The abbreviation stays the same in all three languages, unlike the word for inches.
        EXPECT_EQ(two.F->ComboBox2->GetItems()->GetStrings(1), "cm");
        EXPECT_EQ(two.F->MarginsGroup->GetCaption(),
                  Joined({" ", word(CVMSG_MARGINS), " (", word(CVMSG_INCHES), ") "}));
        EXPECT_EQ(two.F->WidthUnitLabel->GetCaption(), word(CVMSG_INCHES));
        // A second form is needed because the unit is part of the group's caption and is read when
        // the language is set.
        FormOnPicture<TfcvPrnForm2> cm(cvduCm, language);
        EXPECT_EQ(cm.F->MarginsGroup->GetCaption(), Joined({" ", word(CVMSG_MARGINS), " (cm) "}));

        FormOnPicture<TfcvPrnForm1> one(cvduInches, language);
        EXPECT_EQ(one.F->GetCaption(), word(CVMSG_PRINT));
        EXPECT_EQ(one.F->PrintSetup1->GetCaption(), Joined({word(CVMSG_PRINTSETUP), "..."}));
        EXPECT_EQ(one.F->Exit1->GetCaption(), word(CVMSG_CLOSE2));
        EXPECT_EQ(one.F->Edits[2]->GetHint(), word(CVMSG_RIGHTMARGIN));
        EXPECT_EQ(one.F->ComboBox1->GetHint(), word(CVMSG_LOCATIONSIZE));
        EXPECT_EQ(one.F->PositionButtons[ppBottom]->GetHint(), word(CVMSG_BOTTOMCENTER));
        // Works on a copy of the caption. std::erase returns how many characters it removed, so
        // the check demands exactly one access key mark before the rest is compared with the plain
        // word.
        std::string close = one.F->SpeedButton12->GetCaption();
        EXPECT_EQ(std::erase(close, '&'), 1U) << "Close keeps an access key in every language";
        EXPECT_EQ(close, word(CVMSG_CLOSE2));
        EXPECT_EQ(one.F->ComboBox1->GetItems()->GetStrings(1), word(CVMSG_FITTOPAGE)) << "the size items too";
    }
    // The three languages differ, so a word taken from the wrong one shows.
    EXPECT_NE(cvmsgUtf8(CVMSG_MARGINS, msItalian), cvmsgUtf8(CVMSG_MARGINS, msGerman));
}

TEST(PrintForm2, ThePaperAndMetalBackgroundsAreDrawn)
{
    for (const auto& [background, colour] : {std::pair{cvdbPaper, clWhite}, {cvdbMetal, TColor{0xC0C0C0}}}) {
        // The background is a global setting and has to be in place before the form is built, as
        // the form is not activated here. The form is declared later and so is gone before the
        // scope ends.
        const TValueScope<TCVDialogsBackground> setting(cvgDialogsBackground, background, cvgDialogsBackground);
        FormOnPicture<TfcvPrnForm2> f;
        EXPECT_EQ(f.F->CorvaneView1->GetBackground(), colour) << background;
        TPicture& texture = *f.F->Image1->GetPicture();
        // Stops the test when there is no texture, since the size checks below would have nothing
        // to measure.
        ASSERT_TRUE(texture.HasGraphic()) << background;
        // The texture is as large as the control that shows it, so it covers the control without a
        // gap.
        EXPECT_EQ(texture.GetWidth(), f.F->Image1->GetWidth());
        EXPECT_EQ(texture.GetHeight(), f.F->Image1->GetHeight());
    }
    const TValueScope<TCVDialogsBackground> plain(cvgDialogsBackground, cvdbDefault, cvgDialogsBackground);
    FormOnPicture<TfcvPrnForm2> f;
    EXPECT_FALSE(f.F->Image1->GetPicture()->HasGraphic()) << "the default background has no texture";
}

// The preview ------------------------------------------------------------------------------------------------------

// The picture is 2 x 1 inches; margins of 1 inch.
TEST(PrintForms, ThePreviewShowsThePictureAtEachPosition)
{
    FormOnPicture<TfcvPrnForm2> f;
    f.Params.Size = psNormal;
    f.Activate();
    const TCorvaneView& view = *f.F->CorvaneView1;
    // Measured once for all nine positions: a click moves the picture on the page but not the page
    // itself.
    const TPreviewGeometry page = PreviewGeometryOf(f.Page(), view.GetWidth(), view.GetHeight());
    // At more than 10 pixels an inch the picture covers over 20 x 10 pixels, enough to tell its
    // edges apart.
    ASSERT_GT(page.PerInch, 10) << "the preview has room";
    for (int32_t i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        f.F->PositionButtons[static_cast<size_t>(i)]->Click();
        // Positions count along the rows from the top left, so i % 3 is the column and i / 3 the
        // row: 5 gives column 2 and row 1, the right edge at middle height.
        ExpectRedRectangle(page, page.Placed(2, 1, i % 3, i / 3));
    }
}

TEST(PrintForms, ThePreviewShowsEachSizeMode)
{
    for (const bool maximised : {false, true}) {
        for (const TIOPrintPreviewSize size : {psNormal, psFitToPage, psStretchToPage, psSpecifiedSize}) {
            SCOPED_TRACE(std::to_string(size) + (maximised ? " menu form" : " grouped form"));
            FormOnPicture<TfcvPrnForm2> grouped;
            FormOnPicture<TfcvPrnForm1> menu;
            // Both forms are built but only the chosen one is activated. The cast gives the two
            // branches a common type, so one set of checks serves both forms.
            TfcvPrnFormBase& form = maximised ? static_cast<TfcvPrnFormBase&>(*menu.F) : *grouped.F;
            form.fPrintParams->Size = size;
            // The 3 x 2 inches are set in every mode, so a mode that wrongly used them instead of
            // its own rule would draw the wrong rectangle.
            form.fPrintParams->Width = 3;
            form.fPrintParams->Height = 2;
            form.FormActivate();
            const TCorvaneView& view = *form.CorvaneView1;
            const TPreviewGeometry page =
                PreviewGeometryOf(*form.CorvaneView1->GetFBitmap(), view.GetWidth(), view.GetHeight());
            // Takes off the 1-inch margin on either side: portrait letter paper leaves 8.5 - 2 =
            // 6.5 by 11 - 2 = 9 inches.
            const double freeWidth = page.Width() - 2;
            const double freeHeight = page.Height() - 2;
            switch (size) {
            case psNormal:
                ExpectRedRectangle(page, page.Placed(2, 1, 1, 1));
                break;
            case psFitToPage: // as wide as the margins leave, keeping 2 : 1
                // On letter paper this is 6.5 x 3.25 inches; the width sets the limit, as 3.25 is
                // well under the 9 inches of free height.
                ExpectRedRectangle(page, page.Placed(freeWidth, freeWidth / 2, 1, 1));
                break;
            case psStretchToPage:
                // Fills the whole area inside the margins from its top left corner, giving up the
                // picture's 2 : 1 shape.
                ExpectRedRectangle(page, {1, 1, freeWidth, freeHeight});
                break;
            case psSpecifiedSize:
                ExpectRedRectangle(page, page.Placed(3, 2, 1, 1));
                break;
            }
        }
    }
}

TEST(PrintForm1, ASmallWindowDrawsNoPreview)
{
    FormOnPicture<TfcvPrnForm1> f;
    // A height of 99 is just under the limit of 100, and is set before activation so that the
    // first preview already meets it.
    f.F->SetBounds(0, 0, 300, 99);
    f.Activate();
    EXPECT_LE(f.Page().GetWidth(), 1) << "no page drawn below 100 pixels";
    // No second activation follows: the change of size alone has to draw the page.
    f.F->SetBounds(0, 0, 300, 300);
    EXPECT_GT(f.Page().GetWidth(), 1) << "a resize previews";
}

} // namespace
} // namespace qm::test
