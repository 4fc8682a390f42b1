// What an I/O component holds of the media graph: its graph object and the media file it has open.
#pragma once

#include "io/media/direct_show.h"

#include <cstdint>
#include <memory>

struct TCVMediaFileState
{
    // The graph object GetDShowParams hands out, bound to the attached view.
    std::unique_ptr<TCVDirectShow> DShowParams;
    // The open media file's graph, paused with a grabber.
    std::unique_ptr<TCVDirectShow> OpenedMediaFile;
    // A frame's step in the open file's position units, and its time in milliseconds.
    int64_t PositionStep = 1;
    double FrameTime = 0;
    // The open file's size: what a frame read from it may cost.
    int64_t FileBytes = 0;
};
