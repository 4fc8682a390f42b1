// The processing dialog played by a user through the processing component's preview call: the form as the
// component fills it, activation, the preview rebuilt and refreshed, the lock box, Reset, "<<", OK and Cancel with
// the undo caption and the operations log, and the result going back through the component's undo.
#include "dialogs/controls/histogram_box.h"
#include "dialogs/previews/previews_form.h"
#include "dialogs/previews/previews_test_support.h"
#include "platform/base/strings.h"
#include "platform/gfx/system_metrics.h"
#include "platform/ui/screen/screen.h"
#include "platform/ui/windows/modal.h"
#include "platform/ui/windows/timer.h"
#include "processing/component/corvane_proc.h"
#include "processing/component/dialog_params.h"
#include "processing/filters/filter_registry.h"
#include "render/interface_utils.h"
#include "view/picture/corvane_view.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Equals 0x64, the value the fixture's constructor writes as the literal 0x646464, so the two must
// change together. Expected pixels are written as kGrey plus the amounts applied so far.
constexpr int32_t kGrey = 100;

// What the user does with the shown dialog; the result closes it.
using TUser = std::function<TModalResult(TfPreviews&)>;

// Reads the bitmap the view holds, not the pixels on the screen, so zoom and scrolling of the view
// do not enter into it. The corner pixel is enough where the picture is one flat grey.
int32_t Red(TCorvaneView& View, int32_t X = 0, int32_t Y = 0)
{
    return View.GetCVBitmap()->GetPixels_cv24RGB(X, Y).r;
}

// A test sets the record, the parameters and the pages first and then calls Run, which blocks in
// DoPreviews until the user's part returns. Expectations on the form belong inside that part.
// Those on the picture, the undo list and the log after OK or Cancel come after Run.
class PreviewsDialog : public testing::Test
{
protected:
    PreviewsDialog()
    {
        // An EXPECT, because the ASSERT macros return from the function and so cannot be used in a
        // constructor. The size puts the last pixel at 63, 47, which the undo test reads.
        EXPECT_TRUE(picture.Allocate(64, 48, cv24RGB));
        picture.Fill(0x646464); // kGrey in every channel
        proc->SetAttachedCVBitmap(&picture);
        // With this on, OK leaves an undo step that the tests can count, caption and take back.
        proc->SetAutoUndo(true);
    }
    ~PreviewsDialog() override
    {
        // Run leaves its answer installed, and that answer refers to Run's own arguments and to
        // this fixture. It is cleared here so that a modal window in a later test cannot reach it.
        qm::SetModalAnswer(nullptr);
        qm::SetScreenPixelsPerInch(std::nullopt);
    }

    // DoPreviews with the user's part played on the shown form; false when no dialog was shown.
    bool Run(const TUser& User, TPreviewEffects Effects = {peAll}, int32_t Width = 0, int32_t Height = 0,
             int32_t Left = -1, int32_t Top = -1)
    {
        // Counts the dialogs of the latest Run alone, so a test with two runs still expects 1 at
        // its end.
        shown = 0;
        qm::SetModalAnswer([&](TObject& window) {
            // The cast to a reference throws if another kind of window is shown, instead of
            // playing the user's part on it.
            auto& form = dynamic_cast<TfPreviews&>(window);
            ++shown;
            if (installPages)
                installPages(form);
            form.Show();
            return User(form);
        });
        // True after OK; false after Cancel and also when no dialog came up, which is why some
        // tests look at the shown count too.
        return proc->DoPreviews(Effects, false, Width, Height, Left, Top);
    }

    // The stand-in operation on the first page (Contrast) and on the HSL page.
    void InstallBrighten()
    {
        installPages = [this](TfPreviews& form) {
            form.SetPage(1, contrast.Page("Contrast"));
            form.SetPage(2, hsl.Page("HSL"));
        };
    }

    // Declared before the component attached to it, so it is destroyed after the component.
    TCVBitmap picture;
    TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
    std::function<void(TfPreviews&)> installPages;
    qm::test::TBrighten contrast;
    qm::test::TBrighten hsl;
    int shown = 0;
};

