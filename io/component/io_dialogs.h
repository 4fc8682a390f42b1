// The dialogs the I/O components open, as they see them: the open and save picture dialogs and the
// save-parameters dialog. The dialogs live above the components; their creators are slots of the hook table
// (core/base/component_hooks.h), which component registration fills. Without a creator no dialog is made: the
// picture dialogs answer no name and the save-parameters dialog answers false.
#pragma once

#include "codecs/params/io_params.h"
#include "core/bitmap/bitmap.h"
#include "core/words/words.h"
#include "io/component/io_settings.h"
#include "io/formats/format_registry.h"
#include "platform/base/component.h"
#include "platform/gfx/font.h"
#include "platform/ui/windows/modal.h"

#include <cstdint>
#include <memory>
#include <string>

// What an I/O component asks of its open or save picture dialog: the caller's arguments with the component's
// settings.
struct TCVPictureDialogRequest
{
    enum class TKind : uint8_t
    {
        Open,
        Save
    };
    TKind Kind = TKind::Open;
    std::string InitialDir;
    std::string FileName;
    bool AlwaysAnimate = false;
    int32_t FilterIndex = 1;
    std::string ExtraFilter;
    // Empty leaves the dialog's own title.
    std::string Title;
    bool AutoAdjustDPI = false;
    bool FilteredAdjustDPI = false;
    TMsgLanguage Language = msSystem;
    // Several names may be chosen (an open dialog only).
    bool MultiSelect = false;
    // The user may resize the window.
    bool Sizing = false;
    // A save dialog offers the video formats as well.
    bool ShowVideoFormats = true;
};

// A picture dialog made for one request, owned by the component that asked for it.
class TCVPictureFileDialog
{
public:
    virtual ~TCVPictureFileDialog() = default;
    virtual bool Execute() = 0;
    // The name chosen; with several chosen, every one joined by "|" (none after the last).
    virtual std::string FileNames() = 0;
    // The frame the user selected in the preview of a file of many (an open dialog).
    virtual int32_t SelectedFrame() = 0;
};

// The caller's arguments with the settings of the I/O component that runs the dialog.
template <typename TIOComponent>
TCVPictureDialogRequest PictureDialogRequest(TCVPictureDialogRequest::TKind Kind, const TIOComponent& Component,
                                             const std::string& InitialDir, const std::string& FileName,
                                             bool AlwaysAnimate, int32_t FilterIndex, const std::string& ExtraFilter,
                                             const std::string& Title)
{
    TCVPictureDialogRequest request;
    request.Kind = Kind;
    request.InitialDir = InitialDir;
    request.FileName = FileName;
    request.AlwaysAnimate = AlwaysAnimate;
    request.FilterIndex = FilterIndex;
    request.ExtraFilter = ExtraFilter;
    request.Title = Title;
    request.AutoAdjustDPI = Component.GetAutoAdjustDPI();
    request.FilteredAdjustDPI = Component.GetFilteredAdjustDPI();
    request.Language = Component.GetMsgLanguage();
    return request;
}

// What an I/O component hands the save-parameters dialog.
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

// The save-parameters dialog made for one component, owned by it. The form edits the setup's parameters in place.
class TCVSaveParamsForm
{
public:
    virtual ~TCVSaveParamsForm() = default;
    // Shows a copy of Picture as the source, in a format the dialog's encoders take; false when the copy cannot
    // be converted. The caller's picture keeps its format and precision.
    virtual bool ShowPicture(TCVBitmap& Picture) = 0;
    // Empties the result view.
    virtual void BlankResult() = 0;
    // Shows the pages asked for; false when none of them can be shown.
    virtual bool SetPreviewParams(TPreviewParams Pages) = 0;
    // The form itself, as the components' OnIOPreview event hands it out.
    virtual TObject* Form() = 0;
    virtual TModalResult ShowModal() = 0;
};

namespace qm {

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

// True when the component's OnDoPreviews handler is assigned and takes the call: the component shows no dialog.
bool DoPreviewsHandled(const TCVDoPreviewsEvent& Handler, TObject* Sender);

// The picture dialog of the request made by the hook table's creator, owned by Owner; nullptr without one.
std::unique_ptr<TCVPictureFileDialog> MakePictureDialog(TComponent& Owner, const TCVPictureDialogRequest& Request);
// The save-parameters dialog made by the hook table's creator, owned by Owner; nullptr without one.
std::unique_ptr<TCVSaveParamsForm> MakeSaveParamsForm(TComponent& Owner, const TIOPreviewsSetup& Setup);

} // namespace qm
