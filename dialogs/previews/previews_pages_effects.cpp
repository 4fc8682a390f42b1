// The pages of the area effects (bump map and lens, whose centre a click on the result places), the wave,
// morphological filters, rotation with flips, gamma correction with its curve and sharpening, and the making of
// all eight effect pages with their hooks into the frame.
#include "dialogs/previews/previews_pages_effects.h"

#include "core/base/numeric.h"
#include "core/base/pixel_routines.h"
#include "core/base/text_utils.h"
#include "dialogs/controls/hsv_box.h"
#include "dialogs/previews/previews_form.h"
#include "platform/base/strings.h"
#include "platform/ui/controls/group_box.h"
#include "platform/ui/controls/list_controls.h"
#include "platform/ui/controls/page_control.h"
#include "platform/ui/controls/up_down.h"
#include "processing/component/corvane_proc.h"
#include "processing/component/dialog_params.h"
#include "processing/effects/distortions.h"
#include "processing/effects/effects.h"
#include "processing/filters/morphology.h"
#include "processing/filters/neighbourhood_filters.h"
#include "render/cv_canvas.h"
#include "view/picture/corvane_view.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using qm::previews::CaptionWidth;
using qm::previews::GroupWord;
using qm::previews::KeepDecimal;
using qm::previews::KeepWholeNumber;
using qm::previews::ParsedOr;
using qm::previews::PlaceLabel;
using qm::previews::PlaceOn;
using qm::previews::PlaceTrackBar;
using qm::previews::RenameItems;
using qm::previews::TQuietScope;
using qm::previews::Trunc;
using qm::previews::TruncDecimal;
using qm::previews::Word;

// Each tag is used both to find the page's sheet and to install its hooks with SetPage, so the two
// uses must keep the same constant.
constexpr int32_t kBumpMapTag = 7;
constexpr int32_t kLensTag = 8;
constexpr int32_t kWaveTag = 9;
constexpr int32_t kMorphTag = 10;
constexpr int32_t kRotateTag = 11;
constexpr int32_t kGammaTag = 13;
constexpr int32_t kSharpenTag = 14;
// The upper end of the arrows for the area, refraction, amplitude and wavelength edits. The
// handlers of those edits do not hold typed numbers to it.
constexpr int32_t kAreaMax = 32767;
constexpr uint8_t kCurveBackground = 208;

// The labels' words of the area pages' first four edits, in the edits' order.
constexpr std::array<TMsgLanguageWords, 4> kAreaWords{CVMSG_LEFT, CVMSG_TOP, CVMSG_WIDTH, CVMSG_HEIGHT};
// One index runs through the captions, the words, the page's first four edits and TArea.
// Reordering one of them alone would put a label beside another value's edit.
constexpr std::array<const char*, 4> kAreaCaptions{"Left:", "Top:", "Width:", "Height:"};
// In the order of the list box's items. The chosen index is itself the operation number that is
// stored and given to the filter, so moving an entry changes what a stored number means.
constexpr std::array<TMsgLanguageWords, 4> kMorphWords{CVMSG_MAXIMUM, CVMSG_MINIMUM, CVMSG_OPEN, CVMSG_CLOSE};
constexpr std::array<TMsgLanguageWords, 3> kGammaChannelWords{CVMSG_RED, CVMSG_GREEN, CVMSG_BLUE};
constexpr std::array<const char*, 3> kChannelLetters{"R", "G", "B"};

// A caption, then an edit named Name with up-down arrows over Min .. Max stepping by Increment.
TSpinEdit PlaceSpinEdit(TfPreviews& Form, TWinControl* Parent, int32_t Left, int32_t Top, const char* Caption,
                        const char* Name, int32_t Min, int32_t Max, int32_t Increment)
{
    // The edit starts 110 to the right of Left and is 50 wide, and the arrows follow it without a
    // gap. With Left 10 the edit covers 120 to 170 and the arrows 170 to 186. The callers attach
    // OnChange afterwards, so the first text set here reaches no handler.
    TSpinEdit spin;
    spin.Label = PlaceLabel(Form, Parent, Left, Top + 4, Caption);
    spin.Edit = PlaceOn<TEdit>(Form, Parent, Left + 110, Top, 50, 21);
    spin.Edit->SetName(Name);
    spin.UpDown = PlaceOn<TUpDown>(Form, Parent, Left + 160, Top, 16, 21);
    spin.UpDown->SetMin(Min);
    spin.UpDown->SetMax(Max);
    spin.UpDown->SetIncrement(Increment);
    spin.UpDown->SetAssociate(spin.Edit);
    spin.Edit->SetText(IntToStr(Min));
    return spin;
}

void Show(TEdit& Edit, int32_t Value)
{
    // A new text can run the edit's OnChange. Callers therefore either keep the form's handlers
    // quiet or store the value in the page first, so that the handler finds nothing changed.
    Edit.SetText(IntToStr(Value));
}

// The tab's caption.
void SetTabWord(TfPreviews& Form, int32_t Tag, TMsgLanguageWords TabWord, TMsgLanguage Language)
{
    Form.PageOfTag(Tag)->SetCaption(Word(TabWord, Language));
}

// Area pages ---------------------------------------------------------------------------------------------------------

using TArea = std::array<int32_t, 4>;

// Left, top, width, height: ParsedArea and SetArea use the same order, which lets the change
// handlers compare what is typed with what is held by a single array comparison.
TArea AreaOf(const TAreaPage& Page)
{
    return {Page.Left, Page.Top, Page.Width, Page.Height};
}

TArea ParsedArea(const TAreaPage& Page)
{
    TArea area{};
    // An emptied or unreadable edit counts as 0, so a half-typed area is still a complete one.
    for (size_t i = 0; i < area.size(); ++i)
        area[i] = ParsedOr(*Page.Edits[i].Edit, 0);
    return area;
}

void SetArea(TAreaPage& Page, const TArea& Area)
{
    Page.Left = Area[0];
    Page.Top = Area[1];
    Page.Width = Area[2];
    Page.Height = Area[3];
}

