// The user-filter and equalisation pages of the processing dialog played through their controls: presets, the
// weight edits and their up-downs, filter files saved and read back (and one of another kind), the equalisation
// rulers pushing each other and setting the ticked channels' limits, and OK applying exactly the page's routines.
#include "core/base/pixel_routines.h"
#include "core/base/text_utils.h"
#include "core/words/words.h"
#include "dialogs/controls/histogram_box.h"
#include "dialogs/controls/ruler_box.h"
#include "dialogs/previews/filter_file_dialog.h"
#include "dialogs/previews/previews_pages_adjust.h"
#include "dialogs/previews/previews_pages_test_support.h"
#include "platform/base/exceptions.h"
#include "platform/base/strings.h"
#include "platform/ui/controls/list_controls.h"
#include "platform/ui/controls/speed_button.h"
#include "platform/ui/controls/up_down.h"
#include "platform/ui/windows/application.h"
#include "processing/component/dialog_params.h"
#include "processing/filters/convolution.h"
#include "processing/filters/filter_file.h"
#include "processing/tone/thresholds.h"
#include "support/scratch_folder.h"
#include "view/picture/corvane_view.h"

#include <QFileDialog>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Plays the pages through their own controls, then checks the page's fields while the dialog is
// open and the picture, parameters and operation texts once it has closed. Where a test needs
// known values it writes the dialog's parameters before the run, because the pages load from them
// on opening, and then acts inside the callback that receives the shown form. Tests that press OK
// copy the picture first, since OK changes it in place, and run the processing routines on that
// copy to get the pixels to compare. File boxes opened by a page's buttons are answered by the
// test's own callback, which picks the file.
const TGraphFilter kRecordFilter{{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, 45};

// Indices 0 to 8 are the nine weights row by row, so row r, column c stands at 3 * r + c; index 9
// is the divisor.
std::vector<std::string> EditTexts(const TUserFilterPage& Page)
{
    std::vector<std::string> texts;
    for (const TEdit* edit : Page.Edits)
        texts.push_back(edit->GetText());
    return texts;
}

// Compares the text forms, the same text the operations list is checked against, so two filters
// count as alike when they print alike.
bool SameFilter(const TGraphFilter& A, const TGraphFilter& B)
{
    return CVGraphFilterToString(A) == CVGraphFilterToString(B);
}

TEST(PreviewsUserFilterPage, PresetsEditsAndUpDownsSetTheFilterThatOkApplies)
{
    qm::test::TPagesRun run;
    TCVBitmap expected;
    // Copied before the run: afterwards run.Picture already holds the filtered pixels and could
    // not serve as the starting point.
    expected.Assign(&run.Picture);
    run.Proc->GetIPDialogParams().UserFilter = kRecordFilter;
    // Lives outside the callback because the routine, the operation text and the stored parameters
    // are all checked against it after the dialog has closed.
    TGraphFilter applied{};
    EXPECT_TRUE(run.Run({peUserFilt}, [&](TfPreviews& f) {
        TUserFilterPage& page = f.AdjustPages().UserFilter;
        EXPECT_EQ(EditTexts(page), (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "45"}));
        EXPECT_EQ(page.Edits[1]->GetName(), "Edit11") << "tags run row by row";
        EXPECT_EQ(page.ListBox1->GetItems()->GetCount(), CVGetFiltersCount());
        EXPECT_EQ(page.ListBox1->GetItemIndex(), 0);

        // A click, not just a new index, so that the page's handler copies the preset into its
        // filter and its edits.
        page.ListBox1->ClickItem(2);
        EXPECT_TRUE(SameFilter(page.Filter, *CVGetFilter(2)));
        EXPECT_EQ(page.Edits[4]->GetText(), std::to_string(CVGetFilter(2)->Values[1][1]));
        page.Edits[4]->SetText("7");         // the centre weight
        page.Edits[9]->SetText("no number"); // the divisor then counts as 1
        // Index 6 is row 2, column 0 (3 * 2 + 0), the weight raised by 1 in the expected filter
        // below.
        page.UpDowns[6]->Click(btNext);      // the bottom-left weight, one up
        page.Edits[8]->SetText("250");       // typed past the up-down's range: kept
        // Built from the preset and not from page.Filter, so the page's handling of each edit is
        // checked against values worked out apart from it.
        applied = *CVGetFilter(2);
        applied.Values[1][1] = 7;
        applied.Divisor = 1;
        applied.Values[2][0] += 1;
        // Edit 8 is row 2, column 2. The typed 250 reaches the filter unclipped, although the
        // up-down beside it stops earlier.
        applied.Values[2][2] = 250;
        EXPECT_TRUE(SameFilter(page.Filter, applied)) << CVGraphFilterToString(page.Filter);
        f.OkButton->Click();
        return f.GetModalResult();
    }));
    TProgressRec none;
    // The same routine over the whole copy, from 0, 0 to its full width and height, with an empty
    // progress record.
    _ApplyFilter(expected, applied, 0, 0, expected.GetWidth(), expected.GetHeight(), none);
    EXPECT_EQ(qm::test::PixelMismatch(run.Picture, expected), "");
    EXPECT_EQ(run.Proc->GetUndoCaptions(0), "Convolution Filter");
    EXPECT_EQ(run.Proc->GetPreviewsOperations()->GetText(), "Filter " + CVGraphFilterToString(applied) + "\r\n");
    EXPECT_TRUE(SameFilter(run.Proc->GetIPDialogParams().UserFilter, applied));
}

