// The print-preview forms made through the hook table.
#include "io/print/print_forms.h"

#include "core/base/component_hooks.h"

namespace qm {

std::unique_ptr<TCVPrintPreviewForm> MakePrintForm(TCVPrintFormKind Kind, TComponent& Owner)
{
    const TCVPrintFormCreator create = ComponentHooks().PrintForm;
    return create != nullptr ? create(Kind, Owner) : nullptr;
}

} // namespace qm
