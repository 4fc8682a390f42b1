// Fuzzes the WBMP reader with arbitrary files, and the writer with whatever the reader made of them: a picture
// that loads must save and load back with the same size and rows.
//
// Input: byte 0 holds flags, the rest is the file. Bit 0: preview only.
#include <cstdint>
#include <cstring>

#include "codecs/params/io_params.h"
#include "codecs/wbmp/wbmp.h"
#include "core/base/streams.h"
#include "core/bitmap/bitmap.h"
#include "fuzz/fuzz_support.h"
#include "platform/base/streams.h"

namespace {

using qm::fuzz::Require;

void WriteAndReadBack(TCVBitmap& picture, TIOParamsVals& params)
{
    qm::fuzz::TFlaggedProgress progress;
    TMemoryStream stream;
    WBMPWriteStream(&stream, picture, params, progress);
    Require(!progress.Aborting);
    stream.SetPosition(0);
    TCVBitmap back;
    TIOParamsVals backParams(nullptr);
    WBMPReadStream(&stream, back, backParams, progress, false);
    Require(!progress.Aborting);
    Require(back.GetWidth() == picture.GetWidth() && back.GetHeight() == picture.GetHeight());
    const size_t rowBytes = static_cast<size_t>((picture.GetWidth() + 7) / 8);
    for (int32_t y = 0; y < picture.GetHeight(); ++y)
        Require(std::memcmp(back.GetScanLine(y), picture.GetScanLine(y), rowBytes) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!qm::fuzz::AcceptPictureInput(size, 1))
        return 0;
    const bool preview = (data[0] & 1) != 0;
    TCVMemStream stream(data + 1, static_cast<int32_t>(size - 1));
    TCVBitmap picture;
    TIOParamsVals params(nullptr);
    qm::fuzz::TFlaggedProgress progress;
    WBMPReadStream(&stream, picture, params, progress, preview);
    if (progress.Aborting || preview || picture.IsEmpty())
        return 0;
    Require(picture.GetWidth() == params.Width && picture.GetWidth() <= 255 && picture.GetHeight() <= 255);
    WriteAndReadBack(picture, params);
    return 0;
}