TEST(PreviewsUserFilterPage, AFilterSavedIsLoadedBackAndAFileOfAnotherKindKeepsTheFilter)
{
    const qm::test::TScratchFolder folder;
    {
        // Starts as a filter file would, but with a grid of another size.
        std::ofstream other(folder.Path() / "other.flt", std::ios::binary);
        // The initialiser sets six bytes and the language zeroes the other 37. The file is thus as
        // long as the 43 bytes a saved filter is found to have below, so its length cannot be what
        // tells the two apart.
        const char bytes[43] = {2, 3, 3, 9, 9, 9};
        other.write(bytes, sizeof bytes);
    }
    qm::test::TPagesRun run;
    run.Proc->GetIPDialogParams().UserFilter = kRecordFilter;
    // Captured by reference in the answer below: one callback serves all three file boxes, and the
    // test changes this path before each click.
    std::string chosen;
    std::vector<std::string> seen;
    run.FileAnswer = [&](TObject& Window) {
        // The cast to a reference throws if any other kind of window asks for an answer, so a
        // wrong dialog cannot pass unnoticed.
        auto& dialog = dynamic_cast<TFilterFileDialog&>(Window);
        QFileDialog& window = *dialog.GetDialogWindow();
        // One entry per box in the form title|name filters, kept in the order the boxes open and
        // compared as a whole at the end.
        seen.push_back(window.windowTitle().toStdString() + "|" + window.nameFilters().join(";").toStdString());
        window.selectFile(QString::fromStdString(chosen));
        return mrOk;
    };
    run.Run({peUserFilt}, [&](TfPreviews& f) {
        TUserFilterPage& page = f.AdjustPages().UserFilter;
        // Given without an extension, so that the .flt found on disk must have been added by the
        // save.
        chosen = (folder.Path() / "mine").string();
        page.Button5->Click();
        EXPECT_EQ(std::filesystem::file_size(folder.Path() / "mine.flt"), 43u) << "saved with the default extension";

        // Puts a preset on the page before loading, so that the record's filter found afterwards
        // has come from the file.
        page.ListBox1->ClickItem(0);
        chosen = (folder.Path() / "mine.flt").string();
        page.Button4->Click();
        EXPECT_TRUE(SameFilter(page.Filter, kRecordFilter)) << "loaded back";
        EXPECT_EQ(page.Edits[9]->GetText(), "45");

        // Another preset replaces the filter just loaded; finding it still there after the next
        // load shows that the refused file changed neither the filter nor the edits.
        page.ListBox1->ClickItem(1);
        chosen = (folder.Path() / "other.flt").string();
        page.Button4->Click();
        EXPECT_TRUE(SameFilter(page.Filter, *CVGetFilter(1))) << "the page's filter is kept";
        EXPECT_EQ(page.Edits[4]->GetText(), std::to_string(CVGetFilter(1)->Values[1][1]));
        f.CancelButton->Click();
        return f.GetModalResult();
    });
    // The whole list is compared, so a missing box, an extra one or another order fails as well as
    // a wrong title.
    EXPECT_EQ(seen, (std::vector<std::string>{"Save filter|Filter (*.flt)", "Load filter|Filter (*.flt)",
                                              "Load filter|Filter (*.flt)"}));
}