// The area as the record keeps it, or, with the automatic flag, a box of half the longer side in the middle of the
// source picture.
void LoadArea(TfPreviews& Form, TAreaPage& Page, bool Automatic, const TArea& Stored)
{
    if (Automatic) {
        // A source of 800 x 600 gives a side of 400, so Left 400, Top 300, Width 400 and Height
        // 400. Left and Top are the picture's midpoint, not the corner of a box around it.
        TCVBitmap& source = *Form.Corvane1->GetCVBitmap();
        const int32_t side = std::max(source.GetWidth(), source.GetHeight()) / 2;
        SetArea(Page, {source.GetWidth() / 2, source.GetHeight() / 2, side, side});
    } else {
        SetArea(Page, Stored);
    }
    // The edits are filled from the page and not from Stored, so that they also show an automatic
    // area. Edits and page agree afterwards, and the change handler sees no difference until the
    // user types.
    const TArea area = AreaOf(Page);
    for (size_t i = 0; i < area.size(); ++i)
        Show(*Page.Edits[i].Edit, area[i]);
}

// The group of an area page with its four area edits (design names from FirstEdit on) and the page's own fifth.
void BuildArea(TfPreviews& Form, TAreaPage& Page, int32_t Tag, const char* Group, int32_t FirstEdit,
               const std::function<void()>& Change)
{
    TTabSheet* sheet = Form.PageOfTag(Tag);
    Page.Group = PlaceOn<TGroupBox>(Form, sheet, 8, 4, 200, 150);
    Page.Group->SetCaption(Group);
    for (size_t i = 0; i < kAreaCaptions.size(); ++i) {
        // A FirstEdit of 22 names the edits Edit22 to Edit25, and 27 names them Edit27 to Edit30.
        const std::string name = "Edit" + std::to_string(FirstEdit + static_cast<int32_t>(i));
        Page.Edits[i] = PlaceSpinEdit(Form, Page.Group, 10, 20 + static_cast<int32_t>(i) * 28, kAreaCaptions[i],
                                      name.c_str(), 0, kAreaMax, 10);
    }
    // The fifth edit is made by the caller after this returns, so it is still null here and is
    // skipped; the caller has to wire it itself. Each handler copies Change, because the reference
    // is to a temporary that ends with the call.
    for (TSpinEdit& spin : Page.Edits)
        if (spin.Edit != nullptr)
            spin.Edit->OnChange = [Change](TObject*) { Change(); };
}

void SetAreaWords(TAreaPage& Page, TMsgLanguage Language)
{
    for (size_t i = 0; i < kAreaWords.size(); ++i)
        Page.Edits[i].Label->SetCaption(Word(kAreaWords[i], Language) + ":");
}

// "l t w h": the area in the operation texts, as the page holds it (not as mapped into the preview).
std::string AreaText(const TAreaPage& Page)
{
    return IntToStr(Page.Left) + " " + IntToStr(Page.Top) + " " + IntToStr(Page.Width) + " " + IntToStr(Page.Height);
}

void BuildBumpMap(TEffectsPages& Pages)
{
    TfPreviews& form = Pages.Form;
    TBumpMapPage& page = Pages.BumpMap;
    BuildArea(form, page, kBumpMapTag, " Light ", 22, [&Pages] { Pages.Edit22Change(); });
    // Widened from the 200 that BuildArea gives, to take in the colour box, which reaches from 200
    // to 290.
    page.Group->SetWidth(300);
    page.ColorLabel = PlaceLabel(form, page.Group, 200, 8, "Color:");
    page.HSVBox2 = PlaceOn<THSVBox>(form, page.Group, 200, 24, 90, 90);
    page.HSVBox2->OnChange = [&Pages](TObject*) { Pages.HSVBox2Change(); };
    TTabSheet* sheet = form.PageOfTag(kBumpMapTag);
    // This edit sits on the sheet beside the group, not inside it as the lens page's fifth edit
    // does.
    page.Edits[4] = PlaceSpinEdit(form, sheet, 316, 12, "Source image quantity (%):", "Edit26", 0, 100, 10);
    // Under its words: beside the light's group there is no room for both on one row in most languages.
    page.Edits[4].Edit->SetBounds(316, 36, 50, 21);
    page.Edits[4].UpDown->SetBounds(366, 36, 16, 21);
    page.Edits[4].Edit->OnChange = [&Pages](TObject*) { Pages.Edit22Change(); };

    TPreviewPage hooks;
    // The page's fields are the values in use and the controls only show them. Both are set here,
    // so that a later handler compares the controls with fields that match them.
    hooks.Load = [&form, &page](TIPDialogParams& Params) {
        LoadArea(form, page, Params.BUMPMAP_Auto,
                 {Params.BUMPMAP_Left, Params.BUMPMAP_Top, Params.BUMPMAP_Width, Params.BUMPMAP_Height});
        page.Quantity = Params.BUMPMAP_Src;
        page.Light = Params.BUMPMAP_Col;
        Show(*page.Edits[4].Edit, page.Quantity);
        page.HSVBox2->SetRGB(page.Light.r, page.Light.g, page.Light.b);
    };
    hooks.Store = [&page](TIPDialogParams& Params) {
        Params.BUMPMAP_Left = page.Left;
        Params.BUMPMAP_Top = page.Top;
        Params.BUMPMAP_Width = page.Width;
        Params.BUMPMAP_Height = page.Height;
        Params.BUMPMAP_Src = page.Quantity;
        Params.BUMPMAP_Col = page.Light;
    };
    hooks.Apply = [&page](TPreviewApply& Apply) {
        const TRect r = Apply.WholeRect();
        // The area is kept in the source's coordinates and mapped only for the call, so the page's
        // own numbers do not change with the view. Quantity and colour are no lengths and go in
        // unmapped.
        _BumpMapping(Apply.Picture, Apply.MapX(page.Left), Apply.MapY(page.Top), Apply.MapLength(page.Width),
                     Apply.MapLength(page.Height), page.Quantity, page.Light, r.Left, r.Top, r.Right, r.Bottom,
                     Apply.Progress);
        return "Bumpmap " + AreaText(page) + " " + IntToStr(page.Quantity) + " " + CVRGBToStr(page.Light);
    };
    // The button is ignored, so any of them places the light. Page.Left and Page.Top move while
    // the width and height stay.
    hooks.ResultMouse = [&Pages](TMouseButton, int32_t X, int32_t Y) { Pages.AreaMouse(Pages.BumpMap, X, Y); };
    hooks.Words = [&form, &page](TMsgLanguage Language) {
        SetTabWord(form, kBumpMapTag, CVMSG_BUMPMAP, Language);
        page.Group->SetCaption(GroupWord(CVMSG_LIGHT, Language));
        SetAreaWords(page, Language);
        page.ColorLabel->SetCaption(Word(CVMSG_COLOR, Language) + ":");
        page.Edits[4].Label->SetCaption(Word(CVMSG_SOURCEIMAGEQUANTITY, Language) + " (%):");
    };
    form.SetPage(kBumpMapTag, hooks);
}

