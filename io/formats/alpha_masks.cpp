/*
 * Moves transparency between a picture's alpha channel and a separate mask, copying the pixels in
 * both directions.
 */
#include "io/formats/alpha_masks.h"

#include "core/bitmap/bitmap.h"
#include "core/bitmap/mask.h"

#include <algorithm>

namespace qm {

void TakeMaskAsAlpha(TCVBitmap& Bitmap, std::unique_ptr<TCVMask>& Mask)
{
    // An empty mask leaves the picture's alpha as it was.
    if (Mask)
        Bitmap.GetAlphaChannel()->CopyFromTCVMask(Mask.get());
    Mask.reset();
}

std::unique_ptr<TCVMask> AlphaAsMask(TCVBitmap& Bitmap)
{
    if (!Bitmap.GetHasAlphaChannel())
        return nullptr;
    TCVBitmap& alpha = *Bitmap.GetAlphaChannel();
    auto mask = std::make_unique<TCVMask>();
    // Failed allocation also gives nil, which callers cannot tell from a missing alpha channel.
    if (!mask->AllocateBits(Bitmap.GetWidth(), Bitmap.GetHeight(), 8))
        return nullptr;
    // Row by row, Width values each, so the two row strides may differ.
    for (int32_t y = 0; y < Bitmap.GetHeight(); ++y)
        std::copy_n(alpha.GetScanLine(y), Bitmap.GetWidth(), mask->GetScanLine(y));
    mask->SyncFull();
    return mask;
}

} // namespace qm
