// The processing dialog with live previews: a source view holding the working picture, a result view rebuilt from
// what the source view shows with the active page's operation on top, the page control of the fourteen
// operations, and the buttons that refresh, reset, apply and continue, or confirm.
#pragma once

#include "core/base/defs.h"
#include "core/words/words.h"
#include "dialogs/controls/preview_backdrop.h"
#include "platform/base/lists.h"
#include "platform/gfx/bitmap.h"
#include "platform/ui/controls/page_control.h"
#include "platform/ui/controls/speed_button.h"
#include "platform/ui/controls/std_controls.h"
#include "platform/ui/windows/forms.h"
#include "processing/component/preview_dialog.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TCVFtImage;
class TCorvaneView;
class THistogramBox;
class TIPDialogParams;
class TTimer;
namespace qm::previews {
class TQuietScope;
}

// What a page's operation is given: the view it works on, that view's picture, the progress record, and the
// mapping from source-picture coordinates into the preview.
struct TPreviewApply
{
    TCorvaneView& View;
    TCVBitmap& Picture;
    // True on the result view: positions and lengths given in source-picture coordinates go through Map*.
    bool OnPreview = false;
    // The source view's horizontal zoom (percent) and scroll position (zoomed pixels).
    double Zoom = 100;
    int32_t ViewX = 0;
    int32_t ViewY = 0;
    // Reports only for the final apply at OK; empty during previews.
    TProgressRec Progress;
    // Set by a page that could not apply its operation: at OK the dialog then fails as a cancelled one does.
    bool Failed = false;

    // Source-picture coordinates as the operation takes them: unchanged on the source view, mapped on the preview.
    int32_t MapX(int32_t X) const;
    int32_t MapY(int32_t Y) const;
    int32_t MapLength(int32_t Length) const;
    // The whole picture of the view worked on.
    TRect WholeRect() const;
};

// One page's part in the frame: loading its controls from the parameters record, running its operation (the
// text it returns describes it for the operations log; empty: nothing was done), and writing its values back;
// besides, what it does at activation, with a press or release on the result view while it is active, and its
// interface words. A page without hooks changes nothing.
struct TPreviewPage
{
    std::function<void(TIPDialogParams& Params)> Load;
    std::function<std::string(TPreviewApply& Apply)> Apply;
    std::function<void(TIPDialogParams& Params)> Store;
    std::function<void()> Activate;
    std::function<void(TMouseButton Button, int32_t X, int32_t Y)> ResultMouse;
    std::function<void(TMsgLanguage Language)> Words;
    // The page's part of a preview rebuild, after the result view took its fresh copy and before the operation.
    std::function<void()> Rebuild;
};

struct TAdjustPages;
struct TEffectsPages;

class TfPreviews : public TForm
{
public:
    // The page tags run 1 .. 14 (the order of the undo captions); the tabs show them in another order.
    static constexpr int32_t kPageCount = 14;
    // The equalization page's tag: the form keeps its histogram there.
    static constexpr int32_t kEqualizationTag = 6;
    // The grey behind the previews and the histogram's ruler.
    static constexpr TColor kSilver = 0xC0C0C0;

    // Builds the form as designed at 96 pixels per inch, then lays it out at the screen's resolution.
    explicit TfPreviews(TComponent* AOwner);
    ~TfPreviews() override;
    // The form's resolution over the design's.
    double Scale() const;

    // The frame's controls, by their design names.
    TPreviewsBackdrop* Image1 = nullptr;
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TCorvaneView* Corvane1 = nullptr;
    TCorvaneView* Corvane2 = nullptr;
    TSpeedButton* ResultToSourceButton = nullptr;
    TButton* OkButton = nullptr;
    TButton* CancelButton = nullptr;
    TButton* PreviewButton = nullptr;
    TButton* ResetButton = nullptr;
    TCheckBox* chkLockPreview = nullptr;
    TPageControl* PageControl1 = nullptr;
    THistogramBox* HistogramBox1 = nullptr;

    // The page of a tag (1 .. 14), nullptr for another number.
    TTabSheet* PageOfTag(int32_t Tag) const;
    // The undo caption of a page tag; empty for another number.
    static std::string PageCaption(int32_t Tag);
    // The hooks of the page with this tag; each page's controls install their own.
    void SetPage(int32_t Tag, TPreviewPage Page);

