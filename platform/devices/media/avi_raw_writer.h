// The layer's own writer of uncompressed AVI streams.
#pragma once

#include "platform/devices/media/avi_writer.h"

#include <cstdio>

namespace qm::media {

// RIFF "AVI " with the header list (avih, strl: strh, strf), the movie list ("00db" frames, "00pc" palette changes
// before an 8-bit frame whose colour table differs from the last one) and the index (idx1). The header list is
// written last, into a space kept before the movie list, once the frame count and the first format are known.
class TAviRawWriter final : public TAviWriter
{
public:
    static std::unique_ptr<TAviRawWriter> Create(const std::string& FileName, const TAviStreamSetup& Setup);
    ~TAviRawWriter() override;

    bool WriteFrame(const TAviFrameFormat& Format, std::span<const uint8_t> Rows) override;
    bool Close() override;

private:
    struct TIndexEntry
    {
        uint32_t Id;
        uint32_t Flags;
        uint32_t Offset; // from the movie list's type code
        uint32_t Size;
    };

    TAviRawWriter(std::FILE* File, const TAviStreamSetup& Setup);
    bool WriteChunk(uint32_t Id, uint32_t Flags, std::span<const uint8_t> Payload);
    // Done, noting the system's reason when the write or move it tells of failed.
    bool Wrote(bool Done);
    std::vector<uint8_t> HeaderList() const;

    std::FILE* FFile;
    TAviStreamSetup FSetup;
    // The first frame's format, which the stream header declares; the colour table of the last 8-bit frame.
    std::optional<TAviFrameFormat> FFormat;
    std::vector<uint32_t> FTable;
    std::vector<TIndexEntry> FIndex;
    uint32_t FFrames = 0;
    uint32_t FLargestChunk = 0;
    uint64_t FEnd = 0;
    bool FFailed = false;
};

} // namespace qm::media
