// The FFT page: a frequency view showing the spectrum of a reduced copy of the source, where the user selects the
// frequencies to clear; the preview is the inverse transform with them cleared, and OK clears the same part of the
// whole picture's transform. The selection goes into the parameters record after OK and comes back next time.
#include "dialogs/previews/previews_form.h"
#include "dialogs/previews/previews_pages_effects.h"
#include "platform/base/strings.h"
#include "platform/ui/controls/group_box.h"
#include "platform/ui/controls/page_control.h"
#include "platform/ui/controls/progress_bar.h"
#include "processing/component/corvane_proc.h"
#include "processing/component/dialog_params.h"
#include "processing/filters/fourier.h"
#include "view/picture/corvane_view.h"

#include <algorithm>

namespace qm::previews {

TSize ReducedFTSize(int32_t Width, int32_t Height)
{
    if (Width <= 0 || Height <= 0)
        return {};
    // The preview only needs enough of the picture to show what clearing does, fast enough to follow the user.
    constexpr int32_t kLeast = 128;
    int64_t w = 0;
    int64_t h = 0;
    if (Width > Height) {
        w = std::max(Width / 3, kLeast);
        h = w * Height / Width;
    } else {
        h = std::max(Height / 3, kLeast);
        w = int64_t{Width} * h / Height;
    }
    // A very thin picture still keeps a row or a column.
    return {static_cast<int32_t>(std::max<int64_t>(w, 1)), static_cast<int32_t>(std::max<int64_t>(h, 1))};
}

} // namespace qm::previews

namespace {

using qm::previews::GroupWord;
using qm::previews::PlaceOn;
using qm::previews::Word;

constexpr int32_t kFFTTag = 12;

TCVFtImageType TransformType(const TFFTPage& Page)
{
    return Page.CheckBox1->GetChecked() ? cvitGrayscale : cvitRGB;
}

// The preview's transform: of the source reduced in size, kept across previews.
void TransformReducedSource(TfPreviews& Form, TFFTPage& Page)
{
    TCVFtImage& transform = *Form.GetFT();
    transform.OnProgress = Page.CorvaneProc2->OnProgress;
    TCVBitmap& source = *Form.Corvane1->GetCVBitmap();
    const TSize size = qm::previews::ReducedFTSize(source.GetWidth(), source.GetHeight());
    TCVBitmap reduced;
    Form.Corvane1->GetCorvaneProc()->ResampleTo(&reduced, size.cx, size.cy, rfTriangle);
    transform.BuildFT(reduced, TransformType(Page));
    Page.ProgressBar1->SetPosition(0);
}

// The preview: the spectrum with the selected frequencies cleared, and its inverse in the result view. The
// transform kept for the next preview stays unfiltered.
void FilterPreview(TfPreviews& Form, TFFTPage& Page, TPreviewApply& Apply)
{
    TCVFtImage filtered;
    filtered.Assign(*Form.GetFT());
    TCorvaneView& spectrum = *Page.CorvaneView1;
    // A new spectrum in the view would drop the selection the user made on the last one.
    spectrum.SaveSelection();
    filtered.ClearZone(*spectrum.GetSelectionMask(), 0, 0);
    Page.CorvaneProc2->FTDisplayFrom(filtered);
    spectrum.Fit();
    spectrum.RestoreSelection(true, cvrsMoveToAdapt);
    Apply.View.GetCorvaneProc()->FTConvertFrom(filtered);
    Page.ProgressBar1->SetPosition(0);
}

// The whole source: its own transform, cleared under the selection stretched to that transform's square.
void FilterSource(TfPreviews& Form, TFFTPage& Page, TPreviewApply& Apply)
{
    TCVFtImage& transform = *Form.GetFT();
    transform.OnProgress = Page.CorvaneProc2->OnProgress;
    // Without a transform (a picture too large for one) the inverse would be black: the picture stays, and the
    // apply fails.
    if (transform.BuildFT(Apply.Picture, TransformType(Page))) {
        const std::unique_ptr<TCVMask> mask =
            Page.CorvaneView1->GetSelectionMask()->CreateResampledMask(transform.GetSide(), transform.GetSide());
        if (mask)
            transform.ClearZone(*mask, 0, 0);
        Apply.View.GetCorvaneProc()->FTConvertFrom(transform);
    } else {
        Apply.Failed = true;
    }
    Page.ProgressBar1->SetPosition(0);
}

std::string FilterText(const TFFTPage& Page)
{
    const TCVMask& mask = *Page.CorvaneView1->GetSelectionMask();
    return std::string("FFT ") + (Page.CheckBox1->GetChecked() ? " GRAYSCALE " : " RGB ") + " (" + IntToStr(mask.X1) +
           "," + IntToStr(mask.Y1) + "," + IntToStr(mask.X2) + "," + IntToStr(mask.Y2) + ")";
}

void LoadSelection(TIPDialogParams& Params, TCorvaneView& Spectrum)
{
    TMemoryStream& stored = Params.GetFFTData();
    if (stored.GetSize() > 0) {
        stored.SetPosition(0);
        // A stream the view refuses leaves it without a selection.
        Spectrum.LoadSelectionFromStream(&stored, cvrsMoveToAdapt);
    } else if (Params.GetFFT_Left() >= 0) {
        Spectrum.Select(Params.GetFFT_Left(), Params.GetFFT_Top(), Params.GetFFT_Right(), Params.GetFFT_Bottom(),
                        cvspReplace);
    }
}

void StoreSelection(TIPDialogParams& Params, TCorvaneView& Spectrum)
{
    Params.GetFFTData().Clear();
    if (Spectrum.GetSelected()) {
        // The box first: its setters empty the stream.
        Params.SetFFT_Left(Spectrum.GetSelX1());
        Params.SetFFT_Top(Spectrum.GetSelY1());
        Params.SetFFT_Right(Spectrum.GetSelX2());
        Params.SetFFT_Bottom(Spectrum.GetSelY2());
        Spectrum.SaveSelectionToStream(&Params.GetFFTData());
        Spectrum.DeSelect();
    } else {
        Params.SetFFT_Left(-1);
        Params.SetFFT_Top(-1);
        Params.SetFFT_Right(-1);
        Params.SetFFT_Bottom(-1);
    }
}

} // namespace

