// Reading GIF data sub-blocks (a length byte, that many bytes, a zero length at the end) from a stream.
#pragma once

#include <array>
#include <cstdint>

class TStream;

namespace qm::gif {

using TSubBlock = std::array<uint8_t, 255>;

struct TSubBlockRead
{
    int32_t Length = 0;       // the length byte; 0 for the terminator or when no length byte was left
    int32_t Got = 0;          // the bytes actually read into the block
    bool EndOfStream = false; // no length byte, or fewer bytes than the length said
};

// Reads one sub-block at the stream's position.
TSubBlockRead ReadSubBlock(TStream& Stream, TSubBlock& Block);

// Reads sub-blocks up to the terminator or the end of the stream. False when the stream ended first.
bool SkipSubBlocks(TStream& Stream);

} // namespace qm::gif