// The refraction edit shows the index's tenths above 1, as whole numbers.
int32_t RefractionShown(double Refraction)
{
    // An index of 1.5 shows as 5, and Edit27Change turns 5 back into 5 / 10 + 1 = 1.5. The two
    // formulas must stay each other's inverse, or a value would drift when it is shown and read
    // again.
    return TruncDecimal(Refraction * 10 - 10);
}

void BuildLens(TEffectsPages& Pages)
{
    TfPreviews& form = Pages.Form;
    TLensPage& page = Pages.Lens;
    BuildArea(form, page, kLensTag, " Lens ", 27, [&Pages] { Pages.Edit27Change(); });
    // Continues the spacing of the four area rows: the fifth starts at 20 + 4 * 28 = 132 and ends
    // at 153, which is why the group grows from 150 to 170 below.
    page.Edits[4] = PlaceSpinEdit(form, page.Group, 10, 20 + 4 * 28, "Refraction:", "Edit31", 0, kAreaMax, 1);
    page.Group->SetHeight(170);
    page.Edits[4].Edit->OnChange = [&Pages](TObject*) { Pages.Edit27Change(); };

    TPreviewPage hooks;
    hooks.Load = [&form, &page](TIPDialogParams& Params) {
        LoadArea(form, page, Params.LENS_Auto,
                 {Params.LENS_Left, Params.LENS_Top, Params.LENS_Width, Params.LENS_Height});
        // The page keeps the index as stored, while the edit shows only its tenths: 1.55 appears
        // as 5. Store still writes 1.55 as long as no edit of this page has been changed; after
        // that the index is the one the edit gives.
        page.Refraction = Params.LENS_Ref;
        Show(*page.Edits[4].Edit, RefractionShown(page.Refraction));
    };
    hooks.Store = [&page](TIPDialogParams& Params) {
        Params.LENS_Left = page.Left;
        Params.LENS_Top = page.Top;
        Params.LENS_Width = page.Width;
        Params.LENS_Height = page.Height;
        Params.LENS_Ref = page.Refraction;
    };
    hooks.Apply = [&page](TPreviewApply& Apply) {
        _lens(Apply.Picture, Apply.MapX(page.Left), Apply.MapY(page.Top), Apply.MapLength(page.Width),
              Apply.MapLength(page.Height), page.Refraction, Apply.Progress);
        return "Lens " + AreaText(page) + " " + CVFloatToStrS(page.Refraction);
    };
    // Shares AreaMouse with the bump map; the page passed in decides whose area the click moves.
    hooks.ResultMouse = [&Pages](TMouseButton, int32_t X, int32_t Y) { Pages.AreaMouse(Pages.Lens, X, Y); };
    hooks.Words = [&form, &page](TMsgLanguage Language) {
        SetTabWord(form, kLensTag, CVMSG_LENS, Language);
        page.Group->SetCaption(GroupWord(CVMSG_LENS, Language));
        SetAreaWords(page, Language);
        page.Edits[4].Label->SetCaption(Word(CVMSG_REFRACTION, Language) + ":");
    };
    form.SetPage(kLensTag, hooks);
}

// The wave, morphology ----------------------------------------------------------------------------------------------

