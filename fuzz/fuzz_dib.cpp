// Fuzzes the packed-DIB importer and the DIB gamma with arbitrary bytes; what imports must export and import
// back to the same pixels.
//
// Input: byte 0 chooses the split. An even value: the rest is one packed DIB. An odd value v: the rest is cut
// into a header block of 40 + 4 * (v >> 1) bytes (header, masks and colour table) and a separate bits block.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "core/bitmap/bitmap.h"
#include "core/bitmap/dib_exchange.h"
#include "fuzz/fuzz_support.h"

namespace {

using qm::fuzz::Require;

// The pixels of an imported picture survive an export and a second import unchanged.
void CheckRoundTrip(TCVBitmap& picture)
{
    const qm::TDIBBlock dib = _CopyBitmaptoDIBEx(picture, 0, 0, 0, 0, 96, 96);
    Require(static_cast<bool>(dib));
    TCVBitmap back;
    Require(_CopyDIB2BitmapEx(dib.Bytes(), back) != 0);
    Require(back.GetWidth() == picture.GetWidth() && back.GetHeight() == picture.GetHeight() &&
            back.GetPixelFormat() == picture.GetPixelFormat());
    const bool oneBit = picture.GetPixelFormat() == cv1g;
    const int64_t width = picture.GetWidth();
    const int64_t whole = oneBit ? width / 8 : 3 * width;
    // Bits past the width in a 1-bit row's last byte are no pixels.
    const auto lastMask = static_cast<uint8_t>(0xFF00u >> (width % 8));
    for (int32_t y = 0; y < picture.GetHeight(); ++y) {
        const uint8_t* a = picture.GetScanLine(y);
        const uint8_t* b = back.GetScanLine(y);
        Require(std::memcmp(a, b, static_cast<size_t>(whole)) == 0);
        if (oneBit && width % 8 != 0)
            Require(((a[whole] ^ b[whole]) & lastMask) == 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::span<const uint8_t> input(data + 1, size - 1);
    const uint8_t split = data[0];
    std::span<const uint8_t> dib = input;
    std::span<const uint8_t> bits;
    if ((split & 1) != 0) {
        const size_t headerLen = std::min<size_t>(input.size(), 40 + 4 * size_t{static_cast<uint8_t>(split >> 1)});
        dib = input.first(headerLen);
        bits = input.subspan(headerLen);
    }
    TCVBitmap picture;
    const int32_t result = (split & 1) != 0 ? _CopyDIB2BitmapEx(dib, picture, bits) : _CopyDIB2BitmapEx(dib, picture);
    // A refused DIB leaves no picture; an imported one has its pixels behind it, one bit a pixel at the least, so
    // no declared size alone can make a large picture.
    Require((result == 0) == picture.IsEmpty());
    if (!picture.IsEmpty()) {
        Require(int64_t{picture.GetWidth()} * picture.GetHeight() <= 8 * static_cast<int64_t>(input.size()));
        CheckRoundTrip(picture);
    }

    std::vector<uint8_t> copy(dib.begin(), dib.end());
    CVDIBGamma(copy, 2.2);
    return 0;
}
