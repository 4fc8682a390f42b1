// The processing dialog's frame: the form built in code, activation, the preview cycle, the buttons, the undo
// caption and the operations log.
#include "dialogs/previews/previews_form.h"

#include "dialogs/controls/histogram_box.h"
#include "dialogs/previews/previews_page_parts.h"
#include "dialogs/previews/previews_pages_adjust.h"
#include "dialogs/previews/previews_pages_effects.h"
#include "platform/base/flag_scope.h"
#include "platform/base/strings.h"
#include "platform/gfx/system_metrics.h"
#include "platform/ui/windows/application.h"
#include "platform/ui/windows/timer.h"
#include "processing/component/corvane_proc.h"
#include "processing/component/dialog_params.h"
#include "processing/filters/filter_registry.h"
#include "processing/filters/fourier.h"
#include "render/interface_utils.h"
#include "view/picture/corvane_view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace {

// The pages in tab order: design name, tag, the effect that shows it and the tab's caption.
struct TPageDesign
{
    // A page's tag, not its place in the table, is its identity: fPages, fPageHooks, fPageReady
    // and kPageCaptions are all indexed by it. The two differ, for instance HSV is the second tab
    // but has tag 5.
    const char* Name;
    int32_t Tag;
    TPreviewEffect Effect;
    const char* Caption;
};

constexpr std::array<TPageDesign, TfPreviews::kPageCount> kPageDesigns{{
    {"TabSheet1", 1, peContrast, "Contrast"},
    {"TabSheet5", 5, peHSV, "HSV"},
    {"TabSheet2", 2, peHSL, "HSL"},
    {"TabSheet3", 3, peRGB, "RGB"},
    {"TabSheet4", 4, peUserFilt, "User filter"},
    {"TabSheet6", 6, peEqualize, "Equalization"},
    {"TabSheet7", 7, peBumpMap, "Bump map"},
    {"TabSheet8", 8, peLens, "Lens"},
    {"TabSheet9", 9, peWave, "Wave"},
    {"TabSheet10", 10, peMorph, "Morph filters"},
    {"TabSheet11", 11, peRotate, "Rotate"},
    {"TabSheet12", 12, peFFT, "FFT"},
    {"tabGamma", 13, peGamma, "Gamma Correction"},
    {"TabSheet14", 14, peSharpen, "Sharpen"},
}};

// The undo captions by tag (index 0 unused): fixed English, as the undo list shows them in any language.
constexpr std::array<const char*, TfPreviews::kPageCount + 1> kPageCaptions{"",
                                                                            "Contrast/Brightness",
                                                                            "HSL adjust",
                                                                            "RGB adjust",
                                                                            "Convolution Filter",
                                                                            "HSV adjust",
                                                                            "Histogram adjust",
                                                                            "Bump Map",
                                                                            "Lens effect",
                                                                            "Wave effect",
                                                                            "Morph",
                                                                            "Rotate",
                                                                            "FFT",
                                                                            "Gamma Correction",
                                                                            "Sharpen"};

// Layout numbers are given for this resolution and multiplied by Scale(). At 120 pixels per inch
// the factor is 1.25, so the least width becomes 536 * 1.25 = 670.
constexpr int32_t kDesignPixelsPerInch = 96;
constexpr int32_t kDesignWidth = 536;
constexpr int32_t kDesignHeight = 421;
// The designed width of the buttons in the right column, at any resolution.
constexpr int32_t kButtonWidth = 75;
constexpr uint32_t kSizeMoveWatchInterval = 50;

// Pages where positions are typed or clicked on the whole picture: the source view is fitted and not zoomed by
// the mouse there.
bool PositionsOnWholePicture(int32_t Tag)
{
    // By the table above these are the bump map, lens, wave, rotate and FFT pages. A new page that
    // takes positions must be added here by its tag.
    return Tag == 7 || Tag == 8 || Tag == 9 || Tag == 11 || Tag == 12;
}

using qm::previews::Place;
using qm::previews::Trunc;
using qm::previews::Word;

} // namespace

// TPreviewApply -----------------------------------------------------------------------------------------------------