// A socket in the file system: it exists, so the open box takes it, but no file can be opened on it.
void MakeSocketFile(const std::filesystem::path& Path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    // ASSERT leaves only this function, which is why it returns void; the calling test goes on
    // after a failure here.
    ASSERT_GE(fd, 0);
    // Zeroed, so the path copied in below without its terminator still ends in a zero byte.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = Path.string();
    // Strictly less, to keep one byte for that terminator: with the 108 bytes Linux gives
    // sun_path, a path may have at most 107.
    ASSERT_LT(name.size(), sizeof address.sun_path);
    std::copy(name.begin(), name.end(), address.sun_path);
    const int bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // Closed before the result is checked, so a failed bind does not leave the descriptor open.
    // The name that bind made in the folder stays after the close.
    close(fd);
    ASSERT_EQ(bound, 0);
}

TEST(PreviewsUserFilterPage, AFileThatCannotBeOpenedReachesTheExceptionBoxAndTheDialogStaysOpen)
{
    const qm::test::TScratchFolder folder;
    MakeSocketFile(folder.Path() / "s.flt");
    qm::test::TPagesRun run;
    run.Proc->GetIPDialogParams().UserFilter = kRecordFilter;
    run.FileAnswer = [&](TObject& Window) {
        dynamic_cast<TFilterFileDialog&>(Window).GetDialogWindow()->selectFile(
            QString::fromStdString((folder.Path() / "s.flt").string()));
        return mrOk;
    };
    // Declared before the object that installs the handler: destruction runs in reverse, so the
    // handler is taken off before the vector it writes to is gone.
    std::vector<std::string> shown;
    // The exception box's place, taken for the test and given back however it ends.
    struct TCatchExceptions
    {
        explicit TCatchExceptions(std::vector<std::string>& Shown)
        {
            // The handler keeps a reference to the caller's vector and not a copy, so the messages
            // can be read after the run.
            Application()->OnException = [&Shown](TObject*, const Exception& E) { Shown.push_back(E.Message()); };
        }
        ~TCatchExceptions() { Application()->OnException = nullptr; }
    } catching(shown);
    run.Run({peUserFilt}, [&](TfPreviews& f) {
        TUserFilterPage& page = f.AdjustPages().UserFilter;
        // The click below goes to the button's Qt widget, so the window has to be created first.
        page.Button4->HandleNeeded();
        // The user's click, through the button's window.
        static_cast<QPushButton*>(page.Button4->GetClientWidget())->click();
        EXPECT_EQ(f.GetModalResult(), mrNone) << "the dialog stays open";
        EXPECT_TRUE(SameFilter(page.Filter, kRecordFilter));
        f.CancelButton->Click();
        return f.GetModalResult();
    });
    // Fatal, because the next check reads shown[0], which does not exist if no message arrived.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("s.flt"), std::string::npos) << shown[0];
}

