// The converted copy a single-format writer reads.
#include "codecs/common/picture_in_format.h"

#include "core/bitmap/bitmap.h"

namespace qm {

// Gives a writer the caller's picture directly when the format matches, and otherwise a converted
// copy owned by this object. FPicture is what readers get, whichever it is, and null marks
// failure.
TPictureInFormat::TPictureInFormat(TCVBitmap& Picture, TCVPixelFormat Format)
{
    if (Picture.GetPixelFormat() == Format) {
        FPicture = &Picture;
        return;
    }
    // Own copies from FPicture, so it must be set first.
    FPicture = &Picture;
    if (Own() != nullptr && !FCopy->SetPixelFormat(Format)) {
        FCopy.reset();
        FPicture = nullptr;
    }
}

TPictureInFormat::~TPictureInFormat() = default;

TCVBitmap* TPictureInFormat::Own()
{
    if (FCopy || FPicture == nullptr)
        return FPicture;
    FCopy = std::make_unique<TCVBitmap>();
    FCopy->Assign(FPicture);
    // A size mismatch is how a failed copy is noticed.
    if (FCopy->GetWidth() != FPicture->GetWidth() || FCopy->GetHeight() != FPicture->GetHeight()) {
        FCopy.reset();
        FPicture = nullptr;
        return nullptr;
    }
    FPicture = FCopy.get();
    return FPicture;
}

} // namespace qm
