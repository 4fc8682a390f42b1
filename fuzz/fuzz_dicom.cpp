// Fuzzes the DICOM signature test, reader and frame count with arbitrary files: none may crash or read past the
// input, the signature test and the frame count put the stream back, and a picture read without failure has
// the size the parameters give.
//
// Input: byte 0 holds flags, byte 1 the frame to read, the rest is the file. Bit 0: preview only.
#include <cstdint>

#include "codecs/dicom/dicom.h"
#include "codecs/params/io_params.h"
#include "core/base/streams.h"
#include "core/bitmap/bitmap.h"
#include "fuzz/fuzz_support.h"

using qm::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!qm::fuzz::AcceptPictureInput(size, 2))
        return 0;
    const uint8_t flags = data[0];
    TCVMemStream stream(data + 2, static_cast<int32_t>(size - 2));
    CVDICOMTryStream(&stream);
    Require(stream.GetPosition() == 0);
    CVDICOMImageCount(&stream);
    Require(stream.GetPosition() == 0);
    TCVBitmap picture;
    TIOParamsVals params(nullptr);
    params.SetImageIndex(data[1]);
    qm::fuzz::TFlaggedProgress progress;
    CVDICOMRead(&stream, &params, &picture, progress, (flags & 1) != 0);
    Require(stream.GetPosition() >= 0 && stream.GetPosition() <= static_cast<int64_t>(size - 2));
    if (!progress.Aborting && !picture.IsEmpty())
        Require(picture.GetWidth() == params.Width && picture.GetHeight() == params.Height);
    return 0;
}
