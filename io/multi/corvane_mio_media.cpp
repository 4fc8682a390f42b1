// The thumbnail view's I/O component: every frame of an AVI or other media file read into the view, and the
// view's images written as the frames of an AVI file.
#include "io/multi/corvane_mio.h"

#include "codecs/common/codec_guard.h"
#include "core/base/numeric.h"
#include "core/base/view_globals.h"
#include "io/component/corvane_io.h"
#include "io/formats/format_registry.h"
#include "io/media/media_reader.h"
#include "io/multi/pending_image.h"
#include "platform/base/exceptions.h"
#include "platform/base/files.h"
#include "platform/base/replacing_file.h"
#include "platform/devices/media/avi_layout.h"
#include "view/thumbnails/thumbnail_view.h"

#include <algorithm>
#include <string>

namespace {

// The bit count the parameters describe, as the view reserves space by it.
int32_t BitCountOf(const TIOParamsVals& Params)
{
    return Params.BitsPerSample * Params.SamplesPerPixel;
}

// How many more frames to make room for once frame Index of Claimed is in: room is reserved in doubling steps as
// frames arrive, never more than those read so far, since a header's frame count is only a claim and a small file
// that claims millions of frames must not reserve them all.
int32_t FramesToReserveAfter(int32_t Index, int32_t Claimed)
{
    const int32_t read = Index + 1;
    if ((read & Index) != 0)
        return 0;
    return std::min(read, Claimed - read);
}

} // namespace

// AVI files ---------------------------------------------------------------------------------------------------------

void TCorvaneMIO::LoadFromFileAVI(const std::string& FileName)
{
    FAborting = false;
    if (MView() == nullptr) {
        DoFinishWork();
        return;
    }
    if (!qm::media::ReadAviLayout(FileName)) {
        // No AVI file at all: nothing to open.
        FAborting = true;
        DoFinishWork();
        return;
    }
    const TComponentPtr<TCorvaneIO> avi = MakeComponent<TCorvaneIO>(nullptr);
    TCVBitmap frame;
    avi->SetAttachedCVBitmap(&frame);
    const int32_t length = avi->OpenAVIFile(FileName);
    if (avi->GetAborting()) {
        // An AVI file whose video the layer cannot decode may still be read by the media graph.
        LoadFromMediaFile(FileName);
        return;
    }
    // The file's index may name one frame's data many times: its frames are weighed together against its bytes.
    RunLoad(FileSizeOf(FileName),
            [&](TCorvaneMView& View, qm::TLoadBudget& Budget) { LoadAVIFrames(View, Budget, *avi, length, FileName); });
}

void TCorvaneMIO::LoadAVIFrames(TCorvaneMView& View, qm::TLoadBudget& Budget, TCorvaneIO& AVI, int32_t Length,
                                const std::string& FileName)
{
    const int32_t first = InsertionIndex();
    TCVBitmap& frame = *AVI.GetCVBitmap();
    const TIOParamsVals& read = AVI.Params();
    for (int32_t i = 0; i < Length; ++i) {
        AVI.LoadFromAVI(i);
        if (AVI.GetAborting() || !Budget.Charge(frame)) {
            FAborting = true;
            break;
        }
        const int32_t index = first + i;
        TPendingImage image(View, index);
        View.SetCVBitmapEx(index, &frame);
        if (const int32_t more = FramesToReserveAfter(i, Length); more > 0)
            View.PrepareSpaceFor(frame.GetWidth(), frame.GetHeight(), BitCountOf(read), more);
        const int32_t delay = read.AVI_FrameDelayTime;
        View.SetImageDelayTime(index, delay);
        if (TIOParamsVals* params = GetParams(index)) {
            params->GIF_DelayTime = delay;
            params->BitsPerSample = read.BitsPerSample;
            params->SamplesPerPixel = read.SamplesPerPixel;
            params->SetImageIndex(index);
            params->SetDpiX(gDefaultDPIX);
            params->SetDpiY(gDefaultDPIY);
            params->Width = frame.GetWidth();
            params->Height = frame.GetHeight();
            params->FileName = FileName;
            params->FileType = ioAVI;
            params->ColorMap.clear();
        }
        if (Budget.Spent())
            break;
        image.Keep();
        ReportImage(i, Length);
        if (FAborting)
            break;
    }
}

