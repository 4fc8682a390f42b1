// The I/O component's media graph object and its media files, read frame by frame through a paused graph.
#include "io/component/corvane_io.h"

#include "codecs/common/codec_guard.h"
#include "io/component/io_view_link.h"
#include "io/media/media_file_state.h"
#include "io/media/media_reader.h"
#include "platform/base/files.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

TCVMediaFileState& StateOf(std::unique_ptr<TCVMediaFileState>& State)
{
    if (!State)
        State = std::make_unique<TCVMediaFileState>();
    return *State;
}

int32_t ClampToInt32(int64_t Value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(Value, 0, std::numeric_limits<int32_t>::max()));
}

} // namespace

int32_t CVMediaFileFramesCount(const std::string& FileName)
{
    // The graph is opened for the count alone and closes with it.
    const TCVMediaFileGraph opened = OpenMediaFileGraph(FileName);
    return opened.Readable() ? ClampToInt32(opened.Frames) : 0;
}

TCVDirectShow* TCorvaneIO::GetDShowParams()
{
    TCVMediaFileState& state = StateOf(FMedia);
    if (!state.DShowParams) {
        state.DShowParams = std::make_unique<TCVDirectShow>();
        if (FViewLink != nullptr)
            state.DShowParams->SetNotifyWindow(FViewLink->GetViewHandle(), CVM_DSHOWNEWFRAME, CVM_DSHOWEVENT);
    }
    return state.DShowParams.get();
}

TCVDirectShow* TCorvaneIO::GetDShowParamsIfMade() const
{
    return FMedia ? FMedia->DShowParams.get() : nullptr;
}

void TCorvaneIO::RecreatedTCorvaneViewHandle()
{
    TCVDirectShow* graph = GetDShowParamsIfMade();
    if (FViewLink == nullptr || graph == nullptr)
        return;
    const HWND handle = FViewLink->GetViewHandle();
    if (handle != graph->GetNotifyHandle())
        graph->SetNotifyWindow(handle, CVM_DSHOWNEWFRAME, CVM_DSHOWEVENT);
}

int32_t TCorvaneIO::OpenMediaFile(const std::string& FileName)
{
    CloseMediaFile();
    FAborting = true;
    TCVMediaFileState& state = StateOf(FMedia);
    // A file that does not open leaves no frames of the one before to load.
    Params().MEDIAFILE_FrameCount = 0;
    state.PositionStep = 1;
    state.FrameTime = 0;
    TCVMediaFileGraph opened = OpenMediaFileGraph(FileName);
    state.OpenedMediaFile = std::move(opened.Graph);
    if (!opened.Readable())
        return 0;
    state.PositionStep = opened.PositionStep;
    // A source that is no file of known size (an address the graph reads) is bounded as a device's page is.
    const int64_t size = FileSizeOf(FileName);
    state.FileBytes = size >= 0 ? size : qm::kSourceWithoutFile;
    // A stream with a duration and no frames has no frame time, rather than an infinite one.
    state.FrameTime = opened.Frames > 0 ? static_cast<double>(opened.Duration) / TCVMediaFileGraph::UnitsPerSecond /
                                              static_cast<double>(opened.Frames) * 1000
                                        : 0;
    FAborting = false;
    TIOParamsVals& params = Params();
    params.MEDIAFILE_FrameCount = ClampToInt32(opened.Frames);
    params.FileType = 0;
    params.FileName = FileName;
    params.Width = params.OriginalWidth = opened.Width;
    params.Height = params.OriginalHeight = opened.Height;
    return ClampToInt32(opened.Frames);
}

void TCorvaneIO::LoadFromMediaFile(int32_t Index)
{
    if (!IsOpenMediaFile())
        return;
    TCVMediaFileState& state = *FMedia;
    // A frame that is not there, or a seek that did not finish, would hand over the frame shown before.
    if (Index < 0 || Index >= Params().MEDIAFILE_FrameCount ||
        !state.OpenedMediaFile->SetPosition(static_cast<int64_t>(Index) * state.PositionStep)) {
        FAborting = true;
        return;
    }
    FAborting = false;
    Params().SetImageIndex(Index);
    if (TCVBitmap* picture = GetCVBitmap())
        ReadWithinBudget(state.FileBytes, [&] { state.OpenedMediaFile->GetSample(*picture); });
    Params().MEDIAFILE_FrameDelayTime = static_cast<int32_t>(std::lround(state.FrameTime));
    Update();
}

void TCorvaneIO::CloseMediaFile()
{
    if (FMedia)
        FMedia->OpenedMediaFile.reset();
}

bool TCorvaneIO::IsOpenMediaFile() const
{
    return FMedia && FMedia->OpenedMediaFile;
}
