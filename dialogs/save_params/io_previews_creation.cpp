// The save-parameters dialog as an I/O component sets it up.
#include "dialogs/save_params/io_previews_creation.h"

#include "dialogs/previews/previews_page_parts.h"
#include "platform/gfx/system_metrics.h"
#include "platform/ui/screen/screen.h"
#include "view/picture/corvane_view.h"

namespace {

// Narrows the dialog to what an I/O component calls. The picture goes into the source view,
// Corvane1, the result view, Corvane2, can be blanked separately, and the remaining calls go
// straight to the form held here.
class TSaveParamsFormLink : public TCVSaveParamsForm
{
public:
    explicit TSaveParamsFormLink(TComponentPtr<TfIOPreviews> Form) : FForm(std::move(Form)) {}

    bool ShowPicture(TCVBitmap& Picture) override
    {
        // Converted on a copy first: a failed conversion leaves the view as it was.
        TCVBitmap shown;
        shown.Assign(&Picture);
        if (!qm::MakeIOPreviewsPixelFormat(shown))
            return false;
        FForm->Corvane1->GetCVBitmap()->Assign(&shown);
        FForm->Corvane1->Update();
        return true;
    }
    void BlankResult() override { FForm->Corvane2->Blank(); }
    bool SetPreviewParams(TPreviewParams Pages) override { return FForm->SetPreviewParams(Pages); }
    TObject* Form() override { return FForm.get(); }
    TModalResult ShowModal() override { return FForm->ShowModal(); }

private:
    TComponentPtr<TfIOPreviews> FForm;
};

} // namespace

namespace qm {

TComponentPtr<TfIOPreviews> CreateIOPreviewsForm(TComponent* Owner, const TIOPreviewsSetup& Setup)
{
    TComponentPtr<TfIOPreviews> form = MakeComponent<TfIOPreviews>(Owner);
    // Only stored here: FormActivate ticks the lock box from it when the form is shown.
    form->fDefaultLock = Setup.PreviewsParams.Contains(ioppDefaultLockPreview);
    form->Button4->SetVisible(Setup.PreviewsParams.Contains(ioppApplyButton));
    // Kept as a pointer: OK and Apply write into these parameters, so they must outlive the form's
    // use. SetPreviewParams also finds the automatic page from them, so they have to be set before
    // it is called.
    form->fIOParams = Setup.Params;
    form->fSimplified = Setup.Simplified;
    if (Setup.Simplified) {
        const int32_t pixelsPerInch = ScreenPixelsPerInch();
        // At 96 pixels per inch this comes to 122 pixels.
        form->PageControl1->SetHeight(previews::Trunc(pixelsPerInch * kIOPreviewsSimplifiedPagesInches));
        form->SetHeight(previews::Trunc(pixelsPerInch * Setup.SimplifiedFormInches));
    }
    form->fDitherMethod = Setup.DitherMethod;
    form->SetLanguage(Setup.Language);
    // Has to follow SetLanguage, which sets the form's font for the language and would otherwise
    // override the caller's.
    if (Setup.Font != nullptr)
        *form->GetFont() = *Setup.Font;
    return form;
}

bool MakeIOPreviewsPixelFormat(TCVBitmap& Picture)
{
    const TCVPixelFormat format = Picture.GetPixelFormat();
    // Either accepted format ends the test before the conversion is tried.
    return format == cv24RGB || format == cv1g || Picture.ConvertToPixelFormat(cv24RGB);
}

std::unique_ptr<TCVSaveParamsForm> CreateSaveParamsForm(TComponent& Owner, const TIOPreviewsSetup& Setup)
{
    return std::make_unique<TSaveParamsFormLink>(CreateIOPreviewsForm(&Owner, Setup));
}

} // namespace qm