void BuildWave(TEffectsPages& Pages)
{
    TfPreviews& form = Pages.Form;
    TWavePage& page = Pages.Wave;
    page.Group = PlaceOn<TGroupBox>(form, form.PageOfTag(kWaveTag), 8, 4, 220, 150);
    page.Group->SetCaption(" Wave ");
    page.Edits[0] = PlaceSpinEdit(form, page.Group, 10, 20, "Amplitude", "Edit32", 0, kAreaMax, 1);
    page.Edits[1] = PlaceSpinEdit(form, page.Group, 10, 48, "Wavelength", "Edit33", 0, kAreaMax, 1);
    page.Edits[2] = PlaceSpinEdit(form, page.Group, 10, 76, "Phase", "Edit34", 0, 359, 1);
    page.CheckBox2 = PlaceOn<TCheckBox>(form, page.Group, 10, 106, 150, 17);
    page.CheckBox2->SetCaption("Reflective");
    // One handler serves the three edits and the check box: it reads all four controls together
    // and previews only if one of the values differs.
    for (TSpinEdit& spin : page.Edits)
        spin.Edit->OnChange = [&Pages](TObject*) { Pages.Edit32Change(); };
    page.CheckBox2->OnClick = [&Pages](TObject*) { Pages.Edit32Change(); };

    TPreviewPage hooks;
    // The fields are set before the controls. A control that reports its change during the load
    // then meets a field that already has the new value.
    hooks.Load = [&page](TIPDialogParams& Params) {
        page.Amplitude = Params.WAVE_Amplitude;
        page.WaveLength = Params.WAVE_WaveLength;
        page.Phase = Params.WAVE_Phase;
        page.Reflect = Params.WAVE_Reflect;
        Show(*page.Edits[0].Edit, page.Amplitude);
        Show(*page.Edits[1].Edit, page.WaveLength);
        Show(*page.Edits[2].Edit, page.Phase);
        page.CheckBox2->SetChecked(page.Reflect);
    };
    hooks.Store = [&page](TIPDialogParams& Params) {
        Params.WAVE_Amplitude = page.Amplitude;
        Params.WAVE_WaveLength = page.WaveLength;
        Params.WAVE_Phase = page.Phase;
        Params.WAVE_Reflect = page.Reflect;
    };
    hooks.Apply = [&page](TPreviewApply& Apply) {
        // Amplitude and wavelength are lengths on the source: the preview shows them at the source view's zoom.
        _wave(Apply.Picture, Apply.MapLength(page.Amplitude), Apply.MapLength(page.WaveLength), page.Phase,
              page.Reflect, Apply.Progress);
        // The text gives the lengths as the user set them, not as mapped for the preview:
        // amplitude 10, wavelength 50, phase 90 and the box ticked give "Wave 10 50 90 1".
        return "Wave " + IntToStr(page.Amplitude) + " " + IntToStr(page.WaveLength) + " " + IntToStr(page.Phase) + " " +
               (page.Reflect ? "1" : "0");
    };
    hooks.Words = [&form, &page](TMsgLanguage Language) {
        SetTabWord(form, kWaveTag, CVMSG_WAVE, Language);
        page.Group->SetCaption(GroupWord(CVMSG_WAVE, Language));
        page.Edits[0].Label->SetCaption(Word(CVMSG_AMPLITUDE, Language));
        page.Edits[1].Label->SetCaption(Word(CVMSG_WAVELENGTH, Language));
        page.Edits[2].Label->SetCaption(Word(CVMSG_PHASE, Language));
        page.CheckBox2->SetCaption(Word(CVMSG_REFLECTIVE, Language));
    };
    form.SetPage(kWaveTag, hooks);
}

void BuildMorph(TEffectsPages& Pages)
{
    TfPreviews& form = Pages.Form;
    TMorphPage& page = Pages.Morph;
    page.Group = PlaceOn<TGroupBox>(form, form.PageOfTag(kMorphTag), 8, 4, 300, 150);
    page.Group->SetCaption(" Morph filters ");
    page.FilterLabel = PlaceLabel(form, page.Group, 10, 20, "Filter:");
    page.ListBox2 = PlaceOn<TListBox>(form, page.Group, 10, 36, 120, 100);
    // Added in the order of kMorphWords, which SetWords later writes over them item by item.
    for (const char* name : {"Maximum", "Minimum", "Open", "Close"})
        page.ListBox2->GetItems()->Add(name);
    page.Edit35 = PlaceSpinEdit(form, page.Group, 140, 36, "Window size:", "Edit35", 1, 64, 1);
    page.Edit35.Label->SetBounds(140, 20, 0, 0);
    // PlaceSpinEdit puts the edit to the right of its caption; here the caption stands above it.
    // The arrows have to be moved as well, to 140 + 50 = 190, to stay at the edit's right side.
    page.Edit35.Edit->SetLeft(140);
    page.Edit35.UpDown->SetLeft(190);
    page.Edit35.Edit->SetText("1");
    // The list and the size edit share a handler, which reads both controls whichever of them
    // changed.
    page.ListBox2->OnClick = [&Pages](TObject*) { Pages.Edit35Change(); };
    page.Edit35.Edit->OnChange = [&Pages](TObject*) { Pages.Edit35Change(); };

    TPreviewPage hooks;
    hooks.Load = [&page](TIPDialogParams& Params) {
        page.Operation = Params.MORPH_Filter;
        page.WinSize = Params.MORPH_WinSize;
        page.ListBox2->SetItemIndex(page.Operation);
        Show(*page.Edit35.Edit, page.WinSize);
    };
    hooks.Store = [&page](TIPDialogParams& Params) {
        Params.MORPH_Filter = page.Operation;
        Params.MORPH_WinSize = page.WinSize;
    };
    hooks.Apply = [&page](TPreviewApply& Apply) {
        const TRect r = Apply.WholeRect();
        _MorphFilter(Apply.Picture, page.WinSize, page.Operation, r.Left, r.Top, r.Right, r.Bottom,
                     Apply.Progress.OnProgress, Apply.Progress.Sender);
        // Window size first, then the operation's index: a window of 3 with the first list entry
        // gives "Morph 3 0".
        return "Morph " + IntToStr(page.WinSize) + " " + IntToStr(page.Operation);
    };
    hooks.Words = [&form, &page](TMsgLanguage Language) {
        SetTabWord(form, kMorphTag, CVMSG_MORPHFILTER, Language);
        page.Group->SetCaption(GroupWord(CVMSG_MORPHFILTER, Language));
        page.FilterLabel->SetCaption(Word(CVMSG_FILTER, Language) + ":");
        page.Edit35.Label->SetCaption(Word(CVMSG_WINDOWSIZE, Language) + ":");
        RenameItems(*page.ListBox2->GetItems(), kMorphWords, Language);
    };
    form.SetPage(kMorphTag, hooks);
}

// Rotation ----------------------------------------------------------------------------------------------------------

