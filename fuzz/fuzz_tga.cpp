// Fuzzes the Targa signature test and reader with arbitrary files, and the writer with whatever the reader made
// of them: a picture that loads must save and load back at the same size, and the signature test must put the
// stream back.
//
// Input: byte 0 holds flags, the rest is the file. Bit 0: preview only; bit 1: ignore alpha; bit 2: save at
// 8 bits with one sample (colour-mapped, or grey with bit 3).
#include <cstdint>
#include <memory>

#include "codecs/params/io_params.h"
#include "codecs/tga/tga.h"
#include "core/base/streams.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/mask.h"
#include "fuzz/fuzz_support.h"
#include "platform/base/streams.h"

namespace {

using qm::fuzz::Require;

void WriteAndReadBack(TCVBitmap& picture, TIOParamsVals& params, TCVMask* mask, uint8_t flags)
{
    if ((flags & 4) != 0) {
        params.BitsPerSample = 8;
        params.SamplesPerPixel = 1;
        params.TGA_GrayLevel = (flags & 8) != 0;
    }
    qm::fuzz::TFlaggedProgress progress;
    TMemoryStream stream;
    WriteTGAStream(&stream, picture, params, progress, mask);
    Require(!progress.Aborting);
    stream.SetPosition(0);
    Require(TryTGA(&stream));
    TCVBitmap back;
    TIOParamsVals backParams(nullptr);
    std::unique_ptr<TCVMask> backMask;
    ReadTGAStream(&stream, back, backParams, progress, false, backMask, false);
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
    TryTGA(&stream);
    Require(stream.GetPosition() == 0);
    TCVBitmap picture;
    TIOParamsVals params(nullptr);
    qm::fuzz::TFlaggedProgress progress;
    const bool preview = (flags & 1) != 0;
    std::unique_ptr<TCVMask> mask;
    ReadTGAStream(&stream, picture, params, progress, preview, mask, (flags & 2) != 0);
    Require(stream.GetPosition() >= 0 && stream.GetPosition() <= static_cast<int64_t>(size - 1));
    if (mask)
        Require(mask->GetWidth() == params.Width && mask->GetHeight() == params.Height);
    if (progress.Aborting || preview || picture.IsEmpty())
        return 0;
    Require(picture.GetWidth() == params.Width && picture.GetHeight() == params.Height);
    WriteAndReadBack(picture, params, mask.get(), flags);
    return 0;
}