    // What the creator fills before showing.
    // The buttons and the lock box made wide enough for their words in the language and font set, the form
    // widened for the words of its pages, and laid out again. SetLanguage calls it; a new font needs it again.
    void FitWords();
    void SetLanguage(TMsgLanguage Language);
    // A decimal as the fields show it: in the language's own separator.
    std::string DecimalText(double Value) const;
    bool fLockPreview = false;
    bool fShowReset = true;
    bool fHardReset = true;
    TPreviewEffects fEffects{peAll};
    TTabSheet* fStartPage = nullptr;
    TIPDialogParams* fParams = nullptr;
    TStringList* fOpsList = nullptr;
    TCVProgressEvent fProgressEvent;
    TObject* fProgressSender = nullptr;
    // Where the user-filter page's load and save boxes start.
    std::string fFiltersInitialDir;

    // What the creator reads after OK (with fLockPreview and Corvane1's picture).
    const std::string& GetUndoCaption() const { return fUndoCaption; }
    // The text of the operation last run.
    const std::string& GetOpText() const { return fOpText; }
    bool GetPageReady(int32_t Tag) const;
    // The names of the predefined filters, listed on the user-filter page at activation.
    const TStringList& GetFilterPresets() const { return fFilterPresets; }
    // The Fourier transform of the FFT page: none until the first preview.
    TCVFtImage* GetFT() const { return fFT.get(); }
    // Whether the pages' control handlers act now (off while a page loads its controls).
    bool GetReady() const { return fReady; }
    // Off while a page rewrites its own controls, so that their handlers do not react.
    void SetReady(bool Value) { fReady = Value; }
    // The pages of contrast, colour adjustments, the user filter and equalisation, with their controls.
    TAdjustPages& AdjustPages() const { return *fAdjustPages; }
    // The pages of the area effects, the wave, morphology, rotation, the Fourier filter, gamma and sharpening.
    TEffectsPages& EffectsPages() const { return *fEffectsPages; }

    // Operations and handlers.
    void FormActivate();
    void FormResize();
    // The end of an interactive move or resize: the source view is fitted once the user lets go of the frame.
    void ExitSizeMove();
    void ResetParameters(bool All);
    void applyAct(TCorvaneView& View);
    void CopyOrg();
    void CopyModToOrg();
    void UpdatePreview();
    void UpdatePreviewZoom();
    void GetIPParams();
    // Starts the result again from the copy CopyOrg made and applies the operation on top.
    void RefreshPreview();
    void PageControl1Change();
    void Corvane1ViewChange();
    void PreviewButtonClick();
    void SpeedButton1Click();
    void ResetButtonClick();
    void ResultToSourceButtonClick();
    void OkButtonClick();
    // A press or release on the result view: the active page's.
    void Corvane2MouseUp(TMouseButton Button, int32_t X, int32_t Y);

private:
    // Quiets the handlers by holding fReady down for its life.
    friend class qm::previews::TQuietScope;

    void CreateControls();
    void FormCreate();
    int32_t ActiveTag() const;
    // The hooks of the page shown; nullptr while none is.
    TPreviewPage* ActiveHooks();
    void ApplyBackground();
    // The least width the words of the pages need; 0 when the designed width holds them.
    int32_t fWordsWidth = 0;
    // What the language writes before a number's fraction.
    char fDecimalSeparator = '.';

    std::array<TTabSheet*, kPageCount + 1> fPages{};
    std::array<TPreviewPage, kPageCount + 1> fPageHooks{};
    std::array<bool, kPageCount + 1> fPageReady{};
    bool fReady = false;
    bool fFinalApply = false;
    bool fApplyFailed = false; // the last apply could not be made (TPreviewApply::Failed)
    bool fResizing = false;
    bool fInResize = false;
    std::string fUndoCaption;
    std::string fOpText;
    TStringList fFilterPresets;
    std::unique_ptr<TCVFtImage> fFT;
    std::unique_ptr<TAdjustPages> fAdjustPages;
    std::unique_ptr<TEffectsPages> fEffectsPages;
    // Watches for the left button's release after a resize made with it held: the window system tells no end of
    // an interactive resize.
    TTimer* fSizeMoveWatch = nullptr;
};
