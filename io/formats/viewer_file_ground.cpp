#include "io/formats/viewer_file_ground.h"

#include "codecs/common/codec_guard.h"
#include "core/base/progress.h"
#include "core/bitmap/bitmap.h"
#include "platform/base/types.h"
#include "platform/gfx/pen_brush.h"

namespace qm {

// The ground a file's objects or layers are drawn onto is sized by what the file says, so it is weighed like any
// picture a reader decodes: against the configured limit and what the file's bytes can stand for. Objects and
// placed layers describe large areas in few bytes, hence the ratio of packed data.
bool GroundFits(int64_t Width, int64_t Height, int64_t FileBytes)
{
    TProgressRec unwatched; // the refusal goes back through the result
    return CheckCodecAllocation(unwatched, {.Width = Width,
                                            .Height = Height,
                                            .BitsPerPixel = 32, // 24-bit rows and the alpha channel
                                            .BytesLeft = FileBytes,
                                            .MaxExpansion = kPackedDataExpansion});
}

// A white picture the size of the objects' extent, for objects drawn over nothing; a view that keeps the objects
// over it shows it fully transparent. False, with the picture untouched, when the extent is more than the file
// can stand for; objects that cover nothing leave it as it was.
bool MakeObjectsGround(TCVBitmap& Picture, const TRect& Extent, bool Transparent, int64_t FileBytes)
{
    if (Extent.Right <= 0 || Extent.Bottom <= 0)
        return true;
    if (!GroundFits(Extent.Right, Extent.Bottom, FileBytes))
        return false;
    // Whatever the picture held is painted over, so it is allocated afresh, in its own format if it has one.
    const TCVPixelFormat format =
        Picture.GetPixelFormat() == cvnull || Picture.IsEmpty() ? cv24RGB : Picture.GetPixelFormat();
    if (!Picture.Allocate(Extent.Right, Extent.Bottom, format))
        return true;
    Picture.Fill(static_cast<double>(clWhite));
    if (Transparent)
        Picture.GetAlphaChannel()->Fill(0);
    return true;
}

} // namespace qm
