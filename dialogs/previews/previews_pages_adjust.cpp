// The slider pages (contrast and brightness, HSV, HSL, RGB) with the HSV page's colour picking, and the making of
// all six adjustment pages with their hooks into the frame.
#include "dialogs/previews/previews_pages_adjust.h"

#include "core/base/pixel_routines.h"
#include "core/colour/hsv.h"
#include "dialogs/controls/hsv_box.h"
#include "dialogs/previews/previews_form.h"
#include "platform/base/strings.h"
#include "platform/ui/controls/page_control.h"
#include "processing/analysis/statistics.h"
#include "processing/component/dialog_params.h"
#include "processing/tone/tone.h"
#include "view/picture/corvane_view.h"

#include <string>

namespace {

using qm::previews::PlaceLabel;
using qm::previews::PlaceOn;
using qm::previews::Word;

// A tag ties a page's two halves together: its controls go on the sheet PageOfTag gives for it,
// and its hooks go to the form under the same number in SetPage. Use one constant for both, or a
// page's hooks would serve another page's sheet.
constexpr int32_t kContrastTag = 1;
constexpr int32_t kHSLTag = 2;
constexpr int32_t kRGBTag = 3;
constexpr int32_t kHSVTag = 5;

// "<Name> a b c": a page's values as its operation text names them.
std::string ValuesText(const std::string& Name, const std::vector<int32_t>& Values)
{
    // The name HSL with the values 10, -5 and 0 gives "HSL 10 -5 0"; with no values the text is
    // the name alone.
    std::string text = Name;
    for (const int32_t value : Values) {
        text += ' ';
        text += IntToStr(value);
    }
    return text;
}

// The hooks every slider page has: load, write-back and the rows' words with the tab's.
TPreviewPage SliderHooks(TfPreviews& Form, TSliderPage& Page, int32_t Tag, TMsgLanguageWords TabWord)
{
    // The lambdas hold Form and Page by reference, so both must outlive the hooks, while Tag and
    // TabWord are copied because they end with this call. Apply is left unset: each builder adds
    // its own before it calls SetPage.
    TPreviewPage hooks;
    hooks.Load = [&Page](TIPDialogParams& Params) { Page.Load(Params); };
    hooks.Store = [&Page](TIPDialogParams& Params) { Page.Store(Params); };
    hooks.Words = [&Form, &Page, Tag, TabWord](TMsgLanguage Language) {
        Form.PageOfTag(Tag)->SetCaption(Word(TabWord, Language));
        Page.SetWords(Language);
    };
    return hooks;
}

// The order of the two rows is a contract: TContrastPage reads the contrast from Values[0] and the
// brightness from Values[1], and the two labels are taken by the same indices.
void BuildContrast(TfPreviews& Form, TContrastPage& Page)
{
    Page.Sliders.Build(
        Form, Form.PageOfTag(kContrastTag),
        {{"Edit1", "TrackBar1", "&Contrast:", CVMSG_CONTRAST, "", -100, 100, &TIPDialogParams::CONTRAST_Contrast},
         {"Edit21", "TrackBar12", "&Brightness:", CVMSG_BRIGHTNESS, ":", -100, 100,
          &TIPDialogParams::CONTRAST_Brightness}});
    Page.Label3 = Page.Sliders.Rows[0].Label;
    Page.Label22 = Page.Sliders.Rows[1].Label;

    TPreviewPage hooks = SliderHooks(Form, Page.Sliders, kContrastTag, CVMSG_CONTRAST);
    // This replaces the Load that SliderHooks made, so it has to load the sliders itself before it
    // measures the means. They are taken once per load, not at each preview, and Apply reuses
    // them.
    hooks.Load = [&Form, &Page](TIPDialogParams& Params) {
        Page.Sliders.Load(Params);
        _GetMediaContrastRGB(*Form.Corvane1->GetCVBitmap(), Page.RedMean, Page.GreenMean, Page.BlueMean);
    };
    hooks.Apply = [&Page](TPreviewApply& Apply) {
        const TRect r = Apply.WholeRect();
        const TProgressRec& p = Apply.Progress;
        // Contrast comes before brightness because the means describe the levels before any
        // brightness is added; in the other order the contrast would turn about means that the
        // shifted picture no longer has.
        _ContrastRGB(Apply.Picture, Page.Contrast(), Page.RedMean, Page.GreenMean, Page.BlueMean, r.Left, r.Top,
                     r.Right, r.Bottom, p.OnProgress, p.Sender);
        // The one brightness value goes in three times, so that red, green and blue move by the
        // same amount.
        _IntensityRGBall(Apply.Picture, Page.Brightness(), Page.Brightness(), Page.Brightness(), r.Left, r.Top, r.Right,
                         r.Bottom, p.OnProgress, p.Sender);
        return "Contrast " + IntToStr(Page.Contrast()) + " Brightness " + IntToStr(Page.Brightness());
    };
    Form.SetPage(kContrastTag, hooks);
}

using TShiftRoutine = void (*)(TCVBitmap&, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                               const TCVProgressEvent&, TObject*);

// The operation of a page of three shifts or offsets: the routine with the three values over the whole picture.
std::function<std::string(TPreviewApply&)> ShiftApply(TSliderPage& Page, TShiftRoutine Routine, const std::string& Name)
{
    // Page is captured by reference so that each run reads the values of that moment; Name is
    // copied, since the callers pass a temporary string made from a literal.
    return [&Page, Routine, Name](TPreviewApply& Apply) {
        const TRect r = Apply.WholeRect();
        // The page must have at least three rows, and their order in the builder is the order of
        // the routine's arguments: the first row's value becomes the first shift.
        Routine(Apply.Picture, Page.Values[0], Page.Values[1], Page.Values[2], r.Left, r.Top, r.Right, r.Bottom,
                Apply.Progress.OnProgress, Apply.Progress.Sender);
        return ValuesText(Name, Page.Values);
    };
}

void BuildHSL(TfPreviews& Form, TSliderPage& Page)
{
    Page.Build(
        Form, Form.PageOfTag(kHSLTag),
        {{"Edit4", "TrackBar2", "Hue (H):", CVMSG_HUE, " (H):", -180, 180, &TIPDialogParams::HSL_H},
         {"Edit2", "TrackBar3", "Saturation (S):", CVMSG_SATURATION, " (S):", -100, 100, &TIPDialogParams::HSL_S},
         {"Edit3", "TrackBar5", "Luminosity (L):", CVMSG_LUMINOSITY, " (L):", -100, 100, &TIPDialogParams::HSL_L}});
    TPreviewPage hooks = SliderHooks(Form, Page, kHSLTag, CVMSG_HSL);
    hooks.Apply = ShiftApply(Page, &_HSLvar, "HSL");
    Form.SetPage(kHSLTag, hooks);
}

// The same routine as the contrast page's brightness, here with a separate offset for each
// channel. An offset of 255 either way is enough to take an 8-bit channel from one end of its
// range to the other.
void BuildRGB(TfPreviews& Form, TSliderPage& Page)
{
    Page.Build(Form, Form.PageOfTag(kRGBTag),
               {{"Edit7", "TrackBar6", "Red (R):", CVMSG_RED, " (R):", -255, 255, &TIPDialogParams::RGB_R},
                {"Edit6", "TrackBar7", "Green (G):", CVMSG_GREEN, " (G):", -255, 255, &TIPDialogParams::RGB_G},
                {"Edit5", "TrackBar8", "Blue (B):", CVMSG_BLUE, " (B):", -255, 255, &TIPDialogParams::RGB_B}});
    TPreviewPage hooks = SliderHooks(Form, Page, kRGBTag, CVMSG_RGB);
    hooks.Apply = ShiftApply(Page, &_IntensityRGBall, "RGB");
    Form.SetPage(kRGBTag, hooks);
}

// Takes all the pages, not only its own, because the colour boxes and the result view's mouse hook
// call methods of TAdjustPages.
void BuildHSV(TfPreviews& Form, TAdjustPages& Pages)
{
    THSVPage& page = Pages.HSV;
    TTabSheet* sheet = Form.PageOfTag(kHSVTag);
    page.Sliders.Build(
        Form, sheet,
        {{"Edit19", "TrackBar9", "Hue (H):", CVMSG_HUE, " (H):", -180, 180, &TIPDialogParams::HSV_H},
         {"Edit18", "TrackBar10", "Saturation (S):", CVMSG_SATURATION, " (S):", -100, 100, &TIPDialogParams::HSV_S},
         {"Edit17", "TrackBar11", "Value (V):", CVMSG_VALUE, " (V):", -100, 100, &TIPDialogParams::HSV_V}});
    // The sliders are narrower here, leaving room for the two colour boxes on the right.
    for (TSliderPage::TRow& row : page.Sliders.Rows)
        row.Bar->SetWidth(170);
    // Short of the page's right edge: the page's frame takes 4 pixels a side of the page control's width.
    page.Label13 = PlaceLabel(Form, sheet, 326, 8, "Base color:");
    page.HSVBox3 = PlaceOn<THSVBox>(Form, sheet, 326, 24, 80, 80);
    page.Label14 = PlaceLabel(Form, sheet, 411, 8, "New color:");
    page.HSVBox1 = PlaceOn<THSVBox>(Form, sheet, 411, 24, 80, 80);
    page.HSVBox3->OnChange = [&Pages](TObject*) { Pages.HSVBox3Change(); };
    // Both boxes can share one handler, since it reads the two colours afresh and does not need to
    // know which box changed.
    page.HSVBox1->OnChange = page.HSVBox3->OnChange;

    TPreviewPage hooks = SliderHooks(Form, page.Sliders, kHSVTag, CVMSG_HSV);
    hooks.Apply = ShiftApply(page.Sliders, &_HSVvar, "HSV");
    hooks.ResultMouse = [&Pages](TMouseButton Button, int32_t X, int32_t Y) { Pages.Corvane2MouseUp(Button, X, Y); };
    // Replaces the Words hook from SliderHooks, so the tab's caption and the rows' words are set
    // again here before the two colour labels.
    hooks.Words = [&Form, &page](TMsgLanguage Language) {
        Form.PageOfTag(kHSVTag)->SetCaption(Word(CVMSG_HSV, Language));
        page.Sliders.SetWords(Language);
        page.Label13->SetCaption(Word(CVMSG_BASECOLOR, Language) + ":");
        page.Label14->SetCaption(Word(CVMSG_NEWCOLOR, Language) + ":");
    };
    Form.SetPage(kHSVTag, hooks);
}

} // namespace

