// Whole blocks in the zlib format through libdeflate, for data that is at hand all at once (a TIFF strip or
// tile): faster than zlib's streaming coder, with no way to feed it piece by piece. zlib_streams.h serves data
// that comes and goes as a stream.
#pragma once

#include "codecs/compression/zlib_streams.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

struct libdeflate_compressor;

namespace qm {

// libdeflate's level (its scale runs 0 to 12) for ours: the numbers zlib gives them, 0 stored, 1 fastest,
// 6 default and 9 max; libdeflate's slower levels 10 to 12 are not used.
int32_t DeflateLevel(TZCompressionLevel Level);

// One zlib stream.
struct TDeflatedBlock
{
    std::unique_ptr<uint8_t[]> Bytes;
    size_t Size = 0;
};

// Codes whole blocks at one level; keeps libdeflate's tables from block to block.
class TZlibBlockCompressor
{
public:
    // Raises EZCompressionError when libdeflate's state cannot be allocated.
    explicit TZlibBlockCompressor(TZCompressionLevel Level);

    TDeflatedBlock Compress(std::span<const uint8_t> In);

private:
    struct TFree
    {
        void operator()(libdeflate_compressor* Compressor) const noexcept;
    };
    std::unique_ptr<libdeflate_compressor, TFree> FCompressor;
};

enum class TInflateResult
{
    Done,    // the stream ended within Out; bytes past the stream's end in In are ignored
    TooLong, // the stream holds more than Out takes (Out's contents are then undefined)
    Damaged  // not a valid zlib stream, its check value included
};

// Inflates the zlib stream at In into Out; Written: the bytes it gave, when Done.
TInflateResult InflateZlibBlock(std::span<const uint8_t> In, std::span<uint8_t> Out, size_t& Written);

} // namespace qm
