// The processing component's side of the processing dialog: the creator the hook table holds.
#pragma once

#include "processing/component/preview_dialog.h"

#include <memory>

class TCorvaneProc;

namespace qm {

// A processing dialog with live previews owned by Owner, driven through the component's interface.
std::unique_ptr<TCVPreviewDialog> CreatePreviewsDialog(TCorvaneProc& Owner);

} // namespace qm
