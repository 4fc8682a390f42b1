// The print forms as the I/O components open them: the creator that component registration installs.
#pragma once

#include "io/print/print_forms.h"

#include <memory>

namespace qm {

// The grouped form or the form with a menu for one picture, or the form of many pictures, owned by Owner.
std::unique_ptr<TCVPrintPreviewForm> CreatePrintForm(TCVPrintFormKind Kind, TComponent& Owner);

} // namespace qm
