// The effect pages of the processing dialog (bump map, lens, wave, morphology, rotation, gamma, sharpening) played
// through their controls: loading from the record (the automatic area, the refraction's tenths, the angle's two
// decimals), OK applying exactly the page's routine with its undo caption, log line and write-back; clicks on the
// result placing the area's centre at the source point under them; lengths scaled into the preview; the gamma
// curve; and the words of all eight pages.
#include "core/base/numeric.h"
#include "core/base/pixel_routines.h"
#include "core/base/text_utils.h"
#include "dialogs/controls/hsv_box.h"
#include "dialogs/previews/previews_pages_effects.h"
#include "dialogs/previews/previews_pages_test_support.h"
#include "platform/base/strings.h"
#include "platform/ui/controls/group_box.h"
#include "platform/ui/controls/list_controls.h"
#include "platform/ui/controls/page_control.h"
#include "processing/component/dialog_params.h"
#include "processing/effects/distortions.h"
#include "processing/effects/effects.h"
#include "processing/filters/morphology.h"
#include "processing/filters/neighbourhood_filters.h"
#include "view/picture/corvane_view.h"
#include "view/picture/mouse_events.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

// A routine of a processing component run on a copy of Picture.
void ThroughProc(TCVBitmap& Picture, const std::function<void(TCorvaneProc&)>& Routine)
{
    // The component lives only for this call and is attached to the caller's bitmap, so whatever
    // Routine does is found in Picture afterwards. Both uses depend on that: the expected result
    // of an OK case and the resized source of a run.
    TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
    proc->SetAttachedCVBitmap(&Picture);
    // An undo step would be of no use on a component that is gone when the function returns.
    proc->SetAutoUndo(false);
    Routine(*proc);
}

// Three different channel values, so that a swap of channels on the way from the colour box to the
// routine, the log line or the record would show.
const TRGB kLight = CreateRGB(250, 200, 90);

// One trip through a page. Record fills the settings before the form opens, User works the
// controls and the test then clicks OK. Routine builds the expected pixels on a separate copy, and
// Stored looks at the same settings record once the form has closed.
struct TOkCase
{
    // Names the case in the failure trace; nothing is compared with it.
    const char* Name;
    TPreviewEffect Effect;
    // Must run before the form opens, since User begins by checking what the page made of these
    // values.
    std::function<void(TIPDialogParams&)> Record;
    // What the user does on the page; it checks what the page loaded first.
    std::function<void(TEffectsPages&)> User;
    // Compared with undo caption 0 after OK.
    const char* UndoCaption;
    // The log line without its line end; the test appends the "\r\n".
    const char* Text;
    // The page's routine on the picture, with the values the user left.
    std::function<void(TCVBitmap&)> Routine;
    // The record after OK.
    std::function<void(TIPDialogParams&)> Stored;
};

