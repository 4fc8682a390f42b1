// The save-parameters dialog's frame: the form built in code, the pages offered and shown, activation, the
// working copy's reload and write-back (OK and Apply), the lock box, progress and the interface words.
#include "dialogs/save_params/io_previews_form.h"

#include "dialogs/controls/preview_backdrop.h"
#include "dialogs/previews/previews_form.h"
#include "dialogs/previews/previews_page_parts.h"
#include "platform/base/flag_scope.h"
#include "platform/gfx/system_metrics.h"
#include "platform/ui/screen/screen.h"
#include "platform/ui/windows/application.h"
#include "processing/component/corvane_proc.h"
#include "render/interface_utils.h"
#include "view/picture/corvane_view.h"

#include <algorithm>
#include <array>

namespace {

using qm::previews::Place;
using qm::previews::Trunc;
using qm::previews::Word;

// The registry's entry of the format the parameters are for; nullptr without parameters or entry.
const TCVFileFormatInfo* SavedFormatEntry(const TIOParamsVals* IOParams)
{
    return IOParams != nullptr ? CVFileFormatGetInfo(IOParams->FileType) : nullptr;
}

// The page of each format's entry in the registry's dialog pages, and the pages in tab order.
struct TPageDesign
{
    TIOPreviewsPage Page;
    TPreviewParamsItems Member;
    const char* Name;
    const char* Caption;
    bool Simplified; // shown in the simplified layout (false: in the full one; both for the shared pages)
    bool Full;
};

constexpr std::array<TPageDesign, kIOPreviewsPageCount> kPageDesigns{{
    {pgJPEG1, ppJPEG, "TabSheetJPEG1", "JPEG", false, true},
    {pgJPEG2, ppJPEG, "TabSheetJPEG2", "JPEG", true, false},
    {pgTIFF1, ppTIFF, "TabSheetTIFF1", "TIFF", false, true},
    {pgTIFF2, ppTIFF, "TabSheetTIFF2", "TIFF", true, false},
    {pgGIF1, ppGIF, "TabSheetGIF1", "GIF", false, true},
    {pgGIF2, ppGIF, "TabSheetGIF2", "GIF", true, false},
    {pgBMP, ppBMP, "TabSheetBMP1", "BMP", true, true},
    {pgPCX, ppPCX, "TabSheetPCX1", "PCX", true, true},
    {pgPNG, ppPNG, "TabSheetPNG1", "PNG", true, true},
    {pgTGA, ppTGA, "TabSheetTGA1", "TGA", true, true},
    {pgJ2000, ppJ2000, "TabSheetJ20001", "JPEG2000", true, true},
}};

// The lock box's top in the simplified layout, in inches: 302 pixels at 96 pixels per inch. Written as that
// fraction, since the short decimal (3.1458333) falls a hair below it and would truncate to 301.
constexpr double kSimplifiedLockTop = 302.0 / 96.0;

} // namespace

TfIOPreviews::TfIOPreviews(TComponent* AOwner) : TForm(AOwner)
{
    BeginRead();
    SetBounds(0, 0, kDesignClientWidth + kFormFrame.Left + kFormFrame.Right,
              kDesignClientHeight + kFormFrame.Top + kFormFrame.Bottom);
    SetCaption("Parameters preview");
    SetBorderStyle(bsDialog);
    SetPosition(poOwnerFormCenter);
    GetFont()->SetName("MS Sans Serif");
    GetFont()->SetHeight(-11);
    CreateFrame();
    CreatePages();
    EndRead();
    SetPixelsPerInch(qm::ScreenPixelsPerInch());
    OnShow = [this](TObject*) { FormActivate(); };
    OnResize = [this](TObject*) { FormResize(); };
    FormCreate();
    FormResize();
}

// Nothing of its own to release: the controls are the form's components.
TfIOPreviews::~TfIOPreviews() = default;

