// The thumbnail view's I/O component: every frame of an AVI or other media file read into the view, and the
// view's images written as the frames of an AVI file.
#include "io/multi/corvane_mio.h"

#include "core/base/view_globals.h"
#include "io/corvane_io.h"
#include "io/format_registry.h"
#include "io/media/media_reader.h"
#include "io/multi/paint_lock.h"
#include "platform/devices/media/avi_layout.h"
#include "view/thumbnails/thumbnail_view.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

int32_t ClampToInt32(int64_t Value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(Value, 0, std::numeric_limits<int32_t>::max()));
}

// The bit count the parameters describe, as the view reserves space by it.
int32_t BitCountOf(const TIOParamsVals& Params)
{
    return Params.BitsPerSample * Params.SamplesPerPixel;
}

// The AVI file of a save, written under a hidden name beside the file it is to replace: only a save that ran to
// its end puts it in the target's place, so a save that fails or is stopped leaves an existing file as it was.
class TFileBesideTarget
{
public:
    explicit TFileBesideTarget(const std::string& Target) : FTarget(Resolved(Target))
    {
        static std::atomic<uint32_t> counter{0};
        const std::filesystem::path target(FTarget);
        FName = (target.parent_path() / ("." + target.filename().string() + "." + std::to_string(::getpid()) + "." +
                                         std::to_string(counter++) + ".part"))
                    .string();
    }
    ~TFileBesideTarget()
    {
        if (!FCommitted) {
            std::error_code ignored;
            std::filesystem::remove(FName, ignored);
        }
    }
    TFileBesideTarget(const TFileBesideTarget&) = delete;
    TFileBesideTarget& operator=(const TFileBesideTarget&) = delete;

    const std::string& Name() const { return FName; }

    // The written file takes the target's place, with the permissions of the file it replaces; false when it
    // could not, the target then being as it was.
    bool Commit()
    {
        std::error_code failed;
        const std::filesystem::file_status existing = std::filesystem::status(FTarget, failed);
        if (!failed && std::filesystem::is_regular_file(existing))
            std::filesystem::permissions(FName, existing.permissions(), failed);
        failed.clear();
        std::filesystem::rename(FName, FTarget, failed);
        FCommitted = !failed;
        return FCommitted;
    }

private:
    // A symbolic link stays: the file it names is the one replaced.
    static std::string Resolved(const std::string& Name)
    {
        std::error_code failed;
        if (!std::filesystem::is_symlink(Name, failed))
            return Name;
        const std::filesystem::path target = std::filesystem::canonical(Name, failed);
        return failed ? Name : target.string();
    }

    std::string FTarget;
    std::string FName;
    bool FCommitted = false;
};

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
        FAborting = true;
        LoadFromMediaFile(FileName);
        return;
    }
    RunLoad([&](TCorvaneMView& View) { LoadAVIFrames(View, *avi, length, FileName); });
}

void TCorvaneMIO::LoadAVIFrames(TCorvaneMView& View, TCorvaneIO& AVI, int32_t Length, const std::string& FileName)
{
    const int32_t first = InsertionIndex();
    TCVBitmap& frame = *AVI.GetCVBitmap();
    const TIOParamsVals& read = AVI.Params();
    for (int32_t i = 0; i < Length; ++i) {
        AVI.LoadFromAVI(i);
        if (AVI.GetAborting()) {
            FAborting = true;
            break;
        }
        const int32_t index = first + i;
        View.InsertImageEx(index);
        View.SetCVBitmapEx(index, &frame);
        if (i == 0)
            View.PrepareSpaceFor(frame.GetWidth(), frame.GetHeight(), BitCountOf(read), Length - 1);
        // A stream without a rate or a scale gives frames no time: their delay is 0.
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
    const int32_t rate = 1000 / std::max(view.GetImageDelayTime(0), 1);
    TFileBesideTarget file(FileName);
    // A file that cannot be created raises here, with Aborting set.
    FAborting = true;
    avi->CreateAVIFile(file.Name(), rate, Compression);
    // A cancelled compressor dialog or a compressor nobody installed leaves nothing open.
    FAborting = avi->GetAborting();
    if (FAborting)
        return;
    // The writer converts the picture it is given: each image goes through a copy, so the view keeps its own.
    TCVBitmap work;
    avi->SetAttachedCVBitmap(&work);
    const int32_t count = view.GetImageCount();
    for (int32_t i = 0; i < count; ++i) {
        view.CopyToCVBitmap(i, &work);
        avi->SaveToAVI();
        if (avi->GetAborting())
            FAborting = true;
        ReportImage(i, count);
        if (FAborting)
            break;
    }
    avi->CloseAVIFile();
    if (!FAborting && !file.Commit())
        FAborting = true;
}

// Other media files ---------------------------------------------------------------------------------------------------

void TCorvaneMIO::LoadFromMediaFile(const std::string& FileName)
{
    RunLoad([&](TCorvaneMView& View) { LoadMediaFrames(View, FileName); });
}

void TCorvaneMIO::LoadMediaFrames(TCorvaneMView& View, const std::string& FileName)
{
    // A file without duration, or whose frames have no time to place them by, has no frames to read.
    const TCVMediaFileGraph opened = OpenMediaFileGraph(FileName);
    const int32_t count = ClampToInt32(opened.Frames);
    if (!opened.Readable() || count < 1) {
        FAborting = true;
        return;
    }
    TCVDirectShow& graph = *opened.Graph;
    const auto delay =
        static_cast<int32_t>(static_cast<double>(opened.Duration) / TCVMediaFileGraph::UnitsPerSecond / count * 1000);
    const int32_t first = InsertionIndex();
    TCVBitmap frame;
    for (int32_t i = 0; i < count; ++i) {
        // A seek that did not finish would hand over the frame before.
        if (!graph.SetPosition(int64_t{i} * opened.PositionStep)) {
            FAborting = true;
            break;
        }
        const int32_t index = first + i;
        View.InsertImageEx(index);
        if (TIOParamsVals* params = GetParams(index)) {
            params->SetImageIndex(index);
            params->FileType = 0;
            params->FileName = FileName;
        }
        graph.BufferToTCVBitmap(nullptr, 0, frame);
        View.SetCVBitmapEx(index, &frame);
        View.SetImageDelayTime(index, delay);
        if (i == 0) {
            const bool thumbnails = View.GetStoreType() == cvtThumb;
            View.PrepareSpaceFor(thumbnails ? View.GetThumbWidth() : frame.GetWidth(),
                                 thumbnails ? View.GetThumbHeight() : frame.GetHeight(), 24, count - 1);
        }
        ReportImage(i, count);
        if (FAborting)
            break;
    }
    graph.Disconnect();
}
