// The vector view the hook table makes, held through its services.
#include "processing/component/vector_services.h"

#include "core/base/component_hooks.h"
#include "processing/component/view_services.h"

// Creates a vector view through the hook table and frees it through its component, because the
// services class has a protected destructor and cannot be deleted directly.
void TCVViewServicesFree::operator()(TCVViewServices* Services) const
{
    if (Services != nullptr)
        Services->GetViewComponent()->Free();
}

namespace qm {

TCVViewServicesPtr MakeVectorView()
{
    const TCVVectorViewCreator creator = ComponentHooks().VectorView;
    if (creator == nullptr)
        return nullptr;
    TComponentPtr<TComponent> view = creator();
    auto* services = dynamic_cast<TCVViewServices*>(view.get());
    if (services == nullptr)
        return nullptr;
    // Released only once the cast has succeeded; on the early return above, the component pointer
    // still owns the view.
    view.release();
    return TCVViewServicesPtr(services);
}

} // namespace qm
