// Fuzzes the lossless JPEG decoder alone with arbitrary streams: no header or scan may crash or read past the
// input, and a scan that decodes holds one sample for every component of every pixel of its frame.
#include "codecs/compression/lossless_jpeg.h"
#include "fuzz/fuzz_support.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > qm::fuzz::kMaxInputSize)
        return 0;
    qm::ljpeg::THeader header;
    if (!qm::ljpeg::ReadHeader(data, size, header))
        return 0;
    const qm::ljpeg::TFrame& frame = header.Frame;
    const int64_t samples = int64_t{frame.Width} * frame.Height * static_cast<int64_t>(frame.ComponentIds.size());
    // Every sample takes at least one bit of coded data, so a frame of more samples than the input has bits
    // cannot decode: only its allocation would be tested.
    if (samples > static_cast<int64_t>(size) * 8)
        return 0;
    std::vector<uint16_t> out;
    if (qm::ljpeg::DecodeScan(data, size, header, out))
        qm::fuzz::Require(static_cast<int64_t>(out.size()) == samples);
    return 0;
}
