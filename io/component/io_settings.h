// Settings and events both I/O components share: the measure unit of the print dialogs, the options of the
// save-parameters dialog, and the events of preview calls and scanned pages.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <functional>

class TCVBitmap;

// The unit the print dialogs show sizes in; the selectable ones let the user change it.
enum TCVDialogsMeasureUnit : uint8_t
{
    cvduInches,
    cvduCm,
    cvduSelectableDefInches,
    cvduSelectableDefCm
};

// Options of the save-parameters dialog: start with the preview locked, show the Apply button.
enum TIOPreviewsParamsItems : uint8_t
{
    ioppDefaultLockPreview,
    ioppApplyButton
};
QM_SET_ORDINALS(TIOPreviewsParamsItems, 2)
using TIOPreviewsParams = TSet<TIOPreviewsParamsItems>;

// The I/O components' event that may take a preview call: set Handled to show no dialog of the component's own.
using TCVDoPreviewsEvent = std::function<void(TObject* Sender, bool& Handled)>;

// A scanned page as it reaches an I/O component: a handler that sets Handled takes the page (copying what it keeps,
// since the acquisition frees it afterwards) and it goes no further, into neither the picture nor the view.
using TCVAcquireBitmapEvent = std::function<void(TObject* Sender, TCVBitmap* ABitmap, bool& Handled)>;