// The click only sets the form's modal result. The user's part has to return that result, since
// the returned value is what closes the dialog.
TModalResult ClickOk(TfPreviews& Form)
{
    Form.OkButton->Click();
    return Form.GetModalResult();
}

TModalResult ClickCancel(TfPreviews& Form)
{
    Form.CancelButton->Click();
    return Form.GetModalResult();
}

// The layout at the screen's resolution: the creator's default size, then the views, "<<", the pages and the
// buttons rescaled with every product truncated.
TEST_F(PreviewsDialog, TheFormIsSizedAndLaidOutAtTheScreensResolution)
{
    struct TCase
    {
        // Everything is in screen pixels. The children are measured within the form, while Width
        // and Height are the form's outer size.
        int32_t Ppi, Width, Height, ViewWidth, ViewHeight, ResultLeft, ArrowLeft, ArrowTop, PagesTop, PagesWidth,
            PagesHeight, OkLeft, LockTop;
    };
    // The outer size scales directly: 536 x 1.25 = 670, and 421 x 1.25 = 526.25, truncated to 526.
    // The children do not follow from the first row that way: 187 x 1.25 = 233.75, yet the view is
    // 234 wide. Work out each row on its own when the layout changes.
    const TCase cases[] = {
        // The lock box sits 3 pixels (at 96 pixels per inch) above the bottom edge of the client area.
        {96, 536, 421, 187, 131, 229, 202, 68, 158, 500, 203, 433, 363},
        {120, 670, 526, 234, 164, 287, 253, 85, 193, 629, 273, 564, 468},
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.Ppi);
        // Must come before Run, because the form is already laid out when the user's part receives
        // it.
        qm::SetScreenPixelsPerInch(t.Ppi);
        // Run's default Width and Height of 0 leave the size to the creator. The result is false
        // because the dialog is cancelled.
        EXPECT_FALSE(Run([&](TfPreviews& f) {
            EXPECT_EQ(f.GetWidth(), t.Width);
            EXPECT_EQ(f.GetHeight(), t.Height);
            EXPECT_EQ(f.Corvane1->GetWidth(), t.ViewWidth);
            EXPECT_EQ(f.Corvane1->GetHeight(), t.ViewHeight);
            EXPECT_EQ(f.Corvane2->GetWidth(), t.ViewWidth);
            EXPECT_EQ(f.Corvane2->GetLeft(), t.ResultLeft);
            EXPECT_EQ(f.ResultToSourceButton->GetLeft(), t.ArrowLeft);
            EXPECT_EQ(f.ResultToSourceButton->GetTop(), t.ArrowTop);
            EXPECT_EQ(f.PageControl1->GetTop(), t.PagesTop);
            EXPECT_EQ(f.PageControl1->GetWidth(), t.PagesWidth);
            EXPECT_EQ(f.PageControl1->GetHeight(), t.PagesHeight);
            EXPECT_EQ(f.OkButton->GetLeft(), t.OkLeft);
            EXPECT_EQ(f.ResetButton->GetLeft(), t.OkLeft);
            EXPECT_EQ(f.chkLockPreview->GetTop(), t.LockTop);
            return ClickCancel(f);
        }));
    }
}

TEST_F(PreviewsDialog, AGivenPositionIsKeptAndBothNegativeCentres)
{
    // At this resolution the default width is 670, not 536, so the first run also shows that
    // giving a position leaves the scaled default size alone.
    qm::SetScreenPixelsPerInch(120);
    Run(
        [](TfPreviews& f) {
            EXPECT_EQ(f.GetLeft(), -1); // one side given: placed, not centred
            EXPECT_EQ(f.GetTop(), 5);
            EXPECT_EQ(f.GetWidth(), 670);
            return ClickCancel(f);
        },
        {peAll}, 0, 0, -1, 5);
    Run(
        [](TfPreviews& f) {
            // The size passed in is used as it stands: the centring counts with 700 x 600 although
            // the resolution is 120, where scaling by 1.25 would give 875 x 750.
            EXPECT_EQ(f.GetLeft(), (Screen()->GetWidth() - 700) / 2);
            EXPECT_EQ(f.GetTop(), (Screen()->GetHeight() - 600) / 2);
            return ClickCancel(f);
        },
        {peAll}, 700, 600, -1, -1);
    EXPECT_EQ(shown, 1);
}