// The table is built at the first call and handed out by reference. The lambdas capture nothing,
// so a case keeps no state from one run to the next.
const std::vector<TOkCase>& OkCases()
{
    static const std::vector<TOkCase> cases{
        {"Bump map", peBumpMap,
         [](TIPDialogParams& r) {
             // With the automatic area on, the page would work out its own box and ignore the four
             // numbers below.
             r.BUMPMAP_Auto = false;
             r.BUMPMAP_Left = 20;
             r.BUMPMAP_Top = 10;
             r.BUMPMAP_Width = 15;
             r.BUMPMAP_Height = 12;
             r.BUMPMAP_Src = 40;
             r.BUMPMAP_Col = CreateRGB(1, 2, 3);
         },
         [](TEffectsPages& p) {
             // The edits run left, top, width, height, then the page's own fifth value, so index 3
             // is the height and index 4 the source share.
             EXPECT_EQ(p.BumpMap.Edits[3].Edit->GetText(), "12");
             EXPECT_EQ(p.BumpMap.HSVBox2->GetBlue(), 3);
             p.BumpMap.Edits[2].Edit->SetText("18");
             p.BumpMap.Edits[4].Edit->SetText("x"); // no number: 0
             p.BumpMap.HSVBox2->SetRGB(kLight.r, kLight.g, kLight.b);
             p.HSVBox2Change(); // as the box's own pick fires it
         },
         "Bump Map", "Bumpmap 20 10 18 12 0 250,200,90",
         [](TCVBitmap& b) {
             TProgressRec none;
             // Left, top and height are as recorded, the width is the typed 18 and the 0 is what
             // "x" became. The rectangle after the colour covers the whole picture.
             _BumpMapping(b, 20, 10, 18, 12, 0, kLight, 0, 0, b.GetWidth(), b.GetHeight(), none);
         },
         [](TIPDialogParams& r) {
             // The width was loaded as 15 and the source share as 40, so these checks fail if OK
             // leaves the record alone.
             EXPECT_EQ(r.BUMPMAP_Width, 18);
             EXPECT_EQ(r.BUMPMAP_Src, 0);
             EXPECT_EQ(CVRGBToStr(r.BUMPMAP_Col), CVRGBToStr(kLight));
         }},
        {"Lens", peLens,
         [](TIPDialogParams& r) {
             // Off for the same reason as on the bump map page: the stored box has to be the one
             // in use.
             r.LENS_Auto = false;
             r.LENS_Left = 24;
             r.LENS_Top = 16;
             r.LENS_Width = 20;
             r.LENS_Height = 14;
             r.LENS_Ref = 1.5;
         },
         [](TEffectsPages& p) {
             EXPECT_EQ(p.Lens.Edits[4].Edit->GetText(), "5") << "the refraction's tenths above 1";
             // Twelve tenths above 1 give 1 + 12 / 10 = 2.2.
             p.Lens.Edits[4].Edit->SetText("12");
             // An exact comparison of doubles: the page has to arrive at the very value that the
             // literal 2.2 stands for, which the routine and the record check use as well.
             EXPECT_EQ(p.Lens.Refraction, 2.2);
         },
         "Lens effect", "Lens 24 16 20 14 2.2",
         [](TCVBitmap& b) {
             TProgressRec none;
             _lens(b, 24, 16, 20, 14, 2.2, none);
         },
         [](TIPDialogParams& r) { EXPECT_EQ(r.LENS_Ref, 2.2); }},
        {"Wave", peWave,
         [](TIPDialogParams& r) {
             // Phase and reflection are left at the record's defaults. The single click in User
             // must end with the box ticked, so the case relies on reflection being off in a new
             // record.
             r.WAVE_Amplitude = 3;
             r.WAVE_WaveLength = 10;
         },
         [](TEffectsPages& p) {
             p.Wave.Edits[2].Edit->SetText("90");
             p.Wave.CheckBox2->Click();
         },
         "Wave effect", "Wave 3 10 90 1",
         [](TCVBitmap& b) {
             TProgressRec none;
             // Amplitude and wavelength come from the record, phase and reflection from the user,
             // so one call covers both sources.
             _wave(b, 3, 10, 90, true, none);
         },
         [](TIPDialogParams& r) {
             EXPECT_EQ(r.WAVE_Phase, 90);
             EXPECT_TRUE(r.WAVE_Reflect);
         }},
        {"Morph filters", peMorph,
         [](TIPDialogParams& r) {
             // Loaded values differ from the final 3 and 2, so both the loading and the write-back
             // are seen.
             r.MORPH_Filter = 1;
             r.MORPH_WinSize = 1;
         },
         [](TEffectsPages& p) {
             EXPECT_EQ(p.Morph.ListBox2->GetItemIndex(), 1);
             p.Morph.ListBox2->ClickItem(3);
             // Typed sizes are held to the arrows' 1 .. 64: a window of 1000 would run for minutes.
             p.Morph.Edit35.Edit->SetText("1000");
             EXPECT_EQ(p.Morph.WinSize, 64);
             EXPECT_EQ(p.Morph.Edit35.Edit->GetText(), "64");
             p.Morph.Edit35.Edit->SetText("-3");
             // The lower end of the same range: -3 becomes 1.
             EXPECT_EQ(p.Morph.WinSize, 1);
             // A size within the range ends the typing, and this is the one the routine, the log
             // line and the record must carry.
             p.Morph.Edit35.Edit->SetText("2");
         },
         "Morph", "Morph 2 3", [](TCVBitmap& b) { _MorphFilter(b, 2, 3, 0, 0, b.GetWidth(), b.GetHeight()); },
         [](TIPDialogParams& r) {
             EXPECT_EQ(r.MORPH_Filter, 3);
             EXPECT_EQ(r.MORPH_WinSize, 2);
         }},
        {"Rotate", peRotate, [](TIPDialogParams& r) { r.ROTATE_Angle = 0.29; },
         [](TEffectsPages& p) {
             // The slider counts hundredths of a degree. In doubles 0.29 * 100 comes out just
             // below 29, so plain truncation would give 28.
             EXPECT_EQ(p.Rotate.TrackBarRotate->GetPosition(), 29) << "no hair lost to binary fractions";
             // The third decimal is dropped: 12.345 becomes position 1234, the angle 12.34, and
             // the edit is rewritten to match, so the text never promises more than is applied.
             p.Rotate.EditRotate->SetText("12.345");
             EXPECT_EQ(p.Rotate.TrackBarRotate->GetPosition(), 1234);
             EXPECT_EQ(p.Rotate.Angle, 12.34);
             EXPECT_EQ(p.Rotate.EditRotate->GetText(), "12.34");
             // This box is the horizontal flip, as the log line and the routine below show.
             p.Rotate.CheckBox3->Click();
         },
         "Rotate", "Rotate 12.34 Flip Horizontal",
         [](TCVBitmap& b) {
             // Flipped first: turning first, then flipping, would turn the other way.
             ThroughProc(b, [](TCorvaneProc& p) {
                 p.Flip(fdHorizontal);
                 p.Rotate(12.34, true, cvrFast, -1);
             });
         },
         [](TIPDialogParams& r) { EXPECT_EQ(r.ROTATE_Angle, 12.34); }},
        {"Gamma", peGamma, [](TIPDialogParams& r) { r.GAMMACORRECTION_Value = 2.2; },
         [](TEffectsPages& p) {
             // The gamma slider counts tenths, so 2.2 is position 22.
             EXPECT_EQ(p.Gamma.trkGamma->GetPosition(), 22);
             EXPECT_EQ(p.Gamma.edtGamma->GetText(), "2.2");
             // Item 1 is green. All channels start ticked, so one toggle leaves red and blue, the
             // "RB" of the log line and the set given to GammaCorrect.
             p.Gamma.cbxGamma->ToggleItem(1);
             // Position 18 is gamma 1.8; the edit is left alone here, so the value has to come
             // from the slider.
             p.Gamma.trkGamma->SetPosition(18);
         },
         "Gamma Correction", "GammaCorrection 1.8 RB",
         [](TCVBitmap& b) { ThroughProc(b, [](TCorvaneProc& p) {
                                p.GammaCorrect(1.8, {cvcRed, cvcBlue});
                            }); },
         [](TIPDialogParams& r) { EXPECT_EQ(r.GAMMACORRECTION_Value, 1.8); }},
        {"Sharpen", peSharpen,
         [](TIPDialogParams& r) {
             r.SHARPEN_Sharpen = 5;
             r.SHARPEN_Size = 2;
         },
         [](TEffectsPages& p) {
             EXPECT_EQ(p.Sharpen.Edit36->GetText(), "5");
             // The edit must follow the slider, while the size below is typed, so the two values
             // reach OK by different controls.
             p.Sharpen.TrackBar4->SetPosition(20);
             EXPECT_EQ(p.Sharpen.Edit36->GetText(), "20");
             p.Sharpen.Edit37.Edit->SetText("3");
         },
         "Sharpen", "Sharpen 20 3", [](TCVBitmap& b) { _Sharpen(b, 0, 0, b.GetWidth(), b.GetHeight(), 20, 3); },
         [](TIPDialogParams& r) {
             EXPECT_EQ(r.SHARPEN_Sharpen, 20);
             EXPECT_EQ(r.SHARPEN_Size, 3);
         }},
    };
    return cases;
}

