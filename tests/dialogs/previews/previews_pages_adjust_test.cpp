// The slider pages of the processing dialog (contrast and brightness, HSV, HSL, RGB) played through their
// controls: loading from the record, sliders and edits kept in step, the lock box and Preview, OK applying exactly
// the page's routine with its undo caption and log line, write-back of loaded pages only, Reset and "<<"; and the
// HSV page's colour picking from its colour boxes and from the result view.
#include "core/colour/hsv.h"
#include "dialogs/controls/hsv_box.h"
#include "dialogs/previews/filter_file_dialog.h"
#include "dialogs/previews/previews_pages_adjust.h"
#include "dialogs/previews/previews_pages_test_support.h"
#include "platform/base/strings.h"
#include "platform/ui/controls/group_box.h"
#include "platform/ui/controls/list_controls.h"
#include "platform/ui/controls/page_control.h"
#include "platform/ui/controls/speed_button.h"
#include "processing/analysis/statistics.h"
#include "processing/component/dialog_params.h"
#include "processing/tone/tone.h"
#include "view/picture/corvane_view.h"
#include "view/picture/mouse_events.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using TValues = std::vector<int32_t>;

// Reads the values from the sliders and checks on the way that each edit shows the same number, so
// tests that use it to fetch values also check that the two agree.
TValues Shown(TSliderPage& Page)
{
    TValues values;
    for (const TSliderPage::TRow& row : Page.Rows) {
        EXPECT_EQ(row.Edit->GetText(), std::to_string(row.Bar->GetPosition())) << "edit and slider in step";
        values.push_back(row.Bar->GetPosition());
    }
    return values;
}

// One slider page as data: where to find it on the form, how its values lie in the record, what
// the user does to its first two rows, and what must come out. Values are in row order throughout,
// so index 0 is the first slider in the record functions and in the routine alike.
struct TSliderCase
{
    const char* Name;
    TPreviewEffect Effect;
    // Returns a reference, and the lambdas spell out that return type. Without it they would
    // return a copy of the page.
    std::function<TSliderPage&(TAdjustPages&)> Page;
    std::function<void(TIPDialogParams&, const TValues&)> SetRecord;
    std::function<TValues(TIPDialogParams&)> Record;
    // Written to the record before the dialog opens. The rows from the third on are not touched by
    // the test, so these values for them must reach the routine and the log text unchanged.
    TValues Stored;
    // Typed into the first edit, beyond its slider's range, and what it shows then.
    const char* Typed;
    // The end of the slider's range nearest to the typed number; for example 250 on the contrast
    // slider gives 100.
    int32_t Clamped;
    // The second slider moved there.
    int32_t Slid;
    const char* UndoCaption;
    const char* Text;
    // The page's routine on a picture, with the page's values.
    std::function<void(TCVBitmap&, const TValues&)> Routine;
};

// Passes the picture's size as the right and bottom edge, so a routine started at 0, 0 covers the
// whole picture.
void Whole(TCVBitmap& B, const std::function<void(int32_t, int32_t)>& Call)
{
    Call(B.GetWidth(), B.GetHeight());
}

