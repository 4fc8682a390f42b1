// Fuzzes the BMP reader with arbitrary files, and the writer with whatever the reader made of them: a picture
// that loads must save in the layout the flags choose and load back at the same size.
//
// Input: byte 0 holds flags, the rest is the file. Bit 0: keep 4- and 8-bit indices (cv8p); bit 1: preview only;
// bit 2: a bare DIB without file header; bit 3: ignore alpha; bits 4-5: the header written (BM, BM3, OS/2 1.x,
// OS/2 2.x); bit 6: run-length output; bit 7: 4-bit rather than 8-bit output when the picture is paletted.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "codecs/bmp/bmp.h"
#include "codecs/common/codec_guard.h"
#include "codecs/params/io_params.h"
#include "core/base/streams.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/mask.h"
#include "fuzz/fuzz_support.h"

namespace {

using qm::fuzz::Require;

void WriteAndReadBack(TCVBitmap& picture, TIOParamsVals& params, bool writeAlpha, uint8_t flags)
{
    params.BMP_Version = static_cast<TIOBMPVersion>((flags >> 4) & 3);
    params.BMP_Compression = (flags & 0x40) != 0 ? ioBMP_RLE : ioBMP_UNCOMPRESSED;
    if (picture.GetPixelFormat() == cv8p && (flags & 0x80) != 0)
        params.BitsPerSample = 4;
    if (params.BMP_Version == ioBMP_BMOS2V1 && (picture.GetWidth() > 0xFFFF || picture.GetHeight() > 0xFFFF))
        return;
    qm::fuzz::TFlaggedProgress progress;
    TMemoryStream stream;
    BMPWriteStream(&stream, picture, params, progress, writeAlpha);
    Require(!progress.Aborting);

    TCVBitmap back;
    TIOParamsVals backParams(nullptr);
    std::unique_ptr<TCVMask> alpha;
    stream.Seek(0, soBeginning);
    BMPReadStream(&stream, back, 0, backParams, progress, false, false, alpha, true);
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
    TCVBitmap picture;
    TIOParamsVals params(nullptr);
    params.IsNativePixelFormat = (flags & 1) != 0;
    std::unique_ptr<TCVMask> alpha;
    qm::fuzz::TFlaggedProgress progress;
    const bool preview = (flags & 2) != 0;
    BMPReadStream(&stream, picture, 0, params, progress, preview, (flags & 4) != 0, alpha, (flags & 8) != 0);
    if (progress.Aborting || preview || picture.IsEmpty())
        return 0;
    Require(picture.GetWidth() == params.Width && picture.GetHeight() == params.Height);
    if (alpha) {
        Require(alpha->GetWidth() == picture.GetWidth() && alpha->GetHeight() == picture.GetHeight());
        picture.GetAlphaChannel()->CopyFromTCVMask(alpha.get());
    }
    if (qm::fuzz::SmallEnoughToWriteBack(picture.GetWidth(), picture.GetHeight()))
        WriteAndReadBack(picture, params, alpha != nullptr, flags);
    return 0;
}