void TCorvaneMIO::SaveToFileAVI(const std::string& FileName, const std::string& Compression)
{
    if (!HasImagesToSave())
        return;
    FAborting = false;
    TCorvaneMView& view = *MView();
    const TComponentPtr<TCorvaneIO> avi = MakeComponent<TCorvaneIO>(nullptr);
    avi->Params().Width = view.GetImageWidth(0);
    avi->Params().Height = view.GetImageHeight(0);
    if (const TIOParamsVals* first = GetParams(0)) {
        avi->Params().BitsPerSample = first->BitsPerSample;
        avi->Params().SamplesPerPixel = first->SamplesPerPixel;
    }
    // A first delay over a second still gives one frame a second: a rate of 0 leaves the frames without a time,
    // and no reader, this one included, loads such a file.
    const int32_t rate = std::max(1, 1000 / std::max(view.GetImageDelayTime(0), 1));
    // A file that cannot be created raises here, with Aborting set. The AVI file is written beside the file it is to
    // replace: only a save that ran to its end puts it in the target's place, so a save that fails or is stopped
    // leaves an existing file as it was.
    FAborting = true;
    qm::TReplacingFile file(FileName);
    avi->CreateAVIFile(file.Name(), rate, Compression);
    // A cancelled compressor dialog or a compressor nobody installed leaves nothing open.
    FAborting = avi->GetAborting();
    if (FAborting)
        return;
    // The writer converts the picture it is given: each image goes through a copy, so the view keeps its own.
    TCVBitmap work;
    avi->SetAttachedCVBitmap(&work);
    const int32_t count = view.GetImageCount();
    try {
        for (int32_t i = 0; i < count; ++i) {
            // An image without a picture gives no frame (nor the one before it again): the save fails, as it does
            // in every format.
            work.FreeImage(true);
            view.CopyToCVBitmap(i, &work);
            if (work.IsEmpty()) {
                FAborting = true;
                break;
            }
            avi->SaveToAVI();
            if (avi->GetAborting())
                FAborting = true;
            ReportImage(i, count);
            if (FAborting)
                break;
        }
        // A write the system refused raises here with its reason.
        avi->CloseAVIFile();
    } catch (...) {
        FAborting = true;
        throw;
    }
    if (avi->GetAborting())
        FAborting = true;
    if (!FAborting && !file.Commit()) {
        FAborting = true;
        throw EWriteError(file.Failure());
    }
}

// Other media files ---------------------------------------------------------------------------------------------------

void TCorvaneMIO::LoadFromMediaFile(const std::string& FileName)
{
    // A duration is only a claim: the frames it makes are weighed together against the file's bytes.
    RunLoad(FileSizeOf(FileName),
            [&](TCorvaneMView& View, qm::TLoadBudget& Budget) { LoadMediaFrames(View, Budget, FileName); });
}

void TCorvaneMIO::LoadMediaFrames(TCorvaneMView& View, qm::TLoadBudget& Budget, const std::string& FileName)
{
    // A file without duration, or whose frames have no time to place them by, has no frames to read.
    const TCVMediaFileGraph opened = OpenMediaFileGraph(FileName);
    const int32_t count = qm::ClampToInt32(opened.Frames);
    if (!opened.Readable() || count < 1) {
        FAborting = true;
        return;
    }
    TCVDirectShow& graph = *opened.Graph;
    const int32_t delay =
        qm::TruncToInt32(static_cast<double>(opened.Duration) / TCVMediaFileGraph::UnitsPerSecond / count * 1000);
    const int32_t first = InsertionIndex();
    TCVBitmap frame;
    for (int32_t i = 0; i < count; ++i) {
        // A seek that did not finish would hand over the frame before.
        if (!graph.SetPosition(int64_t{i} * opened.PositionStep)) {
            FAborting = true;
            break;
        }
        const int32_t index = first + i;
        TPendingImage image(View, index);
        if (TIOParamsVals* params = GetParams(index)) {
            params->SetImageIndex(index);
            params->FileType = 0;
            params->FileName = FileName;
        }
        graph.BufferToTCVBitmap(nullptr, 0, frame);
        if (!Budget.Charge(frame)) {
            FAborting = true;
            break;
        }
        View.SetCVBitmapEx(index, &frame);
        View.SetImageDelayTime(index, delay);
        if (const int32_t more = FramesToReserveAfter(i, count); more > 0) {
            const bool thumbnails = View.GetStoreType() == cvtThumb;
            View.PrepareSpaceFor(thumbnails ? View.GetThumbWidth() : frame.GetWidth(),
                                 thumbnails ? View.GetThumbHeight() : frame.GetHeight(), 24, more);
        }
        if (Budget.Spent())
            break;
        image.Keep();
        ReportImage(i, count);
        if (FAborting)
            break;
    }
    graph.Disconnect();
}
