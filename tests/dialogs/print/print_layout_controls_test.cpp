// The print forms' shared layout mechanics on real controls: the stored layout shown in the display unit, read
// back with the failure defaults, read as the layout a preview uses, and stepped by the up-downs.
#include "dialogs/print/print_layout_controls.h"

#include "io/print/print_preview_params.h"
#include "platform/base/component.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/list_controls.h"
#include "platform/ui/controls/speed_button.h"
#include "platform/ui/controls/speed_button_group.h"
#include "platform/ui/windows/forms.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

namespace qm::test::print_layout_controls_test {
namespace {

using namespace qm::print;

// The controls of one layout, owned by a form that is never shown.
class LayoutControlsTest : public ::testing::Test
{
protected:
    // The form owns the edits, buttons and combo box created here, so the raw pointers in FEdits,
    // FPositions, FSize and Controls are good only while FForm lives. A test must not keep them
    // past the fixture.
    LayoutControlsTest() : FForm(MakeComponent<TForm>(nullptr))
    {
        for (TEdit*& edit : FEdits)
            edit = TComponent::Create<TEdit>(FForm.get());
        // The order of adding gives each button its index, and the tests use the position
        // constants as such indices, ppTopRight for one. Rows run from top to bottom, and each row
        // from left to right.
        for (size_t i = 0; i < 9; ++i)
            FPositions.Add(TComponent::Create<TSpeedButton>(FForm.get()));
        FSize = TComponent::Create<TComboBox>(FForm.get());
        FSize->SetStyle(csDropDownList);
        // The items stand in the order of the size constants, because the tests compare the item
        // index with psNormal and set it to psSpecifiedSize directly. Moving an item would change
        // the layout it stands for.
        for (const char* item : {"Normal", "Fit to page", "Stretch to page", "Specified size"})
            FSize->GetItems()->Add(item);
        Controls.Margins = {FEdits[0], FEdits[1], FEdits[2], FEdits[3]};
        Controls.Positions = &FPositions;
        Controls.Size = FSize;
        Controls.Width = FEdits[4];
        Controls.Height = FEdits[5];
        Controls.Gamma = FEdits[6];
    }

    // Margins top, left, right, bottom; width, height, gamma.
    void Type(const std::array<std::string, 7>& Texts)
    {
        // Fills all seven edits, so a case leaves no text behind from the one before it. The index
        // in Texts is the index in FEdits, which the constructor ties to the margins first, then
        // width, height and gamma.
        for (size_t i = 0; i < Texts.size(); ++i)
            FEdits[i]->SetText(Texts[i]);
    }
    std::string Text(size_t Edit) const { return FEdits[Edit]->GetText(); }

