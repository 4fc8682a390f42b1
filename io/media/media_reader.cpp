// Media files opened for reading frame by frame, and the media reader over a graph of its own.
#include "io/media/media_reader.h"

#include "platform/devices/media/container_length.h"
#include "platform/devices/media/media_frame_count.h"

namespace {

// Reading a long recording to its end to count its frames takes a while; one that takes longer than this is given
// up, and the file opens to nothing rather than with a count that is not its own.
constexpr int32_t kCountTimeoutMs = 60000;

} // namespace

TCVMediaFileGraph OpenMediaFileGraph(const std::string& FileName)
{
    TCVMediaFileGraph opened;
    opened.Graph = std::make_unique<TCVDirectShow>();
    TCVDirectShow& media = *opened.Graph;
    media.MediaFileName = FileName;
    media.GrabFrames = true;
    media.Connect();
    media.Pause();

    media.SetXTimeFormat(tfTime);
    opened.Duration = media.GetDuration();
    if (opened.Duration <= 0)
        return opened;
    media.SetXTimeFormat(tfFrame);
    const bool counted = media.GetXTimeFormat() == tfFrame;
    opened.TimePerFrame = media.GetFormatTimePerFrame();
    // A stream that states no rate has neither frame positions nor a frame time: its duration in time units is no
    // frame count.
    if (!counted && opened.TimePerFrame == 0)
        return opened;
    const int64_t length = media.GetDuration();
    if (counted) {
        opened.Frames = length;
    } else {
        // Positions stay in time, a frame's time apart.
        opened.Frames = opened.Duration / opened.TimePerFrame;
        opened.PositionStep = opened.TimePerFrame;
    }
    std::string subtype;
    media.GetCurrentVideoFormat(opened.Width, opened.Height, subtype);
    // A file the grabber took no video from (only audio, or nothing it could decode) has no frames to give.
    if (!opened.Readable()) {
        opened.Width = opened.Height = 0;
        return opened;
    }
    // A container that states no length (a recorder's streamed file, without a duration) is answered for with how
    // far its demuxer has read so far, which depends on how busy the machine is: its frames are counted instead.
    if (opened.Frames > 0 && qm::media::StatedLengthOfFile(FileName) == qm::media::TStatedLength::NotStated) {
        opened.Frames = qm::media::CountVideoFrames(FileName, kCountTimeoutMs).value_or(0);
        if (opened.TimePerFrame > 0)
            opened.Duration = opened.Frames * opened.TimePerFrame;
    }
    return opened;
}

TCVMediaReader::TCVMediaReader(const std::string& FileName) : SourceName(FileName)
{
    TCVMediaFileGraph opened = OpenMediaFileGraph(FileName);
    if (!opened.Readable() || opened.Frames <= 0)
        return;
    FramesPerSecond =
        opened.TimePerFrame > 0 ? TCVMediaFileGraph::UnitsPerSecond / static_cast<double>(opened.TimePerFrame) : 0;
    StreamSeconds = static_cast<double>(opened.Duration) / TCVMediaFileGraph::UnitsPerSecond;
    TotalFrames = opened.Frames;
    VideoWidth = opened.Width;
    VideoHeight = opened.Height;
    FPositionStep = opened.PositionStep;
    FGraph = std::move(opened.Graph);
}

TCVMediaReader::~TCVMediaReader() = default;

void TCVMediaReader::GetSample(int64_t Index, TCVBitmap& Bitmap)
{
    // A frame that is not there, or a seek that did not finish, would hand over the frame shown before.
    if (!FGraph || Index < 0 || Index >= TotalFrames || !FGraph->SetPosition(Index * FPositionStep))
        return;
    FGraph->BufferToTCVBitmap(nullptr, 0, Bitmap);
}
