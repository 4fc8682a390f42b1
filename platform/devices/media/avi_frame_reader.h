// Reading the frames of an AVI file's first video stream. The headers are the layer's own reading; the frames come
// from GStreamer (avidemux, the decoder the stream needs, videoconvert) through an app sink, motion-JPEG frames
// from avidemux as stored, and uncompressed frames of 8 bits or fewer and of 16 bits, and those of a stream without a
// rate, from the layer's own walk of the movie list.
#pragma once

#include "platform/devices/media/avi_layout.h"
#include "platform/devices/media/avi_stored_frames.h"
#include "platform/devices/media/media_frame.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace qm::media {

class TMediaPipeline;

class TAviFrameReader
{
public:
    // Nothing when the file is no AVI file, has no video stream, or its stream cannot be demuxed or decoded. A
    // stream without a rate or a scale opens; it gives its frames by their place in the movie list when they are
    // uncompressed or motion JPEG, and none otherwise, as they cannot be placed in time.
    static std::unique_ptr<TAviFrameReader> Open(const std::string& FileName);
    ~TAviFrameReader();
    TAviFrameReader(const TAviFrameReader&) = delete;
    TAviFrameReader& operator=(const TAviFrameReader&) = delete;

    const TAviStreamInfo& Info() const { return *FLayout.Video; }
    const TAviFileLayout& Layout() const { return FLayout; }

    // Frame Index of the stream, exactly: reading on from the last frame continues the decode, any other index
    // seeks. Nothing when the index is past dwLength, the stream ends before it, or decoding fails.
    std::optional<TMediaFrame> Frame(uint32_t Index);

private:
    explicit TAviFrameReader(TAviFileLayout Layout);
    bool StartPipeline(const std::string& FileName, bool Jpeg);
    bool SeekTo(uint32_t Index);
    std::optional<TMediaFrame> PulledFrame(uint32_t Index);
    // The frame number a sample's time stamp stands for, by the stream's rate and scale.
    uint64_t FrameOfTime(uint64_t Time) const;
    uint64_t TimeOfFrame(uint64_t Frame) const;

    TAviFileLayout FLayout;
    std::optional<TAviStoredFrames> FStored;
    std::unique_ptr<TMediaPipeline> FPipeline;
    bool FJpeg = false;
    // The frame the pipeline delivers next without a seek; none after a failure.
    std::optional<uint32_t> FNext;
};

} // namespace qm::media
