// The print forms opened by the I/O component's print-preview dialog through the registered creator, printing
// into a PDF file: where the picture lands on the page, what Cancel leaves, and the annotations burnt in.
#include "print_forms_test_support.h"

#include "codecs/params/imaging_annot.h"
#include "codecs/params/io_params.h"
#include "dialogs/print/print_annotations.h"
#include "platform/gfx/font.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/group_box.h"
#include "platform/ui/controls/list_controls.h"
#include "platform/ui/controls/speed_button.h"
#include "platform/ui/controls/std_controls.h"
#include "vector/view/corvane_vect.h"

#include "support/joined_text.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QRadioButton>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qm::test {
namespace {

const TRgb8 kRed = kPictureRedPrinted;

// The only page of the file at 72 dpi: red inside the rectangle (points), white outside it.
void ExpectRedAt(const std::string& File, int32_t X, int32_t Y, int32_t Width, int32_t Height)
{
    if (!PdfToolsInstalled())
        GTEST_SKIP() << "pdfinfo or pdftoppm is missing (scripts/install-deps.sh installs poppler-utils)";
    ASSERT_EQ(PdfPageCount(File), 1);
    const TNetpbm page = PdfPageAt72(File, 1);
    ASSERT_EQ(page.Width, 612) << "letter paper in points";
    ExpectColourOnPage(page, X, Y, Width, Height, kRed);
}

// The page is one picture at the printer's resolution, so its pixels are points at 72 dpi.
void ExpectOnePageImage(const std::string& File)
{
    if (!ToolInstalled("pdfimages"))
        return;
    const std::vector<uint8_t> out = CommandOutput("pdfimages -list '" + File + "'", "poppler-utils");
    const std::string list(out.begin(), out.end());
    EXPECT_NE(list.find(" 612   792 "), std::string::npos) << list;
}

// With annotations asked for the form prints through a copy of the picture; a picture without marks prints as it
// is.
TEST(PrintFormsPrinting, OkInTheGroupedFormPrintsTheLayoutAndStoresIt)
{
    TPrinterToFile printer(72);
    auto io = RedPictureIO(144, 72, 72); // 2 x 1 inches, a pixel a point
    io->GetPrintPreviewParams().Size = psNormal;
    const bool ok = RunPrintDialog<TfcvPrnForm2>(*io, cvdtDialog, true, [](TfcvPrnForm2& Form) {
        Form.PositionButtons[ppTopLeft]->Click();
        Form.Edits[0]->SetText("0.5");
        Form.Button1Click();
        return Form.GetModalResult();
    });
    EXPECT_TRUE(ok);
    EXPECT_DOUBLE_EQ(io->GetPrintPreviewParams().MarginTop, 0.5);
    EXPECT_EQ(io->GetPrintPreviewParams().Position, ppTopLeft);
    // Left margin 1 inch, top 0.5: (72, 36) points, 144 x 72 points.
    ExpectRedAt(printer.File(), 72, 36, 144, 72);
    ExpectOnePageImage(printer.File());
}

// Chooses landscape in the printer setup about to open, as the user would in its own controls, and accepts it.
void ChooseLandscapeInThePrinterSetup()
{
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr) << "the printer setup is open";
        auto* landscape = dialog->findChild<QRadioButton*>("landscape");
        ASSERT_NE(landscape, nullptr);
        landscape->click();
        dialog->accept();
    });
}

