// What the processing component drives of the modal processing dialog with live previews. The dialog is a
// window and lives above the image library; it is made by the hook table's PreviewDialog
// (core/base/component_hooks.h), without which DoPreviews acts as a cancelled dialog.
#pragma once

#include "core/base/defs.h"
#include "core/words/words.h"
#include "platform/base/lists.h"
#include "platform/base/types.h"
#include "platform/gfx/font.h"

#include <cstdint>
#include <functional>
#include <string>

class TCVBitmap;
class TCorvaneProc;
class TIPDialogParams;

// The pages the dialog shows.
enum TPreviewEffect : uint8_t
{
    peAll,
    peContrast,
    peHSV,
    peHSL,
    peRGB,
    peUserFilt,
    peEqualize,
    peBumpMap,
    peLens,
    peWave,
    peMorph,
    peRotate,
    peFFT,
    peGamma,
    peSharpen,
};
QM_SET_ORDINALS(TPreviewEffect, 15)
using TPreviewEffects = TSet<TPreviewEffect>;

class TCVPreviewDialog
{
public:
    virtual ~TCVPreviewDialog() = default;

    // Sizeable: system menu and maximise icons with a sizeable border; otherwise the system menu only and a
    // dialog border.
    virtual void SetSizeable(bool Sizeable) = 0;
    virtual int32_t GetPixelsPerInch() = 0;
    virtual void SetSize(int32_t Width, int32_t Height) = 0;
    // Centred over the window that opens it, kept on the screen.
    virtual void CentreOverOwner() = 0;
    virtual void SetPosition(int32_t Left, int32_t Top) = 0;
    // The background of both preview views.
    virtual void SetPreviewBackground(TColor Colour) = 0;

    virtual void SetLockPreview(bool Lock) = 0;
    virtual void SetShowResetButton(bool Show) = 0;
    virtual void SetHardReset(bool Hard) = 0;
    virtual void SetLanguage(TMsgLanguage Language) = 0;
    virtual void SetDialogFont(const TFont& Font) = 0;
    virtual void SetProgress(const TCVProgressEvent& Progress) = 0;
    virtual void SetProcessor(TCorvaneProc* Processor) = 0;
    // The source view keeps its picture in memory rather than in a class-library bitmap.
    virtual void SetSourceInMemory() = 0;
    // Where the filter load and save boxes start.
    virtual void SetFiltersInitialDir(const std::string& Folder) = 0;

    // The source view's picture, which the caller fills; then both views are refreshed.
    virtual TCVBitmap& GetSourcePicture() = 0;
    virtual void RefreshViews() = 0;

    virtual void SetEffects(TPreviewEffects Effects) = 0;
    virtual void SetParams(TIPDialogParams* Params) = 0;
    // The dialog clears the list when it opens and appends one text per operation applied.
    virtual void SetOperations(TStringList* Operations) = 0;

    // True when the user confirmed.
    virtual bool ShowModal() = 0;
    // After ShowModal: the lock-preview state the user left, and the caption built from the pages applied.
    virtual bool GetLockPreview() = 0;
    virtual std::string GetUndoCaption() = 0;
};

// Called with the component and the dialog before the dialog is shown.
using TCVPreviewEvent = std::function<void(TObject* Sender, TCVPreviewDialog* Dialog)>;