int32_t TPreviewApply::MapX(int32_t X) const
{
    // Pages give positions in source pixels. The preview bitmap holds only the part the source
    // view draws, at its zoom, so a position is scaled and then shifted by the view's offset: X =
    // 200 at zoom 50 with ViewX = 30 gives 200 * 50 / 100 - 30 = 70. On the source picture itself
    // X is used unchanged.
    return OnPreview ? Trunc(X * Zoom / 100 - ViewX) : X;
}

int32_t TPreviewApply::MapY(int32_t Y) const
{
    return OnPreview ? Trunc(Y * Zoom / 100 - ViewY) : Y;
}

// A length is scaled but not shifted, since the view's offset moves positions and not sizes: 40 at
// zoom 50 is 20.
int32_t TPreviewApply::MapLength(int32_t Length) const
{
    return OnPreview ? Trunc(Length * Zoom / 100) : Length;
}

TRect TPreviewApply::WholeRect() const
{
    return Rect(0, 0, Picture.GetWidth(), Picture.GetHeight());
}

// TfPreviews: building -----------------------------------------------------------------------------------------------

TfPreviews::TfPreviews(TComponent* AOwner) : TForm(AOwner)
{
    // Controls are placed in design coordinates between BeginRead and EndRead; the screen's
    // resolution is set only afterwards. Scale() later reads the same resolution for the layout.
    BeginRead();
    SetBounds(0, 0, kDesignWidth, kDesignHeight);
    SetCaption("Previews");
    SetPosition(poOwnerFormCenter);
    GetFont()->SetName("MS Sans Serif");
    GetFont()->SetHeight(-11);
    CreateControls();
    fAdjustPages = CreateAdjustPages(*this);
    fEffectsPages = CreateEffectsPages(*this);
    EndRead();
    SetPixelsPerInch(qm::ScreenPixelsPerInch());
    // Watches for the end of an interactive resize. FormResize switches the timer on while the
    // left button is down; each tick checks the button, and the first one that finds it released
    // stops the timer and lets ExitSizeMove fit the source view.
    fSizeMoveWatch = TComponent::Create<TTimer>(this);
    fSizeMoveWatch->SetEnabled(false);
    fSizeMoveWatch->SetInterval(kSizeMoveWatchInterval);
    fSizeMoveWatch->SetOnTimer([this](TObject*) {
        if (!qm::LeftMouseButtonDown()) {
            fSizeMoveWatch->SetEnabled(false);
            ExitSizeMove();
        }
    });
    // Connected only now, so that size changes during building do not reach FormResize through the
    // event. The direct call below does the first layout.
    OnShow = [this](TObject*) { FormActivate(); };
    OnResize = [this](TObject*) { FormResize(); };
    FormCreate();
    FormResize();
}

TfPreviews::~TfPreviews() = default;

