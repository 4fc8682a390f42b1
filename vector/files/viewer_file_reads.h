// The views' own files read without a view that holds them.
#pragma once

#include <cstdint>

class TCVBitmap;
class TStream;

namespace qm {

bool ReadIntoScratchView(TStream& Stream, int32_t FileType, TCVBitmap& Picture);

} // namespace qm
