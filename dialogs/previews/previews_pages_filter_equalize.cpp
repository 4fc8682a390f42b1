// The user-filter page (nine weights and a divisor, presets, filter files) and the equalisation page (threshold
// and equalisation rulers over the result's histogram, its channel list and the automatic equalisation button).
#include "core/base/pixel_routines.h"
#include "core/base/text_utils.h"
#include "dialogs/controls/histogram_box.h"
#include "dialogs/controls/ruler_box.h"
#include "dialogs/previews/filter_file_dialog.h"
#include "dialogs/previews/previews_form.h"
#include "dialogs/previews/previews_pages_adjust.h"
#include "platform/base/flag_scope.h"
#include "platform/base/strings.h"
#include "platform/ui/controls/group_box.h"
#include "platform/ui/controls/list_controls.h"
#include "platform/ui/controls/page_control.h"
#include "platform/ui/controls/speed_button.h"
#include "platform/ui/controls/up_down.h"
#include "processing/component/dialog_params.h"
#include "processing/filters/convolution.h"
#include "processing/filters/filter_file.h"
#include "processing/tone/thresholds.h"

#include <algorithm>
#include <cmath>

namespace {

using qm::previews::GroupWord;
using qm::previews::ParsedOr;
using qm::previews::PlaceLabel;
using qm::previews::PlaceOn;
using qm::previews::RenameItems;
using qm::previews::Word;

// Builds two pages of the preview form and ties their controls to a state kept in the page
// structs. Each build function places the controls, connects their events and hands the form a set
// of hooks: Load copies the dialog parameters into the page, Store copies them back, Apply
// processes the picture and returns a text describing what was done. Event handlers change the
// page's state first and then ask the form to update its preview, so Apply works from that state
// and not from the edits or rulers. The equalisation page also takes over the form's histogram box
// by making it a child of its own panel.
constexpr int32_t kUserFilterTag = 4;
// Tags 0 to 8 are the nine weights and 9 is the divisor, so this is also the last index into Edits
// and UpDowns. Loops over the edits therefore run up to and including it.
constexpr int32_t kDivisorTag = 9;
constexpr const char* kFilterFiles = "Filter (*.flt)|*.flt";
constexpr TColor kGripGrey = 0x808080;
// The items of the channel list, in the order of the histogram's kinds.
constexpr int32_t kGrayItem = 3;
// Must stay in the same order as kChannelNames. The item index is also cast to a histogram kind in
// CheckListBox1Click, and the first three indices serve as channel numbers in RulerPosChange.
constexpr std::array<TMsgLanguageWords, 4> kChannelWords{CVMSG_RED, CVMSG_GREEN, CVMSG_BLUE, CVMSG_GRAY};
constexpr std::array<const char*, 4> kChannelNames{"Red", "Green", "Blue", "Gray"};

// The edits' design names in tag order: the grid row by row, then the divisor.
constexpr std::array<const char*, 10> kFilterEditNames{"Edit8",  "Edit11", "Edit14", "Edit9",  "Edit12",
                                                       "Edit15", "Edit10", "Edit13", "Edit16", "Edit20"};

// Returns a reference, so LoadFilt reads through it and Edit8Change writes through it. Weights are
// counted row by row: tag 5 gives row 5 / 3 = 1 and column 5 % 3 = 2. There is no range check, so
// Tag has to be 0 to 9.
int32_t& FilterValue(TGraphFilter& Filter, int32_t Tag)
{
    return Tag == kDivisorTag ? Filter.Divisor : Filter.Values[Tag / 3][Tag % 3];
}

// A grip's position as a level: truncated, and held in the byte's range the grips' limits keep it in.
uint8_t Level(double Position)
{
    // The clamp has to precede the cast, because converting a double outside the byte's range is
    // undefined in C++. A position of 99.8 gives 99, 300.5 gives 255 and -4.2 gives 0.
    return static_cast<uint8_t>(std::clamp(std::trunc(Position), 0.0, 255.0));
}

// The form is passed as owner, so the page only keeps a plain pointer. Title is the English text
// shown until the Words hook replaces it.
TFilterFileDialog* MakeFilterDialog(TfPreviews& Form, bool Save, const char* Title)
{
    auto* dialog = TComponent::Create<TFilterFileDialog>(&Form, Save);
    dialog->SetTitle(Title);
    dialog->SetFilter(kFilterFiles);
    dialog->SetDefaultExt("flt");
    return dialog;
}

// Holds what both rulers have in common; the caller adds what differs, such as the grips'
// direction. Two grips are set because RulerPosChange treats grip 0 as the low end and grip 1 as
// the high end, over levels 0 to 255.
void SetUpRuler(TRulerBox& Ruler)
{
    Ruler.SetBackground(TfPreviews::kSilver);
    Ruler.SetDPU(1.1333);
    Ruler.SetFrequency(16);
    Ruler.SetLabelFreq(32);
    Ruler.SetViewMax(255);
    Ruler.MaxGripHeight = 15;
    Ruler.SetGripsCount(2);
}

} // namespace

