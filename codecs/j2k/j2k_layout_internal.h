// What the JPEG 2000 reader learns from a file's boxes and its code stream's size segment before OpenJPEG reads
// them: OpenJPEG tells neither whether a JP2 file defines its channels nor how many bytes back its tiles.
#pragma once

#include <cstdint>
#include <optional>

class TStream;

namespace qm::j2k {

// Every tile has at least one tile-part, each opened by a 12-byte start-of-tile segment: a code stream of N bytes
// holds at most N / 12 tiles.
inline constexpr int64_t kTilePartHeaderBytes = 12;

struct TLayout
{
    int64_t CodeStreamBytes = 0;     // from the code stream's start to the end of its box (or of the stream)
    bool ChannelDefinitions = false; // the JP2 header box holds a channel-definition box
    uint64_t Tiles = 0;              // the tiles the size segment declares; 0 when it cannot be read
};

// The layout of a JP2 file (CodeStream false) or a bare code stream at the stream's position; the position is
// put back. Empty when a JP2 file has no code-stream box.
std::optional<TLayout> ReadLayout(TStream* Stream, bool CodeStream);

} // namespace qm::j2k
