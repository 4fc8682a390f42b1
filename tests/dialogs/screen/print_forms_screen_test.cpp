// The print forms on a real X server: the page each previews reaches the screen, with the picture on it; margins
// typed are held to the paper with the reason shown; the tool bar and the positions are reached with the keyboard.
#include "../print/print_forms_test_support.h"
#include "active_form.h"
#include "io/multi/corvane_mio.h"
#include "platform/gfx/font.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/speed_button.h"
#include "platform/ui/controls/std_controls.h"
#include "platform/ui/printing/print_document.h"
#include "support/screen_grab.h"
#include "support/virtual_display.h"
#include "support/x_input.h"
#include "support/x_keys.h"
#include "view/picture/corvane_view.h"
#include "view/thumbnails/thumbnail_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QScreen>
#include <QSizeF>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qm::test {
namespace {

// The pixels of one colour among a view's back buffer.
int32_t PixelsOf(TBitmap& Buffer, TColor Colour)
{
    int32_t count = 0;
    for (int32_t y = 0; y < Buffer.GetHeight(); ++y)
        for (int32_t x = 0; x < Buffer.GetWidth(); ++x)
            count += Buffer.GetCanvas()->GetPixel(x, y) == Colour ? 1 : 0;
    return count;
}

int32_t RedPixels(TBitmap& Buffer)
{
    return PixelsOf(Buffer, kPictureRedColor);
}

template <class Form>
void ExpectPreviewOnScreen(Form& F)
{
    F.Show();
    TCorvaneView& view = *F.CorvaneView1;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.GetClientWidget()->window()));
    F.PositionButtons[ppTopLeft]->Click();
    view.Repaint();
    view.GetClientWidget()->repaint();
    QApplication::processEvents();
    TBitmap& shown = *view.GetBackBuffer();
    EXPECT_GT(RedPixels(shown), 100) << "the picture lies on the page shown";
    const QPoint at = view.GetClientWidget()->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(ScreenMismatch(at.x(), at.y(), shown), "");
    F.Hide();
}

TEST(PrintFormsScreen, EachFormShowsItsPreviewOnTheScreen)
{
    if (const std::string why = qm::test::RunDisplayMissing(); !why.empty())
        GTEST_SKIP() << why;
    TPrinterToFile printer(300);
    auto io = RedPictureIO(300, 200, 100);
    io->GetPrintPreviewParams().Size = psNormal;
    {
        const auto form = MakeComponent<TfcvPrnForm2>(nullptr);
        form->fIO = io.get();
        form->fPrintParams = &io->GetPrintPreviewParams();
        form->SetLanguage(msEnglish);
        ExpectPreviewOnScreen(*form);
    }
    const auto form = MakeComponent<TfcvPrnForm1>(nullptr);
    form->fIO = io.get();
    form->fPrintParams = &io->GetPrintPreviewParams();
    form->SetLanguage(msEnglish);
    ExpectPreviewOnScreen(*form);
}

// The form of many pictures: each picture's thumbnail reaches the screen in the strip, and the first one's page
// the preview. With QM_PRINT_GRAB_DIR set the form is saved there as print_many.png.
TEST(PrintFormsScreen, TheFormOfManyPicturesShowsItsStripAndPage)
{
    if (const std::string why = qm::test::RunDisplayMissing(); !why.empty())
        GTEST_SKIP() << why;
    TPrinterToFile printer(300);
    constexpr std::array<TColor, 3> kColours{0x1E28C8, 0x28A01E, 0xD2321E};
    const auto source = MakeComponent<TCorvaneMView>(nullptr);
    TCorvaneMIO& mio = *source->GetCorvaneMIO();
    for (const TColor colour : kColours) {
        TCVBitmap picture(300, 200, cv24RGB);
        picture.Fill(colour);
        source->SetCVBitmap(source->AppendImage(), &picture);
    }
    const auto form = MakeComponent<TfcvPrnForm3>(nullptr);
    form->fMIO = &mio;
    form->fPrintParams = &mio.GetPrintPreviewParams();
    form->SetLanguage(msEnglish);
    form->Show();
    TCorvaneMView& strip = *form->CorvaneMView1;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(strip.GetClientWidget()->window()));
    ASSERT_EQ(strip.GetImageCount(), 3);
    strip.Repaint();
    form->CorvaneView1->Repaint();
    QApplication::processEvents();
    TBitmap& shown = *strip.GetBackBuffer();
    for (const TColor colour : kColours)
        EXPECT_GT(PixelsOf(shown, colour), 1000) << "the thumbnail of colour " << colour;
    const QPoint at = strip.GetClientWidget()->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(ScreenMismatch(at.x(), at.y(), shown), "");
    EXPECT_GT(PixelsOf(*form->CorvaneView1->GetBackBuffer(), kColours[0]), 100) << "the first picture's page";
    if (const char* folder = std::getenv("QM_PRINT_GRAB_DIR"))
        strip.GetClientWidget()->window()->grab().save(QString::fromStdString(std::string(folder) + "/print_many.png"));
    form->Hide();
}

