// The save picture dialog: the open dialog turned to saving, listing the formats that can be written, which
// rewrites the typed name's extension when the user picks another type and opens the save-parameters dialog of
// the component it saves for from its Advanced button.
#pragma once

#include "dialogs/files/open_picture_dialog.h"
#include "io/formats/format_registry.h"

#include <memory>
#include <string>
#include <vector>

class TIOParamsVals;
class TTimer;

enum TCVSaveDlgOption : uint8_t
{
    sdShowPreview,
    sdShowAdvanced
};
QM_SET_ORDINALS(TCVSaveDlgOption, 2)
using TCVSaveDlgOpt = TSet<TCVSaveDlgOption>;

class TSaveCorvaneDialog : public TOpenCorvaneDialog
{
public:
    // The fixed filter the dialog offers when AutoSetFilter is cleared.
    static std::string FixedFilter();

    explicit TSaveCorvaneDialog(TComponent* AOwner);
    ~TSaveCorvaneDialog() override;
    // The fixed filter, in place of the registry's the open dialog builds.
    void AfterConstruction() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

    // Runs the save dialog; true when the user chose a name. False without showing anything when no component is
    // attached, or when the attached multi-image component (or thumbnail view) holds no image. A cancel puts the
    // component's parameters back as they were before, whatever the Advanced dialog changed.
    bool Execute() override;

    TCVSaveDlgOpt GetExOptions() const { return FExOptions; }
    void SetExOptions(TCVSaveDlgOpt Value) { FExOptions = Value; }
    TComponent* GetAttachedCorvaneIO() const { return FAttachedCorvaneIO; }
    // Takes a TCorvaneIO, TCorvaneMIO, TCorvaneMView or TCorvaneView; anything else, and nil, leaves the
    // attached component as it is. The I/O components also give the dialog their language.
    void SetAttachedCorvaneIO(TComponent* Value);
    // The attached component's parameters as they were when Execute began.
    TIOParamsVals& GetSavedParams() const { return *FSavedParams; }
    // Follows the file name while the window exists, so that the Advanced button follows what the user types.
    TTimer& GetWatchTimer() const { return *FWatchTimer; }

    // The save-parameters pages and the file type of the name now typed: by its extension, else by DefaultExt,
    // else by the chosen filter entry's last pattern; empty and 0 when the registry knows none of them.
    void GetAdvancedType(TPreviewParams& Pages, TIOFileTypeCode& FileType) const;
    // The Advanced button is enabled exactly when the chosen name's format has save-parameters pages; an attached
    // TCorvaneIO takes the format's file type (0 for none).
    void EnableDisableAdvanced();
    // The Advanced button: the attached component's save-parameters dialog on the chosen format's pages.
    void DoAdvanced(TObject* Sender);
    // The name in the file-name box, cut before its first ".", with the chosen entry's first extension.
    virtual void SetFileNameExt();

protected:
    bool IsSaveDialog() const override { return true; }
    void InitDone() override;
    void WMDestroy() override;
    void DoTypeChange() override;

private:
    // Where the attached component keeps the parameters a save uses; nil when it has none (an empty
    // multi-image component).
    TIOParamsVals* AttachedParams() const;
    // The name the user has chosen: while the window exists, its folder and the text of the file-name box, empty
    // when the box is; else the stored name.
    std::string TypedFileName() const;
    void SnapshotParams(TIOParamsVals& Params);
    void RestoreParams(TIOParamsVals& Params);
    void OnWatchTimer(TObject* Sender);

    TCVSaveDlgOpt FExOptions{sdShowPreview, sdShowAdvanced};
    TComponent* FAttachedCorvaneIO = nullptr;
    std::unique_ptr<TIOParamsVals> FSavedParams;
    // The compression of a multi-image component's other images: the Advanced dialog copies image 0's onto them.
    std::vector<std::unique_ptr<TIOParamsVals>> FSavedOthers;
    TTimer* FWatchTimer = nullptr;
};
