// Frames of a media file by number: a paused decoding graph with a grabber, sought to each frame's position.
#pragma once

#include "io/media/direct_show.h"

#include <cstdint>
#include <memory>
#include <string>

class TCVBitmap;

// A media file opened to be read frame by frame: its paused graph with a grabber, and what that graph measures.
// Readable only with a duration, a way to place frames (frame positions or a frame time) and video the grabber
// takes; the sizes stay 0 otherwise.
struct TCVMediaFileGraph
{
    static constexpr double UnitsPerSecond = 10000000.0; // time positions count 100 ns

    std::unique_ptr<TCVDirectShow> Graph;
    int64_t Frames = 0;
    // A frame's step in the graph's position units: 1 where it counts frames, else a frame's time.
    int64_t PositionStep = 1;
    // The length, and a frame's time by the stream's rate (0 when it states none), in 100 ns units.
    int64_t Duration = 0;
    int64_t TimePerFrame = 0;
    int32_t Width = 0;
    int32_t Height = 0;

    bool Readable() const { return Width > 0 && Height > 0; }
};

// The I/O component and the reader open media files alike, so they count the same frames.
TCVMediaFileGraph OpenMediaFileGraph(const std::string& FileName);
// The frame count of a media file as the component's OpenMediaFile gives it: 0 when it has no video frames or
// cannot be read.
int32_t CVMediaFileFramesCount(const std::string& FileName);

class TCVMediaReader : public TObject
{
public:
    // Opens the file and reads its video stream's rate, length and size. A file without a readable video stream
    // leaves the reader empty: no rate, no frames, and GetSample does nothing.
    explicit TCVMediaReader(const std::string& FileName);
    ~TCVMediaReader() override;

    // Frame Index (at Index / FramesPerSecond seconds) into the bitmap as cv24RGB; a frame the file does not have,
    // or one the seek does not reach, leaves the bitmap as it was.
    void GetSample(int64_t Index, TCVBitmap& Bitmap);

    std::string SourceName;
    double FramesPerSecond = 0;
    double StreamSeconds = 0;
    int64_t TotalFrames = 0;
    int32_t VideoWidth = 0;
    int32_t VideoHeight = 0;

private:
    std::unique_ptr<TCVDirectShow> FGraph;
    int64_t FPositionStep = 1;
};