const std::vector<TSliderCase>& SliderCases()
{
    // Built once, on the first call, and returned by reference, so the references the test's loop
    // takes stay valid.
    static const std::vector<TSliderCase> cases = [] {
        std::vector<TSliderCase> pages{
            {"Contrast",
             peContrast,
             [](TAdjustPages& p) -> TSliderPage& { return p.Contrast.Sliders; },
             [](TIPDialogParams& r, const TValues& v) {
                 r.CONTRAST_Contrast = v[0];
                 r.CONTRAST_Brightness = v[1];
             },
             [](TIPDialogParams& r) {
                 return TValues{r.CONTRAST_Contrast, r.CONTRAST_Brightness};
             },
             {10, -5},
             "250",
             100,
             -30,
             "Contrast/Brightness",
             "Contrast 100 Brightness -30",
             [](TCVBitmap& b, const TValues& v) {
                 int32_t red = 0, green = 0, blue = 0;
                 // The channel averages must be taken from the picture before the contrast changes
                 // it, because the contrast step works around them. Brightness comes last, with
                 // the same amount for all three channels.
                 _GetMediaContrastRGB(b, red, green, blue);
                 Whole(b, [&](int32_t w, int32_t h) {
                     _ContrastRGB(b, v[0], red, green, blue, 0, 0, w, h, {}, nullptr);
                     _IntensityRGBall(b, v[1], v[1], v[1], 0, 0, w, h, {}, nullptr);
                 });
             }},
            {"HSV",
             peHSV,
             [](TAdjustPages& p) -> TSliderPage& { return p.HSV.Sliders; },
             [](TIPDialogParams& r, const TValues& v) {
                 r.HSV_H = v[0];
                 r.HSV_S = v[1];
                 r.HSV_V = v[2];
             },
             [](TIPDialogParams& r) {
                 return TValues{r.HSV_H, r.HSV_S, r.HSV_V};
             },
             {20, 5, -5},
             "-500",
             -180,
             40,
             "HSV adjust",
             "HSV -180 40 -5",
             [](TCVBitmap& b, const TValues& v) {
                 // For this case the values are -180, 40 and -5: the typed hue stopped at its end,
                 // the moved saturation, and the stored value.
                 Whole(b, [&](int32_t w, int32_t h) { _HSVvar(b, v[0], v[1], v[2], 0, 0, w, h, {}, nullptr); });
             }},
            {"HSL",
             peHSL,
             [](TAdjustPages& p) -> TSliderPage& { return p.HSL; },
             [](TIPDialogParams& r, const TValues& v) {
                 r.HSL_H = v[0];
                 r.HSL_S = v[1];
                 r.HSL_L = v[2];
             },
             [](TIPDialogParams& r) {
                 return TValues{r.HSL_H, r.HSL_S, r.HSL_L};
             },
             {0, 0, 10},
             "999",
             180,
             -100,
             "HSL adjust",
             "HSL 180 -100 10",
             [](TCVBitmap& b, const TValues& v) {
                 Whole(b, [&](int32_t w, int32_t h) { _HSLvar(b, v[0], v[1], v[2], 0, 0, w, h, {}, nullptr); });
             }},
            {"RGB",
             peRGB,
             [](TAdjustPages& p) -> TSliderPage& { return p.RGB; },
             [](TIPDialogParams& r, const TValues& v) {
                 r.RGB_R = v[0];
                 r.RGB_G = v[1];
                 r.RGB_B = v[2];
             },
             [](TIPDialogParams& r) {
                 return TValues{r.RGB_R, r.RGB_G, r.RGB_B};
             },
             {1, 2, 3},
             "300",
             255,
             -40,
             "RGB adjust",
             "RGB 255 -40 3",
             [](TCVBitmap& b, const TValues& v) {
                 // The same routine as the brightness step of the contrast page, here with a
                 // separate amount for each channel.
                 Whole(b,
                       [&](int32_t w, int32_t h) { _IntensityRGBall(b, v[0], v[1], v[2], 0, 0, w, h, {}, nullptr); });
             }},
        };
        // A number past the end the slider already stands at moves nothing, yet the edit still shows the end.
        TSliderCase atEnd = pages.front();
        atEnd.Name = "Contrast typed past the end its slider stands at";
        // The first slider starts at 100, so typing 250 is clamped to where it already stands and
        // it reports no change. The other expected results are copied from the contrast case, as
        // the final values are again 100 and -30.
        atEnd.Stored = {100, -5};
        pages.push_back(atEnd);
        return pages;
    }();
    return cases;
}