void TfPreviews::CreateControls()
{
    Image1 = Place(Read<TPreviewsBackdrop>(this), this, 0, 0, 0, 0);
    Image1->SetAlign(alClient);
    Label1 = Place(Read<TLabel>(this), this, 8, 1, 40, 13);
    Label1->SetCaption("Source:");
    Label2 = Place(Read<TLabel>(this), this, 231, 1, 40, 13);
    Label2->SetCaption("Result:");

    Corvane1 = Place(Read<TCorvaneView>(this), this, 9, 17, 191, 135);
    Corvane1->SetMouseInteract({miZoom, miScroll});
    // Zooming or scrolling the source changes which part the result has to show, so the result is
    // rebuilt from it.
    Corvane1->OnViewChange = [this](TObject*, int32_t) { Corvane1ViewChange(); };
    Corvane2 = Place(Read<TCorvaneView>(this), this, 233, 17, 191, 135);
    // The result always holds exactly what the source view draws, which fits a view of the same size: scroll bars
    // there would only take room, and once shown they kept the copy from fitting, so they never went.
    Corvane2->SetScrollBars(ssNone);
    Corvane2->OnMouseDown = [this](TObject*, TMouseButton Button, TShiftState, int32_t X, int32_t Y) {
        Corvane2MouseUp(Button, X, Y);
    };
    // Press and release share one handler, so a page's ResultMouse hook is called for both,
    // despite the name Corvane2MouseUp.
    Corvane2->OnMouseUp = Corvane2->OnMouseDown;

    ResultToSourceButton = Place(Read<TSpeedButton>(this), this, 207, 70, 21, 25);
    ResultToSourceButton->SetCaption("<<");
    ResultToSourceButton->SetHint("Copy Result to Source");
    ResultToSourceButton->SetShowHint(true);
    ResultToSourceButton->OnClick = [this](TObject*) { ResultToSourceButtonClick(); };

    OkButton = Place(Read<TButton>(this), this, 432, 15, 75, 25);
    OkButton->SetCaption("OK");
    OkButton->SetModalResult(mrOk);
    OkButton->SetDefault(true);
    OkButton->SetAnchors({akTop, akRight});
    OkButton->OnClick = [this](TObject*) { OkButtonClick(); };
    CancelButton = Place(Read<TButton>(this), this, 432, 44, 75, 25);
    CancelButton->SetCaption("Cancel");
    CancelButton->SetModalResult(mrCancel);
    CancelButton->SetCancel(true);
    PreviewButton = Place(Read<TButton>(this), this, 432, 84, 75, 25);
    PreviewButton->SetCaption("&Preview");
    PreviewButton->OnClick = [this](TObject*) { PreviewButtonClick(); };
    ResetButton = Place(Read<TButton>(this), this, 432, 113, 75, 25);
    ResetButton->SetCaption("Reset");
    ResetButton->OnClick = [this](TObject*) { ResetButtonClick(); };

    chkLockPreview = Place(Read<TCheckBox>(this), this, 11, 369, 150, 17);
    chkLockPreview->SetCaption("Lock Preview");
    chkLockPreview->SetHint("Automatically updates your preview with the changes you have selected");
    chkLockPreview->SetShowHint(true);
    chkLockPreview->SetAnchors({akLeft, akBottom});
    chkLockPreview->OnClick = [this](TObject*) { SpeedButton1Click(); };

    PageControl1 = Place(Read<TPageControl>(this), this, 8, 162, 513, 207);
    PageControl1->SetHotTrack(true);
    // Sheets are created in table order, which gives the tab order, but stored by tag.
    for (const TPageDesign& design : kPageDesigns) {
        TTabSheet* page = Read<TTabSheet>(this);
        page->SetName(design.Name);
        page->SetPageControl(PageControl1);
        page->SetCaption(design.Caption);
        page->SetTag(design.Tag);
        fPages[static_cast<size_t>(design.Tag)] = page;
    }
    PageControl1->OnChange = [this](TObject*) { PageControl1Change(); };

    // Its parent is the equalization sheet, which exists only after the loop above.
    HistogramBox1 = Place(Read<THistogramBox>(this), PageOfTag(kEqualizationTag), 8, 8, 290, 100);
    HistogramBox1->SetLabels({});
}

void TfPreviews::FormCreate()
{
    for (TCorvaneView* view : {Corvane1, Corvane2})
        qm::previews::SetPreviewViewFont(*view);
    // Automatic undo is off so that the result's undo holds the untouched copy CopyOrg saves, not
    // the effects applied on top. RefreshPreview depends on going back to exactly that copy.
    TCorvaneProc* resultProc = Corvane2->GetCorvaneProc();
    resultProc->SetAutoUndo(false);
    resultProc->SetUndoLocation(cvMemory);
    fFT.reset();
    PageControl1->SetActivePage(PageControl1->GetPages(0));
    fUndoCaption.clear();
    fOpText.clear();
}

// Tags run from 1 to kPageCount; any other value, including the 0 of ActiveTag without a page,
// gives nullptr.
TTabSheet* TfPreviews::PageOfTag(int32_t Tag) const
{
    return Tag >= 1 && Tag <= kPageCount ? fPages[static_cast<size_t>(Tag)] : nullptr;
}

std::string TfPreviews::PageCaption(int32_t Tag)
{
    return Tag >= 1 && Tag <= kPageCount ? kPageCaptions[static_cast<size_t>(Tag)] : "";
}

// Registers the functions through which the form drives a page. Each may be empty and is tested
// before it is called; a tag out of range is ignored.
void TfPreviews::SetPage(int32_t Tag, TPreviewPage Page)
{
    if (Tag >= 1 && Tag <= kPageCount)
        fPageHooks[static_cast<size_t>(Tag)] = std::move(Page);
}