void BuildRotate(TEffectsPages& Pages)
{
    TfPreviews& form = Pages.Form;
    TRotatePage& page = Pages.Rotate;
    TTabSheet* sheet = form.PageOfTag(kRotateTag);
    page.LabelRotate = PlaceLabel(form, sheet, 8, 16, "Rotate:");
    page.EditRotate = PlaceOn<TEdit>(form, sheet, 70, 12, 60, 21);
    page.EditRotate->SetName("EditRotate");
    page.EditRotate->SetText("0");
    // The slider counts hundredths, so -18000 to 18000 stands for angles from -180 to 180, with a
    // tick every 5. The factor 100 returns in KeepDecimal here, in the load and in both change
    // handlers, and has to be changed in all of them together.
    page.TrackBarRotate = PlaceTrackBar(form, sheet, 140, 8, -18000, 18000, 500);
    KeepDecimal(*page.EditRotate, -180, 180, 100, form);
    page.TrackBarRotate->SetName("TrackBarRotate");
    page.TrackBarRotate->SetWidth(350);
    page.Label46 = PlaceLabel(form, sheet, 8, 60, "Flip:");
    page.CheckBox3 = PlaceOn<TCheckBox>(form, sheet, 70, 58, 150, 17);
    page.CheckBox3->SetCaption("Horizontally");
    page.CheckBox4 = PlaceOn<TCheckBox>(form, sheet, 70, 80, 150, 17);
    page.CheckBox4->SetCaption("Vertically");
    page.TrackBarRotate->OnChange = [&Pages](TObject*) { Pages.TrackBarRotateChange(); };
    page.EditRotate->OnChange = [&Pages](TObject*) { Pages.EditRotateChange(); };
    page.CheckBox3->OnClick = [&Pages](TObject*) { Pages.SpeedButtonFlipHorClick(); };
    // The handler does not ask which box was clicked; it only refreshes, and Apply reads both
    // boxes when it runs.
    page.CheckBox4->OnClick = page.CheckBox3->OnClick;

    TPreviewPage hooks;
    hooks.Load = [&form, &page](TIPDialogParams& Params) {
        // The angle stays as stored, while the slider takes whole hundredths: 12.345 puts it at
        // 1234. The stored angle is used until the slider or the edit is changed.
        page.Angle = Params.ROTATE_Angle;
        page.EditRotate->SetText(form.DecimalText(page.Angle));
        page.TrackBarRotate->SetPosition(TruncDecimal(page.Angle * 100));
        // The flips have no field of their own on the page and Store does not write them, so each
        // load starts with both cleared.
        page.CheckBox3->SetChecked(false);
        page.CheckBox4->SetChecked(false);
    };
    hooks.Store = [&page](TIPDialogParams& Params) { Params.ROTATE_Angle = page.Angle; };
    hooks.Apply = [&page](TPreviewApply& Apply) {
        // The flips and the turn work through the processing component of the view given, not on
        // Apply.Picture as the routines of the area pages do.
        TCorvaneProc& proc = *Apply.View.GetCorvaneProc();
        // The text names the angle first, even when it is 0, although the flips are carried out
        // before the turn: an angle of 90 with the first box ticked gives "Rotate 90 Flip
        // Horizontal".
        std::string text = "Rotate " + FloatToStr(page.Angle);
        // The flips mirror the picture as it is, before it turns.
        if (page.CheckBox3->GetChecked()) {
            proc.Flip(fdHorizontal);
            text += " Flip Horizontal";
        }
        if (page.CheckBox4->GetChecked()) {
            proc.Flip(fdVertical);
            text += " Flip Vertical";
        }
        // With an angle of 0 the rotation is skipped altogether, so a page with only flips ticked
        // does no more than flip.
        if (page.Angle != 0)
            proc.Rotate(page.Angle, true, cvrFast, -1);
        return text;
    };
    hooks.Words = [&form, &page](TMsgLanguage Language) {
        SetTabWord(form, kRotateTag, CVMSG_ROTATE, Language);
        page.LabelRotate->SetCaption(Word(CVMSG_ROTATE, Language) + ":");
        page.Label46->SetCaption(GroupWord(CVMSG_FLIP, Language));
        page.CheckBox3->SetCaption(Word(CVMSG_FLIPHOR, Language));
        page.CheckBox4->SetCaption(Word(CVMSG_FLIPVER, Language));
        // The two flip boxes stand one above the other, in a column clear of the "Flip" label's words.
        constexpr int32_t kDesignColumn = 70;
        constexpr int32_t kWordsGap = 4;
        // The label's new caption must already be set, because its width is measured here. At
        // scale 1 with the label at 8, a caption 70 wide gives 8 + 70 + 4 = 82, so the boxes move
        // to 82; a caption 30 wide gives 42, and they stay at 70.
        const int32_t column = std::max(Trunc(kDesignColumn * form.Scale()),
                                        page.Label46->GetLeft() + CaptionWidth(*page.Label46) + kWordsGap);
        for (TCheckBox* box : {page.CheckBox3, page.CheckBox4})
            box->SetLeft(column);
    };
    form.SetPage(kRotateTag, hooks);
}

// Gamma correction ---------------------------------------------------------------------------------------------------

double GammaOf(const TGammaPage& Page)
{
    // The slider is the only place the page keeps its gamma. Its range of 1 to 100 gives 0.1 to 10
    // and never 0, which DrawGammaGraph needs because it divides by this value.
    return Page.trkGamma->GetPosition() / 10.0;
}