TEST(PreviewsEqualizationPage, RulersPushEachOtherAndSetTheTickedChannelsThenOkAppliesTheRoutines)
{
    qm::test::TPagesRun run;
    TCVBitmap expected;
    expected.Assign(&run.Picture);
    // A reference, so the checks after the run read what OK stored and not the values set here.
    TIPDialogParams& record = run.Proc->GetIPDialogParams();
    record.EQUALIZATION_ThresholdDown = CreateRGB(10, 20, 30);
    record.EQUALIZATION_ThresholdUp = CreateRGB(200, 210, 220);
    record.EQUALIZATION_EqDown = CreateRGB(5, 6, 7);
    record.EQUALIZATION_EqUp = CreateRGB(250, 251, 252);
    EXPECT_TRUE(run.Run({peEqualize}, [](TfPreviews& f) {
        TEqualizationPage& page = f.AdjustPages().Equalization;
        TCheckListBox& channels = *page.CheckListBox1;
        // The three channels start with different limits and the grips show red's: 10 of 10,20,30
        // and 200 of 200,210,220.
        EXPECT_EQ(page.RulerBox1->GetGripsPos(0), 10);
        EXPECT_EQ(page.RulerBox1->GetGripsPos(1), 200);
        EXPECT_EQ(page.RulerBox1->GetGripsKind(1), gkArrow2);
        EXPECT_EQ(page.RulerBox2->GetGripsPos(1), 250);
        EXPECT_EQ(page.RulerBox2->GetGripsCol(0), 0x808080);
        EXPECT_TRUE(channels.GetChecked(3));
        EXPECT_FALSE(channels.GetChecked(0));
        EXPECT_EQ(f.HistogramBox1->GetHistogramKind(), THistogramKind{hkGray});

        // Grip 1 dragged below grip 0 takes it along; grey ticked, all three channels follow.
        page.RulerBox1->SetGripsPos(1, 4.6);
        EXPECT_EQ(page.RulerBox1->GetGripsPos(0), 4.6);
        EXPECT_EQ(page.Label17->GetCaption(), "4");
        // Moving grip 1 back up does not bring grip 0 along; it stays at 4.6, which gives the
        // lower limit 4 in all three channels.
        page.RulerBox1->SetGripsPos(1, 150);
        EXPECT_EQ(CVRGBToStr(page.ThresholdDown) + " " + CVRGBToStr(page.ThresholdUp), "4,4,4 150,150,150");

        // Red alone: only red's limits move; the bottom ruler lines up with the histogram's first column.
        channels.ToggleItem(3);
        channels.ToggleItem(0);
        EXPECT_EQ(f.HistogramBox1->GetHistogramKind(), THistogramKind{hkRed});
        EXPECT_EQ(page.RulerBox1->GetLeft(), f.HistogramBox1->GetHistogramXPos());
        EXPECT_EQ(page.RulerBox1->GetWidth(), f.HistogramBox1->GetWidth() - f.HistogramBox1->GetHistogramXPos());
        // 100.7 becomes 100 for red only; green and blue keep the record's 6 and 7, and the upper
        // limits are untouched.
        page.RulerBox2->SetGripsPos(0, 100.7);
        EXPECT_EQ(page.Label20->GetCaption(), "100");
        EXPECT_EQ(CVRGBToStr(page.EqDown) + " " + CVRGBToStr(page.EqUp), "100,6,7 250,251,252");

        // Grey with red covers all three.
        channels.ToggleItem(3);
        // Only the upper grip moves, yet the lower limits end up alike too: green and blue take
        // the 100 that red had, in place of 6 and 7.
        page.RulerBox2->SetGripsPos(1, 180);
        EXPECT_EQ(CVRGBToStr(page.EqDown) + " " + CVRGBToStr(page.EqUp), "100,100,100 180,180,180");
        page.SpeedButton3->Click();
        EXPECT_TRUE(page.SpeedButton3->GetDown());
        f.OkButton->Click();
        return f.GetModalResult();
    }));
    const int32_t w = expected.GetWidth(), h = expected.GetHeight();
    // The order is that of the operations text below: threshold, equalisation between limits, then
    // the automatic one that the pressed button adds. Each routine works on the pixels the one
    // before it left, so swapping them would change the expected picture.
    _Threshold(expected, CreateRGB(4, 4, 4), CreateRGB(150, 150, 150), CreateRGB(0, 0, 0), CreateRGB(255, 255, 255), 0,
               0, w, h, {}, nullptr);
    _HistEqualize(expected, CreateRGB(100, 100, 100), CreateRGB(180, 180, 180), 0, 0, w, h, {}, nullptr);
    _HistAutoEqualize(expected, 0, 0, w, h, {}, nullptr);
    EXPECT_EQ(qm::test::PixelMismatch(run.Picture, expected), "");
    EXPECT_EQ(run.Proc->GetUndoCaptions(0), "Histogram adjust");
    EXPECT_EQ(run.Proc->GetPreviewsOperations()->GetText(),
              "Threshold 4,4,4 150,150,150 HistEqualize 100,100,100 180,180,180 (Equalize)\r\n");
    EXPECT_EQ(CVRGBToStr(record.EQUALIZATION_EqDown), "100,100,100");
    EXPECT_EQ(CVRGBToStr(record.EQUALIZATION_ThresholdUp), "150,150,150");
}

TEST(PreviewsEqualizationPage, ALanguageChangeRenamesTheChannelsAndKeepsTheirTicks)
{
    qm::test::TPagesRun run;
    run.Run({peEqualize}, [](TfPreviews& f) {
        TCheckListBox& channels = *f.AdjustPages().Equalization.CheckListBox1;
        channels.ToggleItem(0); // red ticked beside the grey ticked at load
        f.SetLanguage(msGerman);
        // In the order of the list's items, so an index serves both for the word and for the tick.
        const std::vector<TMsgLanguageWords> words{CVMSG_RED, CVMSG_GREEN, CVMSG_BLUE, CVMSG_GRAY};
        EXPECT_EQ(channels.GetItems()->GetCount(), 4);
        // A wrong count is reported above without stopping the test; the minimum then keeps the
        // loop inside both the list and the four words.
        for (int32_t i = 0; i < std::min(channels.GetItems()->GetCount(), 4); ++i) {
            EXPECT_EQ(channels.GetItems()->GetStrings(i), Utf16ToUtf8(cvmsg(words[static_cast<size_t>(i)], msGerman)));
            EXPECT_EQ(channels.GetChecked(i), i == 0 || i == 3) << "item " << i;
        }
        f.CancelButton->Click();
        return f.GetModalResult();
    });
}