TEST_F(PreviewsDialog, ActivationShowsTheChosenPagesAndPreparesTheFrame)
{
    // Puts an entry in the log first, since a count of 0 at the end would otherwise prove nothing.
    proc->GetPreviewsOperations()->Add("an earlier run");
    Run(
        [](TfPreviews& f) {
            // Pages that were not asked for stay in the page control with their tabs hidden, so
            // the test collects the tags of the visible tabs instead of counting pages.
            std::vector<int32_t> visible;
            for (int32_t i = 0; i < f.PageControl1->GetPageCount(); ++i)
                if (f.PageControl1->GetPages(i)->GetTabVisible())
                    visible.push_back(f.PageControl1->GetPages(i)->GetTag());
            EXPECT_EQ(visible, (std::vector<int32_t>{8, 9}));
            // The first of the chosen pages is the active one, not page 0 of the control, whose
            // tab may be hidden.
            EXPECT_EQ(f.PageControl1->GetActivePage(), f.PageOfTag(8));
            // Positions on the lens page refer to the whole picture: no zooming the source there.
            EXPECT_FALSE(f.Corvane1->GetMouseInteract().Contains(miZoom));
            EXPECT_EQ(f.HistogramBox1->GetAttachedCorvaneProc(), f.Corvane2->GetCorvaneProc());
            // The histogram box is two levels below its page. The null check on the first level
            // turns a missing parent into a failed expectation instead of a crash.
            const TWinControl* panel = f.HistogramBox1->GetParent();
            EXPECT_EQ(panel != nullptr ? panel->GetParent() : nullptr, f.PageOfTag(6)) << "in the equalisation panel";
            // Nine presets have indices 0 to 8, so the next line compares the last one with the
            // filter registry.
            EXPECT_EQ(f.GetFilterPresets().GetCount(), 9);
            EXPECT_EQ(f.GetFilterPresets().GetStrings(8), CVGetFilterName(8));
            EXPECT_NE(f.GetFT(), nullptr);
            // A page becomes ready when it is shown. Page 8 is active from the start, page 2 is
            // not offered in this run, and page 9 is checked below once it has been selected.
            EXPECT_TRUE(f.GetPageReady(8));
            EXPECT_FALSE(f.GetPageReady(2));
            EXPECT_TRUE(f.PreviewButton->GetVisible()); // the lock box starts clear
            EXPECT_TRUE(f.ResetButton->GetVisible());
            f.PageControl1->SelectPage(f.PageOfTag(9));
            EXPECT_TRUE(f.GetPageReady(9));
            return ClickCancel(f);
        },
        {peLens, peWave});
    EXPECT_EQ(proc->GetPreviewsOperations()->GetCount(), 0); // cleared at activation, even on Cancel
}

TEST_F(PreviewsDialog, WithTheLockBoxClearOnlyPreviewRefreshesTheResult)
{
    InstallBrighten();
    proc->GetIPDialogParams().CONTRAST_Brightness = 10;
    Run([this](TfPreviews& f) {
        EXPECT_EQ(Red(*f.Corvane2), kGrey + 10); // the first preview carries the operation
        EXPECT_EQ(Red(*f.Corvane1), kGrey);
        contrast.Amount = 20; // a slider moved
        // Setting the amount directly tells the form nothing, so the test makes the call a
        // slider's handler would make. With the lock box clear that call leaves the result at 110.
        f.UpdatePreview();
        EXPECT_EQ(Red(*f.Corvane2), kGrey + 10);
        f.PreviewButton->Click();
        EXPECT_EQ(Red(*f.Corvane2), kGrey + 20); // from the untouched copy, not on top of the last preview

        f.chkLockPreview->Click(); // ticked: refreshes, and Preview goes
        EXPECT_FALSE(f.PreviewButton->GetVisible());
        EXPECT_FALSE(f.PreviewButton->GetEnabled());
        contrast.Amount = 30;
        f.UpdatePreview();
        EXPECT_EQ(Red(*f.Corvane2), kGrey + 30);
        return ClickOk(f);
    });
    // OK stores the state of the lock box in the component's parameters, which is how the next
    // dialog starts with the same choice. The amount in the record follows the page in the same
    // way.
    EXPECT_TRUE(proc->GetPRPreviewParams().Contains(prppDefaultLockPreview));
    EXPECT_EQ(proc->GetIPDialogParams().CONTRAST_Brightness, 30);
}