void TEffectsPages::ClearClick()
{
    if (Form.GetReady())
        Form.RefreshPreview();
}

void TEffectsPages::Button7Click()
{
    if (!Form.GetReady())
        return;
    FFT.CorvaneView1->DeSelect();
    Form.CopyOrg();
}

void TEffectsPages::CheckBox1Click()
{
    // The transform is of another kind now: it is made afresh.
    Form.CopyOrg();
}

void BuildFFTPage(TfPreviews& Form, TEffectsPages& Pages)
{
    TFFTPage& page = Pages.FFT;
    TTabSheet* sheet = Form.PageOfTag(kFFTTag);
    page.Group = PlaceOn<TGroupBox>(Form, sheet, 8, 4, 300, 152);
    page.Group->SetCaption(" Frequency domain image ");
    page.CorvaneView1 = PlaceOn<TCorvaneView>(Form, page.Group, 8, 18, 284, 110);
    page.CorvaneView1->SetLegacyBitmap(false);
    page.CorvaneView1->SetMouseInteract({miZoom, miSelect});
    page.CorvaneView1->SetSelectionBase(cvsbBitmap);
    page.ProgressBar1 = PlaceOn<TProgressBar>(Form, page.Group, 8, 132, 284, 12);
    page.CorvaneProc2 = TComponent::Create<TCorvaneProc>(&Form);
    page.CorvaneProc2->SetAttachedCorvane(page.CorvaneView1);
    page.CorvaneProc2->SetAutoUndo(false);
    page.CorvaneProc2->OnProgress = [&page](TObject*, int32_t Percent) { page.ProgressBar1->SetPosition(Percent); };
    page.Clear = PlaceOn<TButton>(Form, sheet, 320, 10, 75, 25);
    page.Clear->SetCaption("Clear");
    page.Clear->OnClick = [&Pages](TObject*) { Pages.ClearClick(); };
    page.Button7 = PlaceOn<TButton>(Form, sheet, 320, 42, 75, 25);
    page.Button7->SetCaption("Reset");
    page.Button7->OnClick = [&Pages](TObject*) { Pages.Button7Click(); };
    page.CheckBox1 = PlaceOn<TCheckBox>(Form, sheet, 320, 80, 150, 17);
    page.CheckBox1->SetCaption("Gray scale");
    page.CheckBox1->SetChecked(true);
    page.CheckBox1->OnClick = [&Pages](TObject*) { Pages.CheckBox1Click(); };

    TPreviewPage hooks;
    hooks.Load = [&page](TIPDialogParams& Params) {
        page.CheckBox1->SetChecked(Params.FFT_GrayScale);
        LoadSelection(Params, *page.CorvaneView1);
    };
    hooks.Store = [&page](TIPDialogParams& Params) {
        StoreSelection(Params, *page.CorvaneView1);
        Params.FFT_GrayScale = page.CheckBox1->GetChecked();
    };
    hooks.Rebuild = [&Form, &page] { TransformReducedSource(Form, page); };
    hooks.Apply = [&Form, &page](TPreviewApply& Apply) {
        if (Apply.OnPreview)
            FilterPreview(Form, page, Apply);
        else
            FilterSource(Form, page, Apply);
        return FilterText(page);
    };
    hooks.Words = [&Form, &page](TMsgLanguage Language) {
        Form.PageOfTag(kFFTTag)->SetCaption(Word(CVMSG_FFT, Language));
        page.Group->SetCaption(GroupWord(CVMSG_SELECTTHEREGIONTOCLEAR, Language));
        page.Clear->SetCaption(Word(CVMSG_CLEAR, Language));
        page.Button7->SetCaption(Word(CVMSG_RESET, Language));
        page.CheckBox1->SetCaption(Word(CVMSG_GRAYSCALE, Language));
    };
    Form.SetPage(kFFTTag, hooks);
}