void BuildGamma(TEffectsPages& Pages)
{
    TfPreviews& form = Pages.Form;
    TGammaPage& page = Pages.Gamma;
    TTabSheet* sheet = form.PageOfTag(kGammaTag);
    page.Label39 = PlaceLabel(form, sheet, 8, 12, "Gamma Correction");
    page.edtGamma = PlaceOn<TEdit>(form, sheet, 110, 8, 50, 21);
    page.edtGamma->SetName("edtGamma");
    page.trkGamma = PlaceTrackBar(form, sheet, 170, 4, 1, 100, 10);
    // The limits and the 10 steps to the unit repeat the slider's range of 1 to 100 in the edit's
    // terms; changing the slider's range or its factor means changing these too.
    KeepDecimal(*page.edtGamma, 0.1, 10, 10, form);
    page.trkGamma->SetName("trkGamma");
    page.trkGamma->SetPosition(1);
    page.ChannelsGroup = PlaceOn<TGroupBox>(form, sheet, 390, 40, 100, 100);
    page.ChannelsGroup->SetCaption("Channels");
    page.cbxGamma = PlaceOn<TCheckListBox>(form, page.ChannelsGroup, 0, 0, 0, 0);
    // Aligned to fill the group, so the empty bounds it was placed with do not matter.
    page.cbxGamma->SetAlign(alClient);
    for (const char* name : {"Red", "Green", "Blue"})
        page.cbxGamma->GetItems()->Add(name);
    page.CorvaneView2 = PlaceOn<TCorvaneView>(form, sheet, 20, 44, 361, 90);
    PlaceLabel(form, sheet, 20, 136, "0");
    PlaceLabel(form, sheet, 361, 136, "255");
    // Attached only now, after the first SetPosition above, so that building the page neither
    // draws the curve nor asks for a preview.
    page.trkGamma->OnChange = [&Pages](TObject*) { Pages.trkGammaChange(); };
    page.edtGamma->OnChange = [&Pages](TObject*) { Pages.edtGammaChange(); };
    page.cbxGamma->OnClick = [&Pages](TObject*) { Pages.cbxGammaClick(); };

    TPreviewPage hooks;
    hooks.Load = [&Pages, &page](TIPDialogParams& Params) {
        // Whole tenths only: a stored 2.25 puts the slider at 22, and as Store reads the slider,
        // 2.2 is written back.
        page.trkGamma->SetPosition(TruncDecimal(Params.GAMMACORRECTION_Value * 10));
        // Called directly, so that the edit and the curve are brought up to date even if the
        // slider already stood at this position.
        Pages.trkGammaChange();
        for (int32_t i = 0; i < 3; ++i)
            page.cbxGamma->SetChecked(i, true);
    };
    hooks.Store = [&page](TIPDialogParams& Params) { Params.GAMMACORRECTION_Value = GammaOf(page); };
    hooks.Apply = [&page](TPreviewApply& Apply) {
        TCVChannels channels;
        std::string letters;
        for (int32_t i = 0; i < 3; ++i)
            if (page.cbxGamma->GetChecked(i)) {
                // The item's index is cast to the channel, so the list must keep the order of
                // TCVChannelsItem, and kChannelLetters the same order. With the first two ticked
                // at 2.2 the text is "GammaCorrection 2.2 RG"; with none ticked the set and the
                // letters are both empty.
                channels.Include(static_cast<TCVChannelsItem>(i));
                letters += kChannelLetters[static_cast<size_t>(i)];
            }
        Apply.View.GetCorvaneProc()->GammaCorrect(GammaOf(page), channels);
        return "GammaCorrection " + FloatToStr(GammaOf(page)) + " " + letters;
    };
    hooks.Words = [&form, &page](TMsgLanguage Language) {
        SetTabWord(form, kGammaTag, CVMSG_GAMMACORRECTION, Language);
        page.Label39->SetCaption(Word(CVMSG_GAMMACORRECTION, Language));
        page.ChannelsGroup->SetCaption(GroupWord(CVMSG_CHANNELS, Language));
        RenameItems(*page.cbxGamma->GetItems(), kGammaChannelWords, Language);
    };
    form.SetPage(kGammaTag, hooks);
}

// Sharpening ---------------------------------------------------------------------------------------------------------

void BuildSharpen(TEffectsPages& Pages)
{
    TfPreviews& form = Pages.Form;
    TSharpenPage& page = Pages.Sharpen;
    TTabSheet* sheet = form.PageOfTag(kSharpenTag);
    page.Label44 = PlaceLabel(form, sheet, 8, 16, "Amplitude");
    page.Edit36 = PlaceOn<TEdit>(form, sheet, 110, 12, 50, 21);
    page.Edit36->SetName("Edit36");
    page.Edit36->SetText("0");
    // The slider moves in whole steps from 1 to 50, the same limits that KeepWholeNumber below
    // gives the edit.
    page.TrackBar4 = PlaceTrackBar(form, sheet, 170, 8, 1, 50, 5);
    KeepWholeNumber(*page.Edit36, 1, 50);
    page.TrackBar4->SetName("TrackBar4");
    page.TrackBar4->SetPosition(1);
    page.Edit37 = PlaceSpinEdit(form, sheet, 8, 52, "Window size", "Edit37", 1, 64, 1);
    page.Label45 = page.Edit37.Label;
    page.TrackBar4->OnChange = [&Pages](TObject*) { Pages.TrackBar4Change(); };
    // The window size has no slider, so its edit runs the slider's handler directly, which reads
    // both values. Edit36 needs its own handler, because its number has to reach the slider first.
    page.Edit37.Edit->OnChange = page.TrackBar4->OnChange;
    page.Edit36->OnChange = [&Pages](TObject*) { Pages.Edit36Change(); };

    TPreviewPage hooks;
    hooks.Load = [&page](TIPDialogParams& Params) {
        page.Amount = Params.SHARPEN_Sharpen;
        page.Size = Params.SHARPEN_Size;
        Show(*page.Edit36, page.Amount);
        Show(*page.Edit37.Edit, page.Size);
        // Moved last, when the amount is already held, so that the slider's handler would find
        // nothing new.
        page.TrackBar4->SetPosition(page.Amount);
    };
    hooks.Store = [&page](TIPDialogParams& Params) {
        Params.SHARPEN_Sharpen = page.Amount;
        Params.SHARPEN_Size = page.Size;
    };
    hooks.Apply = [&page](TPreviewApply& Apply) {
        const TRect r = Apply.WholeRect();
        _Sharpen(Apply.Picture, r.Left, r.Top, r.Right, r.Bottom, page.Amount, page.Size, Apply.Progress.OnProgress,
                 Apply.Progress.Sender);
        // An amount of 10 with a window of 3 gives "Sharpen 10 3".
        return "Sharpen " + IntToStr(page.Amount) + " " + IntToStr(page.Size);
    };
    hooks.Words = [&form, &page](TMsgLanguage Language) {
        SetTabWord(form, kSharpenTag, CVMSG_SHARPEN, Language);
        page.Label44->SetCaption(Word(CVMSG_AMPLITUDE, Language));
        page.Label45->SetCaption(Word(CVMSG_WINDOWSIZE, Language));
    };
    form.SetPage(kSharpenTag, hooks);
}

} // namespace

