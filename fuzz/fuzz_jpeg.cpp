// Fuzzes the JPEG reader with arbitrary bytes: plainly, natively (grey and CMYK kept), as a preview, scaled to a
// quarter and to an eighth, as raw YCbCr and limited to a few rows. No read may crash, hang or read past its input;
// a picture that reads must write and read back to the same size, and read the same with the library decoding
// every scan itself.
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

// Our own scan decoding against the library's: the same outcome, and the same pixels where the read succeeds.
// The library reads into a copy of our picture, so that rows neither read fills (a colour space without rows)
// hold the same bytes.
void CheckAgainstLibrary(const std::vector<uint8_t>& bytes, TCVBitmap& Ours, bool OursRead, const TReadMode& Mode)
{
    qm::jpeg::AllowScanDecoder(false);
    TCVBitmap library;
    library.Assign(&Ours);
    const bool libraryRead = Read(bytes, library, Mode);
    qm::jpeg::AllowScanDecoder(true);
    Require(OursRead == libraryRead);
    if (OursRead)
        Require(SamePixels(Ours, library));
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
    CheckAgainstLibrary(bytes, native, Read(bytes, native, nativeMode), nativeMode);
    TCVBitmap scaled;
    Read(bytes, scaled, {false, false, false, -1, ioJPEG_QUARTER});
    TCVBitmap eighth;
    const TReadMode eighthMode{false, false, false, -1, ioJPEG_EIGHTH};
    CheckAgainstLibrary(bytes, eighth, Read(bytes, eighth, eighthMode), eighthMode);
    TCVBitmap raw;
    Read(bytes, raw, {false, true, false, 3, ioJPEG_FULLSIZE});

    TCVBitmap plain;
    const TReadMode plainMode{false, false, false, -1, ioJPEG_FULLSIZE};
    const bool plainRead = Read(bytes, plain, plainMode);
    CheckAgainstLibrary(bytes, plain, plainRead, plainMode);
    if (plainRead && !plain.IsEmpty())
        CheckRoundTrip(plain);
    return 0;
}
