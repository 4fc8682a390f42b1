// The largest picture the library makes from sizes it is handed: a file's header, or an operation's arguments.
#pragma once

#include <cstdint>

namespace qm {

// The largest picture, in bytes of allocated rows, that a reader may allocate from a file's sizes or an operation
// may make from its arguments. 4 GiB by default, far above any picture a user works on (a 9000 x 9000 colour
// picture is 243 MB); the fuzz targets lower it below their memory budget. Safe to read from any thread.
int64_t GetPictureLimit();
void SetPictureLimit(int64_t Bytes);

// The allocated bytes of a Width x Height picture of BitsPerPixel, rows padded to 32 bits; -1 when width, height
// or depth is not positive, a side passes 2^31 - 1, or the size does not fit in 63 bits.
int64_t PictureBytes(int64_t Width, int64_t Height, int32_t BitsPerPixel);

} // namespace qm