// Replaces the value of the page setup's spin box Name by Text, clicked into and typed as a user does.
void TypeIntoSpinBox(QWidget& Dialog, const char* Name, const std::string& Text)
{
    auto* box = Dialog.findChild<QDoubleSpinBox*>(Name);
    ASSERT_NE(box, nullptr) << Name;
    const QPoint at = box->mapToGlobal(QPoint(box->width() / 3, box->height() / 2));
    ASSERT_TRUE(ClickXPointer(at.x(), at.y()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->hasFocus(); }, 2000)) << Name;
    EXPECT_TRUE(PressXKey('a', {kXKeyControl}));
    // The keysyms of digits and the full stop are their characters.
    for (const char c : Text)
        EXPECT_TRUE(PressXKey(static_cast<uint8_t>(c)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return box->value() == std::stod(Text); }, 2000))
        << Name << " shows " << box->text().toStdString();
}

// Choose acts on the printer setup about to open, once it is shown and active.
void OnThePrinterSetup(std::function<void(QDialog&)> Choose)
{
    QTimer::singleShot(0, [Choose = std::move(Choose)] {
        QDialog* dialog = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) != nullptr; }, 5000));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        Choose(*dialog);
    });
}

// Margins chosen in the printer setup, in millimetres, typed into its own controls; Return confirms them.
void ChooseMarginsInThePrinterSetup(const std::string& Left, const std::string& Top)
{
    OnThePrinterSetup([=](QDialog& Dialog) {
        auto* units = Dialog.findChild<QComboBox*>("unitCombo");
        ASSERT_NE(units, nullptr);
        units->setCurrentIndex(units->findData(QVariant::fromValue(QPageLayout::Millimeter)));
        TypeIntoSpinBox(Dialog, "leftMargin", Left);
        TypeIntoSpinBox(Dialog, "topMargin", Top);
        TypeIntoSpinBox(Dialog, "rightMargin", "0");
        TypeIntoSpinBox(Dialog, "bottomMargin", "0");
        EXPECT_TRUE(PressXKey(kXKeyReturn));
    });
}