TEST_F(PreviewsDialog, ResetReloadsThePageFromTheRecordOrItsDefaults)
{
    InstallBrighten();
    // The soft reset runs first and the hard one last, because the check after the loop reads the
    // record that the hard reset left. The record is set to 10 again at the start of each pass.
    for (const bool hard : {false, true}) {
        SCOPED_TRACE(hard);
        proc->GetIPDialogParams().CONTRAST_Brightness = 10;
        proc->SetPRPreviewParams(hard ? TPRPreviewsParams{prppShowResetButton, prppHardReset}
                                      : TPRPreviewsParams{prppShowResetButton});
        Run([&](TfPreviews& f) {
            contrast.Amount = 40;
            f.ResetButton->Click();
            // From 40, the soft reset returns to the 10 in the record. The hard one first puts the
            // record back to its defaults and so loads 0.
            EXPECT_EQ(contrast.Amount, hard ? 0 : 10);
            EXPECT_EQ(Red(*f.Corvane2), kGrey + contrast.Amount); // refreshed whatever the lock box says
            return ClickCancel(f);
        });
    }
    // The dialog was cancelled, yet the record stays reset: Cancel does not bring back what a hard
    // reset changed.
    EXPECT_EQ(proc->GetIPDialogParams().CONTRAST_Brightness, 0); // the hard reset reset the record itself
    proc->SetPRPreviewParams({});
    Run([](TfPreviews& f) {
        EXPECT_FALSE(f.ResetButton->GetVisible());
        return ClickCancel(f);
    });
}

TEST_F(PreviewsDialog, ApplyAndContinueThenOkBuildOneUndoStepWithTheCaptionsAndTheLog)
{
    InstallBrighten();
    proc->GetIPDialogParams().CONTRAST_Brightness = 5;
    // An empty handler is enough, because the test only looks at whether the operation was given a
    // progress event and which sender came with it.
    proc->OnProgress = [](TObject*, int32_t) {};
    // The source starts at 100. The first "<<" makes it 105, with 110 shown as the result. The
    // second applies the changed amount 7 and makes it 112. OK then adds the 3 of the HSL page,
    // which gives 115.
    EXPECT_TRUE(Run([this](TfPreviews& f) {
        f.ResultToSourceButton->Click();
        EXPECT_FALSE(contrast.Reports); // no progress before OK
        EXPECT_EQ(Red(*f.Corvane1), kGrey + 5);
        EXPECT_EQ(Red(*f.Corvane2), kGrey + 10); // rebuilt from the new source, the operation on top
        contrast.Amount = 7;                     // changed, then reloaded from the record by "<<"
        f.ResultToSourceButton->Click();
        EXPECT_EQ(contrast.Amount, 5);
        EXPECT_EQ(Red(*f.Corvane1), kGrey + 12);
        f.PageControl1->SelectPage(f.PageOfTag(2));
        hsl.Amount = 3;
        return ClickOk(f);
    }));
    // The far corner shows that the operations reached the whole picture: 100 + 5 + 7 + 3.
    EXPECT_EQ(picture.GetPixels_cv24RGB(63, 47).r, kGrey + 15);
    EXPECT_TRUE(hsl.Reports); // the final apply reports to the component's progress event
    EXPECT_EQ(hsl.ProgressSender, proc.get());
    // An ASSERT, because the next line reads step 0 and needs it to exist. Three operations were
    // applied, but they form one step whose caption joins their names with commas.
    ASSERT_EQ(proc->GetUndoCount(), 1);
    EXPECT_EQ(proc->GetUndoCaptions(0), "Contrast/Brightness,Contrast/Brightness,HSL adjust");
    EXPECT_EQ(proc->GetPreviewsOperations()->GetText(), "Contrast 5\r\nContrast 5\r\nHSL 3\r\n");
    // Only the pages that were shown write back.
    EXPECT_EQ(contrast.Stores, 1);
    EXPECT_EQ(hsl.Stores, 1);
    EXPECT_EQ(proc->GetIPDialogParams().CONTRAST_Brightness, 3); // the HSL page stored last
    // One Undo takes back all three operations together.
    proc->Undo(false);
    EXPECT_EQ(picture.GetPixels_cv24RGB(63, 47).r, kGrey);
}