// Handlers -----------------------------------------------------------------------------------------------------------

void TEffectsPages::Edit22Change()
{
    // While the form is not ready, its controls are being filled by code and not by the user;
    // reading them then could take a mix of old and new edits into the page.
    if (!Form.GetReady())
        return;
    const TArea area = ParsedArea(BumpMap);
    const int32_t quantity = ParsedOr(*BumpMap.Edits[4].Edit, 0);
    // The numbers are compared, not the texts: changing "10" to "010" leaves the values alone and
    // costs no preview.
    if (area == AreaOf(BumpMap) && quantity == BumpMap.Quantity)
        return;
    SetArea(BumpMap, area);
    BumpMap.Quantity = quantity;
    Form.UpdatePreview();
}

void TEffectsPages::Edit27Change()
{
    if (!Form.GetReady())
        return;
    const TArea area = ParsedArea(Lens);
    // The inverse of RefractionShown: 5 gives 1.5, and an empty edit gives 1. The exact comparison
    // below is enough, since the same text always yields the same double; a loaded index with
    // finer decimals differs and is replaced.
    const double refraction = ParsedOr(*Lens.Edits[4].Edit, 0) / 10.0 + 1;
    if (area == AreaOf(Lens) && refraction == Lens.Refraction)
        return;
    SetArea(Lens, area);
    Lens.Refraction = refraction;
    Form.UpdatePreview();
}

void TEffectsPages::HSVBox2Change()
{
    if (!Form.GetReady())
        return;
    const THSVBox& box = *BumpMap.HSVBox2;
    // The box has no earlier value to compare with here, so each change it reports while the form
    // is ready leads to a preview.
    BumpMap.Light = CreateRGB(box.GetRed(), box.GetGreen(), box.GetBlue());
    Form.UpdatePreview();
}

void TEffectsPages::AreaMouse(TAreaPage& Page, int32_t X, int32_t Y)
{
    if (!Form.GetReady())
        return;
    TCorvaneView& source = *Form.Corvane1;
    int32_t offsetX = 0, offsetY = 0, dxd = 0, dyd = 0, xs = 0, ys = 0, dxs = 0, dys = 0;
    // Only the two offsets, where the view starts to draw the picture, are used; the other
    // variables are there because the call fills them all.
    source.GetRenderRectangles(offsetX, offsetY, dxd, dyd, xs, ys, dxs, dys);
    // The result holds what the source view draws, as it draws it: undo the preview mapping of the operations.
    const double zoom = source.GetZoomX();
    // A view with no zoom yet (nothing shown) maps no point back.
    if (zoom <= 0)
        return;
    // Takes off the drawing offset, adds how far the view is scrolled, and divides by the zoom in
    // percent. A click at X 120 with an offset of 20, no scrolling and a zoom of 50 gives (120 -
    // 20) * 100 / 50 = 200 on the source.
    const int32_t left = Trunc((X - offsetX + source.GetViewX()) * 100 / zoom);
    const int32_t top = Trunc((Y - offsetY + source.GetViewY()) * 100 / zoom);
    // The press and the release both come here: a click previews once, on the press.
    if (left == Page.Left && top == Page.Top)
        return;
    Page.Left = left;
    Page.Top = top;
    {
        // Without the scope, writing the first edit could run the change handler while the second
        // still shows the old top, and that old value would be taken back into the page. The block
        // ends before UpdatePreview, so the form has its former state again by then.
        const TQuietScope quiet(Form);
        Show(*Page.Edits[0].Edit, Page.Left);
        Show(*Page.Edits[1].Edit, Page.Top);
    }
    Form.UpdatePreview();
}

void TEffectsPages::Edit32Change()
{
    if (!Form.GetReady())
        return;
    const int32_t amplitude = ParsedOr(*Wave.Edits[0].Edit, 0);
    const int32_t waveLength = ParsedOr(*Wave.Edits[1].Edit, 0);
    const int32_t phase = ParsedOr(*Wave.Edits[2].Edit, 0);
    const bool reflect = Wave.CheckBox2->GetChecked();
    // All four values are compared at once, as the handler is not told which control called it.
    if (amplitude == Wave.Amplitude && waveLength == Wave.WaveLength && phase == Wave.Phase && reflect == Wave.Reflect)
        return;
    Wave.Amplitude = amplitude;
    Wave.WaveLength = waveLength;
    Wave.Phase = phase;
    Wave.Reflect = reflect;
    Form.UpdatePreview();
}

void TEffectsPages::Edit35Change()
{
    if (!Form.GetReady())
        return;
    const int32_t operation = Morph.ListBox2->GetItemIndex();
    // A typed size is held to the arrows' range: the filter's time grows with the square of the window.
    const TUpDown& range = *Morph.Edit35.UpDown;
    const int32_t typed = ParsedOr(*Morph.Edit35.Edit, 1);
    // A typed 100 becomes 64, and 0 becomes 1; a text that is no number is read as 1. The limits
    // come from the arrows, so changing their range in BuildMorph changes this one too.
    const int32_t winSize = std::clamp(typed, range.GetMin(), range.GetMax());
    if (winSize != typed) {
        // The corrected number is written with the handlers quiet, so that it does not run this
        // method again from within itself.
        const TQuietScope quiet(Form);
        Show(*Morph.Edit35.Edit, winSize);
    }
    // Tested after the correction: typing 100 while 64 is in use puts 64 back into the edit but
    // starts no new preview.
    if (operation == Morph.Operation && winSize == Morph.WinSize)
        return;
    Morph.Operation = operation;
    Morph.WinSize = winSize;
    Form.UpdatePreview();
}

