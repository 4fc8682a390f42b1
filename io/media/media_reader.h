// Frames of a media file by number: a paused decoding graph with a grabber, sought to each frame's time.
#pragma once

#include "io/media/direct_show.h"

#include <cstdint>
#include <memory>
#include <string>

class TCVBitmap;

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
};