// Runs every entry of OkCases through a real form. The expected picture is computed outside the
// dialog by calling the routine directly, so a page that passes a wrong or stale value shows up as
// a pixel difference even when its texts are right.
TEST(PreviewsEffectPages, OkAppliesThePagesRoutineWithItsCaptionLogLineAndWriteBack)
{
    for (const TOkCase& c : OkCases()) {
        SCOPED_TRACE(c.Name);
        // A new run for each case, since undo captions, log lines and record fields would
        // otherwise carry over into the next one.
        qm::test::TPagesRun run;
        TCVBitmap expected;
        // Copied before the form runs, because OK changes run.Picture in place.
        expected.Assign(&run.Picture);
        // The page reads the record as it opens, so this has to come before Run.
        c.Record(run.Proc->GetIPDialogParams());
        EXPECT_TRUE(run.Run({c.Effect}, [&](TfPreviews& f) {
            c.User(f.EffectsPages());
            f.OkButton->Click();
            return f.GetModalResult();
        }));
        c.Routine(expected);
        EXPECT_EQ(qm::test::PixelMismatch(run.Picture, expected), "");
        EXPECT_EQ(run.Proc->GetUndoCaptions(0), c.UndoCaption);
        // The whole text is compared, so a second line, for instance from a preview that logged
        // itself, would fail too.
        EXPECT_EQ(run.Proc->GetPreviewsOperations()->GetText(), std::string(c.Text) + "\r\n");
        c.Stored(run.Proc->GetIPDialogParams());
    }
}

// For 300 x 200 the longer side is 300, so width and height are both 150, and the middle is 150,
// 100.
TEST(PreviewsAreaPages, TheAutomaticAreaIsHalfTheLongerSideInTheMiddleOfTheSource)
{
    for (const TPreviewEffect effect : {peBumpMap, peLens}) {
        SCOPED_TRACE(effect);
        qm::test::TPagesRun run;
        run.Picture.Allocate(300, 200, cv24RGB);
        TIPDialogParams& record = run.Proc->GetIPDialogParams();
        // Both pages' fields are set alike, so one body serves either effect of the loop.
        record.BUMPMAP_Auto = record.LENS_Auto = true;
        record.BUMPMAP_Left = record.LENS_Left = 7; // ignored while automatic
        run.Run({effect}, [effect](TfPreviews& f) {
            TEffectsPages& pages = f.EffectsPages();
            // The cast gives both branches the type TAreaPage, so the reference binds to the page
            // itself and not to a copy.
            const TAreaPage& page = effect == peLens ? static_cast<TAreaPage&>(pages.Lens) : pages.BumpMap;
            // Left and Top hold the area's centre, not its corner: 150, 100 is the middle of the
            // picture.
            EXPECT_EQ((std::vector<int32_t>{page.Left, page.Top, page.Width, page.Height}),
                      (std::vector<int32_t>{150, 100, 150, 150}));
            EXPECT_EQ(page.Edits[2].Edit->GetText(), "150");
            f.CancelButton->Click();
            return f.GetModalResult();
        });
    }
}

