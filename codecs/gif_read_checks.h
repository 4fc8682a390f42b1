// The GIF reader's checks on untrusted data: reading exactly n bytes, and a frame size the remaining data can
// describe at all.
#pragma once

#include "core/defs.h"

#include <cstddef>
#include <cstdint>

class TStream;

namespace qm::gif {

// Reads Count bytes or sets the abort flag and returns false.
bool ReadExact(TStream& Stream, void* Buffer, size_t Count, TProgressRec& Progress);

// An LZW code stands for at most 4096 pixels and takes at least 3 bits, so a frame of more pixels than the
// bytes left after the stream's position can describe is refused (the abort flag is set) before its index
// buffer is allocated.
bool FrameFitsStream(TStream& Stream, int64_t Pixels, TProgressRec& Progress);

} // namespace qm::gif