bool TfPreviews::GetPageReady(int32_t Tag) const
{
    return Tag >= 1 && Tag <= kPageCount && fPageReady[static_cast<size_t>(Tag)];
}

int32_t TfPreviews::ActiveTag() const
{
    const TTabSheet* page = PageControl1->GetActivePage();
    return page == nullptr ? 0 : page->GetTag();
}

// Points into the form's own array, or is nullptr when no page is active.
TPreviewPage* TfPreviews::ActiveHooks()
{
    const int32_t tag = ActiveTag();
    return tag >= 1 && tag <= kPageCount ? &fPageHooks[static_cast<size_t>(tag)] : nullptr;
}

void TfPreviews::SetLanguage(TMsgLanguage Language)
{
    {
        const qm::previews::TAccessKeysScope keys(*this);
        qm::previews::SetLanguageFont(*GetFont(), Language);
        fDecimalSeparator = qm::previews::DecimalSeparatorOf(Language);
        SetCaption(Word(CVMSG_PREVIEW, Language));
        Label1->SetCaption(Word(CVMSG_SOURCE, Language) + ":");
        Label2->SetCaption(Word(CVMSG_RESULT, Language) + ":");
        OkButton->SetCaption(Word(CVMSG_OK, Language));
        CancelButton->SetCaption(Word(CVMSG_CANCEL, Language));
        chkLockPreview->SetCaption(Word(CVMSG_LOCKPREVIEW, Language));
        chkLockPreview->SetHint(Word(CVMSG_LOCKPREVIEWHINT, Language));
        ResultToSourceButton->SetHint(Word(CVMSG_COPYRESULTTOSOURCE, Language));
        PreviewButton->SetCaption(Word(CVMSG_PREVIEW, Language));
        ResetButton->SetCaption(Word(CVMSG_RESET, Language));
        // All pages get the new words, not only the active one. Slot 0 is never filled by SetPage,
        // so its empty hook is skipped here. The decimal separator is already set above for pages
        // that call DecimalText.
        for (const TPreviewPage& page : fPageHooks)
            if (page.Words)
                page.Words(Language);
    }
    // Fitted once every caption has its access key back: an underlined letter can draw the words wider.
    FitWords();
}

std::string TfPreviews::DecimalText(double Value) const
{
    return qm::previews::DecimalText(Value, fDecimalSeparator);
}

// Works in two passes: controls are first sized to their captions and laid out, then whatever
// still reaches past a page's right edge is measured and the form widened by the largest excess.
void TfPreviews::FitWords()
{
    // The buttons keep one width, the widest caption's; the views give up the room it takes (FormResize).
    const std::array<TButton*, 4> buttons{OkButton, CancelButton, PreviewButton, ResetButton};
    // Starting from the designed width means short captions never make the buttons narrower than
    // that.
    int32_t width = kButtonWidth;
    for (TButton* button : buttons)
        width = std::max(width, qm::previews::CaptionWidth(*button));
    for (TButton* button : buttons)
        button->SetWidth(width);
    qm::previews::WidenToCaption(*chkLockPreview);
    // A page's own buttons (Load, Save, Reset) as wide as their words; nothing stands right of them on their rows.
    for (int32_t i = 0; i < PageControl1->GetPageCount(); ++i) {
        const TTabSheet& sheet = *PageControl1->GetPages(i);
        for (int32_t c = 0; c < sheet.GetControlCount(); ++c)
            if (auto* button = dynamic_cast<TButton*>(sheet.GetControls(c)))
                qm::previews::WidenToCaption(*button);
    }
    // Drops the minimum left by an earlier language or font, so that this layout is measured
    // without it.
    fWordsWidth = 0;
    FormResize();
    // A page whose words, or whose controls (those moved clear of the words, and those the design placed against an
    // edge the page's frame takes a little of), reach past its right edge widens the form by as much.
    constexpr int32_t kEdgeGap = 4;
    int32_t overflow = qm::previews::ClearWords(*PageControl1);
    for (int32_t i = 0; i < PageControl1->GetPageCount(); ++i) {
        const TTabSheet& sheet = *PageControl1->GetPages(i);
        for (int32_t c = 0; c < sheet.GetControlCount(); ++c) {
            TControl& control = *sheet.GetControls(c);
            // Hidden controls take no room, and aligned ones follow the sheet's size, so neither
            // may widen the form.
            if (!control.GetVisible() || control.GetAlign() != alNone)
                continue;
            overflow = std::max(overflow, control.GetLeft() + control.GetWidth() - sheet.GetClientWidth());
            const bool words =
                dynamic_cast<TLabel*>(&control) != nullptr || dynamic_cast<TCheckBox*>(&control) != nullptr;
            // The caption's own width counts here, as a label's words can be wider than its
            // control. With left 200, words 110 wide and a gap of 4 on a sheet 300 wide, the
            // excess is 314 - 300 = 14.
            if (words && !control.GetCaption().empty())
                overflow = std::max(overflow, control.GetLeft() + qm::previews::CaptionWidth(control) + kEdgeGap -
                                                  sheet.GetClientWidth());
        }
    }
    if (overflow > 0) {
        // The page control grows with the form's client width, so adding the excess to the form
        // gives the page that much more. A 536 wide form with an excess of 14 goes to 550, and
        // fWordsWidth stays the least width for later resizes.
        fWordsWidth = GetWidth() + overflow;
        FormResize();
    }
}

