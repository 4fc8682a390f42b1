// The print form of many pictures, opened by the thumbnail view's I/O component through the registered creator:
// its strip, the order the pages print in, closing, zoom, words, and the pages it prints into a PDF file.
#include "print_forms_test_support.h"

#include "codecs/params/imaging_annot.h"
#include "codecs/params/io_params.h"
#include "io/multi/corvane_mio.h"
#include "platform/base/strings.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/list_controls.h"
#include "platform/ui/controls/popup_menu.h"
#include "platform/ui/controls/speed_button.h"
#include "platform/ui/screen/screen.h"
#include "platform/ui/windows/messages.h"
#include "vector/view/corvane_vect.h"
#include "view/picture/corvane_view.h"
#include "view/thumbnails/thumbnail_text.h"
#include "view/thumbnails/thumbnail_view.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qm::test {
namespace {

// Drives the print form from a thumbnail view holding up to three one-colour pictures, so that a
// colour found on a page tells which picture was printed there. Most tests open the form through
// the view's I/O component, act on it in a callback, and look at the result after it has closed:
// the stored layout, the events, and the pages of the PDF the printer wrote. The file printer has
// to stand before the form prints, and the checks of page contents need external PDF tools and are
// skipped without them. Tests of single parts make the form directly and fill in what the I/O
// component would have given it.
constexpr std::array<TRgb8, 3> kColours{TRgb8{200, 40, 30}, TRgb8{30, 160, 40}, TRgb8{40, 50, 210}};
constexpr TRgb8 kWhite{255, 255, 255};

// Red goes into the low byte and blue into the high one: {200, 40, 30} gives 0x1E28C8.
TColor ColourOf(TRgb8 C)
{
    return static_cast<TColor>(C.R | (C.G << 8) | (C.B << 16));
}

// Gives the pixel in the same form as ColourOf, so the two can be compared directly.
TColor PixelOf(TCVBitmap& Bitmap, int32_t X, int32_t Y)
{
    return TRGB2TColor(Bitmap.GetPixels_cv24RGB(X, Y));
}

// A thumbnail view holding Count pictures of 2 x 1 inches at 72 dpi (a pixel a point), each of its own colour.
struct TPictures
{
    TComponentPtr<TCorvaneMView> View = MakeComponent<TCorvaneMView>(nullptr);
    // Taken from the view above, so it must be declared after it; the view has to outlive every
    // use of this pointer.
    TCorvaneMIO* MIO = View->GetCorvaneMIO();

    // At most three pictures: kColours.at throws for a fourth. Zero is allowed and leaves the view
    // empty.
    explicit TPictures(int32_t Count = 3)
    {
        for (int32_t i = 0; i < Count; ++i) {
            const int32_t at = View->AppendImage();
            TCVBitmap picture(144, 72, cv24RGB);
            picture.Fill(ColourOf(kColours.at(static_cast<size_t>(i))));
            View->SetCVBitmap(at, &picture);
            // At 72 dpi the 144 x 72 pixels measure 2 x 1 inches, which is also 144 x 72 points on
            // the PDF page.
            MIO->GetParams(at)->SetDpiX(72);
            MIO->GetParams(at)->SetDpiY(72);
        }
        // Natural size in the top left corner, with margins of 1 inch, puts each picture at (72,
        // 72) points, where ExpectPages looks for it.
        MIO->GetPrintPreviewParams().Size = psNormal;
        MIO->GetPrintPreviewParams().Position = ppTopLeft;
        // The printer keeps the test's paper: a reset would give it the system printer's.
        MIO->SetAutoResetPrinter(false);
    }

