// Making the save-parameters dialog for an I/O component: one function fills the form in the order both I/O
// components need, and the creator component registration puts into the hook table hands it to them.
#pragma once

#include "codecs/params/io_params.h"
#include "core/bitmap/bitmap.h"
#include "core/words/words.h"
#include "dialogs/save_params/io_previews_form.h"
#include "io/component/io_dialogs.h"
#include "platform/base/component.h"
#include "platform/gfx/font.h"

#include <memory>

namespace qm {

// The simplified page control's height in inches.
inline constexpr double kIOPreviewsSimplifiedPagesInches = 1.2708333333333333;

// The form owned by Owner, filled up to its font: the lock box's start, the Apply button, the parameters, the
// simplified layout at the screen's resolution, the dither method, the words. The caller then gives it the
// source picture and asks SetPreviewParams whether to show it.
TComponentPtr<TfIOPreviews> CreateIOPreviewsForm(TComponent* Owner, const TIOPreviewsSetup& Setup);
// The dialog's encoders and views take cv24RGB and cv1g pictures as they are: any other converts to cv24RGB.
// False when the conversion fails.
bool MakeIOPreviewsPixelFormat(TCVBitmap& Picture);
// The form of CreateIOPreviewsForm as the I/O components see it, owned by Owner.
std::unique_ptr<TCVSaveParamsForm> CreateSaveParamsForm(TComponent& Owner, const TIOPreviewsSetup& Setup);

} // namespace qm