// The source picture's point under client point X, Y of the result view, as the source view's own geometry
// places it: the result holds what the source view draws, where it draws it.
TPoint SourcePointUnder(TfPreviews& Form, int32_t X, int32_t Y)
{
    return {Form.Corvane1->XScr2Bmp(X), Form.Corvane1->YScr2Bmp(Y)};
}

// The click goes to the result view, while the expected point comes from the source view's
// geometry. The two views share one layout, so client coordinates found in one hold in the other.
TEST(PreviewsAreaPages, AClickOnTheResultCentresTheAreaOnTheSourcePointUnderIt)
{
    // Pictures smaller and larger than the views give the source view different zooms when fitted.
    for (const TSize size : {TSize{48, 32}, TSize{150, 110}, TSize{700, 260}}) {
        for (const TPreviewEffect effect : {peBumpMap, peLens}) {
            SCOPED_TRACE(testing::Message() << size.cx << "x" << size.cy << " effect " << effect);
            qm::test::TPagesRun run;
            qm::test::FillPagesPicture(run.Picture);
            // Resizing a filled picture keeps content in it at every size, where a newly allocated
            // one would have none.
            ThroughProc(run.Picture, [&](TCorvaneProc& p) { p.Resample(size.cx, size.cy, rfTriangle); });
            // The lock is set before the form opens; without it the click would move the area but
            // the operation text checked below would not follow.
            run.Proc->SetPRPreviewParams({prppDefaultLockPreview});
            run.Run({effect}, [&](TfPreviews& f) {
                TEffectsPages& pages = f.EffectsPages();
                TAreaPage& page = effect == peLens ? static_cast<TAreaPage&>(pages.Lens) : pages.BumpMap;
                int32_t xd = 0, yd = 0, dxd = 0, dyd = 0, xs = 0, ys = 0, dxs = 0, dys = 0;
                // Only the first four results are used: the origin and size of the drawn picture
                // in client coordinates. Clicks have to be offset by them, as a fitted picture
                // need not start at 0, 0.
                f.Corvane1->GetRenderRectangles(xd, yd, dxd, dyd, xs, ys, dxs, dys);
                // One point well inside and one close to the upper right corner, both within the
                // drawn picture.
                for (const TPoint at : {TPoint{xd + dxd / 3, yd + dyd / 2}, TPoint{xd + dxd - 2, yd + 1}}) {
                    // The right button here; the other tests press without naming a button.
                    qm::test::TMouse(*f.Corvane2).Click(at.X, at.Y, mbRight);
                    const TPoint expected = SourcePointUnder(f, at.X, at.Y);
                    // Shown smaller, one screen pixel holds several source pixels: any of them is under it.
                    const double span = std::max(1.0, 100 / f.Corvane1->GetZoomX());
                    // At zoom 50 the span is 2, so a neighbouring source pixel is accepted. At 100
                    // or more it is 1, and as both sides are whole numbers only the exact pixel
                    // passes.
                    EXPECT_LT(std::abs(page.Left - expected.X), span) << "zoom " << f.Corvane1->GetZoomX();
                    EXPECT_LT(std::abs(page.Top - expected.Y), span);
                    EXPECT_EQ(page.Edits[0].Edit->GetText(), std::to_string(page.Left));
                    EXPECT_EQ(page.Edits[1].Edit->GetText(), std::to_string(page.Top));
                }
                // Locked: the preview followed the click.
                EXPECT_TRUE(f.GetOpText().find(qm::test::Spaced(std::to_string(page.Left) + " " +
                                                                std::to_string(page.Top))) != std::string::npos)
                    << f.GetOpText();
                f.CancelButton->Click();
                return f.GetModalResult();
            });
        }
    }
}

