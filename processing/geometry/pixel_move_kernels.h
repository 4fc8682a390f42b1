// The loops that move whole pixels for the exact geometric edits: the transpose behind the quarter turns and the
// reversal of a row behind the horizontal mirror.
#pragma once

#include <cstdint>

namespace qm {

// Dest row x, pixel y becomes Source row y, pixel x, for x < Width and y < Height, with pixels of PixelBytes
// (1, 2, 3, 4 or 6) bytes. Rows are given as tables (Height source rows, Width destination rows), so the caller
// picks the direction of a quarter turn by the order of the tables. Source and destination do not overlap.
void TransposePixels(const uint8_t* const* SourceRows, int32_t Width, int32_t Height, uint8_t* const* DestRows,
                     int32_t PixelBytes);

// Reverses the order of the row's Width pixels of PixelBytes (1, 2, 3, 4 or 6) bytes in place.
void ReversePixels(uint8_t* Row, int32_t Width, int32_t PixelBytes);

// Whether these loops may use the processor's vector instructions where it has them (the default). The bytes are
// the same either way; tests turn them off to check the plain loops on any machine.
void AllowVectorPixelMoves(bool allowed);

} // namespace qm
