// Little-endian fields of the library's stream formats, read and written one at a time.
#pragma once

#include "platform/base/streams.h"

#include <cstdint>

namespace qm {

// The readers raise EReadError "Stream read error" when the stream ends first, the writers EWriteError "Stream
// write error" when it takes less.
void WriteStreamU8(TStream* Stream, uint8_t Value);
void WriteStreamI32(TStream* Stream, int32_t Value);
uint8_t ReadStreamU8(TStream* Stream);
int32_t ReadStreamI32(TStream* Stream);

} // namespace qm