// Activation and layout ----------------------------------------------------------------------------------------------

void TfPreviews::FormActivate()
{
    // Runs at each showing, so per-run state is reset here and not in the constructor. fReady must
    // be true before the source view changes can rebuild the result.
    fResizing = false;
    if (fOpsList != nullptr)
        fOpsList->Clear();
    fFinalApply = false;
    fReady = true;
    // Marks all pages as not loaded and loads the active one. The others load when they are first
    // selected.
    ResetParameters(true);

    chkLockPreview->SetChecked(fLockPreview);
    PreviewButton->SetEnabled(!chkLockPreview->GetChecked());
    PreviewButton->SetVisible(!chkLockPreview->GetChecked());
    ResetButton->SetVisible(fShowReset);

    // The histogram is that of the result, not of the source.
    HistogramBox1->SetAIEP(Corvane2->GetCorvaneProc());

    // Hidden while tabs come and go and the start page is chosen.
    PageControl1->Hide();
    const bool all = fEffects.Contains(peAll);
    for (const TPageDesign& design : kPageDesigns)
        PageOfTag(design.Tag)->SetTabVisible(all || fEffects.Contains(design.Effect));
    TTabSheet* first = fStartPage != nullptr ? fStartPage : PageControl1->FindNextPage(nullptr, true);
    PageControl1->SetActivePage(first);
    PageControl1->Show();

    for (TCorvaneView* view : {Corvane1, Corvane2}) {
        view->SetBackgroundStyle(cvbsChessboard);
        view->SetChessboardStyle(12, bsSolid);
    }
    Corvane1->Fit();
    // Refilled at each showing, and before the Activate hooks run, so that a page can rely on the
    // full list.
    fFilterPresets.Clear();
    for (int32_t i = 0; i < CVGetFiltersCount(); ++i)
        fFilterPresets.Add(CVGetFilterName(i));
    for (const TPreviewPage& page : fPageHooks)
        if (page.Activate)
            page.Activate();
    Application()->ProcessMessages();
    // Called directly so that the first page always gets its parameters, zoom rule and preview.
    // The start page may not have been the active one when ResetParameters ran above.
    PageControl1Change();
}

double TfPreviews::Scale() const
{
    return static_cast<double>(GetPixelsPerInch()) / kDesignPixelsPerInch;
}