// The user filter --------------------------------------------------------------------------------------------------

void TUserFilterPage::LoadFilt(TfPreviews& Form)
{
    // Held while the edits are rewritten, since Edit8Change reads the divisor edit on every
    // change. If it ran here for tag 0 while a new filter has divisor 16 and the edit still shows
    // 1, it would put 1 back into Filter, and the loop would then write that 1 at tag 9.
    const qm::previews::TQuietScope quiet(Form);
    for (int32_t tag = 0; tag <= kDivisorTag; ++tag)
        Edits[static_cast<size_t>(tag)]->SetText(IntToStr(FilterValue(Filter, tag)));
}

void TAdjustPages::Edit8Change(TEdit& Changed)
{
    // One handler serves all ten edits and tells them apart by their tag.
    TUserFilterPage& page = UserFilter;
    if (!Form.GetReady())
        return;
    // The divisor is read again whichever edit changed. Text that doesn't parse counts as 1, which
    // leaves the weighted sum unscaled, while a weight that doesn't parse counts as 0 and drops
    // out of the sum.
    page.Filter.Divisor = ParsedOr(*page.Edits[kDivisorTag], 1);
    const int32_t tag = Changed.GetTag();
    // Tag 9 is left out because the divisor has just been stored above.
    if (tag < kDivisorTag)
        FilterValue(page.Filter, tag) = ParsedOr(Changed, 0);
    Form.UpdatePreview();
}

void TAdjustPages::ListBox1Click()
{
    TUserFilterPage& page = UserFilter;
    // An index of -1 means that nothing is selected, and it must not reach CVGetFilter.
    if (!Form.GetReady() || page.ListBox1->GetItemIndex() < 0)
        return;
    // Copies the preset into the page, so later edits change the page's filter and not the preset.
    // The list is filled from the form's presets in the Activate hook, so its order has to match
    // the numbering that CVGetFilter uses.
    page.Filter = *CVGetFilter(page.ListBox1->GetItemIndex());
    page.LoadFilt(Form);
    Form.UpdatePreview();
}

void TAdjustPages::Button4Click()
{
    TUserFilterPage& page = UserFilter;
    if (!Form.GetReady() || !page.OpenDialog1->Execute())
        return;
    // A file of another kind is read as nothing: the page keeps the filter it has.
    LoadFilterFromFile(page.OpenDialog1->GetFileName(), page.Filter);
    // Writes the filter back into the edits, so that they and page.Filter agree again before the
    // preview runs.
    page.LoadFilt(Form);
    Form.UpdatePreview();
}

void TAdjustPages::Button5Click()
{
    // Saves page.Filter, not the text in the edits. An edit that doesn't parse is therefore saved
    // as the fallback that Edit8Change stored for it.
    TUserFilterPage& page = UserFilter;
    if (Form.GetReady() && page.SaveDialog1->Execute())
        SaveFilterToFile(page.SaveDialog1->GetFileName(), page.Filter);
}