// Checks both directions: the press turns a client point into a source point, and TPreviewApply's
// MapX and MapY turn that back into preview pixels. If either ignored the zoom or the scroll
// position, the round trip would miss the clicked pixel.
TEST(PreviewsAreaPages, TheClickUndoesThePreviewMappingAtAnyZoomAndScrollPosition)
{
    qm::test::TPagesRun run;
    run.Run({peLens}, [](TfPreviews& f) {
        TLensPage& lens = f.EffectsPages().Lens;
        // The page fits the source view on every preview; held still here to try zooms the user could reach on
        // another page.
        f.Corvane1->OnViewChange = nullptr;
        const struct
        {
            // In percent, as the division by 100 below shows: 300 draws a source pixel three
            // screen pixels wide.
            double Zoom;
            int32_t ViewX;
            int32_t ViewY;
        } views[] = {{300, 40, 25}, {250, 0, 13}, {400, 91, 60}, {100, 0, 0}};
        for (const auto& v : views) {
            SCOPED_TRACE(testing::Message() << "zoom " << v.Zoom << " at " << v.ViewX << "," << v.ViewY);
            f.Corvane1->SetZoom(v.Zoom);
            f.Corvane1->SetViewXY(v.ViewX, v.ViewY);
            int32_t xd = 0, yd = 0, dxd = 0, dyd = 0, xs = 0, ys = 0, dxs = 0, dys = 0;
            // Read again for each view, since zoom and scroll position can move the drawn
            // rectangle.
            f.Corvane1->GetRenderRectangles(xd, yd, dxd, dyd, xs, ys, dxs, dys);
            // Offsets from the drawn picture's origin. Neither 37 nor 29 is a multiple of 3 or 4,
            // so at zoom 300 and 400 the mapping has to deal with a remainder.
            const int32_t x = xd + 37;
            const int32_t y = yd + 29;
            // The press alone has to place the centre; no release is sent.
            qm::test::TMouse(*f.Corvane2).Press(x, y);
            const TPoint expected = SourcePointUnder(f, x, y);
            // Exact equality is possible here because no zoom is below 100, so a screen pixel
            // never holds more than one source pixel.
            EXPECT_EQ(lens.Left, expected.X);
            EXPECT_EQ(lens.Top, expected.Y);
            // Mapped back into the preview the centre lands on the clicked pixel's source pixel.
            TPreviewApply apply{*f.Corvane2,
                                *f.Corvane2->GetCVBitmap(),
                                true,
                                f.Corvane1->GetZoomX(),
                                f.Corvane1->GetViewX(),
                                f.Corvane1->GetViewY(),
                                {},
                                false};
            // The width of one source pixel on the screen, for example 2.5 at zoom 250.
            const double pixel = f.Corvane1->GetZoomX() / 100;
            // MapX counts from the drawn picture's origin, so xd is taken off first, which leaves
            // 37. Mapping back gives the start of the source pixel, so the click may lie up to one
            // such width after it but not before it.
            EXPECT_LE(x - xd - apply.MapX(lens.Left), pixel);
            EXPECT_GE(x - xd - apply.MapX(lens.Left), 0);
            EXPECT_LE(y - yd - apply.MapY(lens.Top), pixel);
        }
        f.CancelButton->Click();
        return f.GetModalResult();
    });
}

