// The views' own files as the I/O component reaches them through the hook table: recognised by content, and read
// without a view that holds them.
#pragma once

#include <cstdint>

class TCVBitmap;
class TStream;

namespace qm {

// True when the stream holds a file of vector objects (ioCVV) or of layers with objects (ioALL) at its position,
// which is restored; false for any other code.
bool TryViewerFile(TStream* Stream, int32_t FileType);

// The file (ioCVV, ioLYR, ioALL) read from the stream's position by a vector view made for the read, flattened
// into Picture: the layers merged, the objects drawn in over the ground their extent gives. False, with Picture as
// it was, when it could not be read or its ground or merge is more than the file can stand for.
bool ReadFlattenedViewerFile(TStream& Stream, int32_t FileType, TCVBitmap& Picture);

} // namespace qm