TEST(PreviewApply, PreviewCoordinatesAreZoomedScrolledAndTruncatedTowardZero)
{
    TComponentPtr<TCorvaneView> view = MakeComponent<TCorvaneView>(nullptr);
    TCVBitmap& picture = *view->GetCVBitmap();
    // Too small for the mapped points to lie inside it, which does not matter: the mapping is
    // plain arithmetic and is not clipped to the picture.
    ASSERT_TRUE(picture.Allocate(9, 4, cv24RGB));
    struct TCase
    {
        bool OnPreview;
        int32_t X, Y, Length, MappedX, MappedY, MappedLength;
    };
    const TCase cases[] = {
        {true, 10, 8, 3, 18, 17, 7}, // 10 x 2.5 - 7, 8 x 2.5 - 3, trunc(7.5)
        {true, 1, 0, 1, -4, -3, 2},  // trunc(-4.5) and trunc(-3) go toward zero, not down
        {false, 10, 8, 3, 10, 8, 3}, // the source view's own picture: unchanged
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.X);
        // 250 is the zoom in percent, and 7 and 3 are the scroll offsets, subtracted after
        // zooming. A length is zoomed but not shifted: 3 x 2.5 = 7.5 becomes 7.
        const TPreviewApply apply{*view, picture, t.OnPreview, 250, 7, 3, {}, false};
        EXPECT_EQ(apply.MapX(t.X), t.MappedX);
        EXPECT_EQ(apply.MapY(t.Y), t.MappedY);
        EXPECT_EQ(apply.MapLength(t.Length), t.MappedLength);
        // The same in every case, since it comes from the size of the picture and not from the
        // zoom or the offsets.
        EXPECT_EQ(apply.WholeRect(), (TRect{0, 0, 9, 4}));
    }
}

TEST_F(PreviewsDialog, OkWithoutAnOperationKeepsThePixelsUnderTheFirstPagesCaption)
{
    // An empty page has no operation to run. OK still returns true and makes an undo step,
    // captioned after the page, but nothing enters the log because nothing was applied.
    installPages = [](TfPreviews& form) { form.SetPage(1, {}); };
    EXPECT_TRUE(Run(ClickOk));
    EXPECT_EQ(picture.GetPixels_cv24RGB(10, 10).r, kGrey);
    ASSERT_EQ(proc->GetUndoCount(), 1);
    EXPECT_EQ(proc->GetUndoCaptions(0), "Contrast/Brightness");
    EXPECT_EQ(proc->GetPreviewsOperations()->GetCount(), 0);
}

