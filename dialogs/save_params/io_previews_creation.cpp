// The save-parameters dialog as an I/O component sets it up.
#include "dialogs/save_params/io_previews_creation.h"

#include "dialogs/previews/previews_page_parts.h"
#include "platform/gfx/system_metrics.h"
#include "platform/ui/screen.h"

namespace qm {

TComponentPtr<TfIOPreviews> CreateIOPreviewsForm(TComponent* Owner, const TIOPreviewsSetup& Setup)
{
    TComponentPtr<TfIOPreviews> form = MakeComponent<TfIOPreviews>(Owner);
    form->fDefaultLock = Setup.PreviewsParams.Contains(ioppDefaultLockPreview);
    form->Button4->SetVisible(Setup.PreviewsParams.Contains(ioppApplyButton));
    form->fIOParams = Setup.Params;
    form->fSimplified = Setup.Simplified;
    if (Setup.Simplified) {
        const int32_t pixelsPerInch = ScreenPixelsPerInch();
        form->PageControl1->SetHeight(previews::Trunc(pixelsPerInch * kIOPreviewsSimplifiedPagesInches));
        form->SetHeight(previews::Trunc(pixelsPerInch * Setup.SimplifiedFormInches));
    }
    form->fDitherMethod = Setup.DitherMethod;
    form->SetLanguage(Setup.Language);
    if (Setup.Font != nullptr)
        *form->GetFont() = *Setup.Font;
    return form;
}

bool DoPreviewsHandled(const TCVDoPreviewsEvent& Handler, TObject* Sender)
{
    bool handled = false;
    if (Handler)
        Handler(Sender, handled);
    return handled;
}

bool MakeIOPreviewsPixelFormat(TCVBitmap& Picture)
{
    const TCVPixelFormat format = Picture.GetPixelFormat();
    return format == cv24RGB || format == cv1g || Picture.ConvertToPixelFormat(cv24RGB);
}

} // namespace qm
