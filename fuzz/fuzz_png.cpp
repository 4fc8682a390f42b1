// Fuzzes the PNG reader with arbitrary bytes, read plainly, natively and as a preview. Chunk CRCs are set right
// before reading, so that mutations reach the decoder instead of stopping at the checksum (the tests cover
// wrong CRCs). No read may crash, hang or read past its input; a picture that reads must write and read back
// to the same pixels.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <zlib.h>

#include "codecs/common/codec_guard.h"
#include "codecs/params/io_params.h"
#include "codecs/png/png.h"
#include "core/base/streams.h"
#include "core/bitmap/bitmap.h"
#include "fuzz/reader_harness.h"

namespace {

using qm::fuzz::Require;

uint32_t BigEndian32(const uint8_t* p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Recomputes the CRC of every chunk that lies wholly inside the bytes.
void FixChunkCrcs(std::vector<uint8_t>& png)
{
    for (size_t p = 8; p + 12 <= png.size();) {
        const uint32_t length = BigEndian32(&png[p]);
        if (length > png.size() - p - 12)
            break;
        const uLong crc = crc32(0, &png[p + 4], static_cast<uInt>(length + 4));
        uint8_t* out = &png[p + 8 + length];
        for (int i = 0; i < 4; ++i)
            out[i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
        p += 12 + length;
    }
}

// Reads bytes into Bitmap; true when the read succeeded.
bool Read(const std::vector<uint8_t>& bytes, TCVBitmap& Bitmap, bool Native, bool Preview)
{
    return qm::fuzz::ReadWhole(bytes, [&](TStream& stream, TIOParamsVals& params, TProgressRec& progress) {
        params.IsNativePixelFormat = Native;
        ReadPNGStream(&stream, Bitmap, params, progress, Preview);
    });
}

// A cv24RGB picture with its alpha, written as RGB(A) and read back: the same pixels.
void CheckRoundTrip(TCVBitmap& picture)
{
    if (picture.GetPixelFormat() != cv24RGB ||
        !qm::fuzz::SmallEnoughToWriteBack(picture.GetWidth(), picture.GetHeight()))
        return;
    const std::vector<uint8_t> written = qm::fuzz::WrittenBytes([&](TStream& out, TProgressRec& progress) {
        TIOParamsVals params(nullptr);
        WritePNGStream(&out, picture, params, progress, nullptr);
    });
    TCVBitmap back;
    Require(Read(written, back, false, false));
    qm::fuzz::RequireSameRGB(back, picture);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!qm::fuzz::AcceptPictureInput(size))
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    FixChunkCrcs(bytes);

    TCVBitmap preview;
    Read(bytes, preview, false, true);
    Require(preview.IsEmpty());

    TCVBitmap native;
    Read(bytes, native, true, false);

    TCVBitmap plain;
    if (Read(bytes, plain, false, false))
        CheckRoundTrip(plain);
    return 0;
}
