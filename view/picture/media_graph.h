// The media graph object as the picture view meets it in its messages: the frame-wanted flag and whether a graph
// exists. This one never builds a graph, so it never runs.
#pragma once

#include "platform/base/types.h"

#include <atomic>

class TCVDirectShow : public TObject
{
public:
    // A new-frame message may be posted while set; the view clears it while it handles a frame.
    std::atomic<bool> FrameWanted{true};

    // Whether the filter graph exists: connected, able to run.
    bool HasFilterGraph() const { return false; }
};