void BuildUserFilterPage(TfPreviews& Form, TAdjustPages& Pages)
{
    // The event handlers and hooks below hold references to Pages and to this page, so Pages has
    // to outlive the controls and the registered hooks.
    TUserFilterPage& page = Pages.UserFilter;
    TTabSheet* sheet = Form.PageOfTag(kUserFilterTag);
    page.FilterGroup = PlaceOn<TGroupBox>(Form, sheet, 8, 4, 236, 150);
    page.FilterGroup->SetCaption(" Filter values");
    for (int32_t tag = 0; tag <= kDivisorTag; ++tag) {
        const bool divisor = tag == kDivisorTag;
        // The weights form a grid with columns 74 and rows 28 pixels apart: tag 5 lands at left 10
        // + 2 * 74 = 158 and top 20 + 28 = 48. The divisor gets a row of its own below, at top
        // 112.
        const int32_t left = divisor ? 80 : 10 + tag % 3 * 74;
        const int32_t top = divisor ? 112 : 20 + tag / 3 * 28;
        TEdit* edit = PlaceOn<TEdit>(Form, page.FilterGroup, left, top, 41, 21);
        edit->SetName(kFilterEditNames[static_cast<size_t>(tag)]);
        edit->SetTag(tag);
        // Sits flush against the edit's right side. In the first column the pair covers 10 to 67,
        // which leaves a gap before the next column at 84.
        TUpDown* upDown = PlaceOn<TUpDown>(Form, page.FilterGroup, left + 41, top, 16, 21);
        upDown->SetMin(-100);
        upDown->SetMax(100);
        upDown->SetAssociate(edit);
        // Tag 4 is row 1, column 1, the centre of the grid. A 1 there with 0 in the other weights
        // is the filter that leaves a picture unchanged.
        upDown->SetPosition(tag == 4 ? 1 : 0);
        // Connected after the position is set, so that the starting value can't call Edit8Change
        // while page.Edits is still being filled; that handler uses the divisor's edit, which is
        // created last. The edit pointer is captured by value because it is local to the loop
        // pass.
        edit->OnChange = [&Pages, edit](TObject*) { Pages.Edit8Change(*edit); };
        page.Edits[static_cast<size_t>(tag)] = edit;
        page.UpDowns[static_cast<size_t>(tag)] = upDown;
    }
    page.Label15 = PlaceLabel(Form, page.FilterGroup, 10, 116, "Divisor");
    page.Button4 = PlaceOn<TButton>(Form, sheet, 252, 10, 75, 25);
    page.Button4->SetCaption("&Load");
    page.Button4->OnClick = [&Pages](TObject*) { Pages.Button4Click(); };
    page.Button5 = PlaceOn<TButton>(Form, sheet, 252, 42, 75, 25);
    page.Button5->SetCaption("&Save");
    page.Button5->OnClick = [&Pages](TObject*) { Pages.Button5Click(); };
    // Short of the page's right edge: the page's frame takes 4 pixels a side of the page control's width.
    page.PresetsGroup = PlaceOn<TGroupBox>(Form, sheet, 336, 4, 156, 150);
    page.PresetsGroup->SetCaption(" Presets");
    // The empty bounds don't matter, as alClient makes the list fill the group box.
    page.ListBox1 = PlaceOn<TListBox>(Form, page.PresetsGroup, 0, 0, 0, 0);
    page.ListBox1->SetAlign(alClient);
    page.ListBox1->OnClick = [&Pages](TObject*) { Pages.ListBox1Click(); };
    page.OpenDialog1 = MakeFilterDialog(Form, false, "Load filter");
    page.SaveDialog1 = MakeFilterDialog(Form, true, "Save filter");

    TPreviewPage hooks;
    // The filter is copied before LoadFilt runs, since LoadFilt fills the edits from page.Filter.
    hooks.Load = [&Form, &page](TIPDialogParams& Params) {
        page.Filter = Params.UserFilter;
        page.ListBox1->SetItemIndex(0);
        page.LoadFilt(Form);
    };
    hooks.Store = [&page](TIPDialogParams& Params) { Params.UserFilter = page.Filter; };
    // Filters the whole picture in place. The returned text carries the filter's values, so it
    // describes exactly what was applied.
    hooks.Apply = [&page](TPreviewApply& Apply) {
        const TRect r = Apply.WholeRect();
        _ApplyFilter(Apply.Picture, page.Filter, r.Left, r.Top, r.Right, r.Bottom, Apply.Progress);
        return "Filter " + CVGraphFilterToString(page.Filter);
    };
    // Presets and folders are fetched from the form each time the hook runs, so changes made to
    // them since the last time show up.
    hooks.Activate = [&Form, &page] {
        page.ListBox1->GetItems()->Assign(Form.GetFilterPresets());
        page.OpenDialog1->SetInitialDir(Form.fFiltersInitialDir);
        page.SaveDialog1->SetInitialDir(Form.fFiltersInitialDir);
    };
    hooks.Words = [&Form, &page](TMsgLanguage Language) {
        Form.PageOfTag(kUserFilterTag)->SetCaption(Word(CVMSG_USERFILTER, Language));
        page.FilterGroup->SetCaption(GroupWord(CVMSG_FILTERVALUES, Language));
        page.PresetsGroup->SetCaption(GroupWord(CVMSG_PRESETS, Language));
        page.Label15->SetCaption(Word(CVMSG_DIVISOR, Language));
        page.Button4->SetCaption(Word(CVMSG_LOAD, Language));
        page.Button5->SetCaption(Word(CVMSG_SAVE, Language));
        page.OpenDialog1->SetTitle(Word(CVMSG_LOADFILTER, Language));
        page.SaveDialog1->SetTitle(Word(CVMSG_SAVEFILTER, Language));
    };
    Form.SetPage(kUserFilterTag, hooks);
}

