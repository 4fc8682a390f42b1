// TCorvaneIO's loads of the views' own files: vector objects, layers, and layers with objects. An attached view
// that holds what the file holds reads it itself; without one, the hook table's viewer-file read (a scratch vector
// view in vector/files) flattens the file into the picture, the layers merged and the objects drawn in.
#include "io/component/corvane_io.h"

#include "core/base/component_hooks.h"
#include "core/base/streams.h"
#include "io/component/io_view_link.h"
#include "io/formats/viewer_file_ground.h"
#include "platform/gfx/pen_brush.h"
#include "processing/component/vector_services.h"
#include "processing/component/view_services.h"

#include <optional>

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
        picture == nullptr || qm::MakeObjectsGround(*picture, objects->GetObjectsExtents(), true, fileBytes);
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
        if (const std::optional<bool> read = ReadViewerWithinBudget(file, FileType)) {
            FAborting = !*read;
        } else {
            // Without the vector files registered no view can flatten the file: the load fails like a damaged one.
            const TCVViewerFileRead flatten = qm::ComponentHooks().ViewerFileRead;
            bool flattened = false;
            if (flatten != nullptr && !ReadWithinBudget(qm::StreamBytesLeft(file), [&] {
                    flattened = flatten(file, FileType, *FPictures.Picture());
                }))
                FAborting = !flattened;
            else
                FAborting = true;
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
        if (const std::optional<bool> read = ReadViewerWithinBudget(*Stream, FileType))
            FAborting = !*read;
    }
    FParams->FileType = FileType;
}

std::optional<bool> TCorvaneIO::ReadViewerWithinBudget(TStream& Stream, int32_t FileType)
{
    std::optional<bool> read;
    // The view's objects and layers are what the file's bytes stand for; a spent budget is a failed read.
    if (ReadWithinBudget(qm::StreamBytesLeft(Stream), [&] { read = ReadViewerIntoView(Stream, FileType); }))
        return false;
    return read;
}
