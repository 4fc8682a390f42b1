// Between a picture's alpha channel and the 8-bit masks the Targa, BMP and PNG codecs read and write.
#pragma once

#include <memory>

class TCVBitmap;
class TCVMask;

namespace qm {

// A reader that hands back a selection mask: the mask becomes the picture's alpha channel and is freed.
void TakeMaskAsAlpha(TCVBitmap& Bitmap, std::unique_ptr<TCVMask>& Mask);

// The alpha channel as an 8-bit mask of the picture's size, for writers that take their transparency that way;
// nil without an alpha channel.
std::unique_ptr<TCVMask> AlphaAsMask(TCVBitmap& Bitmap);

} // namespace qm
