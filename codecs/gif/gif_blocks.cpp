// Reading GIF data sub-blocks.
#include "codecs/gif/gif_blocks.h"

#include "platform/base/streams.h"

namespace qm::gif {

// Consumes a length byte and its data, so repeated calls walk a chain of sub-blocks.
TSubBlockRead ReadSubBlock(TStream& Stream, TSubBlock& Block)
{
    TSubBlockRead r;
    uint8_t length = 0;
    if (Stream.Read(&length, 1) != 1) {
        r.EndOfStream = true;
        return r;
    }
    r.Length = length;
    if (length > 0)
        r.Got = Stream.Read(Block.data(), length);
    // Length 10 with 4 bytes read is an end; the terminator, 0 of 0, is not.
    r.EndOfStream = r.Got < r.Length;
    return r;
}

bool SkipSubBlocks(TStream& Stream)
{
    TSubBlock block;
    for (;;) {
        const TSubBlockRead r = ReadSubBlock(Stream, block);
        // Tested before Length, because a missing length byte also leaves Length 0 and would pass
        // for the terminator.
        if (r.EndOfStream)
            return false;
        if (r.Length == 0)
            return true;
    }
}

} // namespace qm::gif
