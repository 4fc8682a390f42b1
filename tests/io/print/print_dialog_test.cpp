// The print-preview dialogs of both I/O components through the forms' creator, with a double in place of the
// forms: what each form is given, the answers, and the printer reset before.
#include "print_test_support.h"

#include "../multi/mio_test_support.h"
#include "core/bitmap/bitmap.h"
#include "io/component/corvane_io.h"
#include "io/multi/corvane_mio.h"
#include "platform/base/component.h"

#include <gtest/gtest.h>

#include <string>

namespace qm::test {
namespace {

// Only the dimensions matter to these tests, so the pixels are never filled in.
TComponentPtr<TCorvaneIO> IOWithPicture(int32_t Width, int32_t Height)
{
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    io->GetCVBitmap()->Allocate(Width, Height, cv24RGB);
    return io;
}

// The printer's device mode with a paper size no reset keeps; put back afterwards.
class MarkedPrinter
{
public:
    // FSaved copies the device mode before the body marks it. The fresh mode is read through
    // GetPrinter, the source the expected paper size after a reset comes from.
    MarkedPrinter() : FSaved(Printer()->DeviceMode())
    {
        std::string device, driver, port;
        Printer()->GetPrinter(device, driver, port, FFresh);
        Printer()->DeviceMode().PaperSize = kMarked;
    }
    ~MarkedPrinter() { Printer()->DeviceMode() = FSaved; }
    // A copy would write the saved mode back a second time when it is destroyed.
    MarkedPrinter(const MarkedPrinter&) = delete;
    MarkedPrinter& operator=(const MarkedPrinter&) = delete;