TEST_F(PreviewsDialog, CancelWritesNothingBackButTheLogKeepsTheAppliedSteps)
{
    InstallBrighten();
    proc->GetIPDialogParams().CONTRAST_Brightness = 5;
    // The lock flag is left out, so the check below can tell that ticking the box before Cancel
    // was not kept. Reset is never pressed, so the hard reset flag leaves the record alone.
    proc->SetPRPreviewParams({prppShowResetButton, prppHardReset});
    EXPECT_FALSE(Run([this](TfPreviews& f) {
        // Applies 5 to the dialog's own source and logs it. The attached picture is not touched
        // until OK, so Cancel has nothing to take back there, and the log entry remains.
        f.ResultToSourceButton->Click();
        f.chkLockPreview->Click();
        contrast.Amount = 9;
        return ClickCancel(f);
    }));
    EXPECT_EQ(picture.GetPixels_cv24RGB(0, 0).r, kGrey);
    EXPECT_EQ(proc->GetUndoCount(), 0);
    // Neither the 9 set on the page nor a default has replaced the stored value.
    EXPECT_EQ(proc->GetIPDialogParams().CONTRAST_Brightness, 5);
    EXPECT_FALSE(proc->GetPRPreviewParams().Contains(prppDefaultLockPreview));
    EXPECT_EQ(proc->GetPreviewsOperations()->GetText(), "Contrast 5\r\n");
}

TEST_F(PreviewsDialog, ZoomingOrScrollingTheSourceRebuildsThePreviewFromWhatItShows)
{
    // Each pixel holds its own position, the column in red and the row in green, so a pixel of the
    // preview tells which source pixel it came from. Both sides are below 256 and fit in a byte.
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            TRGB c{};
            c.r = static_cast<uint8_t>(x);
            c.g = static_cast<uint8_t>(y);
            picture.SetPixels_cv24RGB(x, y, c);
        }
    InstallBrighten(); // with no amount: the picture stays, the operation sees the zoom
    Run([this](TfPreviews& f) {
        // The preview must be as large as the area the source view draws, dxd by dyd, and must
        // begin at the first source pixel shown there, xs, ys. The first column is returned so the
        // caller can also check it against a number.
        const auto expectShown = [&f] {
            int32_t xd, yd, dxd, dyd, xs, ys, dxs, dys;
            f.Corvane1->GetRenderRectangles(xd, yd, dxd, dyd, xs, ys, dxs, dys);
            TCVBitmap& result = *f.Corvane2->GetCVBitmap();
            EXPECT_EQ(result.GetWidth(), dxd);
            EXPECT_EQ(result.GetHeight(), dyd);
            EXPECT_EQ(result.GetPixels_cv24RGB(0, 0).r, xs);
            EXPECT_EQ(result.GetPixels_cv24RGB(0, 0).g, ys);
            return xs;
        };
        expectShown();
        f.Corvane1->SetZoom(400);
        EXPECT_EQ(expectShown(), 0);
        // The operation is told the source view's zoom, which it needs to turn sizes meant for the
        // picture into sizes on the enlarged preview.
        EXPECT_EQ(contrast.Zoom, 400);
        // The scroll position is in zoomed pixels: at 400 percent, 80 of them are 20 source
        // columns. The row is checked inside expectShown.
        f.Corvane1->SetViewXY(80, 40);
        EXPECT_EQ(expectShown(), 20);
        return ClickCancel(f);
    });
}

TEST_F(PreviewsDialog, APictureOfOnePixelShowsNothing)
{
    // The limit is one pixel in total, not one pixel on a side: 1 x 1 brings up no dialog and
    // returns false without calling ClickOk, while 1 x 2 is played as usual.
    ASSERT_TRUE(picture.Allocate(1, 1, cv24RGB));
    EXPECT_FALSE(Run(ClickOk));
    EXPECT_EQ(shown, 0);
    ASSERT_TRUE(picture.Allocate(1, 2, cv24RGB));
    EXPECT_TRUE(Run(ClickOk));
    EXPECT_EQ(shown, 1);
}

