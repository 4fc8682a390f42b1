// Fuzzes the TIFF signature tests, page count and reader with arbitrary files: none may crash, hang or read past
// the input, the signature tests put the stream back, and a page read without failure has the size the
// parameters give.
//
// Input: byte 0 holds flags, byte 1 the page to read, the rest is the file. Bit 0: preview only; bit 1: the
// file's own pixel formats; bit 2: read the SubIFDs element the high four bits name in place of the page.
#include <cstdint>
#include <memory>

#include "codecs/compression/ccitt_tables.h"
#include "codecs/params/io_params.h"
#include "codecs/tiff/tiff.h"
#include "codecs/compression/tiff_lzw.h"
#include "core/base/streams.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/mask.h"
#include "fuzz/fuzz_support.h"

using qm::fuzz::Require;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    CVInitialize_tifccitt();
    CVInstallTIFFLZW();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!qm::fuzz::AcceptPictureInput(size, 2))
        return 0;
    const uint8_t flags = data[0];
    TCVMemStream stream(data + 2, static_cast<int32_t>(size - 2));
    IsTIFFStream(&stream);
    Require(stream.GetPosition() == 0);
    IsDNGStream(&stream);
    Require(stream.GetPosition() == 0);
    _EnumTIFFImStream(&stream);
    stream.SetPosition(0);
    TCVBitmap picture;
    TIOParamsVals params(nullptr);
    params.TIFF_ImageIndex = data[1];
    params.IsNativePixelFormat = (flags & 2) != 0;
    params.TIFF_SubIndex = (flags & 4) != 0 ? flags >> 4 : -1;
    qm::fuzz::TFlaggedProgress progress;
    std::unique_ptr<TCVMask> mask;
    int32_t pages = 0;
    TIFFReadStream(&picture, &stream, pages, &params, progress, (flags & 1) != 0, mask, true, false, false);
    Require(pages >= 0);
    if (!progress.Aborting && !picture.IsEmpty())
        Require(picture.GetWidth() == params.Width && picture.GetHeight() == params.Height);
    return 0;
}
