// TCorvaneIO's loads of the views' own files: vector objects, layers, and layers with objects. An attached view
// that holds what the file holds reads it itself; without one, a scratch vector view reads the file and hands
// over its picture with the layers merged and the objects drawn in.
#include "io/corvane_io.h"

#include "core/base/streams.h"
#include "io/io_view_link.h"
#include "platform/gfx/pen_brush.h"
#include "processing/component/vector_services.h"
#include "processing/component/view_services.h"
#include "vector/view/corvane_vect.h"

#include <optional>

namespace {

// A white picture the size of the objects' extent, for objects drawn over nothing; a view that keeps the objects
// over it shows it fully transparent.
void MakeObjectsGround(TCVBitmap& Picture, const TRect& Extent, bool Transparent)
{
    // Whatever the picture held is painted over, so it is allocated afresh, in its own format if it has one.
    const TCVPixelFormat format =
        Picture.GetPixelFormat() == cvnull || Picture.IsEmpty() ? cv24RGB : Picture.GetPixelFormat();
    if (!Picture.Allocate(Extent.Right, Extent.Bottom, format))
        return;
    Picture.Fill(static_cast<double>(clWhite));
    if (Transparent)
        Picture.GetAlphaChannel()->Fill(0);
}

// The file read by a vector view made for this load, flattened into its picture; false when it could not be read.
bool ReadIntoScratchView(TStream& Stream, int32_t FileType, TCVBitmap& Picture)
{
    TComponentPtr<TCorvaneVect> view = MakeComponent<TCorvaneVect>(nullptr);
    view->SetLegacyBitmap(false);
    switch (FileType) {
    case ioCVV:
        if (!view->LoadFromStreamCVV(&Stream))
            return false;
        MakeObjectsGround(*view->GetCVBitmap(), view->GetObjectsExtents(), false);
        view->CopyObjectsToBack(true);
        break;
    case ioLYR:
        if (!view->LayersLoadFromStream(&Stream))
            return false;
        view->LayersMergeAll();
        break;
    default:
        if (!view->LoadFromStreamAll(&Stream))
            return false;
        view->LayersMergeAll();
        view->CopyObjectsToBack(true);
        break;
    }
    Picture.Assign(view->GetCVBitmap());
    return true;
}

} // namespace

std::optional<bool> TCorvaneIO::ReadViewerIntoView(TStream& Stream, int32_t FileType)
{
    TCVViewServices* view = FPictures.View();
    if (view == nullptr)
        return std::nullopt;
    if (FileType == ioLYR) {
        if (FViewLink == nullptr || FViewLink->GetLayersCount() == 0)
            return std::nullopt;
        return FViewLink->LayersLoadFromStream(&Stream);
    }
    TCVVectorServices* objects = view->GetVectorView();
    if (objects == nullptr)
        return std::nullopt;
    if (FileType == ioALL)
        return objects->LoadFromStreamAll(&Stream);
    if (!objects->LoadFromStreamCVV(&Stream))
        return false;
    if (TCVBitmap* picture = view->GetCVBitmap(); picture != nullptr)
        MakeObjectsGround(*picture, objects->GetObjectsExtents(), true);
    view->Update();
    return true;
}

void TCorvaneIO::LoadViewerFile(const std::string& FileName, int32_t FileType)
{
    // The views and their pictures belong to the user-interface thread, so these loads never move to a worker.
    FAborting = true; // until something is read
    if (IsViewerFileType(FileType) && FPictures.Picture() != nullptr) {
        // A file that cannot be opened raises here, before any finish step, like every file load.
        TCVWideFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
        if (const std::optional<bool> read = ReadViewerIntoView(file, FileType)) {
            FAborting = !*read;
        } else {
            FAborting = !ReadIntoScratchView(file, FileType, *FPictures.Picture());
            FParams->FileType = FileType;
            if (!FAborting)
                Update();
            DoFinishWork();
            return;
        }
    }
    FParams->FileType = FileType;
}

void TCorvaneIO::LoadViewerStream(TStream* Stream, int32_t FileType)
{
    FAborting = true;
    if (Stream != nullptr && IsViewerFileType(FileType)) {
        if (const std::optional<bool> read = ReadViewerIntoView(*Stream, FileType))
            FAborting = !*read;
    }
    FParams->FileType = FileType;
}