    // Goes through the I/O component's own dialog call, so the registered creator makes the form
    // and fills it. User gets the open form, and the modal result it returns ends the dialog.
    bool Run(bool Annotations, const std::function<TModalResult(TfcvPrnForm3&)>& User)
    {
        return RunFormDialog<TfcvPrnForm3>(
            [&] { return MIO->DoPrintPreviewDialog("Print task", Annotations, "Print them"); }, User);
    }
};

// Prints with the form's Print button, then closes it with its Close button.
TModalResult PrintAndClose(TfcvPrnForm3& Form)
{
    Form.SpeedButton11Click();
    EXPECT_EQ(Form.GetModalResult(), mrNone) << "printing leaves the form open";
    Form.SpeedButton12Click();
    return Form.GetModalResult();
}

// The pages of the file, each holding the picture of the colour given at 1 inch from the left and top (72, 72) in
// points, 144 x 72 points.
void ExpectPages(const std::string& File, const std::vector<int32_t>& Pictures)
{
    // A skip leaves only this helper and marks the test as skipped; whatever the caller does
    // afterwards still runs.
    if (!PdfToolsInstalled())
        GTEST_SKIP() << "pdfinfo or pdftoppm is missing (scripts/install-deps.sh installs poppler-utils)";
    // Fatal, so the loop does not ask for pages that the file lacks.
    ASSERT_EQ(PdfPageCount(File), static_cast<int32_t>(Pictures.size()));
    for (size_t i = 0; i < Pictures.size(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i + 1));
        // Pages count from 1 and the vector from 0. Pictures holds indices into kColours in the
        // order the pages should print.
        const TNetpbm page = PdfPageAt72(File, static_cast<int32_t>(i + 1));
        // The page is rendered at 72 dpi, so a pixel is a point and the picture's place can be
        // given in points.
        ExpectColourOnPage(page, 72, 72, 144, 72, kColours.at(static_cast<size_t>(Pictures[i])));
    }
}

