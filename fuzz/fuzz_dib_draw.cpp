// Fuzzes drawing a packed DIB into a DIB-section bitmap with arbitrary bytes: a DIB is refused before anything
// is allocated, or drawn into a bitmap of its own size.
//
// Input: as the DIB importer's target. Byte 0 chooses the split: an even value, the rest is one packed DIB; an
// odd value v, the rest is cut into a header block of 40 + 4 * (v >> 1) bytes and a separate bits block.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "core/bitmap/dib_bitmap.h"
#include "core/bitmap/dib_exchange.h"
#include "fuzz/fuzz_support.h"
#include "processing/convert/dib_draw.h"

namespace {

using qm::fuzz::Require;

constexpr int64_t kMaxPixels = int64_t{1} << 20;

int64_t Magnitude(int32_t v)
{
    return v < 0 ? -static_cast<int64_t>(v) : v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > qm::fuzz::kMaxInputSize)
        return 0;
    const std::span<const uint8_t> input(data + 1, size - 1);
    std::span<const uint8_t> dib = input;
    std::span<const uint8_t> bits;
    if ((data[0] & 1) != 0) {
        const size_t headerLen = std::min<size_t>(input.size(), 40 + 4 * size_t{static_cast<uint8_t>(data[0] >> 1)});
        dib = input.first(headerLen);
        bits = input.subspan(headerLen);
    }
    const auto header = qm::ReadDIBInfoHeader(dib);
    // Valid layouts without rows allocate their bitmap anyway; huge ones would only test the allocator.
    if (header && header->biWidth != 0 && Magnitude(header->biHeight) > kMaxPixels / Magnitude(header->biWidth))
        return 0;

    TCVDibbitmap dest;
    const int32_t result = (data[0] & 1) != 0 ? _CVCopyDIB2Bitmap2Ex(dib, dest, bits) : _CVCopyDIB2Bitmap2Ex(dib, dest);
    if (result == 0) {
        Require(dest.GetWidth() == 0 && dest.GetHeight() == 0);
        return 0;
    }
    Require(header.has_value() && result == header->biBitCount);
    Require(dest.GetWidth() == header->biWidth && dest.GetHeight() == Magnitude(header->biHeight));
    Require(dest.GetBitCount() == (result == 1 ? 1 : 24));
    return 0;
}
