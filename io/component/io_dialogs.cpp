// The I/O components' dialogs made through the hook table.
#include "io/component/io_dialogs.h"

#include "core/base/component_hooks.h"

namespace qm {

bool DoPreviewsHandled(const TCVDoPreviewsEvent& Handler, TObject* Sender)
{
    // Starts false, so an unassigned handler, or one that leaves the flag alone, lets the
    // component go on to its own dialog.
    bool handled = false;
    if (Handler)
        Handler(Sender, handled);
    return handled;
}

std::unique_ptr<TCVPictureFileDialog> MakePictureDialog(TComponent& Owner, const TCVPictureDialogRequest& Request)
{
    const TCVPictureDialogCreator create = ComponentHooks().PictureDialog;
    // An empty creator slot gives nullptr, so the caller has to test the result before it runs the
    // dialog.
    return create != nullptr ? create(Owner, Request) : nullptr;
}

std::unique_ptr<TCVSaveParamsForm> MakeSaveParamsForm(TComponent& Owner, const TIOPreviewsSetup& Setup)
{
    const TCVSaveParamsFormCreator create = ComponentHooks().SaveParamsForm;
    return create != nullptr ? create(Owner, Setup) : nullptr;
}

} // namespace qm