TEST(PreviewsSliderPages, EditsAndSlidersFollowEachOtherAndOkAppliesThePagesRoutine)
{
    for (const TSliderCase& c : SliderCases()) {
        SCOPED_TRACE(c.Name);
        // A new run for each case, so that the record, the undo list and the log hold nothing from
        // the case before.
        qm::test::TPagesRun run;
        TCVBitmap original;
        // Copied before the dialog runs, because OK changes the run's picture. The page's routine
        // is applied to this copy afterwards to get the expected pixels.
        original.Assign(&run.Picture);
        c.SetRecord(run.Proc->GetIPDialogParams(), c.Stored);
        // Lives outside the user's part because the form and its controls are no longer there to
        // read once Run has returned.
        TValues final;
        EXPECT_TRUE(run.Run({c.Effect}, [&](TfPreviews& f) {
            TSliderPage& page = c.Page(f.AdjustPages());
            EXPECT_EQ(Shown(page), c.Stored) << "loaded from the record";
            TCVBitmap before;
            before.Assign(f.Corvane2->GetCVBitmap());

            // Setting the text acts like typing: the slider takes the number, limited to its
            // range, and then writes it back to the edit.
            page.Rows[0].Edit->SetText(c.Typed);
            EXPECT_EQ(page.Rows[0].Bar->GetPosition(), c.Clamped);
            EXPECT_EQ(page.Rows[0].Edit->GetText(), std::to_string(c.Clamped)) << "the edit shows the clamped value";
            page.Rows[1].Bar->SetPosition(c.Slid);
            final = Shown(page);
            EXPECT_EQ(final[1], c.Slid);
            // The page keeps its own list of values beside the controls; the three must agree
            // after both kinds of change.
            EXPECT_EQ(page.Values, final);
            // PixelMismatch returns an empty string for equal pictures, so this expects no change
            // and the check after the Preview click expects one.
            EXPECT_EQ(qm::test::PixelMismatch(*f.Corvane2->GetCVBitmap(), before), "") << "lock box clear";
            f.PreviewButton->Click();
            EXPECT_NE(qm::test::PixelMismatch(*f.Corvane2->GetCVBitmap(), before), "") << "after Preview";
            f.OkButton->Click();
            return f.GetModalResult();
        }));
        // Applied at full size to the untouched copy. Equal pixels then show that OK runs the
        // operation on the picture itself and once only, not on top of the preview that the
        // Preview button made.
        c.Routine(original, final);
        EXPECT_EQ(qm::test::PixelMismatch(run.Picture, original), "");
        EXPECT_EQ(run.Proc->GetUndoCaptions(0), c.UndoCaption);
        EXPECT_EQ(run.Proc->GetPreviewsOperations()->GetText(), std::string(c.Text) + "\r\n");
        // The record receives the clamped value, not the number as it was typed.
        EXPECT_EQ(c.Record(run.Proc->GetIPDialogParams()), final) << "written back";
    }
}

TEST(PreviewsSliderPages, TypingInAnHsvEditMovesItsSliderAndPreviewsAtOnceWhenLocked)
{
    qm::test::TPagesRun run;
    // With the lock box ticked from the start, the edit alone must refresh the preview; Preview is
    // not pressed in this test.
    run.Proc->SetPRPreviewParams({prppDefaultLockPreview, prppShowResetButton});
    run.Run({peHSV}, [](TfPreviews& f) {
        TSliderPage& page = f.AdjustPages().HSV.Sliders;
        page.Rows[2].Edit->SetText("-60");
        EXPECT_EQ(page.Rows[2].Bar->GetPosition(), -60);
        EXPECT_EQ(f.GetOpText(), "HSV 0 0 -60");
        TCVBitmap shown;
        // This copy must be made before the Undo below, which changes the same bitmap.
        shown.Assign(f.Corvane2->GetCVBitmap());
        // The untouched copy every preview starts from, with the page's routine on it.
        f.Corvane2->GetCorvaneProc()->Undo(false);
        // Refers to the result view's own bitmap, so the routine on the next line overwrites the
        // preview. The checks after it look only at the controls.
        TCVBitmap& expected = *f.Corvane2->GetCVBitmap();
        _HSVvar(expected, 0, 0, -60, 0, 0, expected.GetWidth(), expected.GetHeight(), {}, nullptr);
        EXPECT_EQ(qm::test::PixelMismatch(shown, expected), "");
        // The slider stands at -60 at this point, so reaching 0 shows that the text was taken as 0
        // and not ignored.
        page.Rows[2].Edit->SetText("no number");
        EXPECT_EQ(page.Rows[2].Bar->GetPosition(), 0) << "text that is no number counts as 0";
        EXPECT_EQ(page.Rows[2].Edit->GetText(), "0");
        f.CancelButton->Click();
        return f.GetModalResult();
    });
}

