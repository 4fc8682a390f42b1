// The media reader over a graph object of its own.
#include "io/media/media_reader.h"

TCVMediaReader::TCVMediaReader(const std::string& FileName) : SourceName(FileName)
{
    auto graph = std::make_unique<TCVDirectShow>();
    graph->MediaFileName = FileName;
    graph->GrabFrames = true;
    graph->Connect();
    if (!graph->GetGraphCreated())
        return;
    graph->Pause();
    const int64_t perFrame = graph->GetAverageTimePerFrame();
    std::string subtype;
    graph->GetCurrentVideoFormat(VideoWidth, VideoHeight, subtype);
    // Without a rate frames cannot be placed in time, and without a size there is nothing to read into.
    if (perFrame <= 0 || VideoWidth <= 0 || VideoHeight <= 0) {
        VideoWidth = VideoHeight = 0;
        return;
    }
    FramesPerSecond = 10000000.0 / static_cast<double>(perFrame);
    graph->SetXTimeFormat(tfTime);
    StreamSeconds = static_cast<double>(graph->GetDuration()) / 10000000.0;
    TotalFrames = static_cast<int64_t>(StreamSeconds * FramesPerSecond);
    FGraph = std::move(graph);
}

TCVMediaReader::~TCVMediaReader() = default;

void TCVMediaReader::GetSample(int64_t Index, TCVBitmap& Bitmap)
{
    // A frame that is not there, or a seek that did not finish, would hand over the frame shown before.
    if (!FGraph || FramesPerSecond <= 0 || Index < 0 || Index >= TotalFrames ||
        !FGraph->SetPosition(static_cast<int64_t>(static_cast<double>(Index) / FramesPerSecond * 10000000.0 + 0.5)))
        return;
    FGraph->BufferToTCVBitmap(nullptr, 0, Bitmap);
}
