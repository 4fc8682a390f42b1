// The frames of a stream read from the movie list by the layer itself: uncompressed frames of 8 bits or fewer
// (GStreamer's demuxer gives them without their colour table and drops the palette changes between them) and of 16
// bits (it has no caps for them), and the uncompressed and motion-JPEG frames of a stream without a rate, which
// nothing can find by their time.
#pragma once

#include "platform/devices/media/avi_layout.h"
#include "platform/devices/media/media_file.h"
#include "platform/devices/media/media_frame.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qm::media {

class TAviStoredFrames
{
public:
    // Walks the movie list (records included) for the video stream's frames and palette changes; nothing when
    // the file cannot be read.
    static std::optional<TAviStoredFrames> Index(const std::string& FileName, const TAviFileLayout& Layout);

    // The frames the movie list holds (fewer than dwLength in a cut file).
    uint32_t Count() const { return static_cast<uint32_t>(FFrames.size()); }
    // Frame Index: a motion-JPEG frame as stored, or a packed DIB with the colour table in force for it (the stream
    // format's, changed by every palette change before the frame) or the format's bit-field masks. Nothing when
    // the frame's chunk is shorter than its rows or the stream's frames are neither.
    std::optional<TMediaFrame> Frame(uint32_t Index);

private:
    struct TChunkPlace
    {
        uint64_t At;
        uint32_t Size;
    };
    struct TPaletteChange
    {
        uint32_t BeforeFrame;
        TChunkPlace Place;
    };

    // The colour table in force for a frame, and how many of the changes it took.
    struct TTableState
    {
        uint32_t Frame = 0;
        size_t Applied = 0;
        std::vector<uint32_t> Table;
    };

    // The table for frame Index, on from the last one when Index does not lie before it: reading a clip in order
    // reads each change once. Nothing when a change cannot be read.
    const std::vector<uint32_t>* TableFor(uint32_t Index);
    std::optional<TMediaFrame> JpegFrame(const TChunkPlace& Place);
    std::optional<TMediaFrame> DibFrame(uint32_t Index);

    TFile FFile;
    TAviVideoFormat FFormat;
    std::vector<TChunkPlace> FFrames;
    std::vector<TPaletteChange> FChanges;
    std::optional<TTableState> FTable;
};

} // namespace qm::media
