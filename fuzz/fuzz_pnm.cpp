// Fuzzes the PNM signature test and reader with arbitrary files, and the writer with whatever the reader made of
// them: a picture that loads must save and load back at the same size, and the signature test must put the
// stream back.
//
// Input: byte 0 holds flags, the rest is the file. Bit 0: keep 16-bit samples (cv48RGB); bit 1: preview only;
// bit 2: save with BitsPerSample 16 rather than what the file had.
#include <cstdint>

#include "codecs/params/io_params.h"
#include "codecs/pnm/pnm.h"
#include "core/base/streams.h"
#include "core/bitmap/bitmap.h"
#include "fuzz/fuzz_support.h"
#include "platform/base/streams.h"

namespace {

using qm::fuzz::Require;

void WriteAndReadBack(TCVBitmap& picture, TIOParamsVals& params, uint8_t flags)
{
    if ((flags & 4) != 0) {
        params.BitsPerSample = 16;
        params.SamplesPerPixel = 3;
    }
    qm::fuzz::TFlaggedProgress progress;
    TMemoryStream stream;
    PXMWriteStream(&stream, picture, params, progress);
    Require(!progress.Aborting);
    stream.SetPosition(0);
    Require(TryPXM(&stream));
    TCVBitmap back;
    TIOParamsVals backParams(nullptr);
    PXMReadStream(&stream, back, backParams, progress, false);
    Require(!progress.Aborting);
    Require(back.GetWidth() == picture.GetWidth() && back.GetHeight() == picture.GetHeight());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!qm::fuzz::AcceptPictureInput(size, 1))
        return 0;
    const uint8_t flags = data[0];
    TCVMemStream stream(data + 1, static_cast<int32_t>(size - 1));
    TryPXM(&stream);
    Require(stream.GetPosition() == 0);
    TCVBitmap picture;
    TIOParamsVals params(nullptr);
    params.IsNativePixelFormat = (flags & 1) != 0;
    qm::fuzz::TFlaggedProgress progress;
    const bool preview = (flags & 2) != 0;
    PXMReadStream(&stream, picture, params, progress, preview);
    Require(stream.GetPosition() >= 0 && stream.GetPosition() <= static_cast<int64_t>(size - 1));
    if (progress.Aborting || preview || picture.IsEmpty())
        return 0;
    Require(picture.GetWidth() == params.Width && picture.GetHeight() == params.Height);
    WriteAndReadBack(picture, params, flags);
    return 0;
}