void TAdjustPages::HSVBox3Change()
{
    if (!Form.GetReady())
        return;
    const THSVBox& base = *HSV.HSVBox3;
    const THSVBox& next = *HSV.HSVBox1;
    // A base of hue 200, saturation 50, value 60 and a new colour of 230, 40, 60 give the shifts
    // 30, -10 and 0. The list follows the slider rows' order, and moving all three in one call
    // costs one preview instead of three.
    HSV.Sliders.SetPositions(
        {next.GetHue() - base.GetHue(), next.GetSat() - base.GetSat(), next.GetVal() - base.GetVal()});
}

void TAdjustPages::Corvane2MouseUp(TMouseButton Button, int32_t X, int32_t Y)
{
    if (!Form.GetReady() || Button != mbLeft)
        return;
    // What the screen shows there: the result view's own drawing, background and all.
    const TRGB colour = TColor2TRGB(Form.Corvane2->GetCanvas()->GetPixel(X, Y));
    // The picked colour becomes the base only. The new colour stays as it was, so the shift is
    // what turns the picked colour into it.
    int32_t hue = 0, saturation = 0, value = 0;
    RGB2HSV(colour, hue, saturation, value);
    HSV.HSVBox3->SetHue(hue);
    HSV.HSVBox3->SetSat(saturation);
    HSV.HSVBox3->SetVal(value);
    // Called directly, so that the sliders follow the new base whether or not the setters above
    // report a change.
    HSVBox3Change();
}

// The pages sit on the heap because the hooks and handlers made here keep references into them:
// handing the pointer to the caller leaves those addresses unchanged. The object must therefore
// live as long as the form can still call them.
std::unique_ptr<TAdjustPages> CreateAdjustPages(TfPreviews& Form)
{
    auto pages = std::make_unique<TAdjustPages>(Form);
    BuildContrast(Form, pages->Contrast);
    BuildHSV(Form, *pages);
    BuildHSL(Form, pages->HSL);
    BuildRGB(Form, pages->RGB);
    BuildUserFilterPage(Form, *pages);
    BuildEqualizationPage(Form, *pages);
    return pages;
}
