// Settings of the I/O components' dialogs: the measure unit of the print dialogs and the options of the
// save-parameters dialog.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <functional>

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