void TfPreviews::FormResize()
{
    // SetWidth and SetHeight below can raise OnResize again; the flag stops that inner call from
    // laying out half-changed sizes.
    if (fInResize || Corvane1 == nullptr)
        return;
    const qm::TFlagScope inResize(fInResize);
    fResizing = true;
    const double a = Scale();
    // Buttons wider than designed, for longer words, widen the form or narrow the views.
    const int32_t extra = std::max(0, OkButton->GetWidth() - kButtonWidth);
    // The form is held at the larger of two minimums: the scaled design plus the buttons' extra
    // width, and the width the pages' words need. At scale 1 with buttons 95 wide, extra is 20 and
    // the first minimum 556.
    const int32_t least = std::max(Trunc(kDesignWidth * a) + extra, fWordsWidth);
    if (GetWidth() < least)
        SetWidth(least);
    if (GetHeight() < Trunc(kDesignHeight * a))
        SetHeight(Trunc(kDesignHeight * a));
    // Half of the spare width, as two views share it. At scale 1 with a client width of 628 and no
    // extra, b = (628 + 8 - 536) / 2 = 50: both views become 241 wide and the second moves from
    // 233 to 283, which keeps the gap of 33 between them.
    const int32_t b = Trunc((GetClientWidth() + 8 - kDesignWidth * a - extra) / 2);
    // The whole spare height goes to the views. The page control starts lower by the same amount,
    // so its own height stays nearly constant.
    const int32_t c = Trunc(GetClientHeight() + 34 - kDesignHeight * a);

    const int32_t viewWidth = Trunc(191 * a + b);
    const int32_t viewHeight = Trunc(135 * a + c);
    Corvane1->SetBounds(Corvane1->GetLeft(), Corvane1->GetTop(), viewWidth, viewHeight);
    Corvane2->SetBounds(Trunc(b + 233 * a), Corvane2->GetTop(), viewWidth, viewHeight);
    // During an interactive resize the source view is fitted once, when the user lets go.
    if (!qm::LeftMouseButtonDown())
        Corvane1->Fit();
    else if (fSizeMoveWatch != nullptr)
        fSizeMoveWatch->SetEnabled(true);

    ResultToSourceButton->SetLeft(Trunc(b + 206 * a));
    // Half the added height keeps the button at the middle of the views as they grow.
    ResultToSourceButton->SetTop(Trunc(70 * a + c / 2));
    Label2->SetLeft(Trunc(b + 231 * a));

    const int32_t pagesTop = Trunc(10 * a + Corvane1->GetTop() + Corvane1->GetHeight());
    PageControl1->SetBounds(Corvane1->GetLeft(), pagesTop, Trunc(GetClientWidth() - 20 * a),
                            GetClientHeight() - pagesTop - chkLockPreview->GetHeight() - 5);

    const int32_t buttonsLeft = GetClientWidth() - OkButton->GetWidth() - Trunc(12 * a);
    for (TButton* button : {OkButton, CancelButton, PreviewButton, ResetButton})
        button->SetLeft(buttonsLeft);
    // Between the pages and the bottom edge, touching neither.
    chkLockPreview->SetTop(GetClientHeight() - chkLockPreview->GetHeight() - Trunc(3 * a));
    ApplyBackground();
}

void TfPreviews::ApplyBackground()
{
    // Leaves the views' own background and border as they are.
    if (cvgDialogsBackground == cvdbDefault)
        return;
    const bool paper = cvgDialogsBackground == cvdbPaper;
    for (TCorvaneView* view : {Corvane1, Corvane2}) {
        view->SetBackgroundStyle(cvbsSoftShadow);
        view->SetBackGround(paper ? clWhite : kSilver);
        view->SetBorderStyle(bsNone);
    }
    Image1->ShowDialogsTexture();
    if (!paper)
        chkLockPreview->Repaint();
}

void TfPreviews::ExitSizeMove()
{
    // Does the fit that FormResize put off while the mouse button was down.
    if (fResizing)
        Corvane1->Fit();
    fResizing = false;
}

// The preview cycle ---------------------------------------------------------------------------------------------------

void TfPreviews::ResetParameters(bool All)
{
    // With fReady false, view changes raised while a page loads do not start CopyOrg on
    // half-loaded settings.
    const qm::TValueScope<bool> quiet(fReady, false, fReady);
    if (All)
        fPageReady.fill(false);
    const int32_t tag = ActiveTag();
    const TPreviewPage* hooks = ActiveHooks();
    // A page is loaded once and then left alone until a call with All, so what the user typed
    // survives switching tabs.
    if (hooks != nullptr && !fPageReady[static_cast<size_t>(tag)]) {
        if (fParams != nullptr && hooks->Load)
            hooks->Load(*fParams);
        // Set even if there was nothing to load from. GetIPParams also uses the mark to tell which
        // pages to store.
        fPageReady[static_cast<size_t>(tag)] = true;
    }
}