void TfIOPreviews::CreateFrame()
{
    Image1 = Place(Read<TPreviewsBackdrop>(this), this, 0, 0, 0, 0);
    Image1->SetAlign(alClient);
    Label1 = Place(Read<TLabel>(this), this, 5, 1, 40, 13);
    Label1->SetCaption("Source:");
    Label2 = Place(Read<TLabel>(this), this, 227, 1, 40, 13);
    Label2->SetCaption("Result:");

    const TCVProgressEvent progress = [this](TObject*, int32_t Percent) { Corvane1Progress(Percent); };
    Corvane1 = Place(Read<TCorvaneView>(this), this, 6, 17, 200, 138);
    Corvane1->SetBackGround(clWhite);
    Corvane1->SetMouseInteract({miZoom, miScroll});
    Corvane1->OnViewChange = [this](TObject*, int32_t) { Corvane1ViewChange(); };
    Corvane1->SetOnProgress(progress);
    Corvane2 = Place(Read<TCorvaneView>(this), this, 227, 17, 200, 138);
    Corvane2->SetBackGround(clWhite);
    Corvane2->SetOnProgress(progress);
    ProgressBar1 = Place(Read<TProgressBar>(this), this, 6, 157, 200, 12);

    Button1 = Place(Read<TButton>(this), this, 432, 15, kDesignButtonWidth, 25);
    Button1->SetCaption("OK");
    Button1->SetModalResult(mrOk);
    Button1->SetDefault(true);
    Button1->OnClick = [this](TObject*) { Button1Click(); };
    Button2 = Place(Read<TButton>(this), this, 432, 43, kDesignButtonWidth, 25);
    // Alt+C as well as Escape, as the palette picker's Cancel this form opens (fCancelCaption).
    Button2->SetCaption("&Cancel");
    Button2->SetModalResult(mrCancel);
    Button2->SetCancel(true);
    Button3 = Place(Read<TButton>(this), this, 432, 76, kDesignButtonWidth, 25);
    Button3->SetCaption("&Preview");
    Button3->OnClick = [this](TObject*) { Button3Click(); };
    Button4 = Place(Read<TButton>(this), this, 432, 106, kDesignButtonWidth, 25);
    Button4->SetCaption("&Apply");
    Button4->OnClick = [this](TObject*) { Button4Click(); };

    chkLockPreview = Place(Read<TCheckBox>(this), this, 12, 398, 150, 17);
    chkLockPreview->SetCaption("Lock Preview");
    chkLockPreview->SetHint("Automatically updates your preview with the changes you have selected");
    chkLockPreview->SetShowHint(true);
    chkLockPreview->OnClick = [this](TObject*) { SpeedButton1Click(); };

    PageControl1 = Place(Read<TPageControl>(this), this, 8, 172, 513, 222);
    PageControl1->SetHotTrack(true);
    for (const TPageDesign& design : kPageDesigns) {
        TTabSheet* page = Read<TTabSheet>(this);
        page->SetName(design.Name);
        page->SetPageControl(PageControl1);
        page->SetCaption(design.Caption);
        Pages[design.Page] = page;
    }
    PageControl1->OnChange = [this](TObject*) {
        PageControl1Changing();
        PageControl1Change();
    };
    ColorDialog1 = Read<TColorDialog>(this);
}

void TfIOPreviews::FormCreate()
{
    fActivated = false;
    fDitherMethod = cvThreshold;
    for (TCorvaneView* view : {Corvane1, Corvane2})
        qm::previews::SetPreviewViewFont(*view);
    // The result is rebuilt from the source at every preview: nothing on it is ever undone.
    Corvane2->GetCorvaneProc()->SetAutoUndo(false);
    fCancelCaption = "&Cancel";
    for (TTrackBar* bar : {TrackBar13, TrackBar2, TrackBar1})
        bar->SetThumbLength(10);
    Button4->SetEnabled(false);
}

void TfIOPreviews::FormResize()
{
    if (Image1 != nullptr)
        Image1->ShowDialogsTexture();
}

TLabel* TfIOPreviews::WordLabel(TWinControl* Parent, int32_t Left, int32_t Top, const char* Caption,
                                TMsgLanguageWords Word, const char* After)
{
    TLabel* label = qm::previews::PlaceLabel(*this, Parent, Left, Top, Caption);
    Worded(label, Word, "", After);
    return label;
}

void TfIOPreviews::Worded(TControl* Control, TMsgLanguageWords Word, const char* Before, const char* After)
{
    fWordedCaptions.push_back({Control, Word, Before, After});
}

void TfIOPreviews::PlaceSizeLabels(TIOPreviewsPage Page, int32_t Left, int32_t Top, int32_t Across, int32_t Down)
{
    TSizeLabels& labels = SizeLabels[Page];
    labels.OriginalCaption = WordLabel(Pages[Page], Left, Top, "Original size:", CVMSG_ORIGINALSIZE);
    labels.Original = qm::previews::PlaceLabel(*this, Pages[Page], Left, Top + 16, "");
    labels.CompressedCaption =
        WordLabel(Pages[Page], Left + Across, Top + Down, "Compressed size:", CVMSG_COMPRESSEDSIZE);
    labels.Compressed = qm::previews::PlaceLabel(*this, Pages[Page], Left + Across, Top + Down + 16, "");
}

