// libdeflate's one-call coders behind the project's levels and results.
#include "codecs/compression/deflate_blocks.h"

#include <libdeflate.h>

namespace qm {

// Turns whole in-memory buffers into zlib streams and back, each in a single libdeflate call. A
// compressor object allocates its libdeflate state once, at the level DeflateLevel maps, and
// reuses it for each block, whereas inflating allocates and frees a decompressor on each call.
// Failed allocations raise exceptions; damaged or oversized streams come back as result codes.
int32_t DeflateLevel(TZCompressionLevel Level)
{
    switch (Level) {
    case zcNone:
        return 0;
    case zcFastest:
        return 1;
    case zcMax:
        return 9;
    default:
        return 6;
    }
}

void TZlibBlockCompressor::TFree::operator()(libdeflate_compressor* Compressor) const noexcept
{
    libdeflate_free_compressor(Compressor);
}

TZlibBlockCompressor::TZlibBlockCompressor(TZCompressionLevel Level)
    : FCompressor(libdeflate_alloc_compressor(DeflateLevel(Level)))
{
    if (!FCompressor)
        throw EZCompressionError(zError(Z_MEM_ERROR));
}

TDeflatedBlock TZlibBlockCompressor::Compress(std::span<const uint8_t> In)
{
    // The returned buffer keeps this worst-case length, so only its first Size bytes are the
    // stream.
    const size_t bound = libdeflate_zlib_compress_bound(FCompressor.get(), In.size());
    TDeflatedBlock block{std::make_unique_for_overwrite<uint8_t[]>(bound), 0};
    // The bound is enough for any input, so the call cannot run out of room.
    block.Size = libdeflate_zlib_compress(FCompressor.get(), In.data(), In.size(), block.Bytes.get(), bound);
    return block;
}

TInflateResult InflateZlibBlock(std::span<const uint8_t> In, std::span<uint8_t> Out, size_t& Written)
{
    struct TFree
    {
        void operator()(libdeflate_decompressor* Decompressor) const noexcept
        {
            libdeflate_free_decompressor(Decompressor);
        }
    };
    Written = 0;
    const std::unique_ptr<libdeflate_decompressor, TFree> decompressor(libdeflate_alloc_decompressor());
    if (!decompressor)
        throw EZDecompressionError(zError(Z_MEM_ERROR));
    // Passing the address of Written lets a stream shorter than Out succeed; with a null pointer
    // libdeflate would report short output instead.
    switch (libdeflate_zlib_decompress(decompressor.get(), In.data(), In.size(), Out.data(), Out.size(), &Written)) {
    case LIBDEFLATE_SUCCESS:
        return TInflateResult::Done;
    case LIBDEFLATE_INSUFFICIENT_SPACE:
        Written = 0;
        return TInflateResult::TooLong;
    default:
        Written = 0;
        return TInflateResult::Damaged;
    }
}

} // namespace qm
