// Fuzzes the JPEG reader with arbitrary bytes: plainly, natively (grey and CMYK kept), as a preview, scaled to a
// quarter and to an eighth, as raw YCbCr and limited to a few rows. No read may crash, hang or read past its input;
// a picture that reads must write and read back to the same size.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "codecs/common/codec_guard.h"
#include "codecs/jpeg/jpeg.h"
#include "codecs/jpeg/jpeg_library.h"
#include "codecs/params/io_params.h"
#include "codecs/tiff/tiff.h"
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
        ReadJPegStream(&stream, nullptr, Bitmap, params, progress,
                       {.Preview = Mode.Preview,
                        .RawYCbCr = Mode.RawYCbCr,
                        .LoadMetadata = true,
                        .InvertCMYK = true,
                        .DropAppliedICC = true,
                        .ReadICC = true,
                        .MaxLines = Mode.MaxLines,
                        .NativePixelFormat = Mode.Native});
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

} // namespace

// The EXIF blocks are read and written through the TIFF codec's slots, which the library's start-up fills.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    CVInstallTIFFPageCodec();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!qm::fuzz::AcceptPictureInput(size))
        return 0;
    const std::vector<uint8_t> bytes(data, data + size);

    TCVBitmap preview;
    Read(bytes, preview, {true, false, false, -1, ioJPEG_FULLSIZE});
    Require(preview.IsEmpty());

    TCVBitmap native;
    Read(bytes, native, {false, false, true, -1, ioJPEG_FULLSIZE});
    TCVBitmap scaled;
    Read(bytes, scaled, {false, false, false, -1, ioJPEG_QUARTER});
    TCVBitmap eighth;
    Read(bytes, eighth, {false, false, false, -1, ioJPEG_EIGHTH});
    TCVBitmap raw;
    Read(bytes, raw, {false, true, false, 3, ioJPEG_FULLSIZE});

    TCVBitmap plain;
    if (Read(bytes, plain, {false, false, false, -1, ioJPEG_FULLSIZE}) && !plain.IsEmpty())
        CheckRoundTrip(plain);
    return 0;
}