TEST(PrintFormsPrinting, TheOrientationChosenInThePrinterSetupReachesThePreviewAndThePrint)
{
    TPrinterToFile printer(72);
    auto io = RedPictureIO(144, 72, 72);
    io->GetPrintPreviewParams().Size = psNormal;
    io->GetPrintPreviewParams().Position = ppTopLeft;
    const bool ok = RunPrintDialog<TfcvPrnForm2>(*io, cvdtDialog, false, [](TfcvPrnForm2& Form) {
        TBitmap& page = *Form.CorvaneView1->GetFBitmap();
        EXPECT_GT(page.GetHeight(), page.GetWidth()) << "letter, portrait";
        // The printer setup is shown for real from here on, not answered.
        qm::SetModalAnswer(nullptr);
        ChooseLandscapeInThePrinterSetup();
        Form.Button4->Click();
        EXPECT_GT(page.GetWidth(), page.GetHeight()) << "the preview follows the setup";
        Form.Button1Click();
        return Form.GetModalResult();
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(Printer()->GetOrientation(), poLandscape);
    if (!PdfToolsInstalled())
        GTEST_SKIP() << "pdfinfo or pdftoppm is missing (scripts/install-deps.sh installs poppler-utils)";
    const TNetpbm sheet = PdfPageAt72(printer.File(), 1);
    EXPECT_EQ(sheet.Width, 792) << "letter, landscape, in points";
    EXPECT_EQ(sheet.Height, 612);
    ExpectColourOnPage(sheet, 72, 72, 144, 72, kRed);
}

// A job that cannot start leaves OK without an answer: the form stays open and the dialog reports no print.
TEST(PrintFormsPrinting, OkWithAPrinterThatCannotStartAnswersNoPrint)
{
    TPrinterToFile printer(72);
    Printer()->SetOutputFileName((printer.Folder().Path() / "missing" / "print.pdf").string());
    auto io = RedPictureIO(144, 72, 72);
    const bool ok = RunPrintDialog<TfcvPrnForm2>(*io, cvdtDialog, false, [](TfcvPrnForm2& Form) {
        Form.Button1->Click();
        EXPECT_EQ(Form.GetModalResult(), mrNone) << "the form stays open";
        return Form.GetModalResult();
    });
    EXPECT_FALSE(ok);
    EXPECT_FALSE(Printer()->GetPrinting()) << "no job left open";
}

TEST(PrintFormsPrinting, CancelPrintsNothingAndKeepsTheLayout)
{
    TPrinterToFile printer(72);
    auto io = RedPictureIO(144, 72, 72);
    const bool ok = RunPrintDialog<TfcvPrnForm2>(*io, cvdtDialog, false, [](TfcvPrnForm2& Form) {
        Form.Edits[0]->SetText("3");
        Form.ComboBox1->SelectItem(psStretchToPage);
        return Form.Button2->GetModalResult();
    });
    EXPECT_FALSE(ok);
    EXPECT_FALSE(std::filesystem::exists(printer.File()));
    EXPECT_DOUBLE_EQ(io->GetPrintPreviewParams().MarginTop, 1);
    EXPECT_EQ(io->GetPrintPreviewParams().Size, psFitToPage);
}

TEST(PrintFormsPrinting, ThePrintButtonOfTheMenuFormPrintsAndTheMenuCloseKeepsTheLayout)
{
    TPrinterToFile printer(72);
    auto io = RedPictureIO(144, 72, 72);
    const bool ok = RunPrintDialog<TfcvPrnForm1>(*io, cvdtMaxi, false, [](TfcvPrnForm1& Form) {
        EXPECT_EQ(Form.GetLeft(), 0);
        EXPECT_EQ(Form.GetTop(), 0);
        Form.PositionButtons[ppBottomRight]->Click();
        Form.ComboBox1->SelectItem(psSpecifiedSize);
        Form.Edits[4]->SetText("3");
        Form.Edits[5]->SetText("2");
        Form.SpeedButton11Click();
        EXPECT_EQ(Form.GetModalResult(), mrNone) << "printing leaves the form open";
        Form.Exit1Click();
        return Form.GetModalResult();
    });
    EXPECT_TRUE(ok) << "the menu's Close answers OK";
    EXPECT_EQ(io->GetPrintPreviewParams().Size, psFitToPage) << "and saves nothing";
    // 3 x 2 inches at the bottom right inside 1-inch margins: (4.5, 8) inches.
    ExpectRedAt(printer.File(), 324, 576, 216, 144);
}

TEST(PrintFormsPrinting, TheRegisteredFormsGetTheComponentsSettings)
{
    auto io = RedPictureIO(20, 10, 100);
    io->SetDialogsMeasureUnit(cvduSelectableDefCm);
    io->SetMsgLanguage(msGerman);
    io->GetPreviewFont().SetName("Preview face");
    TObject* previewed = nullptr;
    io->OnIOPreview = [&](TObject*, TObject* Form) { previewed = Form; };
    RunPrintDialog<TfcvPrnForm2>(*io, cvdtDialog, true, [&](TfcvPrnForm2& Form) {
        EXPECT_EQ(Form.fIO, io.get());
        EXPECT_EQ(Form.fMeasureUnit, cvduSelectableDefCm);
        EXPECT_EQ(Form.fTaskName, "Print task");
        EXPECT_EQ(Form.fPrintParams, &io->GetPrintPreviewParams());
        EXPECT_TRUE(Form.fPrintAnnotations);
        EXPECT_EQ(Form.GetCaption(), "Print it");
        EXPECT_EQ(Form.GetFont()->GetName(), "Preview face");
        EXPECT_EQ(Form.UnitsGroup->GetCaption(), cvmsgUtf8(CVMSG_MEASUREUNITS, msGerman));
        EXPECT_EQ(Form.MarginsGroup->GetCaption(), Joined({" ", cvmsgUtf8(CVMSG_MARGINS, msGerman), " (cm) "}));
        return mrCancel;
    });
    EXPECT_NE(previewed, nullptr);

    // Without a caller's caption the form keeps its own word, not an empty title the window system would fill
    // with the program's name.
    io->SetAutoResetPrinter(false);
    RunFormDialog<TfcvPrnForm2>([&] { return io->DoPrintPreviewDialog(cvdtDialog, "Print task", false, ""); },
                                [](TfcvPrnForm2& Form) {
                                    EXPECT_EQ(Form.GetCaption(), cvmsgUtf8(CVMSG_PRINT, msGerman));
                                    return mrCancel;
                                });
}

// A blue box over the picture's top left quarter, on the view.
void AddBlueBox(TCorvaneVect& View)
{
    const int32_t h = View.AddNewObject(cvkBOX, TRect{0, 0, 99, 49}, kBlue);
    View.SetObjBrushColor(h, kBlue);
    View.SetObjBrushStyle(h, bsSolid);
}

TEST(PrintAnnotations, TheCopyCarriesTheObjectsBurntInAndPrintsAsTheComponentWould)
{
    auto io = RedPictureIO(200, 100, 150);
    io->SetPrintSubsamplingFilter(rfNone);
    const TComponentPtr<TCorvaneVect> copy = print::MakeAnnotatedCopy(*io, &AddBlueBox);
    ASSERT_NE(copy, nullptr);
    TCVBitmap& burnt = *copy->GetCVBitmap();
    EXPECT_EQ(burnt.GetPixelFormat(), cv24RGB);
    EXPECT_EQ(TRGB2TColor(burnt.GetPixels_cv24RGB(10, 10)), kBlue);
    EXPECT_EQ(TRGB2TColor(burnt.GetPixels_cv24RGB(150, 80)), kPictureRedColor);
    EXPECT_EQ(copy->ObjectsCount(), 0) << "the objects are removed once burnt in";
    EXPECT_EQ(TRGB2TColor(io->GetCVBitmap()->GetPixels_cv24RGB(10, 10)), kPictureRedColor) << "a copy";
    TCorvaneIO& printing = *copy->GetCorvaneIO();
    EXPECT_EQ(printing.Params().GetDpiX(), 150);
    EXPECT_EQ(printing.Params().GetDpiY(), 150);
    EXPECT_EQ(printing.GetPrintSubsamplingFilter(), rfNone);

    TPrinterToFile printer(72);
    ASSERT_TRUE(Printer()->BeginDoc());
    printing.PrintImage(nullptr, 1, 1, 1, 1, cvvpTOP, cvhpLEFT, cvsNORMAL, 0, 0, 1);
    ASSERT_TRUE(Printer()->EndDoc());
    if (!PdfToolsInstalled())
        GTEST_SKIP() << "pdfinfo or pdftoppm is missing";
    // 200 x 100 pixels at 150 dpi: 96 x 48 points from (72, 72); the box covers its top left quarter.
    const TNetpbm page = PdfPageAt72(printer.File(), 1);
    EXPECT_PRED2(Near, PixelAt(page, 80, 80), (TRgb8{0, 0, 255}));
    EXPECT_PRED2(Near, PixelAt(page, 160, 110), kRed);
}

TEST(PrintAnnotations, ThePicturesOwnAnnotationsAreBurntIntoTheCopy)
{
    auto io = RedPictureIO(200, 100, 150);
    auto mark = std::make_unique<TCVImagingObject>();
    mark->SetField(annot::kType, cvmFilledRect);
    mark->SetBounds({0, 0, 99, 49});
    mark->SetColour(1, kBlue);
    mark->SetField(annot::kPermissions, annot::kAllPermissions);
    mark->SetFlag(annot::kVisible, true);
    io->Params().GetImagingAnnot()->AddObject(std::move(mark));
    const TComponentPtr<TCorvaneVect> copy =
        print::MakeAnnotatedCopy(*io, [&](TCorvaneVect& View) { print::AddImagingAnnotations(*io, View); });
    ASSERT_NE(copy, nullptr);
    const TRGB inMark = copy->GetCVBitmap()->GetPixels_cv24RGB(10, 10);
    EXPECT_LT(inMark.r + inMark.g, 40);
    EXPECT_GT(inMark.b, 200) << "the blue mark";
    EXPECT_EQ(TRGB2TColor(copy->GetCVBitmap()->GetPixels_cv24RGB(150, 80)), kPictureRedColor);
    EXPECT_EQ(TRGB2TColor(io->GetCVBitmap()->GetPixels_cv24RGB(10, 10)), kPictureRedColor) << "a copy";
}

} // namespace
} // namespace qm::test
