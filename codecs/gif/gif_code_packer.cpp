// Packing of GIF codes into data sub-blocks.
#include "codecs/gif/gif_code_packer.h"

#include "platform/base/streams.h"

namespace qm {

TGIFCodePacker::TGIFCodePacker(TStream* Stream, int32_t BlockLimit)
    : FStream(Stream), FBlockLimit(BlockLimit < 1     ? 1
                                   : BlockLimit > 255 ? 255
                                                      : BlockLimit)
{
}

void TGIFCodePacker::Put(uint32_t Code, int32_t Width)
{
    FBits |= (Code & ((1u << Width) - 1)) << FBitCount;
    FBitCount += Width;
    while (FBitCount >= 8) {
        PutByte(static_cast<uint8_t>(FBits & 0xFF));
        FBits >>= 8;
        FBitCount -= 8;
    }
}

void TGIFCodePacker::Finish()
{
    if (FBitCount > 0)
        PutByte(static_cast<uint8_t>(FBits & 0xFF));
    FBits = 0;
    FBitCount = 0;
    // An empty block would read as the terminator, so only a block holding bytes is written.
    if (FBlockLen > 0)
        WriteBlock();
    const uint8_t terminator = 0;
    FStream->Write(&terminator, 1);
}

void TGIFCodePacker::PutByte(uint8_t Byte)
{
    FBlock[static_cast<size_t>(FBlockLen) + 1] = Byte;
    if (++FBlockLen >= FBlockLimit)
        WriteBlock();
}

void TGIFCodePacker::WriteBlock()
{
    FBlock[0] = static_cast<uint8_t>(FBlockLen);
    FStream->Write(FBlock.data(), FBlockLen + 1);
    FBlockLen = 0;
}

} // namespace qm