// The printer setup's margins make the page the paper inside them: the preview shows that page, and the job puts
// the picture the form's own margins away from them. The picture is 2 x 1 inches at the page's top left, the form's
// margins 1 inch.
TEST(PrintFormsScreen, TheMarginsChosenInThePrinterSetupReachThePreviewAndThePrint)
{
    if (const std::string why = qm::test::RunDisplayMissing(); !why.empty())
        GTEST_SKIP() << why;
    TPrinterToFile printer(72);
    auto io = RedPictureIO(144, 72, 72);
    io->GetPrintPreviewParams().Size = psNormal;
    io->GetPrintPreviewParams().Position = ppTopLeft;
    const bool ok = RunPrintDialog<TfcvPrnForm2>(*io, cvdtDialog, false, [](TfcvPrnForm2& Form) {
        TCorvaneView& view = *Form.CorvaneView1;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.GetClientWidget()->window()));
        // The printer setup is shown for real from here on, not answered.
        qm::SetModalAnswer(nullptr);
        ChooseMarginsInThePrinterSetup("25.4", "12.7");
        Form.Button4->Click();
        // Letter less an inch on the left and half an inch at the top.
        const TPreviewGeometry page = PreviewGeometryOf(*view.GetFBitmap(), view.GetWidth(), view.GetHeight());
        EXPECT_NEAR(page.Width() / page.Height(), 7.5 / 10.5, 0.01) << "the page inside the setup's margins";
        ExpectRedRectangle(page, {1, 1, 2, 1});
        view.Repaint();
        view.GetClientWidget()->repaint();
        QApplication::processEvents();
        const QPoint at = view.GetClientWidget()->mapToGlobal(QPoint(0, 0));
        EXPECT_EQ(ScreenMismatch(at.x(), at.y(), *view.GetBackBuffer()), "") << "the screen shows that page";
        Form.Button1Click();
        return Form.GetModalResult();
    });
    EXPECT_TRUE(ok);
    ASSERT_TRUE(Printer()->DeviceMode().Margins.has_value());
    EXPECT_NEAR(Printer()->DeviceMode().Margins->Left, 25.4, 1e-6);
    EXPECT_NEAR(Printer()->DeviceMode().Margins->Top, 12.7, 1e-6);
    if (!PdfToolsInstalled())
        GTEST_SKIP() << "pdfinfo or pdftoppm is missing (scripts/install-deps.sh installs poppler-utils)";
    const TNetpbm sheet = PdfPageAt72(printer.File(), 1);
    EXPECT_EQ(sheet.Width, 612) << "the whole letter paper, in points";
    EXPECT_EQ(sheet.Height, 792);
    // The setup's margins and the form's, one after the other: 2 inches from the left edge, 1.5 from the top.
    ExpectColourOnPage(sheet, 144, 108, 144, 72, kPictureRedPrinted);
}

// A paper the printer setup offers: its name in the setup's paper box and its size in points, upright.
struct TOfferedPaper
{
    std::string Name;
    QSizeF Points;
};

// The papers the printer setup about to open offers in its own paper box (each a page size; the box's own entry
// for a size typed in is none); Escape closes it unchanged.
void ReadPapersOfThePrinterSetup(std::vector<TOfferedPaper>& Papers)
{
    OnThePrinterSetup([&Papers](QDialog& Dialog) {
        auto* papers = Dialog.findChild<QComboBox*>("pageSizeCombo");
        ASSERT_NE(papers, nullptr);
        for (int i = 0; i < papers->count(); ++i)
            if (const QPageSize size = papers->itemData(i).value<QPageSize>(); size.isValid())
                Papers.push_back({papers->itemText(i).toStdString(), size.size(QPageSize::Point)});
        EXPECT_TRUE(PressXKey(kXKeyEscape));
    });
}

// The paper named Paper chosen in the printer setup about to open, in its own paper box; Return confirms it.
void ChoosePaperInThePrinterSetup(const std::string& Paper)
{
    OnThePrinterSetup([=](QDialog& Dialog) {
        auto* papers = Dialog.findChild<QComboBox*>("pageSizeCombo");
        ASSERT_NE(papers, nullptr);
        const int at = papers->findText(QString::fromStdString(Paper));
        ASSERT_GE(at, 0) << Paper << " is offered";
        papers->setCurrentIndex(at);
        EXPECT_TRUE(PressXKey(kXKeyReturn));
    });
}