void TfIOPreviews::FitButtons()
{
    // The buttons of the right column keep one width, the widest caption's, and the form widens by what they gain.
    const std::array<TButton*, 4> buttons{Button1, Button2, Button3, Button4};
    int32_t width = kDesignButtonWidth;
    for (TButton* button : buttons)
        width = std::max(width, qm::previews::CaptionWidth(*button));
    const int32_t grow = width - Button1->GetWidth();
    for (TButton* button : buttons)
        button->SetWidth(width);
    SetWidth(GetWidth() + grow);
    PageControl1->SetWidth(PageControl1->GetWidth() + grow);
}

// The pages offered ----------------------------------------------------------------------------------------------

bool TfIOPreviews::SetPreviewParams(TPreviewParams Params)
{
    fPreviewPages = Params;
    // The automatic page is the one the registry gives the format about to be saved.
    if (const TCVFileFormatInfo* entry = SavedFormatEntry(fIOParams); Params.Contains(ppAUTO) && entry != nullptr)
        fPreviewPages = fPreviewPages + entry->DialogPage;
    return fPreviewPages != TPreviewParams{ppAUTO};
}

TIOPreviewsPage TfIOPreviews::ActivePage() const
{
    const TTabSheet* active = PageControl1->GetActivePage();
    for (size_t i = 0; i < Pages.size(); ++i)
        if (Pages[i] == active && active != nullptr)
            return static_cast<TIOPreviewsPage>(i);
    return pgNone;
}

void TfIOPreviews::ShowPages()
{
    const TCVFileFormatInfo* entry = SavedFormatEntry(fIOParams);
    const bool all = fPreviewPages.Contains(ppALL);
    TTabSheet* opening = nullptr;
    for (const TPageDesign& design : kPageDesigns) {
        if (!(fSimplified ? design.Simplified : design.Full))
            continue;
        if (!all && !fPreviewPages.Contains(design.Member))
            continue;
        Pages[design.Page]->SetTabVisible(true);
        // The page of the format about to be saved opens.
        if (entry != nullptr && entry->DialogPage.Contains(design.Member))
            opening = Pages[design.Page];
    }
    if (opening == nullptr)
        opening = PageControl1->FindNextPage(nullptr, true);
    PageControl1->SetActivePage(opening);
}

void TfIOPreviews::LayOutSimplified()
{
    for (TIOPreviewsPage page : {pgBMP, pgPCX, pgPNG, pgTGA, pgJ2000}) {
        TSizeLabels& labels = SizeLabels[page];
        labels.OriginalCaption->SetTop(61);
        labels.CompressedCaption->SetTop(61);
        labels.Original->SetTop(77);
        labels.Compressed->SetTop(77);
    }
    chkLockPreview->SetTop(Trunc(qm::ScreenPixelsPerInch() * kSimplifiedLockTop));
    for (TControl* control : std::initializer_list<TControl*>{
             LabelPNGBackground, Panel1, GroupBoxPNG, LabelTGABackground, Panel5, LabelTGAName, Edit13,
             LabelTGADescription, Edit14, LabelJ2000Photometric, ComboBox15})
        control->SetVisible(false);
}

// Activation -----------------------------------------------------------------------------------------------------

void TfIOPreviews::FormActivate()
{
    fReady = true;
    chkLockPreview->SetChecked(fDefaultLock);
    Button3->SetEnabled(!chkLockPreview->GetChecked());

    PageControl1->Hide();
    for (TTabSheet* page : Pages)
        page->SetTabVisible(false);
    ShowPages();
    if (fSimplified)
        LayOutSimplified();

    FillTIFFCompressionLists();
    for (TCorvaneView* view : {Corvane1, Corvane2}) {
        view->SetBackgroundStyle(cvbsChessboard);
        view->SetChessboardStyle(12, bsSolid);
    }
    PageControl1->Show();
    ResetParameters();
    ApplyParameters();
    Corvane1->Fit();
    Application()->ProcessMessages();
    PageControl1Change();
    fActivated = true;
    applyAct();
}

void TfIOPreviews::ResetParameters()
{
    if (fIOParams != nullptr)
        fValues.Reset(*fIOParams);
}

void TfIOPreviews::ApplyParameters()
{
    const qm::TValueScope<bool> quiet(fReady, false, fReady);
    switch (ActivePage()) {
    case pgJPEG1:
    case pgJPEG2:
        ApplyJPEG();
        break;
    case pgTIFF1:
        ApplyTIFF();
        break;
    case pgTIFF2:
        ApplyTIFFSimple();
        break;
    case pgGIF1:
    case pgGIF2:
        ApplyGIF();
        break;
    default:
        ApplyOthers();
        break;
    }
    TCVBitmap& source = *Corvane1->GetCVBitmap();
    const std::string original = BytesText(int64_t{source.GetRowLen()} * source.GetHeight());
    for (const TSizeLabels& labels : SizeLabels)
        labels.Original->SetCaption(original);
}

