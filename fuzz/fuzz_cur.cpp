// Fuzzes the cursor reader with arbitrary files: it fails through the abort flag or gives a picture, and its
// mask, of the size it reports.
//
// Input: byte 0 holds flags, the rest is the file. Bit 0: preview only; bit 1: ignore alpha; bits 2-5: the
// picture's index.
#include <atomic>
#include <cstdint>
#include <memory>

#include "codecs/ico/ico.h"
#include "codecs/params/io_params.h"
#include "core/base/streams.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/mask.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using qm::fuzz::Require;
    if (!qm::fuzz::AcceptPictureInput(size, 1))
        return 0;
    const uint8_t flags = data[0];
    TCVMemStream stream(data + 1, static_cast<int32_t>(size - 1));
    TCVBitmap picture;
    TIOParamsVals params(nullptr);
    params.CUR_ImageIndex = (flags >> 2) & 15;
    std::unique_ptr<TCVMask> alpha;
    qm::fuzz::TFlaggedProgress progress;
    const bool preview = (flags & 1) != 0;
    CURReadStream(&stream, picture, params, preview, progress, alpha, (flags & 2) != 0);
    if (progress.Aborting || preview || picture.IsEmpty())
        return 0;
    Require(picture.GetWidth() == params.Width && picture.GetHeight() == params.Height);
    if (alpha)
        Require(alpha->GetWidth() == picture.GetWidth() && alpha->GetHeight() == picture.GetHeight());
    return 0;
}