TEST(PreviewsSliderPages, ResetAndApplyAndContinueReloadTheRecordAndOnlyLoadedPagesAreWrittenBack)
{
    qm::test::TPagesRun run;
    TCVBitmap expected;
    expected.Assign(&run.Picture);
    TIPDialogParams& record = run.Proc->GetIPDialogParams();
    // Three fields for three outcomes: RGB is loaded and changed, HSL is loaded but left alone,
    // and HSV is never loaded. The odd hue 77 would be lost if the unloaded page wrote back its
    // controls.
    record.RGB_R = 5;
    record.HSL_L = 7;
    record.HSV_H = 77; // the HSV page is never shown
    run.Proc->SetPRPreviewParams({prppShowResetButton});
    EXPECT_TRUE(run.Run({peHSL, peRGB, peHSV}, [](TfPreviews& f) {
        f.PageControl1->SetActivePage(f.PageOfTag(3));
        // Called by hand after SetActivePage, so that the page is loaded from the record before
        // its sliders are used.
        f.PageControl1Change();
        TSliderPage& rgb = f.AdjustPages().RGB;
        rgb.Rows[0].Bar->SetPosition(50);
        f.ResetButton->Click();
        EXPECT_EQ(Shown(rgb), (TValues{5, 0, 0})) << "Reset reloads the record";
        // Moved away from the record a second time, so that "<<" has an amount of 60 to apply and
        // something to reload afterwards.
        rgb.Rows[0].Bar->SetPosition(60);
        f.ResultToSourceButton->Click();
        EXPECT_EQ(Shown(rgb), (TValues{5, 0, 0})) << "<< reloads the record";
        rgb.Rows[1].Bar->SetPosition(-8);
        f.OkButton->Click();
        return f.GetModalResult();
    }));
    // The 60 went into the picture with "<<", but the record keeps 5, because the page was
    // reloaded before OK wrote it back.
    EXPECT_EQ(record.RGB_R, 5);
    EXPECT_EQ(record.RGB_G, -8);
    EXPECT_EQ(record.HSL_L, 7) << "the first page was loaded and written back unchanged";
    EXPECT_EQ(record.HSV_H, 77) << "a page never shown is not written";
    // One entry comes from "<<" and one from OK. The Reset in between adds nothing to the log.
    ASSERT_EQ(run.Proc->GetPreviewsOperations()->GetCount(), 2);
    EXPECT_EQ(run.Proc->GetPreviewsOperations()->GetStrings(1), "RGB 5 -8 0");
    EXPECT_EQ(run.Proc->GetUndoCaptions(0), "RGB adjust,RGB adjust");
    // "<<" applied the page as it stood, then OK the reloaded values changed after it.
    _IntensityRGBall(expected, 60, 0, 0, 0, 0, expected.GetWidth(), expected.GetHeight(), {}, nullptr);
    _IntensityRGBall(expected, 5, -8, 0, 0, 0, expected.GetWidth(), expected.GetHeight(), {}, nullptr);
    EXPECT_EQ(qm::test::PixelMismatch(run.Picture, expected), "");
}

