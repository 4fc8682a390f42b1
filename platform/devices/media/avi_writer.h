// Writing AVI files frame by frame: uncompressed frames by the layer's own writer (any size; 8-bit frames with a
// colour table each), compressed ones through a GStreamer encoder and avimux.
#pragma once

#include "platform/devices/media/compressors.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace qm::media {

// What the stream header says before the first frame.
struct TAviStreamSetup
{
    uint32_t Rate = 0; // frames per second (the scale is 1)
    int32_t Width = 0;
    int32_t Height = 0;
    uint32_t SuggestedBufferSize = 0;
};

// One frame's layout: 8 bits with a 256-entry colour table (blue, green, red, 0), or 24 or 32 bits.
struct TAviFrameFormat
{
    int32_t Width = 0;
    int32_t Height = 0;
    uint16_t BitCount = 24;
    std::vector<uint32_t> ColourTable;
};

class TAviWriter
{
public:
    virtual ~TAviWriter() = default;
    // Appends a frame: Height rows of the DIB row length, bottom row first. Every frame has the first frame's size
    // and bit count; false, with nothing written, for one that differs or cannot be taken.
    virtual bool WriteFrame(const TAviFrameFormat& Format, std::span<const uint8_t> Rows) = 0;
    // Completes the file; false when it could not be completed. Destroying an open writer completes it as well.
    virtual bool Close() = 0;
    // Why the file could not be written, as the system (or the encoder's file sink) said it; empty while nothing
    // failed, and for a frame refused for its own sake.
    const std::string& Failure() const { return FFailure; }

protected:
    // Keeps the first reason given.
    void NoteFailure(std::string Reason)
    {
        if (FFailure.empty())
            FFailure = std::move(Reason);
    }

private:
    std::string FFailure;
};

// What both writers check before a frame: the bytes of its rows, when it has 8, 24 or 32 bits, a positive size,
// the first frame's size and bit count (First: none before the first frame), rows that fit in a chunk, and Rows
// holds them all; nothing otherwise. The size is known before anything is allocated for the frame.
std::optional<uint32_t> WritableFrameSize(const TAviFrameFormat& Format, const std::optional<TAviFrameFormat>& First,
                                          std::span<const uint8_t> Rows);

// Creates the file for the compressor at once (an existing one is replaced); nothing when it cannot be created.
std::unique_ptr<TAviWriter> CreateAviWriter(const std::string& FileName, const TMediaCompressor& Compressor,
                                            const TAviStreamSetup& Setup);

} // namespace qm::media
