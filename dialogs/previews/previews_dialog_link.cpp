// The processing dialog as the processing component drives it: each call of the interface sets the form's field
// or control it names.
#include "dialogs/previews/previews_dialog_link.h"

#include "dialogs/previews/previews_form.h"
#include "platform/gfx/system_metrics.h"
#include "processing/component/corvane_proc.h"
#include "view/picture/corvane_view.h"

namespace {

// Adapter without state of its own: setters write straight into the form, which reads the values
// when it is shown. Whatever is to affect the first preview must therefore be set before
// ShowModal, and results are read after it.
class TPreviewsDialogLink : public TCVPreviewDialog
{
public:
    explicit TPreviewsDialogLink(TCorvaneProc& Owner) : FForm(MakeComponent<TfPreviews>(&Owner)) {}

    void SetSizeable(bool Sizeable) override { FForm->SetBorderStyle(Sizeable ? bsSizeable : bsDialog); }
    int32_t GetPixelsPerInch() override { return qm::ScreenPixelsPerInch(); }
    void SetSize(int32_t Width, int32_t Height) override
    {
        FForm->SetBounds(FForm->GetLeft(), FForm->GetTop(), Width, Height);
    }
    void CentreOverOwner() override { FForm->SetPosition(poOwnerFormCenter); }
    // The form's constructor asks for centring over the owner, so that mode has to be switched off
    // for explicit coordinates to count. The size is kept.
    void SetPosition(int32_t Left, int32_t Top) override
    {
        FForm->SetPosition(poDesigned);
        FForm->SetBounds(Left, Top, FForm->GetWidth(), FForm->GetHeight());
    }
    void SetPreviewBackground(TColor Colour) override
    {
        FForm->Corvane1->SetBackGround(Colour);
        FForm->Corvane2->SetBackGround(Colour);
    }
    void SetLockPreview(bool Lock) override { FForm->fLockPreview = Lock; }
    void SetShowResetButton(bool Show) override { FForm->fShowReset = Show; }
    void SetHardReset(bool Hard) override { FForm->fHardReset = Hard; }
    void SetLanguage(TMsgLanguage Language) override { FForm->SetLanguage(Language); }
    // Caption widths depend on the font, so buttons and pages are measured again after each
    // change.
    void SetDialogFont(const TFont& Font) override
    {
        *FForm->GetFont() = Font;
        FForm->FitWords();
    }
    void SetProgress(const TCVProgressEvent& Progress) override { FForm->fProgressEvent = Progress; }
    void SetProcessor(TCorvaneProc* Processor) override { FForm->fProgressSender = Processor; }
    void SetSourceInMemory() override { FForm->Corvane1->SetLegacyBitmap(false); }
    void SetFiltersInitialDir(const std::string& Folder) override { FForm->fFiltersInitialDir = Folder; }
    TCVBitmap& GetSourcePicture() override { return *FForm->Corvane1->GetCVBitmap(); }
    void RefreshViews() override
    {
        FForm->Corvane1->Update();
        FForm->Update();
    }
    void SetEffects(TPreviewEffects Effects) override { FForm->fEffects = Effects; }
    // The pointer is kept, not the parameters: the form loads pages from it while shown and writes
    // back to it on OK, so the object must outlive ShowModal.
    void SetParams(TIPDialogParams* Params) override { FForm->fParams = Params; }
    void SetOperations(TStringList* Operations) override { FForm->fOpsList = Operations; }
    // False covers a failed final apply as well as a cancel, because OkButtonClick turns a failure
    // into mrCancel.
    bool ShowModal() override { return FForm->ShowModal() == mrOk; }
    // Holds the check box's state after a successful OK; after a cancel it is still the value set
    // before.
    bool GetLockPreview() override { return FForm->fLockPreview; }
    std::string GetUndoCaption() override { return FForm->GetUndoCaption(); }

private:
    TComponentPtr<TfPreviews> FForm;
};

} // namespace

namespace qm {

std::unique_ptr<TCVPreviewDialog> CreatePreviewsDialog(TCorvaneProc& Owner)
{
    return std::make_unique<TPreviewsDialogLink>(Owner);
}

} // namespace qm