// Every paper the full-page preview's printer setup offers, chosen there, shapes its page and is the paper of the
// print, as the orientation is: those with a number of the system's and those without (B5 is 499 x 709 points).
TEST(PrintFormsScreen, EveryPaperChosenInThePrinterSetupReachesThePreviewAndThePrint)
{
    if (const std::string why = qm::test::RunDisplayMissing(); !why.empty())
        GTEST_SKIP() << why;
    TPrinterToFile printer(72);
    auto io = RedPictureIO(144, 72, 72);
    // Margins of a tenth of an inch leave room on the smallest paper offered (A10 is 1.02 x 1.46 inches): the form's
    // own inch leaves none there, and a print then says so instead of printing.
    TIOPrintPreviewParams& layout = io->GetPrintPreviewParams();
    layout.MarginTop = layout.MarginLeft = layout.MarginRight = layout.MarginBottom = 0.1;
    std::vector<TOfferedPaper> papers;
    const bool ok = RunPrintDialog<TfcvPrnForm1>(*io, cvdtMaxi, false, [&](TfcvPrnForm1& Form) {
        TCorvaneView& view = *Form.CorvaneView1;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.GetClientWidget()->window()));
        qm::SetModalAnswer(nullptr);
        ReadPapersOfThePrinterSetup(papers);
        Form.SpeedButton10->Click();
        EXPECT_TRUE(std::ranges::any_of(papers, [](const TOfferedPaper& P) { return P.Name == "B5"; }))
            << "B5 is offered";
        for (const TOfferedPaper& paper : papers) {
            SCOPED_TRACE(paper.Name);
            ChoosePaperInThePrinterSetup(paper.Name);
            Form.SpeedButton10->Click();
            const TPreviewGeometry page = PreviewGeometryOf(*view.GetFBitmap(), view.GetWidth(), view.GetHeight());
            EXPECT_NEAR(page.Width() / page.Height(), paper.Points.width() / paper.Points.height(), 0.01)
                << "the preview";
            Form.SpeedButton11Click();
            if (!PdfToolsInstalled())
                continue;
            const TPageSizePt sheet = PdfFirstPageSize(printer.File());
            // A paper without a number of its own keeps tenths of a millimetre: within a point.
            EXPECT_NEAR(sheet.Width, paper.Points.width(), 1) << "the paper, in points";
            EXPECT_NEAR(sheet.Height, paper.Points.height(), 1);
        }
        Form.Exit1Click();
        return Form.GetModalResult();
    });
    EXPECT_TRUE(ok);
    EXPECT_GT(papers.size(), 40U) << "the setup offers the toolkit's papers";
    if (!PdfToolsInstalled())
        GTEST_SKIP() << "pdfinfo or pdftoppm is missing (scripts/install-deps.sh installs poppler-utils)";
}

// Where the screen shows the button: its navy pixels' centre (the picture's place on the page glyph), and how
// many pixels differ from the button's face at its bottom left.
struct TGlyphOnScreen
{
    QPointF NavyCentre;
    int32_t Navy = 0;
    int32_t NotFace = 0;
};

TGlyphOnScreen GlyphOnScreen(TSpeedButton& Button)
{
    const QPoint at = Button.GetParent()->GetClientWidget()->mapToGlobal(QPoint(Button.GetLeft(), Button.GetTop()));
    const QImage shown =
        QApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), Button.GetWidth(), Button.GetHeight()).toImage();
    TGlyphOnScreen g;
    const QRgb face = shown.pixel(2, shown.height() - 3);
    QPointF sum;
    for (int32_t y = 2; y < shown.height() - 2; ++y)
        for (int32_t x = 2; x < shown.width() - 2; ++x) {
            const QRgb p = shown.pixel(x, y);
            g.NotFace += p != face ? 1 : 0;
            if (qRed(p) == 0 && qGreen(p) == 0 && qBlue(p) == 128) {
                ++g.Navy;
                sum += QPointF(x, y);
            }
        }
    if (g.Navy > 0)
        g.NavyCentre = sum / g.Navy;
    return g;
}

