// Pictures made into TIFF pages for the tag editor.
#include "io/files/picture_to_tiff.h"

#include "core/bitmap/bitmap.h"
#include "io/component/corvane_io.h"
#include "io/component/io_view_link.h"
#include "platform/base/component.h"
#include "platform/base/streams.h"

namespace qm {

bool PictureToTIFF(TStream* Source, TObject* Picture, TMemoryStream& Tiff)
{
    TCVBitmap loaded;
    // A component of our own, never in asynchronous mode, so the file is complete when the save returns and the
    // caller's component neither changes nor reports a save it did not ask for.
    const TComponentPtr<TCorvaneIO> io = MakeComponent<TCorvaneIO>(nullptr);
    if (Source) {
        io->SetAttachedCVBitmap(&loaded);
        io->LoadFromStream(Source);
        if (io->GetAborting() || loaded.IsEmpty())
            return false;
    } else {
        TCorvaneIO* owner = dynamic_cast<TCorvaneIO*>(Picture);
        if (auto* view = dynamic_cast<TCVIOViewLink*>(Picture))
            owner = view->GetCorvaneIO();
        TCVBitmap* current = owner ? owner->GetCVBitmap() : nullptr;
        if (!current || current->IsEmpty())
            return false;
        io->SetAttachedCVBitmap(current);
        io->AssignParams(owner);
    }
    io->SaveToStreamTIFF(&Tiff);
    return !io->GetAborting() && Tiff.GetSize() > 0;
}

} // namespace qm
