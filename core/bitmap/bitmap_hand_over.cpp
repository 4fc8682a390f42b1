// Handing a picture made apart to the bitmap it replaces.
#include "core/bitmap/bitmap_hand_over.h"

#include "core/bitmap/bitmap.h"

#include <memory>
#include <new>

namespace qm {

bool MoveBitmapInto(TCVBitmap& Picture, TCVBitmap& Result)
{
    if (&Picture == &Result)
        return true;
    if (!Picture.MoveImageFrom(Result))
        return false;
    Picture.SetAlphaChannel(Result.SetAlphaChannel(nullptr));
    return true;
}

bool AssignBitmap(TCVBitmap& Picture, TCVBitmap& Source)
{
    if (&Picture == &Source)
        return true;
    if (Source.IsEmpty()) {
        Picture.Assign(&Source); // an empty source needs no room
        return true;
    }
    // The alpha channel's copy comes first: the picture changes only once both are had.
    std::unique_ptr<TCVBitmap> alpha;
    if (Source.GetHasAlphaChannel()) {
        alpha = std::make_unique<TCVBitmap>();
        alpha->Assign(Source.GetAlphaChannel());
        if (alpha->IsEmpty() != Source.GetAlphaChannel()->IsEmpty())
            return false;
    }
    if (!Picture.AssignImage(Source))
        return false;
    Picture.SetAlphaChannel(std::move(alpha));
    Picture.SetFull(Source.GetFull());
    Picture.SetDitherMethod(Source.GetDitherMethod());
    return true;
}

TCVBitmap* AlphaChannelOf(TCVBitmap& Picture)
{
    const bool had = Picture.GetHasAlphaChannel();
    TCVBitmap* const alpha = Picture.GetAlphaChannel();
    if (alpha == nullptr || had || !alpha->IsEmpty() || Picture.IsEmpty())
        return alpha;
    Picture.SetAlphaChannel(nullptr);
    throw std::bad_alloc();
}

} // namespace qm