TEST(MultiPrintForm, PrintsEveryPictureOnAPageOfItsOwnAndKeepsTheLayout)
{
    TPrinterToFile printer(72);
    TPictures p;
    const bool ok = p.Run(false, [&](TfcvPrnForm3& Form) {
        EXPECT_EQ(Form.fMIO, p.MIO);
        EXPECT_EQ(Form.fSourceView, p.View.get());
        EXPECT_EQ(Form.fTaskName, "Print task");
        EXPECT_EQ(Form.GetCaption(), "Print them");
        EXPECT_EQ(Form.fPrintParams, &p.MIO->GetPrintPreviewParams());
        TCorvaneMView& strip = *Form.CorvaneMView1;
        EXPECT_EQ(strip.GetImageCount(), 3);
        for (int32_t i = 0; i < strip.GetImageCount(); ++i)
            EXPECT_EQ(Utf16ToUtf8(strip.GetImageTopText(i)->GetCaption()), "Image " + std::to_string(i + 1));
        EXPECT_EQ(strip.GetSelectedItem(), 0);
        EXPECT_EQ(Form.ComboBox2->GetItemIndex(), 0) << "all pictures";
        const TModalResult result = PrintAndClose(Form);
        EXPECT_EQ(PixelOf(*Form.PageVect()->GetCVBitmap(), 5, 5), ColourOf(kColours[0]))
            << "after printing the page is the selected picture's again, not the last printed";
        return result;
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(p.MIO->GetPrintPreviewParams().Position, ppTopLeft);
    EXPECT_EQ(p.MIO->GetPrintPreviewParams().Size, psNormal);
    ExpectPages(printer.File(), {0, 1, 2});
    // An extra check, made only where pdfimages is installed; the page contents are checked above
    // without it.
    if (ToolInstalled("pdfimages")) {
        const std::vector<uint8_t> out = CommandOutput("pdfimages -list '" + printer.File() + "'", "poppler-utils");
        const std::string list(out.begin(), out.end());
        size_t pages = 0;
        // Looks for the width and height columns of a picture filling the page: 8.5 x 11 inches at
        // 72 dpi is 612 x 792. A page drawn in several pieces, or twice, would change the count.
        for (size_t at = list.find(" 612   792 "); at != std::string::npos; at = list.find(" 612   792 ", at + 1))
            ++pages;
        EXPECT_EQ(pages, 3u) << "one picture of the page on each page\n" << list;
    }
}

TEST(MultiPrintForm, TheSelectedPicturesPrintInTheOrderTheyWereSelected)
{
    TPrinterToFile printer(72);
    TPictures p;
    const bool ok = p.Run(false, [&](TfcvPrnForm3& Form) {
        TCorvaneMView& strip = *Form.CorvaneMView1;
        // Picture 2 is chosen first and 0 added to it, so the order of selection (2, 0) differs
        // from the order in the view (0, 2) and the file shows which one was followed.
        strip.SetSelectedItem(2);
        strip.SetAddToSelection(true);
        strip.SetSelectedItem(0);
        // Switched off again, so a later selection replaces the old one instead of growing it.
        strip.SetAddToSelection(false);
        Form.ImageSelect();
        EXPECT_EQ(PixelOf(*Form.PageVect()->GetCVBitmap(), 5, 5), ColourOf(kColours[0])) << "the page selected last";
        // Item 1 prints the selected pictures only; item 0, the start value, prints all.
        Form.ComboBox2->SelectItem(1);
        return PrintAndClose(Form);
    });
    EXPECT_TRUE(ok);
    ExpectPages(printer.File(), {2, 0});
}

// Printing runs under the hourglass, and the creator's progress event hears of every page in turn, then of the
// finish; setting its abort flag stops the pages after the one printing.
TEST(MultiPrintForm, PrintingShowsTheHourglassAndReportsEachPage)
{
    // Both rounds use a fresh printer, view and set of events, so an abort flag set in one cannot
    // reach the other.
    for (const bool abortAfterFirst : {false, true}) {
        SCOPED_TRACE(abortAfterFirst ? "aborted after the first page" : "all pages");
        TPrinterToFile printer(72);
        TPictures p;
        std::vector<int32_t> percentages;
        // Each event can only turn this false, so one page printed without the hourglass is enough
        // to fail the check. That events arrive at all is shown by the percentages.
        bool hourglass = true;
        p.MIO->OnProgress = [&](TObject*, int32_t Percentage) {
            percentages.push_back(Percentage);
            // Asks both the platform's cursor and Qt's override cursor, the latter for null before
            // its shape is read.
            hourglass = hourglass && Screen()->GetCursor() == crHourGlass && QGuiApplication::overrideCursor() &&
                        QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
            if (abortAfterFirst)
                p.MIO->SetAborting(true);
        };
        int32_t finished = 0;
        p.MIO->OnFinishWork = [&](TObject*) { ++finished; };
        EXPECT_TRUE(p.Run(false, PrintAndClose));
        EXPECT_TRUE(hourglass) << "the hourglass is shown while the pages print";
        EXPECT_EQ(Screen()->GetCursor(), crDefault) << "and goes with the job";
        // After page n of 3 the event gets 100 * n / 3 without its fraction: 33, 66, 100. One more
        // 100 follows for the finish, and that one comes after an abort too, hence 33, 100.
        const std::vector<int32_t> reported =
            abortAfterFirst ? std::vector<int32_t>{33, 100} : std::vector<int32_t>{33, 66, 100, 100};
        EXPECT_EQ(percentages, reported);
        // The finish event comes once, whether the job ran through or was aborted.
        EXPECT_EQ(finished, 1);
        ExpectPages(printer.File(), abortAfterFirst ? std::vector<int32_t>{0} : std::vector<int32_t>{0, 1, 2});
    }
}

// The page previewed is the selected picture, drawn into the preview view.
TEST(MultiPrintForm, SelectingAThumbnailPreviewsItsPicture)
{
    TPictures p;
    p.Run(false, [&](TfcvPrnForm3& Form) {
        Form.CorvaneMView1->SetSelectedItem(1);
        Form.ImageSelect();
        TBitmap& shown = *Form.CorvaneView1->GetFBitmap();
        // Counts exact matches of the second picture's green. A small minimum is enough, as no
        // other picture has this colour and the size of the preview does not matter here.
        int32_t green = 0;
        for (int32_t y = 0; y < shown.GetHeight(); ++y)
            for (int32_t x = 0; x < shown.GetWidth(); ++x)
                green += shown.GetCanvas()->GetPixel(x, y) == ColourOf(kColours[1]) ? 1 : 0;
        EXPECT_GT(green, 20) << "the second picture lies on the page previewed";
        // Closes without a print; the answer of the run is of no interest.
        return mrCancel;
    });
}

// The form copies the source's pictures without borrowing them: a borrowed picture goes back into the source's
// store on return and takes the thumbnail drawn of it along.
TEST(MultiPrintForm, OpeningAndPrintingKeepTheSourcesDrawnThumbnails)
{
    // Declared before the pictures, so it is destroyed after the view that has it as parent.
    const auto host = MakeComponent<TForm>(nullptr);
    host->SetBounds(0, 0, 800, 600);
    TPrinterToFile printer(72);
    TPictures p;
    p.View->SetParent(host.get());
    p.View->SetBounds(0, 0, 700, 500);
    // The window must exist before the paint message, and the message draws the thumbnails at
    // once, so the cache can be counted on the next line.
    p.View->HandleNeeded();
    p.View->Invalidate();
    p.View->Perform(WM_PAINT, 0, 0);
    // The starting point of the test: with an empty cache, the same count at the end would prove
    // nothing.
    ASSERT_EQ(p.View->GetThumbnailCache().GetImageCount(), 3) << "every thumbnail drawn";
    EXPECT_TRUE(p.Run(false, PrintAndClose));
    EXPECT_EQ(p.View->GetThumbnailCache().GetImageCount(), 3);
}

// The form of many pictures, counting its previews.
class TCountingForm : public TfcvPrnForm3
{
public:
    using TfcvPrnForm3::TfcvPrnForm3;

    // Counts the call and passes it on, so the page is still built and its picture can be checked.
    bool PrintPreview(TObject* Sender) override
    {
        ++Previews;
        return TfcvPrnForm3::PrintPreview(Sender);
    }

    int32_t Previews = 0;
};

// sendEvent returns only after the event has been handled, so the caller may keep the event on its
// stack and read the result at once.
void SendToStrip(TCorvaneMView& Strip, QEvent& Event)
{
    QCoreApplication::sendEvent(Strip.GetClientWidget(), &Event);
}

void ClickThumbnail(TCorvaneMView& Strip, int32_t Index)
{
    // The middle of the thumbnail, with the view's scroll offset taken off to get window
    // coordinates: a thumbnail at 300 that is 100 wide, in a view scrolled by 250, is clicked at
    // 300 - 250 + 50 = 100.
    const QPointF at(Strip.GetImageX(Index) - Strip.GetViewX() + Strip.GetThumbWidth() / 2,
                     Strip.GetImageY(Index) - Strip.GetViewY() + Strip.GetThumbHeight() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    SendToStrip(Strip, press);
    // Qt's list of held buttons no longer has the left one at its release, unlike at the press.
    QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    SendToStrip(Strip, release);
}

// The view reports a click both by its release and by the selection it makes: the page of the picture selected
// last is previewed once, and never the page of the selection before it.
TEST(MultiPrintForm, OneSelectionByTheUserPreviewsItsPageOnce)
{
    struct Case
    {
        const char* Name;
        std::function<void(TCorvaneMView& Strip)> Act;
        // The index expected both as the selection and as the picture on the page after Act.
        int32_t Shown;
    };
    const std::array<Case, 3> cases{
        Case{"a click on another picture", [](TCorvaneMView& Strip) { ClickThumbnail(Strip, 1); }, 1},
        Case{"a click on a picture of a multiple selection",
             [](TCorvaneMView& Strip) {
                 Strip.SetSelectedItem(2);
                 Strip.SetAddToSelection(true);
                 Strip.SetSelectedItem(0);
                 Strip.SetAddToSelection(false);
                 // Before this click 0 was selected last, so a preview of the earlier selection
                 // would show the colour of picture 0 instead of 2.
                 ClickThumbnail(Strip, 2);
             },
             2},
        Case{"the down arrow",
             [](TCorvaneMView& Strip) {
                 // From the start at picture 0, the key moves the selection to 1.
                 QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
                 SendToStrip(Strip, press);
                 QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
                 SendToStrip(Strip, release);
             },
             1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TPictures p;
        const auto form = MakeComponent<TCountingForm>(nullptr);
        // The form is made here without the creator, so its source and layout are set by hand.
        // This comes before Show, because the strip is filled when the form is activated.
        form->fMIO = p.MIO;
        form->fPrintParams = &p.MIO->GetPrintPreviewParams();
        form->Show();
        TCorvaneMView& strip = *form->CorvaneMView1;
        ASSERT_EQ(strip.GetImageCount(), 3) << "the form was activated";
        ASSERT_EQ(strip.GetSelectedItem(), 0);
        // Opening the form may already have made previews; only those caused by the action are to
        // count.
        form->Previews = 0;
        c.Act(strip);
        EXPECT_EQ(strip.GetSelectedItem(), c.Shown);
        // Exactly one: two would mean that both the release and the selection change built the
        // page.
        EXPECT_EQ(form->Previews, 1);
        EXPECT_EQ(PixelOf(*form->PageVect()->GetCVBitmap(), 5, 5), ColourOf(kColours.at(static_cast<size_t>(c.Shown))));
        form->Hide();
    }
}

// Closing keeps the layout and answers true only after a print, by the Close button and the window's close alike.
TEST(MultiPrintForm, ClosingWithoutPrintingAnswersFalseAndKeepsTheLayout)
{
    struct Case
    {
        const char* Name;
        bool Print;
        // Chooses between the Close button and the handler of the window's close.
        bool ByButton;
    };
    for (const Case& c : {Case{"button, no print", false, true}, Case{"window, no print", false, false},
                          Case{"window, printed", true, false}}) {
        SCOPED_TRACE(c.Name);
        TPrinterToFile printer(72);
        TPictures p;
        TModalResult answered = mrNone;
        const bool ok = p.Run(false, [&](TfcvPrnForm3& Form) {
            // Edit 0 is the top margin. Margin and position are changed in all three cases, so the
            // checks below can tell a stored layout from an untouched one.
            Form.Edits[0]->SetText("3");
            Form.PositionButtons[ppBottomRight]->Click();
            if (c.Print)
                Form.SpeedButton11Click();
            if (c.ByButton) {
                Form.SpeedButton12Click();
            } else {
                // Calls the close handler directly, with the action a window close would bring
                // along.
                TCloseAction action = caHide;
                Form.FormClose(action);
            }
            answered = Form.GetModalResult();
            return answered;
        });
        EXPECT_EQ(answered, c.Print ? mrOk : mrCancel);
        EXPECT_EQ(ok, c.Print);
        const TIOPrintPreviewParams& kept = p.MIO->GetPrintPreviewParams();
        // Without a print the 1 inch and top left set before the run must remain; after a print
        // the 3 and bottom right from the form are stored.
        EXPECT_DOUBLE_EQ(kept.MarginTop, c.Print ? 3 : 1);
        EXPECT_EQ(kept.Position, c.Print ? ppBottomRight : ppTopLeft);
        EXPECT_EQ(std::filesystem::exists(printer.File()), c.Print);
    }
}

// Shown without a test's answer the form runs its own loop: the window's close after a print answers OK there.
TEST(MultiPrintForm, ClosingTheWindowAfterAPrintAnswersTrueFromTheFormsOwnLoop)
{
    TPrinterToFile printer(72);
    TPictures p;
    // Queued before the dialog opens, because the call below blocks; a timer of 0 fires as soon as
    // the form's own loop handles events.
    QTimer::singleShot(0, [&p] {
        TfcvPrnForm3* form = nullptr;
        // The form belongs to the I/O component, so it is found among that component's children;
        // the search stops at the first match.
        for (int32_t i = 0; i < p.MIO->GetComponentCount() && form == nullptr; ++i)
            form = dynamic_cast<TfcvPrnForm3*>(p.MIO->GetComponents(i));
        ASSERT_NE(form, nullptr) << "no form: the loop would not end";
        form->SpeedButton11Click();
        // As the window system closes it: through its frame.
        form->CorvaneView1->GetClientWidget()->window()->close();
    });
    // Called directly and not through TPictures::Run, so no prepared answer takes the place of the
    // modal loop.
    EXPECT_TRUE(p.MIO->DoPrintPreviewDialog("Print task", false, "Print them"));
    EXPECT_TRUE(std::filesystem::exists(printer.File()));
}

TEST(MultiPrintForm, ZoomInThenZoomOutLeavesTheThumbnailsFortyPixelsLarger)
{
    const auto form = MakeComponent<TfcvPrnForm3>(nullptr);
    TCorvaneMView& strip = *form->CorvaneMView1;
    const int32_t width = strip.GetThumbWidth();
    const int32_t height = strip.GetThumbHeight();
    TMenuItem& items = *form->PopupMenu1->GetItems();
    ASSERT_EQ(items.GetCount(), 2);
    // The steps are unequal: item 0 adds 50 and item 1 takes off 10, so a width of 100 would go to
    // 150 and then 140.
    items.GetItem(0)->Click();
    EXPECT_EQ(strip.GetThumbWidth(), width + 50);
    items.GetItem(1)->Click();
    EXPECT_EQ(strip.GetThumbWidth(), width + 40);
    EXPECT_EQ(strip.GetThumbHeight(), height + 40);
}

// The print job always carries its first page: an empty view prints a document whose one page stays blank.
TEST(MultiPrintForm, AnEmptyViewPrintsADocumentWithoutPictures)
{
    TPrinterToFile printer(72);
    TPictures p(0);
    const bool ok = p.Run(false, [](TfcvPrnForm3& Form) {
        EXPECT_EQ(Form.CorvaneMView1->GetImageCount(), 0);
        return PrintAndClose(Form);
    });
    EXPECT_TRUE(ok);
    // Fatal, because the page tools below need a file to read.
    ASSERT_TRUE(std::filesystem::exists(printer.File()));
    if (!PdfToolsInstalled())
        GTEST_SKIP() << "pdfinfo or pdftoppm is missing";
    const int32_t pages = PdfPageCount(printer.File());
    EXPECT_EQ(pages, 1);
    // The point (100, 100) lies where a picture at the usual place would be, from (72, 72) to
    // (216, 144), so white there means that none was drawn.
    for (int32_t page = 1; page <= pages; ++page)
        EXPECT_PRED2(Near, PixelAt(PdfPageAt72(printer.File(), page), 100, 100), kWhite);
}

// A specified width of 0 reaches the printing component unchanged, which prints no picture for it.
TEST(MultiPrintForm, AZeroWidthPrintsWithoutAFault)
{
    TPrinterToFile printer(72);
    TPictures p;
    const bool ok = p.Run(false, [](TfcvPrnForm3& Form) {
        // The enumeration value serves as the item index, so the list must keep the order of the
        // enumeration.
        Form.ComboBox1->SelectItem(psSpecifiedSize);
        // Edit 4 is the width, the fifth in the order of the edits' hints.
        Form.Edits[4]->SetText("0");
        EXPECT_DOUBLE_EQ(Form.Layout().Page.SpecifiedWidth, 0) << "not raised to a least width";
        return PrintAndClose(Form);
    });
    EXPECT_TRUE(ok);
    EXPECT_DOUBLE_EQ(p.MIO->GetPrintPreviewParams().Width, 0);
    if (!PdfToolsInstalled())
        GTEST_SKIP() << "pdfinfo or pdftoppm is missing";
    // The job still has a page for each picture; only the picture on it is left out.
    ASSERT_EQ(PdfPageCount(printer.File()), 3);
    EXPECT_PRED2(Near, PixelAt(PdfPageAt72(printer.File(), 1), 80, 80), kWhite);
}

// With annotations asked for, each page carries its own picture's marks burnt in; the source keeps its pixels.
TEST(MultiPrintForm, EachPageCarriesItsPicturesAnnotations)
{
    TPrinterToFile printer(72);
    TPictures p;
    auto mark = std::make_unique<TCVImagingObject>();
    mark->SetField(annot::kType, cvmFilledRect);
    // Both corners are included, so 0 to 71 and 0 to 35 cover 72 x 36 pixels, a quarter of the 144
    // x 72 picture.
    mark->SetBounds({0, 0, 71, 35});
    mark->SetColour(1, kBlue);
    mark->SetField(annot::kPermissions, annot::kAllPermissions);
    mark->SetFlag(annot::kVisible, true);
    // Only picture 1 gets the mark, and its list takes over ownership. The other two pages show
    // whether marks stray onto pictures they do not belong to.
    p.MIO->GetParams(1)->GetImagingAnnot()->AddObject(std::move(mark));
    const bool ok = p.Run(true, [](TfcvPrnForm3& Form) {
        const TIOParamsVals* copied = Form.CorvaneMView1->GetCorvaneMIO()->GetParams(1);
        // Each pointer is tested before it is followed, so missing parameters fail the check
        // instead of ending the program.
        EXPECT_TRUE(copied != nullptr && copied->ImagingAnnot != nullptr &&
                    copied->ImagingAnnot->GetObjectsCount() == 1)
            << "the strip's thumbnail has the picture's parameters";
        return PrintAndClose(Form);
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(p.MIO->GetParams(1)->GetImagingAnnot()->GetObjectsCount(), 1);
    const std::shared_ptr<TCVBitmap> source = p.View->GetTCVBitmap(1);
    EXPECT_EQ(PixelOf(*source, 10, 10), ColourOf(kColours[1])) << "the source is not marked";
    // Gives back the picture borrowed by GetTCVBitmap above, once its pixel has been read.
    p.View->ReleaseBitmap(1);
    if (!PdfToolsInstalled())
        GTEST_SKIP() << "pdfinfo or pdftoppm is missing";
    ASSERT_EQ(PdfPageCount(printer.File()), 3);
    // The mark covers the picture's top left quarter: 72 x 36 points from (72, 72).
    const std::array<TRgb8, 3> atMark{kColours[0], TRgb8{0, 0, 255}, kColours[2]};
    for (int32_t page = 1; page <= 3; ++page) {
        const TNetpbm drawn = PdfPageAt72(printer.File(), page);
        EXPECT_PRED2(Near, PixelAt(drawn, 80, 80), atMark.at(static_cast<size_t>(page - 1))) << "page " << page;
        // Right of and below the mark, which ends at (144, 108), but still inside the picture,
        // which ends at (216, 144).
        EXPECT_PRED2(Near, PixelAt(drawn, 200, 130), kColours.at(static_cast<size_t>(page - 1))) << "page " << page;
    }
}

TEST(MultiPrintForm, SetLanguageSetsTheHintsCaptionsAndPrintRange)
{
    // If two languages shared this word, the checks of the print range below could pass without
    // any change of language.
    ASSERT_NE(cvmsgUtf8(CVMSG_PRINTALL, msGerman), cvmsgUtf8(CVMSG_PRINTALL, msEnglish)) << "the words differ";
    for (const TMsgLanguage language : {msEnglish, msGerman, msFrench}) {
        SCOPED_TRACE(static_cast<int>(language));
        const auto word = [language](TMsgLanguageWords W) { return cvmsgUtf8(W, language); };
        const auto form = MakeComponent<TfcvPrnForm3>(nullptr);
        // A first language fills the captions and items, so that the one under test has to replace
        // them and not merely fill empty ones.
        form->SetLanguage(msItalian);
        // Chosen between the two changes of language, because refilling the list could otherwise
        // lose the choice unnoticed.
        form->ComboBox2->SetItemIndex(1);
        form->SetLanguage(language);
        EXPECT_EQ(form->GetCaption(), word(CVMSG_PRINT));
        // In the order of the form's edits: four margins, width, height and gamma.
        const std::array<TMsgLanguageWords, 7> editWords{CVMSG_TOPMARGIN,      CVMSG_LEFTMARGIN, CVMSG_RIGHTMARGIN,
                                                         CVMSG_BOTTOMMARGIN,   CVMSG_WIDTH,      CVMSG_HEIGHT,
                                                         CVMSG_GAMMACORRECTION};
        for (size_t i = 0; i < editWords.size(); ++i)
            EXPECT_EQ(form->Edits[i]->GetHint(), word(editWords[i])) << i;
        EXPECT_EQ(form->ComboBox1->GetHint(), word(CVMSG_LOCATIONSIZE));
        EXPECT_EQ(form->PositionButtons[0]->GetHint(), word(CVMSG_TOPLEFT));
        EXPECT_EQ(form->PositionButtons[8]->GetHint(), word(CVMSG_BOTTOMRIGHT));
        EXPECT_EQ(form->SpeedButton10->GetHint(), word(CVMSG_PRINTSETUP));
        EXPECT_EQ(form->SpeedButton11->GetHint(), word(CVMSG_PRINT));
        std::string close = form->SpeedButton12->GetCaption();
        // std::erase returns how many characters it removed, so this checks for exactly one access
        // key mark and leaves the bare word for the comparison after it.
        EXPECT_EQ(std::erase(close, '&'), 1U) << "Close keeps an access key in every language";
        EXPECT_EQ(close, word(CVMSG_CLOSE2));
        const TListItems& range = *form->ComboBox2->GetItems();
        // Four items would mean that the second language was added to the first. Fatal, since the
        // items are read by index next.
        ASSERT_EQ(range.GetCount(), 2) << "a second language replaces the first one's items";
        EXPECT_EQ(range.GetStrings(0), word(CVMSG_PRINTALL));
        EXPECT_EQ(range.GetStrings(1), word(CVMSG_PRINTSELECTED));
        EXPECT_EQ(form->ComboBox2->GetItemIndex(), 1) << "the range chosen stays";
    }
}

} // namespace
} // namespace qm::test
