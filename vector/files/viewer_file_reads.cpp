// The views' own files read for the I/O component when no view that holds them is attached: a scratch vector view
// reads the file and hands over its picture.
#include "vector/files/viewer_file_reads.h"

#include "core/base/streams.h"
#include "io/formats/viewer_file_ground.h"
#include "vector/files/vector_files.h"
#include "vector/view/corvane_vect.h"

namespace qm {
namespace {

// The layers of the scratch view merged into its picture, when the merge's extent is one the file can stand for.
bool MergeLayers(TCorvaneVect& View, int64_t FileBytes)
{
    const TCorvaneView::TLayersExtent extent = View.LayersExtent();
    if (!GroundFits(extent.Width, extent.Height, FileBytes))
        return false;
    return View.LayersMergeAll();
}

} // namespace

bool TryViewerFile(TStream* Stream, int32_t FileType)
{
    switch (FileType) {
    case ioCVV:
        return CVTryCVV(Stream);
    case ioALL:
        return CVTryALL(Stream);
    default:
        return false;
    }
}

bool ReadFlattenedViewerFile(TStream& Stream, int32_t FileType, TCVBitmap& Picture)
{
    const int64_t fileBytes = StreamBytesLeft(Stream);
    TComponentPtr<TCorvaneVect> view = MakeComponent<TCorvaneVect>(nullptr);
    view->SetLegacyBitmap(false);
    switch (FileType) {
    case ioCVV:
        if (!view->LoadFromStreamCVV(&Stream) ||
            !MakeObjectsGround(*view->GetCVBitmap(), view->GetObjectsExtents(), false, fileBytes))
            return false;
        view->CopyObjectsToBack(true);
        break;
    case ioLYR:
        if (!view->LayersLoadFromStream(&Stream) || !MergeLayers(*view, fileBytes))
            return false;
        break;
    default:
        if (!view->LoadFromStreamAll(&Stream) || !MergeLayers(*view, fileBytes))
            return false;
        view->CopyObjectsToBack(true);
        break;
    }
    Picture.Assign(view->GetCVBitmap());
    return true;
}

} // namespace qm
