// Packs variable-width GIF codes, least significant bit first, into data sub-blocks of a stream.
#pragma once

#include <array>
#include <cstdint>

class TStream;

namespace qm {

class TGIFCodePacker
{
public:
    // BlockLimit: the bytes after which a sub-block is written out (1..255).
    TGIFCodePacker(TStream* Stream, int32_t BlockLimit);

    void Put(uint32_t Code, int32_t Width);
    // Moves the last partial byte out, writes the pending sub-block and the zero terminator.
    void Finish();

private:
    void PutByte(uint8_t Byte);
    void WriteBlock();

    TStream* FStream;
    int32_t FBlockLimit;
    uint32_t FBits = 0;
    int32_t FBitCount = 0;
    std::array<uint8_t, 256> FBlock{};
    int32_t FBlockLen = 0;
};

} // namespace qm
