// Bytes hidden in the least significant bits of a cv24RGB picture: an 8-byte header (marker, length) and the
// data, one bit per colour byte, so that no colour byte moves by more than one level.
#pragma once

#include "core/base/defs.h"

#include <cstdint>

class TCVBitmap;

inline constexpr TCVPixelFormatSet kHiddenDataFormats{cv24RGB};

// The stream header: four marker bytes (0 for data, 255 for the erase form) and a little-endian 32-bit length.
inline constexpr int32_t kHiddenHeaderSize = 8;
// The Size that writes the erase form: a marker of 255s that no read accepts.
inline constexpr int32_t kHiddenEraseSize = -1;
// Narrower pictures cannot hold the header in their first row; reading them reports no data.
inline constexpr int32_t kHiddenMinWidth = 22;

// Data bytes a cv24RGB picture of the size can hide: width x height x 3 div 8 - 8, never below 0.
int64_t CVHiddenDataSpace(int32_t Width, int32_t Height);

// Writes the header and Size bytes of Data into the carrier (rows from the top, the colour bytes of each row in
// memory order, least significant stream bit first), stopping at the end of the picture. Size -1 writes the erase
// form (seven bytes of 255). Returns false, changing nothing, for a Bitmap that is not cv24RGB, a Size below -1,
// or a nil Data with a positive Size.
bool _WriteHiddenData(TCVBitmap& Bitmap, const uint8_t* Data, int32_t Size);

// Reads the header and up to Size data bytes into Buffer (nil: none). The result is the stored length when the
// header is valid (marker 0, length from 0 to below width x height x 3), else 0; also 0 for a picture that is not
// cv24RGB or narrower than kHiddenMinWidth. Reading stops at the end of the picture, after the stored length,
// when Size bytes have been stored, and after the first row once nothing more is to be stored.
int32_t _ReadHiddenData(TCVBitmap& Bitmap, uint8_t* Buffer, int32_t Size);
