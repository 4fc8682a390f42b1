// TCorvaneIO's loads of the views' own files: vector objects, layers, and layers with objects. An attached view
// that holds what the file holds reads it itself; without one, a scratch vector view reads the file and hands
// over its picture with the layers merged and the objects drawn in.
#include "io/component/corvane_io.h"

#include "codecs/common/codec_guard.h"
#include "core/base/streams.h"
#include "io/component/io_view_link.h"
#include "platform/gfx/pen_brush.h"
#include "processing/component/vector_services.h"
#include "processing/component/view_services.h"
#include "vector/view/corvane_vect.h"

#include <optional>

namespace {

// The ground a file's objects or layers are drawn onto is sized by what the file says, so it is weighed like any
// picture a reader decodes: against the configured limit and what the file's bytes can stand for. Objects and
// placed layers describe large areas in few bytes, hence the ratio of packed data.
bool GroundFits(int64_t Width, int64_t Height, int64_t FileBytes)
{
    TProgressRec unwatched; // the refusal goes back through the result
    return qm::CheckCodecAllocation(unwatched, {.Width = Width,
                                                .Height = Height,
                                                .BitsPerPixel = 32, // 24-bit rows and the alpha channel
                                                .BytesLeft = FileBytes,
                                                .MaxExpansion = qm::kPackedDataExpansion});
}

// A white picture the size of the objects' extent, for objects drawn over nothing; a view that keeps the objects
// over it shows it fully transparent. False, with the picture untouched, when the extent is more than the file
// can stand for; objects that cover nothing leave it as it was.
bool MakeObjectsGround(TCVBitmap& Picture, const TRect& Extent, bool Transparent, int64_t FileBytes)
{
    if (Extent.Right <= 0 || Extent.Bottom <= 0)
        return true;
    if (!GroundFits(Extent.Right, Extent.Bottom, FileBytes))
        return false;
    // Whatever the picture held is painted over, so it is allocated afresh, in its own format if it has one.
    const TCVPixelFormat format =
        Picture.GetPixelFormat() == cvnull || Picture.IsEmpty() ? cv24RGB : Picture.GetPixelFormat();
    if (!Picture.Allocate(Extent.Right, Extent.Bottom, format))
        return true;
    Picture.Fill(static_cast<double>(clWhite));
    if (Transparent)
        Picture.GetAlphaChannel()->Fill(0);
    return true;
}

// The layers of the scratch view merged into its picture, when the merge's extent is one the file can stand for.
bool MergeLayers(TCorvaneVect& View, int64_t FileBytes)
{
    const TCorvaneView::TLayersExtent extent = View.LayersExtent();
    if (!GroundFits(extent.Width, extent.Height, FileBytes))
        return false;
    return View.LayersMergeAll();
}

// The file read by a vector view made for this load, flattened into its picture; false when it could not be read.
bool ReadIntoScratchView(TStream& Stream, int32_t FileType, TCVBitmap& Picture)
{
    const int64_t fileBytes = qm::StreamBytesLeft(Stream);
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
    const int64_t fileBytes = qm::StreamBytesLeft(Stream);
    if (!objects->LoadFromStreamCVV(&Stream))
        return false;
    // Objects too far out for a ground stay in the view over its picture as it was; the load reports the refusal.
    TCVBitmap* picture = view->GetCVBitmap();
    const bool grounded =
        picture == nullptr || MakeObjectsGround(*picture, objects->GetObjectsExtents(), true, fileBytes);
    view->Update();
    return grounded;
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