// The tool bar's buttons carry faces: each position button a page with the picture's place marked where it puts
// the picture, Print and Print Setup a printer; each has its hint in the interface's language.
TEST(PrintFormsScreen, TheToolBarsButtonsShowTheirGlyphs)
{
    if (const std::string why = qm::test::RunDisplayMissing(); !why.empty())
        GTEST_SKIP() << why;
    TPrinterToFile printer(300);
    auto io = RedPictureIO(300, 200, 100);
    const auto form = MakeComponent<TfcvPrnForm1>(nullptr);
    form->fIO = io.get();
    form->fPrintParams = &io->GetPrintPreviewParams();
    form->SetLanguage(msGerman);
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->CorvaneView1->GetClientWidget()->window()));
    form->Panel1->Repaint();
    // The panel painted on the screen: the last button shows a glyph.
    static_cast<void>(QTest::qWaitFor([&] { return GlyphOnScreen(*form->PositionButtons.back()).Navy > 0; }, 5000));
    std::array<TGlyphOnScreen, 9> glyphs{};
    for (size_t i = 0; i < glyphs.size(); ++i) {
        glyphs[i] = GlyphOnScreen(*form->PositionButtons[i]);
        EXPECT_EQ(glyphs[i].Navy, 16) << "the 4 x 4 place on button " << i;
        EXPECT_FALSE(form->PositionButtons[i]->GetHint().empty());
    }
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const size_t right = i % 3 < 2 ? i + 1 : i;
        const size_t below = i < 6 ? i + 3 : i;
        if (right != i) {
            EXPECT_LT(glyphs[i].NavyCentre.x(), glyphs[right].NavyCentre.x()) << i;
        }
        if (below != i) {
            EXPECT_LT(glyphs[i].NavyCentre.y(), glyphs[below].NavyCentre.y()) << i;
        }
    }
    for (TSpeedButton* button : {form->SpeedButton10, form->SpeedButton11})
        EXPECT_GT(GlyphOnScreen(*button).NotFace, 60) << button->GetHint();
    EXPECT_EQ(form->SpeedButton11->GetHint(), cvmsgUtf8(CVMSG_PRINT, msGerman));
    EXPECT_EQ(form->SpeedButton10->GetHint(), cvmsgUtf8(CVMSG_PRINTSETUP, msGerman));
    EXPECT_EQ(form->PositionButtons[ppTopLeft]->GetHint(), cvmsgUtf8(CVMSG_TOPLEFT, msGerman));
    form->Hide();
}

// What the screen shows over a control.
QImage ShownOnScreen(const TControl& Control)
{
    const QWidget* widget = Control.GetClientWidget();
    const QPoint at = widget->mapToGlobal(QPoint(0, 0));
    return QApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), widget->width(), widget->height()).toImage();
}

// The pixels of the screen over a control dark enough to be letters.
int32_t DarkPixelsOnScreen(const TControl& Control)
{
    const QImage shown = ShownOnScreen(Control);
    int32_t dark = 0;
    for (int32_t y = 0; y < shown.height(); ++y)
        for (int32_t x = 0; x < shown.width(); ++x)
            dark += qGray(shown.pixel(x, y)) < 80 ? 1 : 0;
    return dark;
}

// The print forms of one picture and of many, each made as its creator makes it, for IO's picture.
struct TPrintFormMaker
{
    std::string Name;
    std::function<TComponentPtr<TfcvPrnFormBase>(TCorvaneIO& IO, TCorvaneMView& Source)> Make;
};

template <class Form>
TComponentPtr<TfcvPrnFormBase> MakeOnePictureForm(TCorvaneIO& IO)
{
    auto form = MakeComponent<Form>(nullptr);
    form->fIO = &IO;
    form->fPrintParams = &IO.GetPrintPreviewParams();
    form->SetLanguage(msEnglish);
    return form;
}

std::vector<TPrintFormMaker> EveryPrintForm()
{
    return {
        {"the grouped form", [](TCorvaneIO& IO, TCorvaneMView&) { return MakeOnePictureForm<TfcvPrnForm2>(IO); }},
        {"the full-page form", [](TCorvaneIO& IO, TCorvaneMView&) { return MakeOnePictureForm<TfcvPrnForm1>(IO); }},
        {"the form of many pictures",
         [](TCorvaneIO& IO, TCorvaneMView& Source) {
             Source.SetCVBitmap(Source.AppendImage(), IO.GetCVBitmap());
             auto form = MakeComponent<TfcvPrnForm3>(nullptr);
             form->fMIO = Source.GetCorvaneMIO();
             form->fPrintParams = &Source.GetCorvaneMIO()->GetPrintPreviewParams();
             form->SetLanguage(msEnglish);
             return TComponentPtr<TfcvPrnFormBase>(std::move(form));
         }},
    };
}