    TLayoutControls Controls;
    TSpeedButtonGroup FPositions;
    TComboBox* FSize = nullptr;

private:
    TComponentPtr<TForm> FForm;
    std::array<TEdit*, 7> FEdits{};
};

TEST(PrintLayoutUnits, CentimetresAreTheOnlyUnitOtherThanInches)
{
    EXPECT_DOUBLE_EQ(XMult(cvduInches), 1.0);
    // A selectable unit has the factor of the unit it starts with, so both inch values give 1 and
    // both centimetre values give 2.54.
    EXPECT_DOUBLE_EQ(XMult(cvduSelectableDefInches), 1.0);
    EXPECT_DOUBLE_EQ(XMult(cvduCm), 2.54);
    EXPECT_DOUBLE_EQ(XMult(cvduSelectableDefCm), 2.54);
    // Four significant digits, no trailing zeros.
    EXPECT_EQ(FormatNumber(2.54), "2.54");
    EXPECT_EQ(FormatNumber(1.0 / 3), "0.3333");
    EXPECT_EQ(FormatNumber(6), "6");
    // The product is a hair below 1 (0.99999999999...), and rounding to four digits has to show a
    // plain 1 and not a row of nines.
    EXPECT_EQ(FormatNumber(2.54 * 0.3937007874), "1");
}

// The largest margin leaves the least room (0.1 inch) beside the opposite one, in the hundredths the edits show.
TEST(PrintLayoutMargins, TheLargestMarginLeavesTheLeastRoomInTheShownDigits)
{
    struct Case
    {
        const char* Name;
        double Paper, Opposite, XMult, Largest;
    };
    // The result is the paper less the opposite margin less 0.1 inch, rounded down. For A4, 8.2677
    // - 1 - 0.1 = 7.1677 gives 7.16. In centimetres the least room is 0.254, so 27.94 - 2.54 -
    // 0.254 = 25.146 gives 25.14. For 118.9 the rest is 118.646, and four digits leave 118.6. The
    // last case, -0.0764, is rounded down to -0.08, so the result can be negative.
    const Case cases[] = {
        {"letter's height beside an inch", 11, 1, 1, 9.9},
        {"A4's width beside an inch, rounded down", 8.2677, 1, 1, 7.16},
        {"a negative opposite margin counts as 0", 11, -3, 1, 10.9},
        {"centimetres: the least room in centimetres", 27.94, 2.54, 2.54, 25.14},
        {"four digits: tenths above 100", 118.9, 0, 2.54, 118.6},
        {"the opposite margin leaves no room", 1.0236, 1, 1, -0.08},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(LargestMargin(c.Paper, c.Opposite, c.XMult), c.Largest, 1e-9) << c.Name;
}

// A margin left in its edit shows the number typed while it lies in 0 .. the largest, else the end it is held to;
// a text that is no number gives way to the one shown before.
TEST(PrintLayoutMargins, AMarginTypedIsHeldToZeroAndTheLargest)
{
    struct Case
    {
        std::string Typed;
        double Largest;
        std::optional<std::string> Shown;
        bool Held;
    };
    // Held tells whether the number was changed: 9.9 at a largest of 9.9 is kept, 9.91 is pulled
    // back. Zero wins over a negative largest, so 0.5 against -0.08 shows 0. Text that is no
    // number, the empty text included, gives no margin at all, which a null Shown stands for.
    const Case cases[] = {
        {" 2.5 ", 9.9, "2.5", false},   {"9.9", 9.9, "9.9", false},  {"9.91", 9.9, "9.9", true},
        {"12", 9.9, "9.9", true},       {"1e300", 9.9, "9.9", true}, {"-3", 9.9, "0", true},
        {"0", 9.9, "0", false},         {"0.5", -0.08, "0", true},   {"abc", 9.9, std::nullopt, false},
        {"", 9.9, std::nullopt, false},
    };
    for (const Case& c : cases) {
        const std::optional<THeldMargin> margin = HoldMargin(c.Typed, c.Largest);
        // Stops the test on a mismatch, since the lines below read through c.Shown once a margin
        // is there.
        ASSERT_EQ(margin.has_value(), c.Shown.has_value()) << c.Typed;
        if (!margin)
            continue;
        EXPECT_EQ(margin->Text, *c.Shown) << c.Typed;
        EXPECT_EQ(margin->Held, c.Held) << c.Typed;
    }
}

TEST_F(LayoutControlsTest, LoadingShowsTheStoredLayoutAndThePicturesOwnSize)
{
    TIOPrintPreviewParams params;
    params.MarginTop = 0.5;
    params.MarginLeft = 2.54;
    params.MarginRight = 0;
    params.MarginBottom = 1.25;
    params.Position = ppTopRight;
    params.Size = psNormal;
    params.Gamma = 2.2;
    // 1200 x 600 pixels at 300 dpi make 4 x 2 inches, which the factor 2.54 turns into 10.16 x
    // 5.08 centimetres. The size edits show this because the parameters so far hold no size of
    // their own.
    const TLayoutPicture picture{1200, 600, 300, 300};
    LoadParameters(Controls, params, picture, 1);
    EXPECT_EQ(Text(0), "0.5");
    EXPECT_EQ(Text(1), "2.54");
    EXPECT_EQ(Text(2), "0");
    EXPECT_EQ(Text(3), "1.25");
    EXPECT_EQ(Text(4), "4") << "1200 pixels at 300 dpi";
    EXPECT_EQ(Text(5), "2");
    EXPECT_EQ(Text(6), "2.2");
    EXPECT_EQ(FPositions.DownIndex(), ppTopRight);
    for (int32_t i = 0; i < FPositions.Count(); ++i)
        EXPECT_EQ(FPositions.At(i)->GetDown(), i == ppTopRight) << i;
    EXPECT_EQ(FSize->GetItemIndex(), psNormal);

    LoadParameters(Controls, params, picture, 2.54);
    EXPECT_EQ(Text(4), "10.16") << "the picture's own size in centimetres";
    EXPECT_EQ(Text(5), "5.08");

    // From here the edits carry over from one load to the next. A stored 3 x 0.75 is shown
    // although the picture has no resolution; a width of -1 counts as not stored and falls back to
    // the picture, 1200 / 1 = 1200.
    params.Size = psSpecifiedSize;
    params.Width = 3;
    params.Height = 0.75;
    LoadParameters(Controls, params, TLayoutPicture{1200, 600, 0, 0}, 1);
    EXPECT_EQ(Text(4), "3") << "a stored size is shown as it is";
    EXPECT_EQ(Text(5), "0.75");
    params.Width = -1;
    LoadParameters(Controls, params, TLayoutPicture{1200, 600, 0, 0}, 1);
    EXPECT_EQ(Text(4), "1200") << "no resolution is taken as one pixel per inch, not a division by 0";
    // Both 0 and -1 count as not stored. With no picture to take a size from, the load leaves the
    // 1200 and 0.75 of the steps above in place.
    params.Width = 0;
    params.Height = -1;
    LoadParameters(Controls, params, std::nullopt, 1);
    EXPECT_EQ(Text(4), "1200") << "without a picture a size not stored leaves the edit as it was";
    EXPECT_EQ(Text(5), "0.75");
}

TEST_F(LayoutControlsTest, SavingTakesTheDefaultsForTextThatIsNoNumberOrANumberTheLayoutRefuses)
{
    struct Case
    {
        std::array<std::string, 7> Texts;
        int32_t Size;
        std::array<double, 7> Stored; // margins top, left, right, bottom; width, height; gamma
    };
    // The defaults are 1 for a margin, 6 x 4 for the size and 1 for gamma. A comma is read as the
    // decimal point, so "1,5" is stored as 1.5 and not refused. For a size other than the
    // specified one, width and height are stored as -1 whatever the edits say, which
    // LoadParameters takes as not stored.
    const Case cases[] = {
        {{"0.5", "2", "3.25", "0", "7", "5", "1.8"}, psSpecifiedSize, {0.5, 2, 3.25, 0, 7, 5, 1.8}},
        {{"x", "", "1,5", "-", "wide", "tall", "?"}, psSpecifiedSize, {1, 1, 1.5, 1, 6, 4, 1}},
        // Lengths beyond any page and gammas that print white or nothing.
        {{"1e300", "-1e9", "nan", "inf", "1e300", "2e5", "-3"}, psSpecifiedSize, {1, 1, 1, 1, 6, 4, 1}},
        {{"1", "1", "1", "1", "7", "5", "0"}, psSpecifiedSize, {1, 1, 1, 1, 7, 5, 1}},
        {{"1", "1", "1", "1", "7", "5", "1e9"}, psSpecifiedSize, {1, 1, 1, 1, 7, 5, 1}},
        {{"1", "1", "1", "1", "7", "5", "1"}, psNormal, {1, 1, 1, 1, -1, -1, 1}},
        {{"1", "1", "1", "1", "7", "5", "1"}, psStretchToPage, {1, 1, 1, 1, -1, -1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Texts[0] + " size " + std::to_string(c.Size));
        Type(c.Texts);
        FSize->SetItemIndex(c.Size);
        // Fresh parameters for each case, so that no value stored by an earlier one can pass for a
        // result.
        TIOPrintPreviewParams params;
        SaveParameters(Controls, params);
        EXPECT_DOUBLE_EQ(params.MarginTop, c.Stored[0]);
        EXPECT_DOUBLE_EQ(params.MarginLeft, c.Stored[1]);
        EXPECT_DOUBLE_EQ(params.MarginRight, c.Stored[2]);
        EXPECT_DOUBLE_EQ(params.MarginBottom, c.Stored[3]);
        EXPECT_DOUBLE_EQ(params.Width, c.Stored[4]);
        EXPECT_DOUBLE_EQ(params.Height, c.Stored[5]);
        EXPECT_DOUBLE_EQ(params.Gamma, c.Stored[6]);
        EXPECT_EQ(params.Size, c.Size);
    }
}

TEST_F(LayoutControlsTest, SavingKeepsTheChosenPositionAndAFitWhenNoSizeIsChosen)
{
    FPositions.At(ppBottomLeft)->Click();
    // With index -1 no size is chosen. The save then writes psFitToPage over the psNormal set
    // below, while a missing position further down leaves the stored one alone.
    FSize->SetItemIndex(-1);
    TIOPrintPreviewParams params;
    params.Size = psNormal;
    SaveParameters(Controls, params);
    EXPECT_EQ(params.Position, ppBottomLeft);
    EXPECT_EQ(params.Size, psFitToPage);
    FPositions.Select(nullptr);
    params.Position = ppRight;
    SaveParameters(Controls, params);
    EXPECT_EQ(params.Position, ppRight) << "no button down leaves the stored position";
}

TEST_F(LayoutControlsTest, ThePreviewLayoutIsInInchesWithItsOwnDefaults)
{
    // The texts go in as top, left, right, bottom, width, height and gamma. Reading for the
    // preview divides by the unit, so 5.08 cm becomes 2 inches. A margin that is no number becomes
    // 0 here, where SaveParameters stores 1.
    Type({"2.54", "abc", "5.08", "", "0", "x", "y"});
    FSize->SetItemIndex(cvsSPECIFIEDSIZE);
    TPageChoice c = LayoutOf(Controls, 2.54);
    EXPECT_DOUBLE_EQ(c.Page.MarginTop, 1.0) << "2.54 cm";
    EXPECT_DOUBLE_EQ(c.Page.MarginLeft, 0) << "a margin that is no number previews as 0";
    EXPECT_DOUBLE_EQ(c.Page.MarginRight, 2.0);
    EXPECT_DOUBLE_EQ(c.Page.MarginBottom, 0);
    EXPECT_DOUBLE_EQ(c.Page.SpecifiedWidth, 0.001) << "a width of 0 would give no pixel";
    EXPECT_DOUBLE_EQ(c.Page.SpecifiedHeight, 1 / 2.54) << "no number: 1 in the display unit";
    EXPECT_DOUBLE_EQ(c.Gamma, 1);
    EXPECT_EQ(c.Page.Size, cvsSPECIFIEDSIZE);
    // By default a zero length is raised to 0.001 inch; with TZeroLength::Kept the 0 comes through
    // unchanged.
    EXPECT_DOUBLE_EQ(LayoutOf(Controls, 2.54, TZeroLength::Kept).Page.SpecifiedWidth, 0) << "left to the printing";

    FSize->SetItemIndex(-1);
    EXPECT_EQ(LayoutOf(Controls, 1).Page.Size, cvsFITTOPAGE) << "nothing chosen fits to page";

    // Numbers the stored layout refuses preview and print as text that is no number does.
    for (const char* gamma : {"-3", "0", "1e9"}) {
        // Margins that are refused become 0 and a refused width becomes 1, while the good values
        // beside them, 2 and 3, are still taken. One bad edit does not spoil the others.
        Type({"1e300", "2", "-1e9", "1", "1e300", "3", gamma});
        c = LayoutOf(Controls, 1);
        EXPECT_DOUBLE_EQ(c.Gamma, 1) << gamma;
        EXPECT_DOUBLE_EQ(c.Page.MarginTop, 0);
        EXPECT_DOUBLE_EQ(c.Page.MarginLeft, 2);
        EXPECT_DOUBLE_EQ(c.Page.MarginRight, 0);
        EXPECT_DOUBLE_EQ(c.Page.SpecifiedWidth, 1);
        EXPECT_DOUBLE_EQ(c.Page.SpecifiedHeight, 3);
    }
}

TEST_F(LayoutControlsTest, EachPositionButtonGivesItsRowAndColumn)
{
    // The index splits into row i / 3 and column i % 3: button 5 is row 1, column 2, so centre and
    // right.
    const std::array<std::pair<TCVVerticalPos, TCVHorizontalPos>, 9> expected{{
        {cvvpTOP, cvhpLEFT},
        {cvvpTOP, cvhpCENTER},
        {cvvpTOP, cvhpRIGHT},
        {cvvpCENTER, cvhpLEFT},
        {cvvpCENTER, cvhpCENTER},
        {cvvpCENTER, cvhpRIGHT},
        {cvvpBOTTOM, cvhpLEFT},
        {cvvpBOTTOM, cvhpCENTER},
        {cvvpBOTTOM, cvhpRIGHT},
    }};
    for (int32_t i = 0; i < 9; ++i) {
        FPositions.At(i)->Click();
        const TPageChoice c = LayoutOf(Controls, 1);
        EXPECT_EQ(c.Page.Vertical, expected[static_cast<size_t>(i)].first) << i;
        EXPECT_EQ(c.Page.Horizontal, expected[static_cast<size_t>(i)].second) << i;
    }
    // With no button down the preview centres the picture both ways.
    FPositions.Select(nullptr);
    const TPageChoice none = LayoutOf(Controls, 1);
    EXPECT_EQ(none.Page.Vertical, cvvpCENTER);
    EXPECT_EQ(none.Page.Horizontal, cvhpCENTER);
}

TEST_F(LayoutControlsTest, UpDownsStepTheEditAndStopAtZero)
{
    struct Case
    {
        std::string Before;
        TUDBtnType Button;
        double Step;
        std::string After;
    };
    // Text that is no number steps from 0, so "abc" going up by 0.01 gives 0.01. A step down that
    // would pass zero ends at 0 and does not go negative: 0.005 - 0.01 and 0.05 - 0.1 both show 0.
    const Case cases[] = {
        {"0", btPrev, 0.01, "0"},    {"0.005", btPrev, 0.01, "0"},  {"0.5", btNext, 0.01, "0.51"},
        {"1", btPrev, 0.01, "0.99"}, {"abc", btNext, 0.01, "0.01"}, {"1", btNext, 0.1, "1.1"},
        {"0.05", btPrev, 0.1, "0"},
    };
    TEdit& edit = *Controls.Margins[0];
    for (const Case& c : cases) {
        edit.SetText(c.Before);
        StepEdit(edit, c.Button, c.Step);
        EXPECT_EQ(edit.GetText(), c.After) << c.Before;
    }
}

} // namespace
} // namespace qm::test::print_layout_controls_test