TEST_F(PreviewsDialog, TheFrameWordsFollowTheLanguageAndThePreviewFontWins)
{
    for (const TMsgLanguage language : {msEnglish, msGerman, msRussian}) {
        SCOPED_TRACE(language);
        // Made without DoPreviews, so the words come from SetLanguage alone and no picture or
        // modal loop is needed.
        TComponentPtr<TfPreviews> form = MakeComponent<TfPreviews>(nullptr);
        form->SetLanguage(language);
        // The message table gives UTF-16 and the captions are UTF-8, hence the conversion before
        // comparing.
        const auto word = [language](TMsgLanguageWords w) { return Utf16ToUtf8(cvmsg(w, language)); };
        EXPECT_EQ(form->GetCaption(), word(CVMSG_PREVIEW));
        EXPECT_EQ(form->Label1->GetCaption(), word(CVMSG_SOURCE) + ":");
        EXPECT_EQ(form->Label2->GetCaption(), word(CVMSG_RESULT) + ":");
        EXPECT_EQ(form->OkButton->GetCaption(), word(CVMSG_OK));
        EXPECT_EQ(form->CancelButton->GetCaption(), word(CVMSG_CANCEL));
        // Preview keeps its access key in every language, before the first letter where the word has no P.
        std::string preview = form->PreviewButton->GetCaption();
        // The erase does two jobs: its count proves there is exactly one access key mark, and it
        // leaves the bare word for the next comparison.
        EXPECT_EQ(std::erase(preview, '&'), 1U) << form->PreviewButton->GetCaption();
        EXPECT_EQ(preview, word(CVMSG_PREVIEW));
        EXPECT_EQ(form->ResetButton->GetCaption(), word(CVMSG_RESET));
        EXPECT_EQ(form->chkLockPreview->GetCaption(), word(CVMSG_LOCKPREVIEW));
        EXPECT_EQ(form->chkLockPreview->GetHint(), word(CVMSG_LOCKPREVIEWHINT));
        EXPECT_EQ(form->ResultToSourceButton->GetHint(), word(CVMSG_COPYRESULTTOSOURCE));
        EXPECT_EQ(form->GetFont()->GetCharset(), CVLANGUAGECHARINFO[language].CharSet);
    }
    // Guards the loop above, which would also pass if the table gave the same words for every
    // language.
    EXPECT_NE(Utf16ToUtf8(cvmsg(CVMSG_CANCEL, msGerman)), Utf16ToUtf8(cvmsg(CVMSG_CANCEL, msEnglish)));

    proc->SetMsgLanguage(msRussian);
    TFont font;
    font.SetName("Arial");
    // The font replaces the one chosen for the language, including its character set, while the
    // captions still follow the language.
    proc->SetPreviewFont(font);
    Run([](TfPreviews& f) {
        EXPECT_EQ(f.GetFont()->GetName(), "Arial");
        EXPECT_EQ(f.GetFont()->GetCharset(), DEFAULT_CHARSET); // not Russian's 204
        EXPECT_EQ(f.Label1->GetCaption(), Utf16ToUtf8(cvmsg(CVMSG_SOURCE, msRussian)) + ":");
        return ClickCancel(f);
    });
}

} // namespace