// Equalisation -----------------------------------------------------------------------------------------------------

void TAdjustPages::RulerPosChange(TRulerBox& Ruler, int32_t Grip)
{
    // Serves both rulers: RulerBox1 sets the threshold pair, the other one the equalisation pair.
    // When a grip is dragged past its partner, the partner follows: grip 0 moved to 150 with grip
    // 1 at 100 leaves both at 150.
    TEqualizationPage& page = Equalization;
    if (!Form.GetReady() || Grip < 0 || Grip > 1)
        return;
    // The grips never cross: the one not moved is pushed along.
    if (Ruler.GetGripsPos(1) < Ruler.GetGripsPos(0))
        Ruler.SetGripsPos(1 - Grip, Ruler.GetGripsPos(Grip));
    const bool threshold = &Ruler == page.RulerBox1;
    TLabel* end = threshold ? (Grip == 0 ? page.Label16 : page.Label17) : (Grip == 0 ? page.Label20 : page.Label21);
    // Truncated in the same way as in Level, so the label shows the number that is stored.
    end->SetCaption(IntToStr(static_cast<int64_t>(std::trunc(Ruler.GetGripsPos(Grip)))));
    // References into the page, so the loop below changes the levels that the Apply and Store
    // hooks read.
    TRGB& low = threshold ? page.ThresholdDown : page.EqDown;
    TRGB& high = threshold ? page.ThresholdUp : page.EqUp;
    // Gray stands for all three channels at once. With only Red ticked and the grips at 20 and
    // 200, the red levels become 20 and 200 while green and blue keep theirs; with nothing ticked
    // no level changes.
    const bool gray = page.CheckListBox1->GetChecked(kGrayItem);
    for (size_t c = 0; c < 3; ++c)
        if (gray || page.CheckListBox1->GetChecked(static_cast<int32_t>(c))) {
            // Both ends are written, not just the moved one, because the other grip may have been
            // pushed along.
            RGBChannel(low, c) = Level(Ruler.GetGripsPos(0));
            RGBChannel(high, c) = Level(Ruler.GetGripsPos(1));
        }
    Form.UpdatePreview();
}

void TAdjustPages::CheckListBox1Click()
{
    TEqualizationPage& page = Equalization;
    if (!Form.GetReady())
        return;
    // Starts empty and collects one kind for each ticked item, relying on the list having the
    // order of THistogramKindItem.
    THistogramKind kind;
    for (int32_t i = 0; i <= kGrayItem; ++i)
        if (page.CheckListBox1->GetChecked(i))
            kind.Include(static_cast<THistogramKindItem>(i));
    Form.HistogramBox1->SetHistogramKind(kind);
    // Read after the new kind is set, so that the threshold ruler lines up with the histogram as
    // it now stands. The ruler takes the remaining width: a start of 20 in a box 300 wide gives a
    // ruler of 280.
    const int32_t left = Form.HistogramBox1->GetHistogramXPos();
    page.RulerBox1->SetBounds(left, page.RulerBox1->GetTop(), Form.HistogramBox1->GetWidth() - left,
                              page.RulerBox1->GetHeight());
}