TEST(PreviewsHsvPage, TheColourBoxesSetTheShiftAndAPressOnTheResultPicksTheBaseColour)
{
    qm::test::TPagesRun run;
    run.Run({peHSV}, [](TfPreviews& f) {
        THSVPage& page = f.AdjustPages().HSV;
        // Gives the base colour known numbers, so the shift can be worked out as the new colour
        // minus the base.
        page.HSVBox3->SetHue(200);
        page.HSVBox3->SetSat(10);
        page.HSVBox3->SetVal(90);
        // A pick in the new colour's square: saturation and value there, the hue kept.
        page.HSVBox1->SetHue(230);
        page.HSVBox1->XMouseMove(30, 40);
        // The hue shift is 230 - 200 = 30. The picked saturation and value are read back from the
        // box, because they depend on where the point 30, 40 falls in its square.
        EXPECT_EQ(Shown(page.Sliders), (TValues{30, page.HSVBox1->GetSat() - 10, page.HSVBox1->GetVal() - 90}));

        // With the lock box clear, a press on the result view picks its colour there but leaves the preview.
        TCVBitmap before;
        before.Assign(f.Corvane2->GetCVBitmap());
        int32_t xd = 0, yd = 0, dxd = 0, dyd = 0, xs = 0, ys = 0, dxs = 0, dys = 0;
        f.Corvane2->GetRenderRectangles(xd, yd, dxd, dyd, xs, ys, dxs, dys);
        // Draws the view now, so that the canvas read on the next line holds the current result.
        f.Corvane2->Repaint();
        // The picture starts at xd, yd within the view, so the point 20, 10 of the result is found
        // at xd + 20, yd + 10. The press below uses the same offset.
        const TColor under = f.Corvane2->GetCanvas()->GetPixel(xd + 20, yd + 10);
        const TRGB shown = f.Corvane2->GetCVBitmap()->GetPixels_cv24RGB(20, 10);
        EXPECT_EQ(TColor2TRGB(under).r, shown.r) << "the screen shows the result there";
        int32_t hue = 0, sat = 0, val = 0;
        // The expected base colour is worked out from the result's own pixel, by the conversion
        // from the colour library.
        RGB2HSV(shown, hue, sat, val);
        qm::test::TMouse(*f.Corvane2).Press(xd + 20, yd + 10);
        EXPECT_EQ(page.HSVBox3->GetHue(), hue);
        EXPECT_EQ(page.HSVBox3->GetSat(), sat);
        EXPECT_EQ(page.HSVBox3->GetVal(), val);
        // The press replaces the base colour, so all three shifts are counted again from the new
        // base.
        EXPECT_EQ(Shown(page.Sliders),
                  (TValues{page.HSVBox1->GetHue() - hue, page.HSVBox1->GetSat() - sat, page.HSVBox1->GetVal() - val}));
        // The sliders have moved, but with the lock box clear the preview must wait for the
        // Preview button.
        EXPECT_EQ(qm::test::PixelMismatch(*f.Corvane2->GetCVBitmap(), before), "");
        f.CancelButton->Click();
        return f.GetModalResult();
    });
}

TEST(PreviewsHsvPage, AColourPickThatMovesSeveralSlidersRefreshesThePreviewOnce)
{
    qm::test::TPagesRun run;
    // The box must be ticked, or moving the sliders would ask for no preview and there would be
    // nothing to count.
    run.Proc->SetPRPreviewParams({prppDefaultLockPreview});
    run.Run({peHSV}, [](TfPreviews& f) {
        THSVPage& page = f.AdjustPages().HSV;
        std::vector<std::string> previews;
        TPreviewPage counting;
        counting.Apply = [&](TPreviewApply&) {
            // Notes what the edits show at the moment of each preview, so the list gives both how
            // many there were and whether the values were complete.
            previews.push_back(page.Sliders.Rows[1].Edit->GetText() + " " + page.Sliders.Rows[2].Edit->GetText());
            return std::string("HSV");
        };
        f.SetPage(5, counting); // the HSV page's tag: its previews are counted, its controls stay
        // Taken after the page has been replaced, so that it describes the sliders as they stand
        // just before the pick.
        const TValues before = page.Sliders.Values;
        page.HSVBox1->XMouseMove(30, 40); // saturation and value at once
        const TValues after = page.Sliders.Values;
        // Both values have to move, or a single preview would prove nothing about a pick that
        // changes several sliders.
        EXPECT_NE(after[1], before[1]);
        EXPECT_NE(after[2], before[2]);
        // A refresh for each slider would give two entries, the first pairing the new saturation
        // with the old value.
        EXPECT_EQ(previews, (std::vector<std::string>{std::to_string(after[1]) + " " + std::to_string(after[2])}))
            << "one preview, with both values in place";
        f.CancelButton->Click();
        return f.GetModalResult();
    });
}

