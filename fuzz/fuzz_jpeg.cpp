// Fuzzes the JPEG reader with arbitrary bytes: plainly, natively (grey and CMYK kept), as a preview, scaled to a
// quarter and to an eighth, as raw YCbCr and limited to a few rows. No read may crash, hang or read past its input;
// a picture that reads must write and read back to the same size, and read the same with the library decoding
// every scan itself.
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codecs/common/codec_guard.h"
#include "codecs/jpeg/jpeg.h"
#include "codecs/jpeg/jpeg_library.h"
#include "codecs/jpeg/jpeg_scan_decoder.h"
#include "codecs/params/io_params.h"
#include "core/base/streams.h"
#include "core/bitmap/bitmap.h"
#include "fuzz/reader_harness.h"

namespace {

using qm::fuzz::Require;

struct TReadMode
{
    bool Preview;
    bool RawYCbCr;
    bool Native;
    int32_t MaxLines;
    TIOJPEGScale Scale;
};

// Reads bytes into Bitmap; true when the read succeeded.
bool Read(const std::vector<uint8_t>& bytes, TCVBitmap& Bitmap, const TReadMode& Mode)
{
    return qm::fuzz::ReadWhole(bytes, [&](TStream& stream, TIOParamsVals& params, TProgressRec& progress) {
        params.JPEG_Scale = Mode.Scale;
        ReadJPegStream(&stream, nullptr, Bitmap, params, progress, Mode.Preview, Mode.RawYCbCr, true, true, true, true,
                       Mode.MaxLines, Mode.Native);
    });
}

// A decoded picture written and read back: the same size.
void CheckRoundTrip(TCVBitmap& picture)
{
    if (!qm::fuzz::SmallEnoughToWriteBack(picture.GetWidth(), picture.GetHeight()))
        return;
    const std::vector<uint8_t> written = qm::fuzz::WrittenBytes([&](TStream& out, TProgressRec& progress) {
        TIOParamsVals params(nullptr);
        try {
            WriteJPegStream(&out, picture, params, progress);
        } catch (const ECVJpegException&) {
            std::abort();
        }
    });
    TCVBitmap back;
    Require(Read(written, back, {false, false, false, -1, ioJPEG_FULLSIZE}));
    Require(back.GetWidth() == picture.GetWidth() && back.GetHeight() == picture.GetHeight());
}

// The same size, format and pixels.
bool SamePixels(TCVBitmap& A, TCVBitmap& B)
{
    if (A.GetWidth() != B.GetWidth() || A.GetHeight() != B.GetHeight() || A.GetPixelFormat() != B.GetPixelFormat())
        return false;
    const auto rowBytes = static_cast<size_t>(A.GetWidth()) * A.GetBitCount() / 8;
    for (int32_t y = 0; y < A.GetHeight(); ++y)
        if (std::memcmp(A.GetScanLine(y), B.GetScanLine(y), rowBytes) != 0)
            return false;
    return true;
}

// Our own scan decoding against the library's: the same outcome, and the same pixels where the reads succeed.
// Both read into pictures of the first read's geometry filled alike, so that rows neither read fills (a colour
// space without rows) compare equal rather than as whatever memory held.
void CheckAgainstLibrary(const std::vector<uint8_t>& bytes, TCVBitmap& First, const TReadMode& Mode)
{
    std::array<TCVBitmap, 2> pictures;
    std::array<bool, 2> read{};
    for (size_t own = 0; own < 2; ++own) {
        if (!First.IsEmpty() && pictures[own].Allocate(First.GetWidth(), First.GetHeight(), First.GetPixelFormat()))
            for (int32_t y = 0; y < First.GetHeight(); ++y)
                std::memset(pictures[own].GetScanLine(y), 0xA5,
                            static_cast<size_t>(First.GetWidth()) * First.GetBitCount() / 8);
        qm::jpeg::AllowScanDecoder(own == 1);
        read[own] = Read(bytes, pictures[own], Mode);
    }
    qm::jpeg::AllowScanDecoder(true);
    Require(read[0] == read[1]);
    if (read[0])
        Require(SamePixels(pictures[0], pictures[1]));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!qm::fuzz::AcceptPictureInput(size))
        return 0;
    const std::vector<uint8_t> bytes(data, data + size);

    TCVBitmap preview;
    Read(bytes, preview, {true, false, false, -1, ioJPEG_FULLSIZE});
    Require(preview.IsEmpty());

    TCVBitmap native;
    const TReadMode nativeMode{false, false, true, -1, ioJPEG_FULLSIZE};
    Read(bytes, native, nativeMode);
    CheckAgainstLibrary(bytes, native, nativeMode);
    TCVBitmap scaled;
    Read(bytes, scaled, {false, false, false, -1, ioJPEG_QUARTER});
    TCVBitmap eighth;
    const TReadMode eighthMode{false, false, false, -1, ioJPEG_EIGHTH};
    Read(bytes, eighth, eighthMode);
    CheckAgainstLibrary(bytes, eighth, eighthMode);
    TCVBitmap raw;
    Read(bytes, raw, {false, true, false, 3, ioJPEG_FULLSIZE});

    TCVBitmap plain;
    const TReadMode plainMode{false, false, false, -1, ioJPEG_FULLSIZE};
    const bool plainRead = Read(bytes, plain, plainMode);
    CheckAgainstLibrary(bytes, plain, plainMode);
    if (plainRead && !plain.IsEmpty())
        CheckRoundTrip(plain);
    return 0;
}
