// Tone adjustments: the negatives of byte runs and of 1-bit pictures.
#pragma once

#include <cstdint>

class TCVBitmap;

// Complements Count bytes from Buffer.
void _NegativeBuffer(uint8_t* Buffer, int64_t Count);

// Complements every bit of a cv1g picture, each row whole (padding included); other formats are left alone.
void _Negative1BitEx(TCVBitmap& Bitmap);
