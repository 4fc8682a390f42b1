// Fuzzes the JPEG reader with arbitrary bytes: plainly, natively (grey and CMYK kept), as a preview, scaled, as raw
// YCbCr and limited to a few rows. No read may crash, hang or read past its input; a picture that reads must
// write and read back to the same size.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "codecs/common/codec_guard.h"
#include "codecs/params/io_params.h"
#include "codecs/jpeg/jpeg.h"
#include "codecs/jpeg/jpeg_library.h"
#include "core/base/streams.h"
#include "core/bitmap/bitmap.h"
#include "fuzz/fuzz_support.h"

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
    TCVMemStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    TIOParamsVals params(nullptr);
    params.JPEG_Scale = Mode.Scale;
    qm::fuzz::TFlaggedProgress progress;
    ReadJPegStream(&stream, nullptr, Bitmap, params, progress, Mode.Preview, Mode.RawYCbCr, true, true, true, true,
                   Mode.MaxLines, Mode.Native);
    Require(stream.GetPosition() >= 0 && stream.GetPosition() <= static_cast<int64_t>(bytes.size()));
    return !progress.Aborting;
}

// A decoded picture written and read back: the same size.
void CheckRoundTrip(TCVBitmap& picture)
{
    if (!qm::fuzz::SmallEnoughToWriteBack(picture.GetWidth(), picture.GetHeight()))
        return;
    TMemoryStream out;
    TIOParamsVals params(nullptr);
    qm::fuzz::TFlaggedProgress progress;
    try {
        WriteJPegStream(&out, picture, params, progress);
    } catch (const ECVJpegException&) {
        std::abort();
    }
    Require(!progress.Aborting);
    std::vector<uint8_t> written(out.GetMemory(), out.GetMemory() + out.GetSize());
    TCVBitmap back;
    Require(Read(written, back, {false, false, false, -1, ioJPEG_FULLSIZE}));
    Require(back.GetWidth() == picture.GetWidth() && back.GetHeight() == picture.GetHeight());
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
    Read(bytes, native, {false, false, true, -1, ioJPEG_FULLSIZE});
    TCVBitmap scaled;
    Read(bytes, scaled, {false, false, false, -1, ioJPEG_QUARTER});
    TCVBitmap raw;
    Read(bytes, raw, {false, true, false, 3, ioJPEG_FULLSIZE});

    TCVBitmap plain;
    if (Read(bytes, plain, {false, false, false, -1, ioJPEG_FULLSIZE}) && !plain.IsEmpty())
        CheckRoundTrip(plain);
    return 0;
}