void TEffectsPages::TrackBarRotateChange()
{
    if (!Form.GetReady())
        return;
    const double angle = Rotate.TrackBarRotate->GetPosition() / 100.0;
    if (angle == Rotate.Angle)
        return;
    // Stored before the edit is written. The edit's handler then reads back the same angle, since
    // the text carries both decimals, and stops there instead of moving the slider again.
    Rotate.Angle = angle;
    Rotate.EditRotate->SetText(Form.DecimalText(angle));
    Form.UpdatePreview();
}

void TEffectsPages::EditRotateChange()
{
    if (!Form.GetReady())
        return;
    // An empty text or a lone minus sign counts as 0, so the picture turns back to upright while a
    // new angle is being typed.
    const double typed = CVStrToFloatDefS(Trim(Rotate.EditRotate->GetText()), 0);
    if (typed == Rotate.Angle)
        return;
    // Through the slider, so that the angle keeps at most two decimals.
    Rotate.TrackBarRotate->SetPosition(TruncDecimal(typed * 100));
    // If moving the slider has already run this handler, the angle matches and the call returns at
    // once. Typing 12.345 sets the slider to 1234 and the angle to 12.34.
    TrackBarRotateChange();
}

void TEffectsPages::SpeedButtonFlipHorClick()
{
    if (Form.GetReady())
        Form.UpdatePreview();
}

void TEffectsPages::trkGammaChange()
{
    // The edit and the curve follow the slider even while a load sets it; only the preview waits.
    Gamma.edtGamma->SetText(Form.DecimalText(GammaOf(Gamma)));
    DrawGammaGraph();
    if (Form.GetReady())
        Form.UpdatePreview();
}

void TEffectsPages::edtGammaChange()
{
    if (!Form.GetReady())
        return;
    // The fallback is the current gamma, so an unreadable text leaves the slider where it is,
    // unlike the angle's edit, which falls back to 0.
    const double typed = CVStrToFloatDefS(Trim(Gamma.edtGamma->GetText()), GammaOf(Gamma));
    // Nothing more is done here: the curve and the preview follow from the slider's own handler,
    // trkGammaChange.
    Gamma.trkGamma->SetPosition(TruncDecimal(typed * 10));
}

void TEffectsPages::cbxGammaClick()
{
    DrawGammaGraph();
    if (Form.GetReady())
        Form.UpdatePreview();
}

void TEffectsPages::DrawGammaGraph()
{
    TCorvaneView& view = *Gamma.CorvaneView2;
    const int32_t w = view.GetWidth();
    const int32_t h = view.GetHeight();
    TCVBitmap& curve = *view.GetCVBitmap();
    // A view without an area, or a bitmap that cannot be allocated, ends the drawing quietly; the
    // page goes on working without a new curve.
    if (w <= 0 || h <= 0 || !curve.Allocate(w, h, cv24RGB))
        return;
    curve.Fill(RGB2TColor(kCurveBackground, kCurveBackground, kCurveBackground));
    const double gamma = GammaOf(Gamma);
    std::vector<TPoint> points;
    for (int32_t i = 0; i <= 255; ++i) {
        // Raises the level, as a fraction of 255, to 1 / gamma. With gamma 2, level 64 gives the
        // square root of 64 / 255, about 0.501, times 255, which rounds to 128.
        const int32_t v = blimit(static_cast<int32_t>(std::nearbyint(CVPower(i / 255.0, 1 / gamma) * 255)));
        // Levels are spread over the view's width and turned over, because y grows downwards. In a
        // view of 361 x 90 the point 64, 128 lands at x 90, y 44. Level 255 would come to x 361,
        // one past the last column, so the limits hold it to 360.
        points.push_back({ilimit(Trunc(i / 255.0 * w), 0, w - 1), ilimit(Trunc((255 - v) / 255.0 * h), 0, h - 1)});
    }
    {
        // The block ends the canvas before the view is updated, so the drawing is finished when
        // the curve is shown.
        TCVCanvas canvas(curve.GetCanvas(), true, true);
        canvas.GetPen()->SetTColor(clBlack);
        canvas.GetPen()->SetStyle(psSolid);
        canvas.GetPen()->SetWidth(1);
        canvas.Polyline(points);
    }
    view.Update();
}

void TEffectsPages::TrackBar4Change()
{
    if (!Form.GetReady())
        return;
    // An unreadable window size counts as 2 here, although the arrows start at 1.
    const int32_t size = ParsedOr(*Sharpen.Edit37.Edit, 2);
    if (Sharpen.TrackBar4->GetPosition() == Sharpen.Amount && size == Sharpen.Size)
        return;
    // Held before the edit is written, so that Edit36Change, if the new text runs it, reads an
    // equal amount and returns.
    Sharpen.Amount = Sharpen.TrackBar4->GetPosition();
    Sharpen.Size = size;
    Show(*Sharpen.Edit36, Sharpen.Amount);
    Form.UpdatePreview();
}

void TEffectsPages::Edit36Change()
{
    if (!Form.GetReady())
        return;
    const int32_t amount = ParsedOr(*Sharpen.Edit36, 1);
    if (amount == Sharpen.Amount)
        return;
    // The typed number goes to the slider, and TrackBar4Change then takes the amount from the
    // slider's position. The slider thus has the last word on the amount, and the preview is
    // requested in one place. An unreadable text counts as 1.
    Sharpen.TrackBar4->SetPosition(amount);
    TrackBar4Change();
}

// As with the adjustment pages, the hooks and handlers keep references into this heap object, so
// it must stay alive while the form can still call them. Each builder finds its sheet by tag and
// fills only its own page, so none of those shown here relies on another having run first.
std::unique_ptr<TEffectsPages> CreateEffectsPages(TfPreviews& Form)
{
    auto pages = std::make_unique<TEffectsPages>(Form);
    BuildBumpMap(*pages);
    BuildLens(*pages);
    BuildWave(*pages);
    BuildMorph(*pages);
    BuildRotate(*pages);
    BuildFFTPage(Form, *pages);
    BuildGamma(*pages);
    BuildSharpen(*pages);
    return pages;
}
