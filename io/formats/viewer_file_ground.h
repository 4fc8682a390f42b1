// The ground the views' own files are drawn onto when no view that holds them reads them: sized by what the file
// says, so weighed like any picture a reader decodes.
#pragma once

#include <cstdint>

class TCVBitmap;
struct TRect;

namespace qm {

bool GroundFits(int64_t Width, int64_t Height, int64_t FileBytes);
bool MakeObjectsGround(TCVBitmap& Picture, const TRect& Extent, bool Transparent, int64_t FileBytes);

} // namespace qm
