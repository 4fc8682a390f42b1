// Fuzzes the icon reader with arbitrary files, and the writer with whatever the reader made of them: a picture
// that loads must save at its own size and load back at that size.
//
// Input: byte 0 holds flags, the rest is the file. Bit 0: preview only; bit 1: ignore alpha; bits 2-5: the
// picture's index; bits 6-7: the depth written back (1, 4, 8 or 32).
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "codecs/ico/ico.h"
#include "codecs/params/io_params.h"
#include "core/base/streams.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/mask.h"
#include "fuzz/fuzz_support.h"

namespace {

using qm::fuzz::Require;

constexpr std::array<int32_t, 4> kDepths = {1, 4, 8, 32};

void WriteAndReadBack(TCVBitmap& picture, uint8_t flags)
{
    TIOParamsVals params(nullptr);
    qm::fuzz::TFlaggedProgress progress;
    TMemoryStream stream;
    const std::array<TSize, 1> sizes = {{{picture.GetWidth(), picture.GetHeight()}}};
    const std::array<int32_t, 1> depths = {kDepths[flags >> 6]};
    ICOWriteStream(&stream, picture, params, progress, sizes, depths);
    Require(!progress.Aborting);

    TCVBitmap back;
    TIOParamsVals backParams(nullptr);
    std::unique_ptr<TCVMask> alpha;
    stream.Seek(0, soBeginning);
    ICOReadStream(&stream, back, backParams, false, progress, alpha, false);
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
    params.ICO_ImageIndex = (flags >> 2) & 15;
    std::unique_ptr<TCVMask> alpha;
    qm::fuzz::TFlaggedProgress progress;
    const bool preview = (flags & 1) != 0;
    ICOReadStream(&stream, picture, params, preview, progress, alpha, (flags & 2) != 0);
    if (progress.Aborting || preview || picture.IsEmpty())
        return 0;
    Require(picture.GetWidth() == params.Width && picture.GetHeight() == params.Height);
    if (alpha) {
        Require(alpha->GetWidth() == picture.GetWidth() && alpha->GetHeight() == picture.GetHeight());
        picture.GetAlphaChannel()->CopyFromTCVMask(alpha.get());
    }
    // Pictures the directory can hold, and not a bitmap file read through the fallback.
    if (picture.GetWidth() <= 256 && picture.GetHeight() <= 256 && size > 3 && data[1] != 'B')
        WriteAndReadBack(picture, flags);
    return 0;
}