// Runs the active page's effect on either view: on the result for a preview, on the source for the
// real change. The page is told which through OnPreview and uses the Map functions to fit its
// positions and lengths.
void TfPreviews::applyAct(TCorvaneView& View)
{
    TPreviewApply apply{View, *View.GetCVBitmap(), false, 100, 0, 0, {}, false};
    apply.OnPreview = &View == Corvane2;
    // Taken from the source view in both cases, because the result bitmap is a copy of what that
    // view draws.
    apply.Zoom = Corvane1->GetZoomX();
    apply.ViewX = Corvane1->GetViewX();
    apply.ViewY = Corvane1->GetViewY();
    // Only the final run reports progress; previews stay silent.
    if (fFinalApply) {
        apply.Progress.OnProgress = fProgressEvent;
        apply.Progress.Sender = fProgressSender;
    }
    // Cleared first, so that a page without an Apply hook does not leave the previous effect's
    // text to be logged.
    fOpText.clear();
    if (const TPreviewPage* hooks = ActiveHooks(); hooks != nullptr && hooks->Apply)
        fOpText = hooks->Apply(apply);
    fApplyFailed = apply.Failed;
    UpdatePreviewZoom();
}

void TfPreviews::CopyOrg()
{
    // Painting stays locked until the effect is applied, so the bare copy is not shown in between.
    // A return added before UnLockPaint would leave the view locked.
    Corvane2->LockPaint();
    int32_t xDst = 0, yDst = 0, dxDst = 0, dyDst = 0, xSrc = 0, ySrc = 0, dxSrc = 0, dySrc = 0;
    Corvane1->GetRenderRectangles(xDst, yDst, dxDst, dyDst, xSrc, ySrc, dxSrc, dySrc);
    TCVBitmap& source = *Corvane1->GetCVBitmap();
    TCVBitmap& result = *Corvane2->GetCVBitmap();
    // The result gets the size at which the source is drawn, not the picture's size. If a 400 x
    // 300 part is shown at half size, it is 200 x 150 and effects run on those fewer pixels. An
    // empty rectangle skips the copy.
    if (result.Allocate(dxDst, dyDst, cv24RGB) && dxDst > 0 && dyDst > 0 && dxSrc > 0 && dySrc > 0) {
        source.StretchRectTo(result, 0, 0, dxDst, dyDst, xSrc, ySrc, dxSrc, dySrc, rfNone, 255);
        if (source.GetHasAlphaChannel() && result.GetHasAlphaChannel())
            result.GetAlphaChannel()->SetFull(source.GetAlphaChannel()->GetFull());
    }
    Corvane2->Update();
    // Must stand between the copy and applyAct: this is the state without effect that
    // RefreshPreview returns to.
    Corvane2->GetCorvaneProc()->SaveUndo(cvuImage);
    if (!fFT)
        fFT = std::make_unique<TCVFtImage>();
    // The page prepares itself for the new copy before its effect runs on it.
    if (const TPreviewPage* hooks = ActiveHooks(); hooks != nullptr && hooks->Rebuild)
        hooks->Rebuild();
    applyAct(*Corvane2);
    Corvane2->UnLockPaint();
    if (ActiveTag() == kEqualizationTag)
        HistogramBox1->Update();
}

void TfPreviews::RefreshPreview()
{
    TCorvaneProc* resultProc = Corvane2->GetCorvaneProc();
    // Without the starting copy (before the first rebuild) there is nothing to refresh from.
    if (resultProc->GetUndoCount() == 0)
        return;
    // Going back first keeps effects from piling up: each refresh applies the current settings to
    // the untouched copy, not to the last preview.
    resultProc->Undo(false);
    applyAct(*Corvane2);
    Corvane2->Update();
}

// For changes of a page's settings: they show at once only with the lock on, otherwise the user
// asks with the Preview button.
void TfPreviews::UpdatePreview()
{
    if (chkLockPreview->GetChecked())
        RefreshPreview();
}