// Act on each print form shown active over a printer to a file of Letter paper at 72 dpi, for a 2 x 1 inch picture;
// the form is hidden afterwards.
void WithEachPrintFormShown(const std::function<void(TfcvPrnFormBase& Form, const TPrinterToFile& ToFile)>& Act)
{
    for (const TPrintFormMaker& maker : EveryPrintForm()) {
        SCOPED_TRACE(maker.Name);
        TPrinterToFile printer(72);
        auto io = RedPictureIO(144, 72, 72);
        const auto source = MakeComponent<TCorvaneMView>(nullptr);
        const TComponentPtr<TfcvPrnFormBase> form = maker.Make(*io, *source);
        ShowActive(*form);
        Act(*form, printer);
        form->Hide();
    }
}

// Types Text over the edit's selected value and leaves it with Tab; the edit then shows Shown.
void TypeAndLeave(TEdit& Edit, const std::string& Text, const std::string& Shown, const std::string& Where)
{
    const auto length = static_cast<int32_t>(Edit.GetText().size());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Edit.Focused() && Edit.GetSelLength() == length; }, kScreenStateBoundMs))
        << Where << ": the value is focused and selected";
    EXPECT_TRUE(TypeXText(Text));
    EXPECT_TRUE(PressXKey(kXKeyTab));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Edit.Focused() && Edit.GetText() == Shown; }, kScreenStateBoundMs))
        << Where << ": typed " << Text << ", shows " << Edit.GetText() << ", not " << Shown;
}

// Shift+Tab back into the edit before the focus.
void BackInto(TEdit& Edit)
{
    EXPECT_TRUE(PressXKey(kXKeyTab, {kXKeyShift}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Edit.Focused(); }, kScreenStateBoundMs));
}

// Whether the screen shows the form's reason (the label and what holds it).
bool ReasonShown(const TfcvPrnFormBase& Form)
{
    const QWidget* widget = Form.ReasonLabel->GetClientWidget();
    return widget != nullptr && widget->isVisible();
}

// The reason the form shows, measured on the screen: its words, and the letters drawn.
void ExpectReasonShown(TfcvPrnFormBase& Form, const std::string& Words, const std::string& Where)
{
    TLabel& reason = *Form.ReasonLabel;
    ASSERT_TRUE(QTest::qWaitFor([&] { return ReasonShown(Form); }, kScreenStateBoundMs))
        << Where << ": the reason is shown";
    EXPECT_EQ(reason.GetCaption().substr(0, Words.size()), Words) << Where;
    EXPECT_EQ(Settled([&] { return DarkPixelsOnScreen(reason) > 40 ? "" : "no letters"; }), "")
        << Where << ": the screen shows the reason's letters";
    // The words whole, in the label's own font: inside its parent and clear of the controls beside it.
    const TSize extent = qm::TextExtent(*reason.GetFont(), reason.GetCaption());
    const TRect words{reason.GetLeft(), reason.GetTop(), reason.GetLeft() + extent.cx, reason.GetTop() + extent.cy};
    TWinControl& parent = *reason.GetParent();
    EXPECT_LE(words.Right, parent.GetClientWidth()) << Where;
    for (int32_t i = 0; i < parent.GetControlCount(); ++i) {
        const TControl& other = *parent.GetControls(i);
        if (&other == &reason || !other.GetVisible() || other.GetAlign() == alClient)
            continue;
        const TRect r = other.GetBoundsRect();
        EXPECT_TRUE(r.Right <= words.Left || r.Left >= words.Right || r.Bottom <= words.Top || r.Top >= words.Bottom)
            << Where << ": the reason runs into a control at " << r.Left << "," << r.Top;
    }
}