TEST(PreviewsEqualizationPage, EachRebuildCountsTheResultPreviewsHistogram)
{
    qm::test::TPagesRun run;
    run.Run({peEqualize}, [](TfPreviews& f) {
        THistogramBox& histogram = *f.HistogramBox1;
        EXPECT_EQ(histogram.GetAttachedCorvaneProc(), f.Corvane2->GetCorvaneProc());
        // Reads the histogram's back buffer pixel by pixel, row after row, so two states can be
        // compared as plain vectors.
        const auto drawn = [&histogram] {
            std::vector<TColor> pixels;
            TBitmap& buffer = *histogram.GetBackBuffer();
            for (int32_t y = 0; y < buffer.GetHeight(); ++y)
                for (int32_t x = 0; x < buffer.GetWidth(); ++x)
                    pixels.push_back(buffer.GetCanvas()->GetPixel(x, y));
            return pixels;
        };
        // Taken before any grip moves, as the state the later drawing must differ from.
        const std::vector<TColor> untouched = drawn();
        // Grip 0 moved up past grip 1 takes it along.
        TRulerBox& range = *f.AdjustPages().Equalization.RulerBox2;
        range.SetGripsPos(1, 100);
        range.SetGripsPos(0, 150);
        EXPECT_EQ(range.GetGripsPos(1), 150);
        EXPECT_EQ(CVRGBToStr(f.AdjustPages().Equalization.EqUp), "150,150,150");
        // A threshold at one level sends every channel of the result to 0 or 255: the histogram of each colour
        // then has bars only in the columns of those two levels.
        TEqualizationPage& page = f.AdjustPages().Equalization;
        // Both grips on 128 leave no range between black and white. The picture's red runs from 0
        // to 235, green from 40 to 226 and blue from 91 to 200, so each channel has values on both
        // sides of 128.
        page.RulerBox1->SetGripsPos(0, 128);
        page.RulerBox1->SetGripsPos(1, 128);
        f.PageControl1Change();
        const std::vector<TColor> thresholded = drawn();
        EXPECT_FALSE(thresholded.empty());
        EXPECT_NE(thresholded, untouched);
        // The plot is what lies above the colour ramp, whose top the middle column (no bar there) shows; a pixel
        // column of the plot shows level trunc(x / width x 256).
        const auto barLevels = [&histogram] {
            TBitmap& buffer = *histogram.GetBackBuffer();
            const TColor background = histogram.GetBackground();
            const int32_t width = buffer.GetWidth();
            int32_t rampTop = 0;
            // The height is tested first, so no pixel below the buffer is read. Column width / 2
            // shows level 128, which has no bar here, so the first other colour going down is the
            // ramp.
            while (rampTop < buffer.GetHeight() && buffer.GetCanvas()->GetPixel(width / 2, rampTop) == background)
                ++rampTop;
            EXPECT_LT(rampTop, buffer.GetHeight()) << "the colour ramp is drawn";
            std::vector<int32_t> levels;
            for (int32_t x = 0; x < width; ++x) {
                bool bar = false;
                for (int32_t y = 0; y < rampTop; ++y)
                    bar = bar || buffer.GetCanvas()->GetPixel(x, y) != background;
                // Whole-number division: with a width of 512, columns 510 and 511 both give 255.
                const int32_t level = x * 256 / width;
                // Levels rise with x, so comparing with the last one is enough to list a bar
                // several columns wide once.
                if (bar && (levels.empty() || levels.back() != level))
                    levels.push_back(level);
            }
            return levels;
        };
        TCheckListBox& channels = *page.CheckListBox1;
        channels.ToggleItem(3); // grey off: one colour at a time below
        for (int32_t channel = 0; channel < 3; ++channel) {
            SCOPED_TRACE(channel);
            channels.ToggleItem(channel);
            EXPECT_EQ(barLevels(), (std::vector<int32_t>{0, 255}));
            // Unticked again, so the next round shows a single colour.
            channels.ToggleItem(channel);
        }
        f.CancelButton->Click();
        return f.GetModalResult();
    });
}

} // namespace