void TAdjustPages::SpeedButton3Click()
{
    // The button has already been toggled by its OnClick handler, and the Apply hook reads its
    // state during this update.
    Form.UpdatePreview();
}

void BuildEqualizationPage(TfPreviews& Form, TAdjustPages& Pages)
{
    TEqualizationPage& page = Pages.Equalization;
    TTabSheet* sheet = Form.PageOfTag(TfPreviews::kEqualizationTag);
    page.Panel5 = PlaceOn<TPanel>(Form, sheet, 4, 4, 300, 152);
    page.Panel5->SetBevelOuter(bvNone);
    page.Label20 = PlaceLabel(Form, page.Panel5, 0, 0, "0");
    page.Label21 = PlaceLabel(Form, page.Panel5, 280, 0, "255");
    page.TopCaption = PlaceLabel(Form, page.Panel5, 110, 0, "Equalization");
    page.RulerBox2 = PlaceOn<TRulerBox>(Form, page.Panel5, 0, 14, 300, 18);
    SetUpRuler(*page.RulerBox2);
    // The upper ruler's grips point down towards the histogram, and its own scale is switched off.
    page.RulerBox2->SetGripsDir(gdDown);
    page.RulerBox2->SetRuler(false);
    page.RulerBox2->SetFitInView(true);
    // The form's histogram box moves onto this panel, between the two rulers. The tops add up
    // without gaps: the upper ruler ends at 14 + 18 = 32 and the histogram at 32 + 70 = 102, where
    // the lower ruler begins.
    Form.HistogramBox1->SetParent(page.Panel5);
    Form.HistogramBox1->SetBounds(0, 32, 300, 70);
    page.RulerBox1 = PlaceOn<TRulerBox>(Form, page.Panel5, 0, 102, 300, 34);
    SetUpRuler(*page.RulerBox1);
    page.Label16 = PlaceLabel(Form, page.Panel5, 0, 138, "0");
    page.Label17 = PlaceLabel(Form, page.Panel5, 280, 138, "255");
    // The ends of the scales stand flush with the panel's right edge, whatever the font makes of their width.
    for (TLabel* end : {page.Label21, page.Label17})
        end->SetLeft(page.Panel5->GetWidth() - end->GetWidth());
    page.BottomCaption = PlaceLabel(Form, page.Panel5, 120, 138, "Threshold");
    // The ruler pointer is captured by value, as the loop variable is gone by the time a grip
    // moves.
    for (TRulerBox* ruler : {page.RulerBox1, page.RulerBox2})
        ruler->OnRulerPosChange = [&Pages, ruler](TObject*, int32_t Grip) { Pages.RulerPosChange(*ruler, Grip); };

    page.SpeedButton3 = PlaceOn<TSpeedButton>(Form, sheet, 316, 8, 80, 25);
    page.SpeedButton3->SetCaption("Equalize");
    page.SpeedButton3->OnClick = [&Pages, &page](TObject*) {
        // The handler switches the button itself, and does so before the update, so that the
        // preview already sees the new state.
        page.SpeedButton3->SetDown(!page.SpeedButton3->GetDown());
        Pages.SpeedButton3Click();
    };
    // Short of the page's right edge, as the filter page's presets.
    page.HistogramGroup = PlaceOn<TGroupBox>(Form, sheet, 316, 40, 176, 116);
    page.HistogramGroup->SetCaption(" Histogram ");
    page.CheckListBox1 = PlaceOn<TCheckListBox>(Form, page.HistogramGroup, 0, 0, 0, 0);
    page.CheckListBox1->SetAlign(alClient);
    for (const char* name : kChannelNames)
        page.CheckListBox1->GetItems()->Add(name);
    page.CheckListBox1->OnClick = [&Pages](TObject*) { Pages.CheckListBox1Click(); };

    TPreviewPage hooks;
    hooks.Load = [&Form, &page](TIPDialogParams& Params) {
        page.ThresholdDown = Params.EQUALIZATION_ThresholdDown;
        page.ThresholdUp = Params.EQUALIZATION_ThresholdUp;
        page.EqDown = Params.EQUALIZATION_EqDown;
        page.EqUp = Params.EQUALIZATION_EqUp;
        // The page opens with only Gray ticked, in step with the histogram kind set below, so the
        // first grip movement sets all three channels.
        for (int32_t i = 0; i <= kGrayItem; ++i)
            page.CheckListBox1->SetChecked(i, i == kGrayItem);
        Form.HistogramBox1->SetHistogramKind({hkGray});
        // A ruler has a single pair of grips, so it shows the red channel's levels: a lower
        // threshold of 10, 20, 30 puts the grip at 10. The green and blue levels are held only in
        // the page's fields.
        page.RulerBox1->SetGripsPos(0, page.ThresholdDown.r);
        page.RulerBox1->SetGripsPos(1, page.ThresholdUp.r);
        page.RulerBox2->SetGripsPos(0, page.EqDown.r);
        page.RulerBox2->SetGripsPos(1, page.EqUp.r);
        for (int32_t grip = 0; grip < 2; ++grip) {
            page.RulerBox1->SetGripsKind(grip, gkArrow2);
            page.RulerBox1->SetGripsCol(grip, kGripGrey);
            page.RulerBox2->SetGripsCol(grip, kGripGrey);
        }
        page.SpeedButton3->SetDown(false);
    };
    hooks.Store = [&page](TIPDialogParams& Params) {
        Params.EQUALIZATION_ThresholdDown = page.ThresholdDown;
        Params.EQUALIZATION_ThresholdUp = page.ThresholdUp;
        Params.EQUALIZATION_EqDown = page.EqDown;
        Params.EQUALIZATION_EqUp = page.EqUp;
    };
    hooks.Apply = [&page](TPreviewApply& Apply) {
        const TRect r = Apply.WholeRect();
        const TProgressRec& p = Apply.Progress;
        // The steps run on the same picture, one after the other: the threshold first, then the
        // equalisation on its result, then the automatic equalisation if it is on. Changing the
        // order changes the picture.
        _Threshold(Apply.Picture, page.ThresholdDown, page.ThresholdUp, CreateRGB(0, 0, 0), CreateRGB(255, 255, 255),
                   r.Left, r.Top, r.Right, r.Bottom, p.OnProgress, p.Sender);
        _HistEqualize(Apply.Picture, page.EqDown, page.EqUp, r.Left, r.Top, r.Right, r.Bottom, p.OnProgress, p.Sender);
        // Read once, so that the text returned below agrees with what was done to the picture.
        const bool automatic = page.SpeedButton3->GetDown();
        if (automatic)
            _HistAutoEqualize(Apply.Picture, r.Left, r.Top, r.Right, r.Bottom, p.OnProgress, p.Sender);
        return "Threshold " + CVRGBToStr(page.ThresholdDown) + " " + CVRGBToStr(page.ThresholdUp) + " HistEqualize " +
               CVRGBToStr(page.EqDown) + " " + CVRGBToStr(page.EqUp) + (automatic ? " (Equalize)" : "");
    };
    hooks.Words = [&Form, &page](TMsgLanguage Language) {
        const std::string equalization = Word(CVMSG_EQUALIZATION, Language);
        Form.PageOfTag(TfPreviews::kEqualizationTag)->SetCaption(equalization);
        page.TopCaption->SetCaption(equalization);
        page.BottomCaption->SetCaption(Word(CVMSG_THRESHOLD, Language));
        page.SpeedButton3->SetCaption(Word(CVMSG_EQUALIZE, Language));
        page.HistogramGroup->SetCaption(GroupWord(CVMSG_HISTOGRAM, Language));
        RenameItems(*page.CheckListBox1->GetItems(), kChannelWords, Language);
    };
    Form.SetPage(TfPreviews::kEqualizationTag, hooks);
}