TEST(PreviewsPageWords, EachPageTakesItsWordsInTheLanguage)
{
    for (const TMsgLanguage language : {msEnglish, msGerman, msFrench}) {
        SCOPED_TRACE(language);
        const auto word = [language](TMsgLanguageWords w) { return Utf16ToUtf8(cvmsg(w, language)); };
        // A new form for each language, so no caption can be left over from the one before.
        TComponentPtr<TfPreviews> form = MakeComponent<TfPreviews>(nullptr);
        form->SetLanguage(language);
        TAdjustPages& pages = form->AdjustPages();
        // Pairs a page's tag with its word. The tags do not follow the order of the tabs, so the
        // page is looked up by tag and not by index.
        const struct
        {
            int32_t Tag;
            TMsgLanguageWords Word;
        } tabs[] = {{1, CVMSG_CONTRAST}, {5, CVMSG_HSV},        {2, CVMSG_HSL},
                    {3, CVMSG_RGB},      {4, CVMSG_USERFILTER}, {6, CVMSG_EQUALIZATION}};
        for (const auto& tab : tabs)
            EXPECT_EQ(form->PageOfTag(tab.Tag)->GetCaption(), word(tab.Word)) << "tab " << tab.Tag;

        EXPECT_EQ(pages.Contrast.Label3->GetCaption(), word(CVMSG_CONTRAST));
        EXPECT_EQ(pages.Contrast.Label22->GetCaption(), word(CVMSG_BRIGHTNESS) + ":");
        EXPECT_EQ(pages.HSV.Sliders.Rows[2].Label->GetCaption(), word(CVMSG_VALUE) + " (V):");
        EXPECT_EQ(pages.HSV.Label13->GetCaption(), word(CVMSG_BASECOLOR) + ":");
        EXPECT_EQ(pages.HSV.Label14->GetCaption(), word(CVMSG_NEWCOLOR) + ":");
        EXPECT_EQ(pages.HSL.Rows[2].Label->GetCaption(), word(CVMSG_LUMINOSITY) + " (L):");
        EXPECT_EQ(pages.RGB.Rows[1].Label->GetCaption(), word(CVMSG_GREEN) + " (G):");

        const TUserFilterPage& filter = pages.UserFilter;
        // Group captions are compared through Spaced, as they differ from the bare word in the
        // table.
        EXPECT_EQ(filter.FilterGroup->GetCaption(), qm::test::Spaced(word(CVMSG_FILTERVALUES)));
        EXPECT_EQ(filter.PresetsGroup->GetCaption(), qm::test::Spaced(word(CVMSG_PRESETS)));
        EXPECT_EQ(filter.Label15->GetCaption(), word(CVMSG_DIVISOR));
        // The buttons keep their access keys.
        for (const auto& [button, w] : {std::pair{filter.Button4, CVMSG_LOAD}, std::pair{filter.Button5, CVMSG_SAVE}}) {
            std::string caption = button->GetCaption();
            // Expects exactly one access key mark and removes it from the copy, which leaves the
            // plain word for the next line.
            EXPECT_EQ(std::erase(caption, '&'), 1U) << button->GetCaption();
            EXPECT_EQ(caption, word(w));
        }
        EXPECT_EQ(filter.OpenDialog1->GetTitle(), word(CVMSG_LOADFILTER));
        EXPECT_EQ(filter.SaveDialog1->GetTitle(), word(CVMSG_SAVEFILTER));

        const TEqualizationPage& equalization = pages.Equalization;
        EXPECT_EQ(equalization.TopCaption->GetCaption(), word(CVMSG_EQUALIZATION));
        EXPECT_EQ(equalization.BottomCaption->GetCaption(), word(CVMSG_THRESHOLD));
        EXPECT_EQ(equalization.SpeedButton3->GetCaption(), word(CVMSG_EQUALIZE));
        EXPECT_EQ(equalization.HistogramGroup->GetCaption(), qm::test::Spaced(word(CVMSG_HISTOGRAM)));
        const TListItems& channels = *equalization.CheckListBox1->GetItems();
        // An ASSERT, because the lines below read entries 0 and 3. Three colour channels are
        // followed by grey.
        ASSERT_EQ(channels.GetCount(), 4);
        EXPECT_EQ(channels.GetStrings(0), word(CVMSG_RED));
        EXPECT_EQ(channels.GetStrings(3), word(CVMSG_GRAY));
    }
    // The comparisons above take both sides from the same table, so this makes sure that the table
    // really differs between languages.
    EXPECT_NE(Utf16ToUtf8(cvmsg(CVMSG_BRIGHTNESS, msGerman)), Utf16ToUtf8(cvmsg(CVMSG_BRIGHTNESS, msFrench)));
}

} // namespace