// Margins typed past the paper are held to what leaves room on it, a negative one to 0, each with the reason shown;
// on a paper the margins leave no room on (A10, 26 x 37 mm, inside the form's own inch), Return prints nothing and
// the reason says why; margins typed to fit then print. All with the keys of the X server, in every print form.
TEST(PrintFormsScreen, MarginsAreHeldToThePaperAndAPrintWithNoRoomSaysSo)
{
    if (const std::string why = qm::test::RunDisplayMissing(); !why.empty())
        GTEST_SKIP() << why;
    const std::string held = cvmsgUtf8(CVMSG_MARGINSHELD, msEnglish);
    const std::string noRoom = cvmsgUtf8(CVMSG_NOROOMONPAPER, msEnglish);
    WithEachPrintFormShown([&](TfcvPrnFormBase& Form, const TPrinterToFile& ToFile) {
        TEdit& top = *Form.Edits[0];
        TEdit& left = *Form.Edits[1];
        // Letter is 11 inches high: beside the bottom's inch the top keeps 0.1 inch of room.
        TypeAndLeave(top, "12", "9.9", "the top past the paper");
        ExpectReasonShown(Form, held, "held to the paper");
        BackInto(top);
        TypeAndLeave(top, "-3", "0", "a negative top");
        ExpectReasonShown(Form, held, "held to 0");
        BackInto(top);
        TypeAndLeave(top, "9.9", "9.9", "the largest top");
        EXPECT_TRUE(QTest::qWaitFor([&] { return !ReasonShown(Form); }, kScreenStateBoundMs))
            << "a margin that fits shows no reason";

        // The printer setup chose A10: the preview that follows tells the margins leave no room.
        Printer()->DeviceMode().SetPaper({DMPAPER_USER, 260, 370});
        Form.PrintPreview(&Form);
        ExpectReasonShown(Form, noRoom + " (", "on A10");
        EXPECT_NE(Form.ReasonLabel->GetCaption().find(" inches)"), std::string::npos) << "the paper's size";
        BackInto(top);
        Form.SetModalResult(mrNone);
        EXPECT_TRUE(PressXKey(kXKeyReturn));
        EXPECT_TRUE(XEventsTaken());
        EXPECT_FALSE(std::filesystem::exists(ToFile.File())) << "nothing printed";
        EXPECT_EQ(Form.GetModalResult(), mrNone) << "the form stays open";
        ExpectReasonShown(Form, noRoom, "after Return");

        // Margins of a tenth each way: the left is held to 0 while the right still has its inch.
        ASSERT_TRUE(QTest::qWaitFor([&] { return top.Focused(); }, kScreenStateBoundMs));
        EXPECT_TRUE(PressXKey('a', {kXKeyControl}));
        TypeAndLeave(top, "0.1", "0.1", "the top on A10");
        TypeAndLeave(left, "0.1", "0", "the left on A10");
        TypeAndLeave(*Form.Edits[2], "0.1", "0.1", "the right on A10");
        TEdit& bottom = *Form.Edits[3];
        const auto length = static_cast<int32_t>(bottom.GetText().size());
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return bottom.Focused() && bottom.GetSelLength() == length; }, kScreenStateBoundMs));
        EXPECT_TRUE(TypeXText("0.1"));
        EXPECT_TRUE(PressXKey(kXKeyReturn));
        EXPECT_TRUE(QTest::qWaitFor([&] { return Form.GetModalResult() == mrOk; }, kScreenStateBoundMs))
            << "Return prints and closes";
        EXPECT_TRUE(std::filesystem::exists(ToFile.File())) << "the page was printed";
    });
}

// Presses Tab until Reached answers true; false when forty presses do not bring it.
bool TabUntil(const std::function<bool()>& Reached)
{
    for (int32_t i = 0; i < 40 && !Reached(); ++i) {
        EXPECT_TRUE(PressXKey(kXKeyTab));
        EXPECT_TRUE(XEventsTaken());
    }
    return Reached();
}

// Whether the screen draws the speed button down: its top-left bevel in the shadow's colour.
bool DrawnDown(const TSpeedButton& Button)
{
    const QImage shown = ShownOnScreen(Button);
    const TColor shadow = ColorToRGB(clBtnShadow);
    return shown.pixel(1, 0) == qRgb(shadow & 0xFF, (shadow >> 8) & 0xFF, (shadow >> 16) & 0xFF);
}

