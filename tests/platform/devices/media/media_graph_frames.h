// What the media graph's frame tests share: a paused file graph counting in frames, and its grabber's frame as bytes,
// held or sought to.
#pragma once

#include "platform/devices/media/media_graph.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qm::test {

// How long a graph may take to settle after a seek or a step.
inline constexpr int32_t kGraphWaitMs = 10000;

// A paused graph over File with a grabber, counting in frames; PlayAudio sends its sound to the audio output.
inline std::unique_ptr<media::TMediaGraph> OpenFrameGraph(const std::string& File, bool PlayAudio = false)
{
    media::TMediaGraphPlan plan;
    plan.MediaFile = File;
    plan.GrabFrames = true;
    plan.PlayAudio = PlayAudio;
    std::unique_ptr<media::TMediaGraph> graph = media::TMediaGraph::Build(plan);
    if (!graph || !graph->Pause() || !graph->SetTimeFormat(media::TMediaTimeFormat::Frame))
        return nullptr;
    return graph;
}

// The grabber's frame, its bytes as the grabber holds them; empty when it holds none.
inline std::vector<uint8_t> GrabbedBytes(const media::TMediaGraph& Graph)
{
    const media::TMediaFrameView frame = Graph.GrabbedFrame();
    return frame.Valid() ? std::vector<uint8_t>(frame.Data(), frame.Data() + frame.Size()) : std::vector<uint8_t>{};
}

// The frame a seek to Frame gives; empty when the seek fails or does not settle.
inline std::vector<uint8_t> SoughtBytes(media::TMediaGraph& Graph, int64_t Frame)
{
    bool settled = false;
    if (!Graph.Seek(Frame))
        return {};
    Graph.State(kGraphWaitMs, &settled);
    return settled ? GrabbedBytes(Graph) : std::vector<uint8_t>{};
}

// Frames First to Last as a seek to each gives them, sought from the last back to the first, so no frame is reached
// by decoding on from the one before; a frame that could not be sought is empty.
inline std::vector<std::vector<uint8_t>> SoughtBackwards(const std::string& File, int64_t First, int64_t Last)
{
    std::vector<std::vector<uint8_t>> frames(static_cast<size_t>(Last - First + 1));
    const std::unique_ptr<media::TMediaGraph> graph = OpenFrameGraph(File);
    if (!graph)
        return frames;
    for (int64_t i = Last; i >= First; --i)
        frames[static_cast<size_t>(i - First)] = SoughtBytes(*graph, i);
    return frames;
}

} // namespace qm::test