TEST(PreviewsEffectPages, NumbersBeyondTheIntegerRangeComeBackClamped)
{
    // Each value is far outside what an int32_t holds once scaled: an angle of 1e12 is 1e14
    // hundredths. Converting such a double to an integer is undefined in C++, so it has to be held
    // to the range first. Angle and gamma stop at the ends of their sliders, the refraction's edit
    // at INT32_MAX.
    const struct
    {
        const char* Name;
        TPreviewEffect Effect;
        std::function<void(TIPDialogParams&)> Record;
        std::function<void(TEffectsPages&)> User;
    } cases[] = {
        {"typed angle", peRotate, [](TIPDialogParams&) {},
         [](TEffectsPages& p) {
             // Slider and angle are both checked, as the clamped value has to reach the two alike:
             // 18000 hundredths are 180 degrees.
             p.Rotate.EditRotate->SetText("1e12");
             EXPECT_EQ(p.Rotate.TrackBarRotate->GetPosition(), 18000);
             EXPECT_EQ(p.Rotate.Angle, 180);
             p.Rotate.EditRotate->SetText("-1e12");
             EXPECT_EQ(p.Rotate.TrackBarRotate->GetPosition(), -18000);
             EXPECT_EQ(p.Rotate.Angle, -180);
         }},
        {"stored angle", peRotate, [](TIPDialogParams& r) { r.ROTATE_Angle = 1e12; },
         [](TEffectsPages& p) { EXPECT_EQ(p.Rotate.TrackBarRotate->GetPosition(), 18000); }},
        {"stored gamma", peGamma, [](TIPDialogParams& r) { r.GAMMACORRECTION_Value = -1e12; },
         [](TEffectsPages& p) { EXPECT_EQ(p.Gamma.trkGamma->GetPosition(), 1); }},
        {"stored refraction", peLens, [](TIPDialogParams& r) { r.LENS_Ref = 1e12; },
         [](TEffectsPages& p) { EXPECT_EQ(p.Lens.Edits[4].Edit->GetText(), std::to_string(INT32_MAX)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        qm::test::TPagesRun run;
        c.Record(run.Proc->GetIPDialogParams());
        // The checks are made inside User while the form is open; Cancel then closes it, and the
        // result of Run does not matter.
        run.Run({c.Effect}, [&](TfPreviews& f) {
            c.User(f.EffectsPages());
            f.CancelButton->Click();
            return f.GetModalResult();
        });
    }
}

// Marks the result view's picture, so that a test sees whether a preview ran since: a preview starts again from
// the copy of the source and so wipes the mark.
void MarkResult(TfPreviews& Form)
{
    // The colour must stay the one ResultMarked looks for. The 24-bit accessors rely on the result
    // view holding a cv24RGB picture.
    Form.Corvane2->GetCVBitmap()->SetPixels_cv24RGB(0, 0, CreateRGB(1, 2, 3));
}
// True while the mark stands, meaning no preview since MarkResult. This works only as long as the
// previewed picture does not itself have 1, 2, 3 at its first pixel.
bool ResultMarked(TfPreviews& Form)
{
    const TRGB at = Form.Corvane2->GetCVBitmap()->GetPixels_cv24RGB(0, 0);
    return at.r == 1 && at.g == 2 && at.b == 3;
}

TEST(PreviewsAreaPages, APressAndReleaseOnTheSamePointPreviewOnce)
{
    qm::test::TPagesRun run;
    // Without the lock a press would not preview, and the last check could not tell a new point
    // from an old one.
    run.Proc->SetPRPreviewParams({prppDefaultLockPreview});
    run.Run({peLens}, [](TfPreviews& f) {
        const TLensPage& lens = f.EffectsPages().Lens;
        int32_t xd = 0, yd = 0, dxd = 0, dyd = 0, xs = 0, ys = 0, dxs = 0, dys = 0;
        f.Corvane1->GetRenderRectangles(xd, yd, dxd, dyd, xs, ys, dxs, dys);
        qm::test::TMouse mouse(*f.Corvane2);
        mouse.Press(xd + 5, yd + 4);
        // Copied, because lens refers to the live page and its values change with the next press.
        const TPoint placed{lens.Left, lens.Top};
        // Marked after the press, whose own preview would have wiped it, so that only the release
        // is watched.
        MarkResult(f);
        mouse.Release(xd + 5, yd + 4);
        EXPECT_TRUE(ResultMarked(f)) << "the release at the press point previewed again";
        // Close to the opposite corner, so the source point is sure to differ from the first.
        mouse.Press(xd + dxd - 3, yd + dyd - 3);
        EXPECT_NE(lens.Left, placed.X);
        EXPECT_FALSE(ResultMarked(f)) << "a new point did not preview";
        f.CancelButton->Click();
        return f.GetModalResult();
    });
}

// The mark is set once and has to outlive the quiet changes but not the user's move, which shows
// that the scope holds previews back only while it lives.
TEST(PreviewsGammaPage, TheControlsRewrittenQuietlyDoNotPreview)
{
    qm::test::TPagesRun run;
    run.Proc->SetPRPreviewParams({prppDefaultLockPreview});
    run.Run({peGamma}, [](TfPreviews& f) {
        TGammaPage& page = f.EffectsPages().Gamma;
        MarkResult(f);
        {
            // Ends with the inner block, so the slider move further down counts as the user's
            // again.
            const qm::previews::TQuietScope quiet(f);
            page.trkGamma->SetPosition(35);
            page.cbxGamma->ToggleItem(0);
        }
        // Position 35 reads as 3.5: the quiet scope stops the preview, not the controls' keeping
        // in step.
        EXPECT_EQ(page.edtGamma->GetText(), "3.5") << "the edit follows the slider all the same";
        EXPECT_TRUE(ResultMarked(f));
        // Differs from the 35 set before, so the position really changes.
        page.trkGamma->SetPosition(30);
        EXPECT_FALSE(ResultMarked(f)) << "the user's move did not preview";
        f.CancelButton->Click();
        return f.GetModalResult();
    });
}

TEST(PreviewsWavePage, AmplitudeAndWavelengthScaleWithTheSourceZoomOnThePreviewOnly)
{
    qm::test::TPagesRun run;
    // Large enough that the fitted source view falls below 60 percent, which the check on the zoom
    // confirms; at 100 percent scaled and unscaled lengths would be the same.
    ThroughProc(run.Picture, [](TCorvaneProc& p) { p.Resample(400, 300, rfTriangle); });
    TIPDialogParams& record = run.Proc->GetIPDialogParams();
    record.WAVE_Amplitude = 9;
    record.WAVE_WaveLength = 25;
    record.WAVE_Phase = 30;
    run.Proc->SetPRPreviewParams({prppDefaultLockPreview});
    run.Run({peWave}, [](TfPreviews& f) {
        const double zoom = f.Corvane1->GetZoomX();
        EXPECT_LT(zoom, 60) << "the fitted source is shown small";
        TCVBitmap shown;
        // The preview is copied first, as the next step takes it off the result view.
        shown.Assign(f.Corvane2->GetCVBitmap());
        // Takes the previewed wave back, which leaves the unfiltered preview picture for the
        // direct call to start from.
        f.Corvane2->GetCorvaneProc()->Undo(false);
        TCVBitmap& expected = *f.Corvane2->GetCVBitmap();
        TProgressRec none;
        // Lengths are scaled and cut, not rounded: at zoom 50, amplitude 9 gives 4 and wavelength
        // 25 gives 12. The phase is no length and stays 30.
        _wave(expected, static_cast<int32_t>(9 * zoom / 100), static_cast<int32_t>(25 * zoom / 100), 30, false, none);
        EXPECT_EQ(qm::test::PixelMismatch(shown, expected), "");
        EXPECT_EQ(f.GetOpText(), "Wave 9 25 30 0") << "the text names the values as typed";
        f.CancelButton->Click();
        return f.GetModalResult();
    });
}

// Computes where each of the 256 levels should lie and expects a dark pixel there, then looks
// above and below the curve for untouched background. The first part alone would also pass on a
// view painted dark all over.
TEST(PreviewsGammaPage, TheCurvePassesThroughEachLevelsPointAndLeavesTheRestGrey)
{
    qm::test::TPagesRun run;
    run.Run({peGamma}, [](TfPreviews& f) {
        TGammaPage& page = f.EffectsPages().Gamma;
        // Gamma 2.2, 0.5 and 1.0: bent one way, bent the other way, and the straight line.
        for (const int32_t position : {22, 5, 10}) {
            SCOPED_TRACE(position);
            page.trkGamma->SetPosition(position);
            TCVBitmap& curve = *page.CorvaneView2->GetCVBitmap();
            const int32_t w = page.CorvaneView2->GetWidth();
            const int32_t h = page.CorvaneView2->GetHeight();
            EXPECT_EQ(curve.GetWidth(), w);
            EXPECT_EQ(curve.GetHeight(), h);
            // An EXPECT does not stop the test, so this keeps the loops below from reading outside
            // the bitmap. Leaving the loop, rather than the lambda, still lets Cancel close the
            // form.
            if (curve.GetWidth() != w || curve.GetHeight() != h)
                break;
            const double gamma = position / 10.0;
            // -1 marks a column that no level falls on, which happens when the view is wider than
            // 256 pixels.
            std::vector<int32_t> curveY(static_cast<size_t>(w), -1);
            for (int32_t i = 0; i <= 255; ++i) {
                // With gamma 2.2, level 128 becomes (128 / 255) ^ (1 / 2.2) * 255, about 186.
                const int32_t v = static_cast<int32_t>(std::lround(std::pow(i / 255.0, 1 / gamma) * 255));
                // Level 255 would land on column w, one past the end, so it is held to the last
                // column. The row below is held likewise for an output of 0.
                const int32_t x = std::min(static_cast<int32_t>(i / 255.0 * w), w - 1);
                // Rows count downwards, so the output is taken from 255 to put bright values at
                // the top.
                const int32_t y = std::min(static_cast<int32_t>((255 - v) / 255.0 * h), h - 1);
                EXPECT_LT(curve.GetPixels_cv24RGB(x, y).g, 160) << "level " << i << " at " << x << "," << y;
                // When several levels share a column, the last of them is kept.
                curveY[static_cast<size_t>(x)] = y;
            }
            // Columns where the curve is flat enough: well above and below it the background shows.
            int32_t checked = 0;
            // The first and last columns are left out because both neighbours are needed.
            for (int32_t x = 1; x + 1 < w; ++x) {
                const int32_t y = curveY[static_cast<size_t>(x)];
                // Where the curve is steep, its line covers many rows in one column, and six rows
                // away might still be on it. Such columns are skipped, as are those without a
                // level.
                if (y < 0 || std::abs(curveY[static_cast<size_t>(x - 1)] - y) > 1 ||
                    std::abs(curveY[static_cast<size_t>(x + 1)] - y) > 1)
                    continue;
                for (const int32_t far : {y - 6, y + 6})
                    if (far >= 0 && far < h) {
                        EXPECT_EQ(curve.GetPixels_cv24RGB(x, far).g, 208) << x << "," << far;
                        ++checked;
                    }
            }
            // Keeps the background check from passing merely because every column was skipped.
            EXPECT_GT(checked, 50);
        }
        f.CancelButton->Click();
        return f.GetModalResult();
    });
}

// The form is built but never run: SetLanguage alone has to reach every page, including ones that
// were not opened.
TEST(PreviewsEffectPages, EachPageTakesItsWordsInTheLanguage)
{
    for (const TMsgLanguage language : {msEnglish, msGerman, msFrench}) {
        SCOPED_TRACE(language);
        const auto word = [language](TMsgLanguageWords w) { return Utf16ToUtf8(cvmsg(w, language)); };
        // Group captions are expected in the form Spaced gives them, while plain labels and check
        // boxes carry the bare word.
        const auto group = [&word](TMsgLanguageWords w) { return qm::test::Spaced(word(w)); };
        TComponentPtr<TfPreviews> form = MakeComponent<TfPreviews>(nullptr);
        form->SetLanguage(language);
        const TEffectsPages& pages = form->EffectsPages();
        // Ties each tab's tag to its word, so a page that ends up under another tag is noticed.
        const struct
        {
            int32_t Tag;
            TMsgLanguageWords Word;
        } tabs[] = {{7, CVMSG_BUMPMAP},          {8, CVMSG_LENS},    {9, CVMSG_WAVE},
                    {10, CVMSG_MORPHFILTER},     {11, CVMSG_ROTATE}, {12, CVMSG_FFT},
                    {13, CVMSG_GAMMACORRECTION}, {14, CVMSG_SHARPEN}};
        for (const auto& tab : tabs)
            EXPECT_EQ(form->PageOfTag(tab.Tag)->GetCaption(), word(tab.Word)) << "tab " << tab.Tag;

        EXPECT_EQ(pages.BumpMap.Group->GetCaption(), group(CVMSG_LIGHT));
        EXPECT_EQ(pages.BumpMap.Edits[2].Label->GetCaption(), word(CVMSG_WIDTH) + ":");
        EXPECT_EQ(pages.BumpMap.ColorLabel->GetCaption(), word(CVMSG_COLOR) + ":");
        EXPECT_EQ(pages.BumpMap.Edits[4].Label->GetCaption(), word(CVMSG_SOURCEIMAGEQUANTITY) + " (%):");
        EXPECT_EQ(pages.Lens.Group->GetCaption(), group(CVMSG_LENS));
        EXPECT_EQ(pages.Lens.Edits[0].Label->GetCaption(), word(CVMSG_LEFT) + ":");
        EXPECT_EQ(pages.Lens.Edits[4].Label->GetCaption(), word(CVMSG_REFRACTION) + ":");
        EXPECT_EQ(pages.Wave.Group->GetCaption(), group(CVMSG_WAVE));
        EXPECT_EQ(pages.Wave.Edits[1].Label->GetCaption(), word(CVMSG_WAVELENGTH));
        EXPECT_EQ(pages.Wave.CheckBox2->GetCaption(), word(CVMSG_REFLECTIVE));
        EXPECT_EQ(pages.Morph.Group->GetCaption(), group(CVMSG_MORPHFILTER));
        EXPECT_EQ(pages.Morph.FilterLabel->GetCaption(), word(CVMSG_FILTER) + ":");
        EXPECT_EQ(pages.Morph.Edit35.Label->GetCaption(), word(CVMSG_WINDOWSIZE) + ":");
        // Stops the test here if the count is wrong, since the next line reads item 2.
        ASSERT_EQ(pages.Morph.ListBox2->GetItems()->GetCount(), 4);
        EXPECT_EQ(pages.Morph.ListBox2->GetItems()->GetStrings(2), word(CVMSG_OPEN));
        EXPECT_EQ(pages.Rotate.LabelRotate->GetCaption(), word(CVMSG_ROTATE) + ":");
        EXPECT_EQ(pages.Rotate.Label46->GetCaption(), group(CVMSG_FLIP));
        EXPECT_EQ(pages.Rotate.CheckBox4->GetCaption(), word(CVMSG_FLIPVER));
        EXPECT_EQ(pages.FFT.Group->GetCaption(), group(CVMSG_SELECTTHEREGIONTOCLEAR));
        EXPECT_EQ(pages.FFT.Clear->GetCaption(), word(CVMSG_CLEAR));
        EXPECT_EQ(pages.FFT.Button7->GetCaption(), word(CVMSG_RESET));
        EXPECT_EQ(pages.FFT.CheckBox1->GetCaption(), word(CVMSG_GRAYSCALE));
        EXPECT_EQ(pages.Gamma.Label39->GetCaption(), word(CVMSG_GAMMACORRECTION));
        EXPECT_EQ(pages.Gamma.ChannelsGroup->GetCaption(), group(CVMSG_CHANNELS));
        EXPECT_EQ(pages.Gamma.cbxGamma->GetItems()->GetStrings(1), word(CVMSG_GREEN));
        EXPECT_EQ(pages.Sharpen.Label44->GetCaption(), word(CVMSG_AMPLITUDE));
        EXPECT_EQ(pages.Sharpen.Label45->GetCaption(), word(CVMSG_WINDOWSIZE));
    }
    // The checks above take their expected words from cvmsg itself and would also pass if it gave
    // the same word for every language. This shows that two of the languages really differ.
    EXPECT_NE(Utf16ToUtf8(cvmsg(CVMSG_WAVELENGTH, msGerman)), Utf16ToUtf8(cvmsg(CVMSG_WAVELENGTH, msFrench)));
}

TEST(PreviewsGammaPage, NewWordsKeepTheChannelsTicks)
{
    qm::test::TPagesRun run;
    run.Run({peGamma}, [](TfPreviews& f) {
        TCheckListBox& channels = *f.EffectsPages().Gamma.cbxGamma;
        // Unticks red, so that the ticks differ from the state in which the list starts and a
        // reset would show.
        channels.ToggleItem(0);
        f.SetLanguage(msGerman);
        EXPECT_FALSE(channels.GetChecked(0));
        EXPECT_TRUE(channels.GetChecked(1));
        // Confirms that the items were in fact rewritten; otherwise the kept ticks would prove
        // nothing.
        EXPECT_EQ(channels.GetItems()->GetStrings(0), Utf16ToUtf8(cvmsg(CVMSG_RED, msGerman)));
        f.CancelButton->Click();
        return f.GetModalResult();
    });
}

// The list's words are replaced while an item is chosen, and the choice has to outlast that, as OK
// applies the filter by its index.
TEST(PreviewsMorphPage, NewWordsKeepTheChosenFilter)
{
    qm::test::TPagesRun run;
    run.Run({peMorph}, [](TfPreviews& f) {
        TListBox& filters = *f.EffectsPages().Morph.ListBox2;
        filters.ClickItem(2);
        f.SetLanguage(msGerman);
        EXPECT_EQ(filters.GetItemIndex(), 2);
        // Still four: the new words replace the old ones and are not added after them.
        EXPECT_EQ(filters.GetItems()->GetCount(), 4);
        EXPECT_EQ(filters.GetItems()->GetStrings(2), Utf16ToUtf8(cvmsg(CVMSG_OPEN, msGerman)));
        f.CancelButton->Click();
        return f.GetModalResult();
    });
}

} // namespace