// Applies the effect to the full source picture, then takes a new preview copy from it.
void TfPreviews::CopyModToOrg()
{
    applyAct(*Corvane1);
    Corvane1->Update();
    CopyOrg();
}

void TfPreviews::UpdatePreviewZoom()
{
    // The current set is read and only miZoom changed, so scrolling stays as it was.
    TCVMouseInteract interact = Corvane1->GetMouseInteract();
    if (PositionsOnWholePicture(ActiveTag())) {
        interact.Exclude(miZoom);
        Corvane1->SetMouseInteract(interact);
        Corvane1->Fit();
    } else {
        interact.Include(miZoom);
        Corvane1->SetMouseInteract(interact);
    }
}

void TfPreviews::GetIPParams()
{
    if (fParams == nullptr)
        return;
    // Pages not loaded since the last full reset are skipped, so their values in fParams stay
    // untouched.
    for (int32_t tag = 1; tag <= kPageCount; ++tag)
        if (fPageReady[static_cast<size_t>(tag)] && fPageHooks[static_cast<size_t>(tag)].Store)
            fPageHooks[static_cast<size_t>(tag)].Store(*fParams);
}

// Handlers
// -------------------------------------------------------------------------------------------------------------

void TfPreviews::PageControl1Change()
{
    // The order matters: the page's settings are loaded first, then the zoom rule is set, and
    // CopyOrg comes last because it applies the page with both.
    ResetParameters(false);
    UpdatePreviewZoom();
    CopyOrg();
}

void TfPreviews::Corvane2MouseUp(TMouseButton Button, int32_t X, int32_t Y)
{
    if (const TPreviewPage* hooks = ActiveHooks(); hooks != nullptr && hooks->ResultMouse)
        hooks->ResultMouse(Button, X, Y);
}

void TfPreviews::Corvane1ViewChange()
{
    // False until the first activation and while a page loads.
    if (fReady)
        CopyOrg();
}

void TfPreviews::PreviewButtonClick()
{
    RefreshPreview();
}

// The handler of the lock check box. Switching it on refreshes at once, to catch up with settings
// changed while it was off; the Preview button is then not needed and is hidden.
void TfPreviews::SpeedButton1Click()
{
    if (chkLockPreview->GetChecked())
        RefreshPreview();
    PreviewButton->SetEnabled(!chkLockPreview->GetChecked());
    PreviewButton->SetVisible(!chkLockPreview->GetChecked());
}

void TfPreviews::ResetButtonClick()
{
    // A hard reset puts defaults into fParams. Otherwise the page returns to the values fParams
    // still holds, since edits are stored there only on OK.
    if (fHardReset && fParams != nullptr)
        fParams->SetDefaultParams();
    ResetParameters(true);
    // Shown whether or not the preview is locked.
    RefreshPreview();
}

void TfPreviews::ResultToSourceButtonClick()
{
    // Taken before CopyModToOrg, whose applyAct calls overwrite fOpText.
    if (!fOpText.empty() && fOpsList != nullptr)
        fOpsList->Add(fOpText);
    // The source is changed with the current settings before they are reset. The second CopyOrg
    // then shows the reset settings on the changed picture.
    CopyModToOrg();
    ResetParameters(true);
    CopyOrg();
    // The comma separates this step from the next one: a contrast step copied to the source and
    // then OK on the rotate page give "Contrast/Brightness,Rotate".
    fUndoCaption += PageCaption(ActiveTag()) + ",";
}

void TfPreviews::OkButtonClick()
{
    // Switches on progress reports for the run on the full picture below.
    fFinalApply = true;
    applyAct(*Corvane1);
    if (fApplyFailed) {
        // Nothing was done to the picture: no success, so no undo step and no line in the operations list.
        SetModalResult(mrCancel);
        return;
    }
    Corvane1->Update();
    fUndoCaption += PageCaption(ActiveTag());
    // Reached only after a successful apply, so a failure leaves the caller's parameters and lock
    // setting unchanged.
    GetIPParams();
    fLockPreview = chkLockPreview->GetChecked();
    // This text comes from the final run on the source, as applyAct has just set it again.
    if (!fOpText.empty() && fOpsList != nullptr)
        fOpsList->Add(fOpText);
}