    // The checks can tell a reset from no reset only while the fresh paper size is a different
    // number.
    static constexpr int32_t kMarked = 70;
    int32_t FreshPaperSize() const { return FFresh.PaperSize; }

private:
    TDeviceMode FSaved;
    TDeviceMode FFresh;
};

TEST(PrintPreviewDialog, WithoutAFormCreatorNothingIsShown)
{
    // Kept so that the last line can register it again. The checks between are EXPECT, not ASSERT,
    // so a failing one still reaches that line.
    const TCVPrintFormCreator registered = ComponentHooks().PrintForm;
    SetComponentHook(&TComponentHooks::PrintForm, nullptr);
    // Cleared because the record is shared between tests, and a count left by an earlier one would
    // spoil the check for 0.
    gFormRecord = {};
    auto io = IOWithPicture(20, 10);
    EXPECT_FALSE(io->DoPrintPreviewDialog(cvdtDialog, "task", false, "caption"));
    TMioView v;
    EXPECT_FALSE(v.MIO->DoPrintPreviewDialog("task", false, "caption"));
    EXPECT_EQ(gFormRecord.Made, 0);
    SetComponentHook(&TComponentHooks::PrintForm, registered);
}

TEST(PrintPreviewDialog, TheFormOfOnePictureGetsTheComponentsSettings)
{
    MarkedPrinter printer;
    auto io = IOWithPicture(20, 10);
    io->SetDialogsMeasureUnit(cvduCm);
    io->SetMsgLanguage(msEnglish);
    io->GetPreviewFont().SetName("Preview face");
    TObject* previewed = nullptr;
    // No count of shown forms is negative, so -1 left here means that the event never ran.
    int32_t shownBeforeEvent = -1;
    // Runs inside DoPrintPreviewDialog and copies the count at that moment; a 0 proves that the
    // form was made but not yet shown.
    io->OnIOPreview = [&](TObject* Sender, TObject* Form) {
        EXPECT_EQ(Sender, io.get());
        previewed = Form;
        shownBeforeEvent = gFormRecord.Shown;
    };
    struct Case
    {
        TCVDialogType Type;
        TModalResult Answer;
        TCVPrintFormKind Kind;
        bool Placed;
        bool Result;
    };
    // The first and third rows differ only in the answer, so they show that the result follows it:
    // mrOk gives true, mrCancel false. The middle row is the type whose form is also placed, at
    // the screen's origin.
    for (const Case c : {Case{cvdtDialog, mrOk, TCVPrintFormKind::Grouped, false, true},
                         Case{cvdtMaxi, mrOk, TCVPrintFormKind::Menu, true, true},
                         Case{cvdtDialog, mrCancel, TCVPrintFormKind::Grouped, false, false}}) {
        SCOPED_TRACE(static_cast<int>(c.Type));
        // Installed anew in each pass with that row's answer; the counts of 1 below are for one
        // pass.
        TFormDoubleInstalled forms(c.Answer);
        // The reset in the pass before replaced the mark, so it has to be set again for this pass
        // to prove anything.
        Printer()->DeviceMode().PaperSize = MarkedPrinter::kMarked;
        // A pointer kept from the pass before would satisfy the check for null below.
        previewed = nullptr;
        EXPECT_EQ(io->DoPrintPreviewDialog(c.Type, "Print the picture", true, "Printing"), c.Result);
        const TFormRecord& r = gFormRecord;
        EXPECT_EQ(r.Made, 1);
        EXPECT_EQ(r.Shown, 1);
        EXPECT_EQ(r.Kind, c.Kind);
        EXPECT_EQ(r.Owner, io.get());
        EXPECT_EQ(r.IO, io.get());
        EXPECT_EQ(r.MIO, nullptr);
        EXPECT_EQ(r.MeasureUnit, cvduCm);
        EXPECT_EQ(r.Language, msEnglish);
        EXPECT_EQ(r.FontName, "Preview face");
        EXPECT_EQ(r.TaskName, "Print the picture");
        // Compares addresses, not contents: the form works on the component's own parameters, so a
        // change made there needs no copying back.
        EXPECT_EQ(r.PrintPreviewParams, &io->GetPrintPreviewParams()) << "edited in place";
        EXPECT_TRUE(r.PrintAnnotations);
        EXPECT_EQ(r.Caption, "Printing");
        EXPECT_EQ(r.Placed, c.Placed);
        // Left and Top are compared only for a form that the call positions itself.
        if (c.Placed) {
            EXPECT_EQ(r.Left, 0);
            EXPECT_EQ(r.Top, 0);
        }
        // Only compared with null and never followed, so it does not matter whether the form still
        // exists.
        EXPECT_NE(previewed, nullptr);
        EXPECT_EQ(shownBeforeEvent, 0) << "the event comes before the form is shown";
        EXPECT_EQ(r.PaperSizeWhenShown, printer.FreshPaperSize()) << "the printer was reset first";
    }
}

TEST(PrintPreviewDialog, NoPictureOrOneOfOnePixelAnswersFalse)
{
    MarkedPrinter printer;
    TFormDoubleInstalled forms(mrOk);
    auto one = IOWithPicture(1, 1);
    EXPECT_FALSE(one->DoPrintPreviewDialog(cvdtDialog, "", false, ""));
    // The reset does not depend on there being a picture to show: this call made no form, yet the
    // mark is gone.
    EXPECT_EQ(Printer()->DeviceMode().PaperSize, printer.FreshPaperSize()) << "reset all the same";
    auto none = IOWithPicture(20, 10);
    none->SetCVBitmap(nullptr);
    EXPECT_FALSE(none->DoPrintPreviewDialog(cvdtMaxi, "", false, ""));
    // Covers both refused calls, and has to come before the next call, which does make a form.
    EXPECT_EQ(gFormRecord.Made, 0);
    // One side longer than a pixel is enough; only 1 x 1 counts as empty.
    auto line = IOWithPicture(2, 1);
    EXPECT_TRUE(line->DoPrintPreviewDialog(cvdtDialog, "", false, "")) << "larger than 1 x 1";
}

TEST(PrintPreviewDialog, WithoutAutoResetPrinterThePrinterStaysAsItWas)
{
    MarkedPrinter printer;
    TFormDoubleInstalled forms(mrOk);
    auto io = IOWithPicture(20, 10);
    io->SetAutoResetPrinter(false);
    EXPECT_TRUE(io->DoPrintPreviewDialog(cvdtDialog, "", false, ""));
    // The paper size is recorded while the form is shown, so the mark seen here means that nothing
    // reset the printer on the way.
    EXPECT_EQ(gFormRecord.PaperSizeWhenShown, MarkedPrinter::kMarked);

    TMioView v;
    v.MIO->SetAutoResetPrinter(false);
    EXPECT_TRUE(v.MIO->DoPrintPreviewDialog("", false, ""));
    EXPECT_EQ(gFormRecord.PaperSizeWhenShown, MarkedPrinter::kMarked);
}

TEST(PrintPreviewDialog, TheGridFormGetsTheMultiImageComponentsSettings)
{
    MarkedPrinter printer;
    TMioView v;
    v.MIO->SetDialogsMeasureUnit(cvduCm);
    v.MIO->SetMsgLanguage(msEnglish);
    v.MIO->GetPreviewFont().SetName("Grid face");
    // The first pair spells out its type, and the braces after it take the same one.
    for (const auto& [answer, result] : {std::pair{mrOk, true}, {mrCancel, false}}) {
        TFormDoubleInstalled forms(answer);
        // Marked in each pass, as the reset for the first answer removes the mark before the
        // second.
        Printer()->DeviceMode().PaperSize = MarkedPrinter::kMarked;
        EXPECT_EQ(v.MIO->DoPrintPreviewDialog("Contact sheet", true, "Grid"), result);
        const TFormRecord& r = gFormRecord;
        EXPECT_EQ(r.Kind, TCVPrintFormKind::MultiImage);
        EXPECT_EQ(r.Owner, v.MIO);
        EXPECT_EQ(r.MIO, v.MIO);
        // The opposite of the single-picture forms: here MIO is set and IO stays null, so a form
        // can tell which component it serves.
        EXPECT_EQ(r.IO, nullptr);
        EXPECT_EQ(r.MeasureUnit, cvduCm);
        EXPECT_EQ(r.Language, msEnglish);
        EXPECT_EQ(r.FontName, "Grid face");
        EXPECT_EQ(r.TaskName, "Contact sheet");
        EXPECT_EQ(r.PrintPreviewParams, &v.MIO->GetPrintPreviewParams());
        EXPECT_TRUE(r.PrintAnnotations);
        EXPECT_EQ(r.Caption, "Grid");
        // The grid form is left where it is, unlike the Menu form of a single picture.
        EXPECT_FALSE(r.Placed);
        EXPECT_EQ(r.PaperSizeWhenShown, printer.FreshPaperSize());
    }
}

} // namespace
} // namespace qm::test