namespace {

// Compares size and format first, so the row loop reads within both bitmaps. The row length
// assumes three bytes a pixel and leaves out padding at the end of a row, whose contents mean
// nothing.
bool SamePixels(TBitmap& A, TBitmap& B)
{
    if (A.GetWidth() != B.GetWidth() || A.GetHeight() != B.GetHeight() || A.GetPixelFormat() != B.GetPixelFormat())
        return false;
    const size_t rowBytes = static_cast<size_t>(A.GetWidth()) * 3;
    for (int32_t y = 0; y < A.GetHeight(); ++y)
        if (std::memcmp(A.ScanLine(y), B.ScanLine(y), rowBytes) != 0)
            return false;
    return true;
}

TEST(PreviewsBackground, PaperAndMetalTexturesFillTheFormAndTheViewsGetSoftShadows)
{
    struct TCase
    {
        TCVDialogsBackground Setting;
        TColor ViewBackground;
        void (*Texture)(TBitmap&, int32_t, int32_t);
    };
    const TCase cases[] = {
        {cvdbPaper, clWhite, &CVCreateOSXBackgroundPaper},
        {cvdbMetal, 0xC0C0C0, &CVCreateOSXBackgroundMetal},
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.Setting);
        // Must exist before the form is made, since the form takes its background from this
        // setting. Being declared first, it also outlives the form.
        const qm::test::TDialogsBackground setting(t.Setting);
        TComponentPtr<TfPreviews> form = MakeComponent<TfPreviews>(nullptr);
        // Changes the size after creation, so the checks below also show that the texture follows
        // the client area.
        form->SetBounds(0, 0, 600, 450);
        EXPECT_EQ(form->Image1->GetWidth(), form->GetClientWidth());
        EXPECT_EQ(form->Image1->GetHeight(), form->GetClientHeight());
        TBitmap expected;
        // Builds the expected texture with the same routine at the same size. This works only
        // while the texture routines give identical pixels on each call.
        t.Texture(expected, form->Image1->GetWidth(), form->Image1->GetHeight());
        EXPECT_TRUE(SamePixels(*form->Image1->GetBitmap(), expected));
        for (TCorvaneView* view : {form->Corvane1, form->Corvane2}) {
            EXPECT_EQ(view->GetBackgroundStyle(), cvbsSoftShadow);
            EXPECT_EQ(view->GetBackground(), t.ViewBackground);
            EXPECT_EQ(view->GetBorderStyle(), bsNone);
        }
    }
    const qm::test::TDialogsBackground setting(cvdbDefault);
    TComponentPtr<TfPreviews> form = MakeComponent<TfPreviews>(nullptr);
    // With the default setting no texture is made: the image stays empty and the views keep a
    // solid background and a single border.
    EXPECT_EQ(form->Image1->GetBitmap()->GetWidth(), 0);
    EXPECT_EQ(form->Corvane1->GetBackgroundStyle(), cvbsSolid);
    EXPECT_EQ(form->Corvane1->GetBorderStyle(), bsSingle);
}

} // namespace

namespace {

// The form's one timer, found as any owned component is.
TTimer& SizeMoveWatch(TfPreviews& Form)
{
    for (int32_t i = 0; i < Form.GetComponentCount(); ++i)
        if (auto* timer = dynamic_cast<TTimer*>(Form.GetComponents(i)))
            return *timer;
    // An exception fails the test with a clear message, where a null result would have to be
    // checked by each caller.
    throw std::runtime_error("the form has no timer");
}

// Manual timers and a fixed left button, put back after the test.
class PreviewsResize : public testing::Test
{
protected:
    // With manual timers a tick happens only through FireTimer, so the test decides when the form
    // looks at the mouse button again.
    PreviewsResize() { qm::SetTimersManual(true); }
    ~PreviewsResize() override
    {
        qm::SetFixedLeftMouseButton(std::nullopt);
        qm::SetTimersManual(false);
    }
};

TEST_F(PreviewsResize, ADragOfTheFrameFitsTheSourceViewOnceTheButtonIsReleased)
{
    TComponentPtr<TfPreviews> form = MakeComponent<TfPreviews>(nullptr);
    TCorvaneView& source = *form->Corvane1;
    ASSERT_TRUE(source.GetCVBitmap()->Allocate(64, 48, cv24RGB));
    source.Update();
    // A zoom that the fit would not give by itself; the last checks of the drag confirm that the
    // fitted value differs from 300.
    source.SetZoom(300);
    TTimer& watch = SizeMoveWatch(*form);

    // The button must be down before the bounds change, because the resize itself decides between
    // fitting at once and waiting for the timer.
    qm::SetFixedLeftMouseButton(true);
    form->SetBounds(0, 0, 700, 500);
    EXPECT_EQ(source.GetZoomX(), 300); // not while the frame is dragged
    ASSERT_TRUE(watch.GetActive());
    // A tick with the button still held changes nothing and leaves the timer running. The first
    // tick after the release fits the view and stops it.
    qm::FireTimer(watch);
    EXPECT_EQ(source.GetZoomX(), 300);
    qm::SetFixedLeftMouseButton(false);
    qm::FireTimer(watch);
    EXPECT_EQ(source.GetZoomX(), source.GetFitValue());
    EXPECT_NE(source.GetZoomX(), 300);
    EXPECT_FALSE(watch.GetActive());

    source.SetZoom(300); // a resize without the button fits at once
    form->SetBounds(0, 0, 720, 500);
    EXPECT_EQ(source.GetZoomX(), source.GetFitValue());
}

} // namespace