// Write-back and the frame's buttons --------------------------------------------------------------------------------

void TfIOPreviews::Button1Click()
{
    if (fIOParams != nullptr)
        fValues.StorePage(ActivePage(), *fIOParams);
}

void TfIOPreviews::Button4Click()
{
    Button1Click();
    Button4->SetEnabled(false);
}

void TfIOPreviews::Button3Click()
{
    applyAct();
}

void TfIOPreviews::SpeedButton1Click()
{
    if (chkLockPreview->GetChecked())
        applyAct();
    Button3->SetEnabled(!chkLockPreview->GetChecked());
}

void TfIOPreviews::PageControl1Changing()
{
    fReady = false;
}

void TfIOPreviews::PageControl1Change()
{
    fReady = true;
    // The edits of the page left that were not applied are dropped.
    ResetParameters();
    ApplyParameters();
    if (Locked())
        applyAct();
    Button4->SetEnabled(false);
}

void TfIOPreviews::Corvane1ViewChange()
{
    Corvane2->LockPaint();
    Corvane2->SetZoom(Corvane1->GetZoomX());
    Corvane2->SetViewXY(Corvane1->GetViewX(), Corvane1->GetViewY());
    Corvane2->UnLockPaint();
}

void TfIOPreviews::Corvane1Progress(int32_t Percent)
{
    // JPEG and JPEG 2000 encode and then decode: each fills half of the bar.
    ProgressBar1->SetPosition(Trunc(static_cast<double>(Percent) / fPhases) + fProgressBase);
}

bool TfIOPreviews::Locked() const
{
    return chkLockPreview->GetChecked();
}

void TfIOPreviews::EnableApply()
{
    Button4->SetEnabled(true);
}

void TfIOPreviews::EncodingChanged()
{
    if (!Locked())
        return;
    applyAct();
    Corvane2->Repaint();
}

// Interface words ------------------------------------------------------------------------------------------------

std::string TfIOPreviews::BytesText(int64_t Size) const
{
    const std::string unit = Word(CVMSG_BYTE, fLanguage);
    return std::to_string(Size) + " " + (unit == Word(CVMSG_BYTE, msEnglish) ? std::string("bytes") : unit);
}

void TfIOPreviews::SetLanguage(TMsgLanguage Language)
{
    {
        const qm::previews::TAccessKeysScope keys(*this);
        fLanguage = Language;
        qm::previews::SetLanguageFont(*GetFont(), Language);
        SetCaption(Word(CVMSG_PARAMETERSPREVIEW, Language));
        Label1->SetCaption(Word(CVMSG_SOURCE, Language) + ":");
        Label2->SetCaption(Word(CVMSG_RESULT, Language) + ":");
        Button1->SetCaption(Word(CVMSG_OK, Language));
        Button2->SetCaption(Word(CVMSG_CANCEL, Language));
        Button3->SetCaption(Word(CVMSG_PREVIEW, Language));
        Button4->SetCaption(Word(CVMSG_APPLY, Language));
        chkLockPreview->SetCaption(Word(CVMSG_LOCKPREVIEW, Language));
        for (const TWordedCaption& caption : fWordedCaptions) {
            // Appended in place: GCC 12 warns of a false overlap in a chain of concatenations.
            std::string text = caption.Before;
            text += Word(caption.Word, Language);
            text += caption.After;
            caption.Control->SetCaption(text);
        }
        // The BMP and PCX compression lists; the TIFF ones are filled in the language when their kinds are known.
        NameNoCompression(*ComboBox6);
        NameNoCompression(*ComboBox8);
        fCancelCaption.assign(1, '&');
        fCancelCaption += Word(CVMSG_CANCEL, Language);
    }
    // Fitted once every caption has its access key back: an underlined letter can draw the words wider.
    qm::previews::WidenToCaption(*chkLockPreview);
    FitButtons();
    // The check boxes as wide as their words (and a little slack for the style's rounding), so that the inputs
    // moved clear of the labels keep room on their rows.
    constexpr int32_t kBoxSlack = 4;
    for (const TWordedCaption& caption : fWordedCaptions)
        if (auto* box = dynamic_cast<TCheckBox*>(caption.Control))
            box->SetWidth(qm::previews::CaptionWidth(*box) + kBoxSlack);
    static_cast<void>(qm::previews::ClearWords(*this));
}
