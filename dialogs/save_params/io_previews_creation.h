// Making the save-parameters dialog for an I/O component: one function fills the form in the order both I/O
// components need, so that each only adds its source picture and its way of showing it.
#pragma once

#include "codecs/params/io_params.h"
#include "core/bitmap/bitmap.h"
#include "core/words/words.h"
#include "dialogs/save_params/io_previews_form.h"
#include "io/io_settings.h"
#include "platform/base/component.h"
#include "platform/gfx/font.h"

// What an I/O component hands the dialog.
struct TIOPreviewsSetup
{
    TIOPreviewsParams PreviewsParams;
    TIOParamsVals* Params = nullptr;
    bool Simplified = false;
    // The simplified form's height in inches: the single-picture component's form is taller than the
    // multi-picture one's.
    double SimplifiedFormInches = kIOPreviewsFormInches;
    TCVDitherMethod DitherMethod = cvThreshold;
    TMsgLanguage Language = msSystem;
    const TFont* Font = nullptr;

    static constexpr double kIOPreviewsFormInches = 3.75;
    static constexpr double kMIOPreviewsFormInches = 3.4375;
};

namespace qm {

// The simplified page control's height in inches.
inline constexpr double kIOPreviewsSimplifiedPagesInches = 1.2708333333333333;

// The form owned by Owner, filled up to its font: the lock box's start, the Apply button, the parameters, the
// simplified layout at the screen's resolution, the dither method, the words. The caller then gives it the
// source picture and asks SetPreviewParams whether to show it.
TComponentPtr<TfIOPreviews> CreateIOPreviewsForm(TComponent* Owner, const TIOPreviewsSetup& Setup);
// True when the component's OnDoPreviews handler is assigned and takes the call: the component shows no dialog.
bool DoPreviewsHandled(const TCVDoPreviewsEvent& Handler, TObject* Sender);
// The setup from the settings both I/O components keep under the same names, with the dialog's options and the
// parameters the form edits.
template <class TIOComponent>
TIOPreviewsSetup IOPreviewsSetupOf(TIOComponent& Component, TIOPreviewsParams PreviewsParams, TIOParamsVals* Params)
{
    TIOPreviewsSetup setup;
    setup.PreviewsParams = PreviewsParams;
    setup.Params = Params;
    setup.Simplified = Component.GetSimplifiedParamsDialogs();
    setup.DitherMethod = Component.GetDefaultDitherMethod();
    setup.Language = Component.GetMsgLanguage();
    setup.Font = &Component.GetPreviewFont();
    return setup;
}
// The dialog's encoders and views take cv24RGB and cv1g pictures as they are: any other converts to cv24RGB.
// False when the conversion fails.
bool MakeIOPreviewsPixelFormat(TCVBitmap& Picture);

} // namespace qm