// The dots of a focus frame the screen shows down the speed button's right side, clear of its glyph.
int32_t FocusDotsOnScreen(const TSpeedButton& Button)
{
    const QImage shown = ShownOnScreen(Button);
    const TColor text = ColorToRGB(clBtnText);
    const QRgb dot = qRgb(text & 0xFF, (text >> 8) & 0xFF, (text >> 16) & 0xFF);
    int32_t dots = 0;
    for (int32_t y = 3; y <= shown.height() - 4; y += 2)
        dots += shown.pixel(shown.width() - 4, y) == dot ? 1 : 0;
    return dots;
}

// The keyboard's way to the tool bar and the positions: Tab stops on the position that is down, drawn with a focus
// frame, and the arrows move the position as on the page; the tool bar's Print Setup, Print and Close are reached
// with Tab (Return and Space press them) and Close with its Alt-key.
TEST(PrintFormsScreen, TheToolBarAndThePositionsAreReachedWithTheKeyboard)
{
    if (const std::string why = qm::test::RunDisplayMissing(); !why.empty())
        GTEST_SKIP() << why;
    WithEachPrintFormShown([&](TfcvPrnFormBase& Form, const TPrinterToFile& ToFile) {
        std::array<TSpeedButton*, 9>& positions = Form.PositionButtons;
        ASSERT_TRUE(TabUntil([&] { return positions[ppCenter]->Focused(); })) << "Tab reaches the position down";
        EXPECT_EQ(Settled([&] { return FocusDotsOnScreen(*positions[ppCenter]) >= 5 ? "" : "no frame"; }), "")
            << "the focused position shows its frame";
        EXPECT_EQ(FocusDotsOnScreen(*positions[ppLeft]), 0) << "and the others none";
        struct TArrow
        {
            uint32_t Key;
            int32_t Position;
        };
        // Left to the centre's left, up to the top left, up again at the top edge, right along the top.
        for (const TArrow& arrow : {TArrow{kXKeyLeft, ppLeft}, TArrow{kXKeyUp, ppTopLeft}, TArrow{kXKeyUp, ppTopLeft},
                                    TArrow{kXKeyRight, ppTop}}) {
            EXPECT_TRUE(PressXKey(arrow.Key));
            EXPECT_TRUE(XEventsTaken());
            TSpeedButton& chosen = *positions[static_cast<size_t>(arrow.Position)];
            EXPECT_TRUE(QTest::qWaitFor([&] { return chosen.Focused() && chosen.GetDown(); }, kScreenStateBoundMs))
                << "the arrow " << arrow.Key << " chooses position " << arrow.Position;
            EXPECT_EQ(Settled([&] { return DrawnDown(chosen) && !DrawnDown(*positions[ppCenter]) ? "" : "not down"; }),
                      "")
                << "the screen draws position " << arrow.Position << " down";
        }
        auto* bar = dynamic_cast<TfcvPrnToolBarForm*>(&Form);
        if (bar == nullptr)
            return;
        ASSERT_TRUE(TabUntil([&] { return bar->SpeedButton10->Focused(); })) << "Tab reaches Print Setup";
        // The setup opens inside the key's handling: a poll that runs in its own loop closes it.
        bool setup = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&setup] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (setup || dialog == nullptr || !dialog->isVisible())
                return;
            setup = true;
            dialog->reject();
        });
        poll.start();
        EXPECT_TRUE(PressXKey(kXKeyReturn));
        EXPECT_TRUE(QTest::qWaitFor([&] { return setup; }, kScreenStateBoundMs)) << "Return opens the printer setup";
        poll.stop();
        QWidget* window = Form.GetWindow()->FrameWidget();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        ASSERT_TRUE(TabUntil([&] { return bar->SpeedButton11->Focused(); })) << "Tab reaches Print";
        EXPECT_TRUE(PressXKey(' '));
        EXPECT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(ToFile.File()); }, kScreenStateBoundMs))
            << "Space prints";
        EXPECT_EQ(bar->SpeedButton12->GetCaption(), "&Close");
        EXPECT_TRUE(PressXKey('c', {kXKeyAlt}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return Form.GetModalResult() == mrOk; }, kScreenStateBoundMs))
            << "Alt+C closes, the page printed";
    });
}

} // namespace
} // namespace qm::test
